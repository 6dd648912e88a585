/*
 * Three settlement skills that add something to the plain scene reward. The court skill adds a
 * phase and moves a chosen card to its owner's discard pile, the harem skill pays the player who
 * set the settlement off, and the harmony skill only supplies its own pair of phases. Extra
 * effects travel as actions: HandleAction picks out the skill's own action type and passes the
 * others to the base class. The highest-HP reward itself still comes from
 * SceneSettlementSkill::Start.
 */
#include "engine/cards/vs/SceneSkills.h"

#include <any>

#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSSceneSettlementPhases.h"

namespace GameplayEngine::Cards {

namespace {

// Prefers the name from the tip collection and falls back to the player's ID when there is none; a
// null player gives an empty string.
std::string PlayerNameOf(const GameBaseObject& source, const PlayerBase* player) {
    if (player == nullptr) {
        return {};
    }
    if (TipMessageCollection* tips = source.GetTipMessageCollection()) {
        return tips->GetPlayerName(player);
    }
    return player->GetID();
}

} // namespace

// ---- court ----

CourtSettlementSkill::CourtSettlementSkill(const std::string& skillID, IGameplayInstance* instance)
    : SceneSettlementSkill(skillID, instance) {
    // The skill owns the dialog and the dialog is given this skill, so the dialog must not be used
    // after the skill is gone. The skill ID is put in front of the dialog's ID to keep the dialogs
    // of different skills apart.
    mCourtSettlementDialogOwned = std::make_unique<VSCourtSettlementCardDiscardDialog>(
        skillID + "_VSCourtSettlementCardDiscardDialog", instance, this);
    // A second handle to the same object for everyday use; it owns nothing and is valid only while
    // mCourtSettlementDialogOwned holds the dialog.
    mCourtSettlementDialog = mCourtSettlementDialogOwned.get();
}

CourtSettlementSkill::~CourtSettlementSkill() = default;

std::shared_ptr<TurnPhaseBase> CourtSettlementSkill::CreateExtraActorPhase(ScenePileBase* targetScenePile) {
    // The dialog lives as long as the skill and is reused, so it is given the current scene before
    // the phase is created; otherwise it could still refer to the scene of an earlier settlement.
    mCourtSettlementDialog->SetSourceScene(targetScenePile);
    return std::make_shared<CourtSettlementCardDiscardPhase>(targetScenePile, this, mBaseGame);
}

std::shared_ptr<TurnPhaseBase>
CourtSettlementSkill::CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                             PlayerBase* currentProcessPlayer) {
    (void)targetScenePile;
    // The waiting side gets the player being waited for instead of the scene, and its dialog is
    // not touched.
    return std::make_shared<CourtSettlementCardDiscardWaitPhase>(currentProcessPlayer, mBaseGame);
}

void CourtSettlementSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    auto process = std::dynamic_pointer_cast<Actions::VSCourtSettlementProcessAction>(action);
    if (process == nullptr) {
        SceneSettlementSkill::HandleAction(action);
        return;
    }
    CardBase* card = CardUtil::GetCard(process->mDiscardCardID, mBaseGame);
    // Each step depends on the one before it: no card means no owner, and no owner means no
    // discard pile. The card goes to its own owner's pile, whoever sent the action.
    PlayerBase* cardOwner = card != nullptr ? card->GetCardOwner() : nullptr;
    if (card == nullptr || cardOwner == nullptr || cardOwner->GetDiscardPile() == nullptr) {
        GELogger()->Error(
            "CourtSettlementSkill: card {0} or its owner's discard pile is unknown; nothing moves",
            process->mDiscardCardID);
        return;
    }
    // The report to the turn hangs on the callback passed with the move, not on this method
    // returning. The card is packed into the argument list because the callback is given no skill
    // object, only the game instance and these arguments.
    card->OwnerMoveToPile(cardOwner->GetDiscardPile(),
                          CardMoveEndCallBack(&CourtSettlementSkill::CardDiscardEndCallback, mBaseGame,
                                              CardMoveArgumentList{std::any(card)}));
}

void CourtSettlementSkill::CardDiscardEndCallback(IGameplayInstance* instance,
                                                  const CardMoveArgumentList& arguments) {
    // The arguments are passed on unchanged, so the turn receives the discarded card as the
    // std::any packed in HandleAction.
    CardPileUtil::ReportToOwnerTurn(instance, TurnBindFunctions::OnSceneSettlementActivatorEnd, arguments);
}

// ---- harem ----

HaremSettlementSkill::HaremSettlementSkill(const std::string& skillID, IGameplayInstance* instance)
    : SceneSettlementSkill(skillID, instance) {}

HaremSettlementSkill::~HaremSettlementSkill() = default;

std::shared_ptr<Actions::SceneSettlementAction> HaremSettlementSkill::Start(ScenePileBase* targetScenePile,
                                                                            PlayerBase* activatePlayer) {
    // The activator's reward does not depend on who has the highest HP: it is sent even when the
    // scene ends in a tie. A missing scene or activator skips only this part, and the base class
    // still decides the settlement.
    if (targetScenePile != nullptr && activatePlayer != nullptr) {
        // Addressed to this skill by propertyID, so that its own HandleAction applies it, whereas
        // the settlement action returned below is addressed to the scene.
        auto reward = std::make_shared<Actions::SettlementActivatorRewardAction>(propertyID, mBaseGame);
        reward->Init(ACTIVATOR_REWARD_HP, activatePlayer->GetID(), targetScenePile->GetPropertyID());
        reward->NeedClientDigest();
        reward->NeedServerBroadcast();
    }
    // The caller receives only the ordinary settlement action; the activator's reward has already
    // been handed over separately. One player can earn both, mRewardHP for the highest total and
    // ACTIVATOR_REWARD_HP for setting off the settlement.
    return SceneSettlementSkill::Start(targetScenePile, activatePlayer);
}

void HaremSettlementSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    auto reward = std::dynamic_pointer_cast<Actions::SettlementActivatorRewardAction>(action);
    if (reward == nullptr) {
        SceneSettlementSkill::HandleAction(action);
        return;
    }
    // Both IDs come from another client: an unknown one is an error of the sender.
    auto* player = dynamic_cast<PlayerBase*>(GetRegisteredComponent(reward->mPlayerID));
    auto* scene = dynamic_cast<ScenePileBase*>(GetRegisteredComponent(reward->mTargetSceneID));
    // All three are checked before anything changes, so a failed lookup leaves both HP and tips
    // untouched.
    if (player == nullptr || scene == nullptr || player->GetPlayerHP() == nullptr) {
        GELogger()->Error("HaremSettlementSkill: player {0} or scene {1} is not known here",
                          reward->mPlayerID, reward->mTargetSceneID);
        return;
    }
    HP* hp = player->GetPlayerHP();
    // Adds to the current value: a player at 5 ends at 5 plus ACTIVATOR_REWARD_HP. The amount is
    // the constant used in Start, not mRewardHP.
    hp->SetValue(hp->GetValue() + ACTIVATOR_REWARD_HP);
    // The owner's text takes only the scene name; the other one also needs the player's name, in
    // this order, to fill its placeholders.
    if (player->IsOwner()) {
        ShowTipMessage("STRING_PILE_HAREM_ACTIVATE_REWARD_OWNER", {scene->GetDisplayName()});
    } else {
        ShowTipMessage("STRING_PILE_HAREM_ACTIVATE_REWARD",
                       {PlayerNameOf(*this, player), scene->GetDisplayName()});
    }
}

// ---- harmony ----

HarmonySettlementSkill::HarmonySettlementSkill(const std::string& skillID, IGameplayInstance* instance)
    : SceneSettlementSkill(skillID, instance) {}

HarmonySettlementSkill::~HarmonySettlementSkill() = default;

std::shared_ptr<TurnPhaseBase> HarmonySettlementSkill::CreateExtraActorPhase(ScenePileBase* targetScenePile) {
    (void)targetScenePile;
    // Unlike the court phase, this one is given neither the scene nor the skill, only the game
    // instance.
    return std::make_shared<HarmonySettlementSeizePowerPhase>(mBaseGame);
}

std::shared_ptr<TurnPhaseBase>
HarmonySettlementSkill::CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                               PlayerBase* currentProcessPlayer) {
    (void)targetScenePile;
    return std::make_shared<HarmonySettlementSeizePowerWaitPhase>(currentProcessPlayer, mBaseGame);
}

// Each class is registered on its own in SkillRegistry; a new settlement skill in this file needs
// its own line here too.
PALACE_REGISTER_CLASS(SkillRegistry, CourtSettlementSkill)
PALACE_REGISTER_CLASS(SkillRegistry, HaremSettlementSkill)
PALACE_REGISTER_CLASS(SkillRegistry, HarmonySettlementSkill)

} // namespace GameplayEngine::Cards
