#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileCommonData.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/server/ASComponentBase.h"

namespace GameplayEngine {

class ASPlayerBase;
class FastRandom;

// A server pile: moving cards is a data change only. No actions, no enter or leave skills and no
// move-end callbacks run on the server; handlers move cards after a client reported the move.
class ASCardPileBase : public ASComponentBase, public ICardPileBase {
public:
    ASCardPileBase(const std::string& id, ASInstance* asInstance) : ASComponentBase(id, asInstance) {}

    void SetCardMoveEndCallBack(CardMoveEndCallBack callback) override;
    void OnCardMove(const CardMoveInfoList& cardInfoList, bool needServerBroadcast) override;
    void OnOneCardMove(Cards::ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) override;
    std::string GetID() const override { return propertyID; }

    virtual void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) = 0;
    virtual void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) = 0;
};

class ASSingleListCardPile : public ASCardPileBase {
public:
    using ASCardPileBase::ASCardPileBase;

    const std::vector<Cards::ICard*>& GetCardList() const { return mCardList; }
    bool HasCard(Cards::ICard* targetCard) override;
    // A full Fisher-Yates shuffle from the end with rand.Next(n), then each deck-order entry
    // {"Type", "Level", "Slot"} puts the first not yet placed card of its kind on its slot.
    void ShuffleDeck(const nlohmann::ordered_json& cardDeckOrder, FastRandom& rand);
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;

protected:
    std::vector<Cards::ICard*> mCardList;
};

class ASPlayerOwnedSingleListCardPile : public ASSingleListCardPile, public IPlayerOwnedCardPileBase {
public:
    ASPlayerOwnedSingleListCardPile(const std::string& id, ASInstance* asInstance, ASPlayerBase* owner)
        : ASSingleListCardPile(id, asInstance), mPileOwner(owner) {}

    IPlayerBase* GetPileOwner() const override;
    ASPlayerBase* GetASPileOwner() const { return mPileOwner; }
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;

protected:
    ASPlayerBase* mPileOwner;
};

class ASCardDeckPile : public ASPlayerOwnedSingleListCardPile {
public:
    ASCardDeckPile(ASPlayerBase* player, ASInstance* asInstance);
    // Appends at the bottom, without log or owner change: used while the set-up is read.
    void AddCard(Cards::ICard* card) { mCardList.push_back(card); }
    // Moves the first `number` cards, in deck order, to the target in one move. A deck with fewer
    // cards raises std::out_of_range.
    std::vector<Cards::ICard*> DrawCards(int number, ICardPileBase* targetPile);
};

class ASHandCardPile : public ASPlayerOwnedSingleListCardPile, public IHandCardPile {
public:
    ASHandCardPile(ASPlayerBase* player, ASInstance* asInstance);
};

class ASDiscardPile : public ASPlayerOwnedSingleListCardPile, public IDiscardPileBase {
public:
    using DiscardCardInfo = std::vector<std::pair<CardTypeLevelPair, int>>;

    ASDiscardPile(ASPlayerBase* player, ASInstance* asInstance);
    void AddDiscardCard(const CardTypeLevelPair& cardTypeLevelPair, int count);
    // Counts per kind, in the order each kind first entered.
    const DiscardCardInfo& GetDiscardCardInfo() const { return mDiscardCardInfo; }
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;

private:
    DiscardCardInfo mDiscardCardInfo;
};

// One VS location of the server's copy of the match, over the scene data it shares with the client's
// scene piles. Of the location's skills only the scene buff runs here, as cards enter and leave.
class ASScenePileBase : public ASCardPileBase, public IScenePileBase {
public:
    // Registers the pile and reads its players' cards from the scene JSON, as server cards of the server
    // players named there.
    ASScenePileBase(const std::string& id, const std::string& type, const std::string& sceneProvider,
                    const nlohmann::ordered_json& sceneData, ASInstance* asInstance);
    ~ASScenePileBase() override;

    Cards::ISceneEndGameSkill* GetEndGameSkill() override;
    const SceneBaseInfo* GetSceneBaseInfo() const override;
    bool IsSettlement() override;
    ScenePileCommonData& GetScenePileCommonData() { return *mScenePileCommonData; }
    // The scene JSON under this pile's ID.
    virtual nlohmann::ordered_json ToJsonData() const;

    // Null: every player's cards, side after side; a player with a side: that side; anyone else: none.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    bool HasCard(Cards::ICard* card) override;
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;

    // The cards of one player on this location, in pile order.
    std::vector<Cards::ICard*> GetPlayerCardsOnScene(const ASPlayerBase* player) const;
    // The hit points the location's end-game skill rewards; 0 for a location without one.
    virtual int32_t GetEndGameRewardHP();

private:
    std::unique_ptr<ScenePileCommonData> mScenePileCommonData;
};

} // namespace GameplayEngine
