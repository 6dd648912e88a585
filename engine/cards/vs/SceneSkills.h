#pragma once

#include <memory>
#include <string>

#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/vs/SceneSettlementSkill.h"

namespace GameplayEngine {
class VSCourtSettlementCardDiscardDialog;
}

namespace GameplayEngine::Cards {

// The court's settlement: after the settlement itself the player who set it off gives up one card of
// another seat on another scene, through the court dialog.
class CourtSettlementSkill : public SceneSettlementSkill {
public:
    CourtSettlementSkill(const std::string& skillID, IGameplayInstance* instance);
    ~CourtSettlementSkill() override;

    // Points the dialog at the settling scene, then the card-discard phase.
    std::shared_ptr<TurnPhaseBase> CreateExtraActorPhase(ScenePileBase* targetScenePile) override;
    std::shared_ptr<TurnPhaseBase> CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                                          PlayerBase* currentProcessPlayer) override;
    // VSCourtSettlementProcessAction: the chosen card moves into its owner's discard pile; when the move
    // completes the owner's turn hears OnSceneSettlementActivatorEnd with the card.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // The one-shot move-end callback of that move: the card is its first argument.
    static void CardDiscardEndCallback(IGameplayInstance* instance, const CardMoveArgumentList& arguments);

    VSCourtSettlementCardDiscardDialog* GetCourtSettlementDialog() const { return mCourtSettlementDialog; }

protected:
    std::unique_ptr<VSCourtSettlementCardDiscardDialog> mCourtSettlementDialogOwned;
    VSCourtSettlementCardDiscardDialog* mCourtSettlementDialog = nullptr;
};

// The harem's settlement: the player who set it off gains 30 HP, whatever the settlement itself gives.
class HaremSettlementSkill : public SceneSettlementSkill {
public:
    static constexpr int ACTIVATOR_REWARD_HP = 30;

    HaremSettlementSkill(const std::string& skillID, IGameplayInstance* instance);
    ~HaremSettlementSkill() override;

    // Sends the activator's reward (addressed to this skill, for local digestion and the server), then
    // builds the plain settlement.
    std::shared_ptr<Actions::SceneSettlementAction> Start(ScenePileBase* targetScenePile,
                                                          PlayerBase* activatePlayer) override;
    // SettlementActivatorRewardAction: the named player gains 30 HP (the fixed number, not the action's
    // field), with a tip.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

// The hall of harmony's settlement: the player who set it off seizes power.
class HarmonySettlementSkill : public SceneSettlementSkill {
public:
    HarmonySettlementSkill(const std::string& skillID, IGameplayInstance* instance);
    ~HarmonySettlementSkill() override;

    std::shared_ptr<TurnPhaseBase> CreateExtraActorPhase(ScenePileBase* targetScenePile) override;
    std::shared_ptr<TurnPhaseBase> CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                                          PlayerBase* currentProcessPlayer) override;
};

} // namespace GameplayEngine::Cards
