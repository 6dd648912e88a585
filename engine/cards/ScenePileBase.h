#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/CardPileBase.h"
#include "engine/cards/ScenePileCommonData.h"

namespace GameplayEngine {

namespace Actions {
class SceneSettlementAction;
}

// A VS board location ("scene"): a pile holding, for every player, the cards that player placed there.
// When the hit points on it reach the scene's threshold it settles through a confirmation phase on every
// seat. Its property ID is the scene type and the provider joined by "_". Never hidden.
class ScenePileBase : public CardPileBase, public IScenePileBase {
public:
    // type + "_" + provider.
    static std::string PileIDOf(const std::string& type, const std::string& sceneProvider);

    // Not targetable; the scene data is read from the scene JSON (its players' cards are created with
    // the players as owners, and each records this pile in its history).
    ScenePileBase(const std::string& ID, const std::string& type, const std::string& sceneProvider,
                  const nlohmann::ordered_json& sceneData, IGameplayInstance* baseGame);
    ~ScenePileBase() override;

    // SceneSettlementAction (the reward) and ScenePileTargeted (the target mark) first; every other action
    // goes to the pile base (the move pipeline).
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // Without "mCardSet" the component's own validation; with it, every listed card index must be on the
    // scene.
    void ValidateAttributes(const nlohmann::ordered_json& attributes) override;

    bool HasCard(Cards::ICard* card) override;
    // For no player every player's cards (players in map order); for a player with an entry that
    // player's cards; otherwise an info line and nothing.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    // The scene record's display name.
    std::string GetDisplayName() const override;
    std::string GetDebugInfo() const override;
    void UpdatePileInfo() override {}
    // Appends each card to its owner's list, runs the scene's buff, the VS status update and the
    // settlement test.
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    // Removes the cards from their owners' lists, then runs the scene's buff.
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardHoverStartImpl() override;
    void OnCardHoverEndImpl() override;

    Cards::ISceneEndGameSkill* GetEndGameSkill() override;
    const SceneBaseInfo* GetSceneBaseInfo() const override;
    bool IsSettlement() override;

    // The record's name ID ("" without a record).
    std::string GetSceneNameID() const;
    Cards::SceneSettlementSkill* GetSettlementSkill();
    Cards::ISceneBuffSkill* GetSceneBuffSkill();

    const ScenePileCommonData::PlayerCardSet& GetCardSet() const;
    ScenePileCommonData& GetScenePileCommonData() { return *mScenePileCommonData; }
    const ScenePileCommonData& GetScenePileCommonData() const { return *mScenePileCommonData; }

    int GetTotalHP() const;
    int GetTotalHP(const IPlayerBase* player) const;
    int GetTotalLP(const IPlayerBase* player) const;
    int GetSettlementHP() const;
    // The base player's total LP here minus the total LP of every other player with an entry.
    int GetLPDifference(const IPlayerBase* basePlayer) const;
    // Every player tied at the highest total HP, in map order; when nobody has more than 0, those with
    // exactly 0.
    std::vector<IPlayerBase*> GetHighestHPPlayers() const;
    // The player holds more than half of the scene's total HP, and that total exceeds the end-game
    // skill's activation HP (two thirds of the total without such a skill).
    bool IsPlayerInAdvantage(const IPlayerBase* player);
    // Below the threshold: false. Otherwise the owner seat gets the confirmation phase (or the wait for
    // the acting seat's confirmation) inserted as its next phase, and true.
    bool CheckAndStartSettlement();
    // Moves every player's cards on the scene to that player's discard pile, as one broadcast move.
    void DiscardAllCards();
    // Takes a card on the scene over for another player.
    void CardOwnerChange(Cards::CardBase* card, PlayerBase* newOwner);

    // Sends a ScenePileTargeted for this scene with the flag and the source player, for this instance and
    // the others. Callable from a UI command's thread: it only queues the action.
    void OnTargeted(bool bTargeted, PlayerBase* sourcePlayer);

    nlohmann::ordered_json ToJsonData() const;

    bool GetTargetable() const { return mTargetable.load(); }
    // A change marks a render update.
    void SetTargetable(bool targetable);
    bool GetIsTargeted() const { return mIsTargeted.load(); }
    void SetIsTargeted(bool isTargeted);

private:
    void OnSceneSettlementAction(const Actions::SceneSettlementAction& action);

    std::unique_ptr<ScenePileCommonData> mScenePileCommonData;
    // Read by the screen, written on the engine thread.
    std::atomic<bool> mTargetable{false};
    std::atomic<bool> mIsTargeted{false};
};

} // namespace GameplayEngine
