#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class GPLogger;
class ICardPileBase;
class IGameplayInstance;
class IPlayerBase;
class SceneBaseInfo;

namespace Cards {
class ICard;
class ISceneBuffSkill;
class ISceneEndGameSkill;
class SceneSettlementSkill;
} // namespace Cards

// One player's cards on a board location, in order of placement. The totals are computed on every read
// from the cards' current hit points and loyalty, so they can never drift from the cards.
class ScenePileSinglePlayerData {
public:
    std::vector<Cards::ICard*> mCardList;

    // The sum of the cards' total HP (static plus add-on).
    int GetTotalHP() const;
    // The sum of the cards' total LP.
    int GetTotalLP() const;
    // {"playerID", "TotalHP", "TotalLP", "CardList"}; an empty card list is written as "".
    nlohmann::ordered_json ToJsonData(const IPlayerBase* targetPlayer) const;
};

// How a scene reader turns the scene JSON into objects. The client resolves players in its registry and
// creates client cards; the local game server's scenes, which share this data core, pass their own.
class ScenePileReadContext {
public:
    // The player registered under the ID. Failing to find one is an error of the reader.
    std::function<IPlayerBase*(const std::string& playerID)> mResolvePlayer;
    // A card from its card JSON, owned by the player.
    std::function<Cards::ICard*(const nlohmann::ordered_json& cardData, IPlayerBase* owner)> mCreateCard;

    // The client's reader for the instance: the registry's player, CardUtil's client card.
    static ScenePileReadContext ForClient(IGameplayInstance* instance);
};

// The data of one board location that the client's and the local game server's scene piles share: the
// scene record, the threshold, and every player's cards there.
//
// The player map keeps its players in order of first appearance (a vector of pairs): the scene JSON, the
// highest-HP walk and the discard of all cards come out in that order on every instance and every run.
class ScenePileCommonData {
public:
    static constexpr const char* NO_OWNER_CARD = "NO_OWNER";

    using PlayerCardSet = std::vector<std::pair<IPlayerBase*, ScenePileSinglePlayerData>>;

    // Looks the scene record up by type (its name ID), takes the threshold from it and reads the players'
    // cards from the scene JSON's "PlayerList" when it is an array; every card records the pile in its
    // history. A "playerID" that names no player fails the read.
    ScenePileCommonData(const std::string& type, const std::string& sceneProvider,
                        const nlohmann::ordered_json& sceneData, ICardPileBase* pile,
                        IGameplayInstance* instance, const ScenePileReadContext& context);
    ScenePileCommonData(const std::string& type, const std::string& sceneProvider,
                        const nlohmann::ordered_json& sceneData, ICardPileBase* pile,
                        IGameplayInstance* instance);

    // Creates the player's entry when missing and appends the card.
    void AddCard(IPlayerBase* player, Cards::ICard* card);
    // Removes the card from its current owner's list; an owner without an entry (or a card that is not
    // there) is reported and nothing is removed.
    void RemoveCard(Cards::ICard* card);
    void RemoveCardList(const std::vector<Cards::ICard*>& cardList);
    bool HasCard(const Cards::ICard* card) const;

    const PlayerCardSet& GetFullPlayerCardSet() const { return mCardSet; }
    // The player's entry, or null.
    ScenePileSinglePlayerData* FindPlayerData(const IPlayerBase* player);
    const ScenePileSinglePlayerData* FindPlayerData(const IPlayerBase* player) const;
    void ResetFullPlayerCardSet() { mCardSet.clear(); }

    int GetTotalHP() const;
    int GetTotalHP(const IPlayerBase* player) const;
    int GetTotalLP(const IPlayerBase* player) const;
    // The total HP has reached the threshold. A scene type the scene table lacks has no threshold and
    // never settles.
    bool IsSettlement() const;
    int GetSettlementHP() const { return mSettlementHP; }
    // Returns whether the threshold changed.
    bool SetSettlementHP(int HP);

    const SceneBaseInfo* GetSceneInfo() const { return mSceneInfo; }
    const std::string& GetSceneType() const { return mType; }
    const std::string& GetSceneProvider() const { return mSceneProvider; }

    // The scene's skills of each kind: the first in the record's skill list, taken from the instance's
    // skill objects; null when there is none (or no record).
    Cards::SceneSettlementSkill* GetSettlementSkill(IGameplayInstance* instance) const;
    Cards::ISceneEndGameSkill* GetEndGameSkill(IGameplayInstance* instance) const;
    Cards::ISceneBuffSkill* GetSceneBuffSkill(IGameplayInstance* instance) const;

    // The scene JSON: {"Type", "Owner", "SceneID", "TotalHP", "SettlementHP", "PlayerList"}; no player
    // entry is written as "".
    nlohmann::ordered_json ToJsonData(const std::string& propertyID) const;

    const SceneBaseInfo* mSceneInfo = nullptr;
    PlayerCardSet mCardSet;
    int mSettlementHP = 0;
    std::string mType;
    std::string mSceneProvider;
    GPLogger* mLogger = nullptr;

private:
    ScenePileSinglePlayerData& EntryOf(IPlayerBase* player);
    void LogDebug(const std::string& text) const;
};

} // namespace GameplayEngine
