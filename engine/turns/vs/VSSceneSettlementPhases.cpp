/*
 * Takes a scene through its settlement and its end-game skill as pairs of turn phases: the acting
 * seat's phase makes things happen, while the waiting seat's phase mostly shows tips. PhaseStart
 * returns the events a phase waits for, and PhaseEnd turns the event that arrived into the next
 * phase or null. Confirming leads to settling, which may lead to one extra phase built by the
 * scene's skill. Both phases of a pair must bind the same events, or one seat would keep waiting
 * after the other has moved on. Computer support reads the game state first and then acts through
 * UI commands.
 */
#include "engine/turns/vs/VSSceneSettlementPhases.h"

#include <any>
#include <mutex>
#include <string>
#include <vector>

#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/SceneEndGameSkill.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/cards/vs/SceneSkills.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/UICommands.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/VSDialogs.h"

namespace GameplayEngine {

namespace {

// Gives an empty name for a null scene, so the tips can be built without a check at each call.
std::string SceneName(const ScenePileBase* scene) {
    return scene != nullptr ? scene->GetDisplayName() : std::string();
}

// The display name of a discarded card, from the card record the event carries.
std::string DiscardedCardName(const TurnArgumentList& arguments) {
    // An event may come without arguments, and front() on an empty list is undefined, so this test
    // has to stay first.
    if (arguments.empty()) {
        return {};
    }
    const Cards::ICard* card = nullptr;
    // The pointer form of any_cast matches the stored type exactly and gives null on a mismatch
    // instead of throwing. A stored CardBase* is therefore not found by asking for ICard*,
    // although it converts to one, so both types are tried in turn. Any other content leaves card
    // null.
    if (const auto* base = std::any_cast<Cards::CardBase*>(&arguments.front())) {
        card = *base;
    } else if (const auto* plain = std::any_cast<Cards::ICard*>(&arguments.front())) {
        card = *plain;
    }
    // A missing card and a card without a record end the same way, with an empty name in the tip.
    const ClassicCardBaseInfo* record = card != nullptr ? card->GetCardBaseInfo() : nullptr;
    return record != nullptr ? ClassicCardInfoReader::GetDisplayCardName(std::string_view(record->mCardType))
                             : std::string();
}

// Milliseconds computer support waits between targeting a scene and selecting a card in it.
constexpr int64_t AI_TARGET_PAUSE_MS = 1000;
// Milliseconds between selecting the card and pressing OK.
constexpr int64_t AI_CLICK_PAUSE_MS = 500;

} // namespace

// The result points at the record the skill hands out by reference, so the caller does not own it
// and must not delete it. Both a missing scene and a scene without a settlement skill give null.
const ClassicSkillInfo* ScenePileSkillPhaseTarget::GetTargetSkillInfo() const {
    Cards::SceneSettlementSkill* skill =
        mTargetScenePile != nullptr ? mTargetScenePile->GetSettlementSkill() : nullptr;
    return skill != nullptr ? &skill->GetSkillInfo() : nullptr;
}

// ---- confirm ----

ScenePileSettlementConfirmPhase::ScenePileSettlementConfirmPhase(ScenePileBase* targetScenePile,
                                                                 IGameplayInstance* instance)
    : TurnPhaseBase(instance), mTargetScenePile(targetScenePile) {}

PhaseEventList ScenePileSettlementConfirmPhase::PhaseStart(PlayerBase* owner) {
    // The button exists on VSPlayer, so an owner of another type gets the tip without it. PhaseEnd
    // makes the same cast, which keeps showing and hiding paired.
    if (auto* vs = dynamic_cast<VSPlayer*>(owner)) {
        vs->ShowSceneSettlementConfirmButton(true);
    }
    ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_CONFIRM", {SceneName(mTargetScenePile)});
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementConfirmed};
}

// The event is not examined because PhaseStart binds just one. The button is hidden before the
// settlement phase is created, so it cannot be pressed again while the scene settles.
TurnPhasePtr ScenePileSettlementConfirmPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner,
                                                       const TurnArgumentList&) {
    if (auto* vs = dynamic_cast<VSPlayer*>(owner)) {
        vs->ShowSceneSettlementConfirmButton(false);
    }
    return std::make_shared<ScenePileSettlementPhase>(mTargetScenePile, mBaseGame);
}

void ScenePileSettlementConfirmPhase::PhaseAISupport(PlayerBase* owner) {
    (void)owner;
    // A missing manager counts as normal speed, so the wait is left out just when a manager
    // reports super fast speed.
    GameplayManagerBase* manager = GetGameplayManager();
    if (manager == nullptr || manager->GetGameSpeed() != QVSettings::SUPER_FAST_SPEED) {
        QVThread::GameSleep(AI_CONFIRM_WAIT_MS, mBaseGame);
    }
    // Confirms by sending the click command for the button PhaseStart has shown. The phase then
    // ends through its event, as after a click by a player, and not by a direct call to PhaseEnd.
    AISupportThread::RunEngineStep(
        mBaseGame, [&] { GetUICommands()->OnBtnClicked("SceneSettlementConfirmButton", false); });
}

WaitForScenePileSettlementConfirmPhase::WaitForScenePileSettlementConfirmPhase(
    ScenePileBase* targetScenePile, PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance), mTargetScenePile(targetScenePile) {}

// Binds the same event as the acting seat's confirm phase, so one confirmation moves both seats
// on. The tip names the scene first and the acting player second, in the order its text expects
// its values.
PhaseEventList WaitForScenePileSettlementConfirmPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(
        *this, "STRING_PILE_SCENE_SETTLEMENT_CONFIRM_WAIT",
        {SceneName(mTargetScenePile), ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementConfirmed};
}

TurnPhasePtr WaitForScenePileSettlementConfirmPhase::PhaseEnd(TurnBindFunctions, PlayerBase*,
                                                              const TurnArgumentList&) {
    // Mirrors the acting seat's step from confirm to settlement and passes the acting player on,
    // since the next waiting phase needs to know whom it waits for.
    return std::make_shared<WaitForScenePileSettlementPhase>(mTargetScenePile, mCurrentProcessPlayer,
                                                             mBaseGame);
}

// ---- settlement ----

ScenePileSettlementPhase::ScenePileSettlementPhase(ScenePileBase* targetScenePile,
                                                   IGameplayInstance* instance)
    : TurnPhaseBase(instance), ScenePileSkillPhaseTarget(targetScenePile) {}

// The target scene must not be null here, as it is used without a check. The settlement action
// comes from the skill if it can, else from the plain fallback, and the discard follows.
PhaseEventList ScenePileSettlementPhase::PhaseStart(PlayerBase* owner) {
    Cards::SceneSettlementSkill* skill = mTargetScenePile->GetSettlementSkill();
    const bool settled = mTargetScenePile->IsSettlement();
    std::shared_ptr<Actions::SceneSettlementAction> settlement;
    // The skill starts while the scene still holds its cards. Started after DiscardAllCards, it
    // would work on a scene that has already lost them.
    if (skill != nullptr && settled) {
        settlement = skill->Start(mTargetScenePile, owner);
    }
    // Three cases land here: the scene has no skill, the scene does not report itself settled, or
    // the skill's Start returned null. The first argument of Init tells them apart in part: it is
    // -1 without a skill and 0 when a skill exists but gave no action.
    if (settlement == nullptr) {
        settlement =
            std::make_shared<Actions::SceneSettlementAction>(mTargetScenePile->GetPropertyID(), mBaseGame);
        settlement->Init(skill != nullptr ? 0 : -1, "", mTargetScenePile->GetPropertyID());
    }
    mTargetScenePile->DiscardAllCards();
    // The action is marked for the client and for broadcast after the discard, whichever way it
    // was made, so a skill's action and the plain one take the same path from here.
    settlement->NeedClientDigest();
    settlement->NeedServerBroadcast();
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementHPRewardEnd};
}

// Asks the skill afresh for a follow-up phase. Null, from a missing skill or from the skill
// itself, means the settlement chain adds nothing more.
TurnPhasePtr ScenePileSettlementPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Cards::SceneSettlementSkill* skill = mTargetScenePile->GetSettlementSkill();
    if (skill == nullptr) {
        return nullptr;
    }
    TurnPhasePtr extra = skill->CreateExtraActorPhase(mTargetScenePile);
    GELogger()->Info("ScenePileSettlementPhase Extra Phase: {0}",
                     extra != nullptr ? extra->GetClassName() : std::string("none"));
    return extra;
}

WaitForScenePileSettlementPhase::WaitForScenePileSettlementPhase(ScenePileBase* targetScenePile,
                                                                 PlayerBase* currentProcessPlayer,
                                                                 IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance), ScenePileSkillPhaseTarget(targetScenePile) {}

// Starts no skill and discards nothing, since the acting seat's phase does both. It just waits for
// the event that also ends that phase.
PhaseEventList WaitForScenePileSettlementPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementHPRewardEnd};
}

TurnPhasePtr WaitForScenePileSettlementPhase::PhaseEnd(TurnBindFunctions, PlayerBase*,
                                                       const TurnArgumentList&) {
    // Uses the same scene skill as the acting seat, but its waiter counterpart, so the two extra
    // phases come from one skill and can be kept in step there.
    Cards::SceneSettlementSkill* skill = mTargetScenePile->GetSettlementSkill();
    return skill != nullptr ? skill->CreateExtraWaiterPhase(mTargetScenePile, mCurrentProcessPlayer)
                            : nullptr;
}

// ---- court card discard ----

CourtSettlementCardDiscardPhase::CourtSettlementCardDiscardPhase(ScenePileBase* targetScenePile,
                                                                 Cards::CourtSettlementSkill* skill,
                                                                 IGameplayInstance* instance)
    : TurnPhaseBase(instance),
      mCourtSettlementDialog(skill != nullptr ? skill->GetCourtSettlementDialog() : nullptr),
      mTargetScenePile(targetScenePile) {}

PhaseEventList CourtSettlementCardDiscardPhase::PhaseStart(PlayerBase*) {
    // The dialog was taken from the skill in the constructor and is null if there was no skill,
    // hence the test before each use in this class.
    if (mCourtSettlementDialog != nullptr) {
        mCourtSettlementDialog->Activate(true);
    }
    ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_START_OWNER");
    // Two outcomes end the phase: a finished discard or a cancelled target. PhaseEnd tells them
    // apart by the event.
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementActivatorEnd,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr CourtSettlementCardDiscardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                       const TurnArgumentList& arguments) {
    if (event == TurnBindFunctions::OnSceneSettlementActivatorEnd) {
        if (mCourtSettlementDialog != nullptr) {
            mCourtSettlementDialog->Activate(false);
        }
        // The discarded card is read from the event's arguments, so the tip names what was really
        // discarded, not what the dialog had selected.
        ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_OWNER",
                              {DiscardedCardName(arguments)});
    } else {
        // A skip has closed the dialog through its own skip handling already.
        ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_NOTHING");
    }
    return nullptr;
}

// Works in two stages: one engine step reads the dialog and picks the best card, then separate
// steps send the commands with pauses between them. Just strings and the score pass from the first
// stage to the second, so no card or scene pointer is used after the pauses.
void CourtSettlementCardDiscardPhase::PhaseAISupport(PlayerBase* owner) {
    VSCourtSettlementCardDiscardDialog* dialog = mCourtSettlementDialog;
    if (dialog == nullptr) {
        return;
    }
    std::string skipButton;
    std::string okButton;
    std::string sceneID;
    std::string cardID;
    std::string ownerID;
    int bestScore = 0;
    // The lambda fills locals captured by reference, and the code below reads them at once, so the
    // step must have finished when this call returns.
    AISupportThread::RunEngineStep(mBaseGame, [&] {
        skipButton =
            dialog->GetSkipButton() != nullptr ? dialog->GetSkipButton()->GetPropertyID() : std::string();
        okButton = dialog->GetSelectOKButton() != nullptr ? dialog->GetSelectOKButton()->GetPropertyID()
                                                          : std::string();
        ownerID = owner->GetID();
        PlayerBase* opponent = owner->NextPlayer();
        for (ScenePileBase* scene : dialog->GetAvailableSceneList()) {
            // The && binds tighter than the ?:, so the bonus is the opponent's whole HP in the
            // scene if the opponent leads there, else 0. A card scoring 3 in a scene the opponent
            // leads with 8 HP counts 11; where the opponent does not lead, it counts 3.
            const int bonus =
                opponent != nullptr && scene->IsPlayerInAdvantage(opponent) ? scene->GetTotalHP(opponent) : 0;
            for (Cards::ICard* card : dialog->GetSeletableCards(scene)) {
                if (card->GetOwner() == owner) {
                    continue;
                }
                const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
                const int score = (record != nullptr ? record->GetCardScore() : 0) + bonus;
                // The strict comparison keeps the earlier card on a tie, so the order of the scene
                // and card lists decides between equals.
                if (score > bestScore) {
                    bestScore = score;
                    sceneID = scene->GetPropertyID();
                    auto* clientCard = dynamic_cast<Cards::CardBase*>(card);
                    cardID = clientCard != nullptr ? clientCard->GetPropertyID() : std::string();
                }
            }
        }
    });
    // No card beat 0, so the skip button is pressed and the phase ends through the cancel path.
    if (cardID.empty()) {
        AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnBtnClicked(skipButton, false); });
        return;
    }
    GELogger()->Info("CourtSettlementCardDiscardPhase AI: Select scene {0} and card {1}, with score {2}",
                     sceneID, cardID, bestScore);
    // Carries the acting player's ID as the source of the targeting. It is captured by reference
    // below and has to outlive that step.
    const QVArgList args{ownerID};
    // The commands follow the order of the dialog: scene, then card, then OK. The card belongs to
    // the targeted scene, so the scene has to be chosen first.
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnSceneTargeted(sceneID, false, &args); });
    QVThread::GameSleep(AI_TARGET_PAUSE_MS, mBaseGame);
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnCardSelected(cardID, false); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnOKBtnClicked(okButton, false); });
}

CourtSettlementCardDiscardWaitPhase::CourtSettlementCardDiscardWaitPhase(PlayerBase* currentProcessPlayer,
                                                                         IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

PhaseEventList CourtSettlementCardDiscardWaitPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_START_WAIT",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    // The same two events as the acting seat's phase, so a discard and a skip both release this
    // seat too.
    return TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementActivatorEnd,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr CourtSettlementCardDiscardWaitPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                           const TurnArgumentList& arguments) {
    if (event == TurnBindFunctions::OnSceneSettlementActivatorEnd) {
        // Unlike the acting seat's tip, this one puts the player's name before the card's.
        ClassicRules::ShowTip(
            *this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD",
            {ClassicRules::PlayerName(*this, mCurrentProcessPlayer), DiscardedCardName(arguments)});
    } else {
        ClassicRules::ShowTip(*this, "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_NOTHING");
    }
    return nullptr;
}

// ---- harmony seize power ----

HarmonySettlementSeizePowerPhase::HarmonySettlementSeizePowerPhase(IGameplayInstance* instance)
    : TurnPhaseBase(instance) {}

// The acting seat sets the seizing of power going, and OnSeizePowerEnd reports its end. The cast
// is needed because OwnerSeizePower is called on the versus manager type.
PhaseEventList HarmonySettlementSeizePowerPhase::PhaseStart(PlayerBase*) {
    if (auto* manager = dynamic_cast<VSGameplayManager*>(GetGameplayManager())) {
        manager->OwnerSeizePower();
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSeizePowerEnd};
}

HarmonySettlementSeizePowerWaitPhase::HarmonySettlementSeizePowerWaitPhase(PlayerBase* currentProcessPlayer,
                                                                           IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// Does not call OwnerSeizePower, so a pair of phases asks for power once.
PhaseEventList HarmonySettlementSeizePowerWaitPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSeizePowerEnd};
}

// ---- end game ----

PhaseEventList ScenePileEndGameEvents(const GameBaseObject& phase, ScenePileBase* scene) {
    // A null scene, a scene without an end-game skill and a skill of another type all give null
    // here and share the "no skill" tip.
    auto* skill =
        scene != nullptr ? dynamic_cast<Cards::SceneEndGameSkill*>(scene->GetEndGameSkill()) : nullptr;
    if (skill != nullptr) {
        // Both seats make this test for themselves, so they must see the same scene state;
        // otherwise one would wait for an event while the other goes on. The condition is a local
        // object and lives just for this check.
        Cards::VSEndGameSkillCondition condition(scene);
        if (skill->IsSkillActivated(&condition)) {
            return TurnBindFunctionSet{TurnBindFunctions::OnSceneEndGameSkillFinished};
        }
        ClassicRules::ShowTip(phase, "STRING_PILE_SCENE_ENDGAME_NO_REWARD", {SceneName(scene)});
    } else {
        ClassicRules::ShowTip(phase, "STRING_PILE_SCENE_ENDGAME_NO_SKILL", {SceneName(scene)});
    }
    // No events means there is nothing to wait for, unlike the set returned above.
    return std::nullopt;
}

ScenePileEndGamePhase::ScenePileEndGamePhase(ScenePileBase* targetScenePile, IGameplayInstance* instance)
    : TurnPhaseBase(instance), ScenePileSkillPhaseTarget(targetScenePile) {}

PhaseEventList ScenePileEndGamePhase::PhaseStart(PlayerBase*) {
    PhaseEventList events = ScenePileEndGameEvents(*this, mTargetScenePile);
    if (events.has_value()) {
        // The cast needs no null test: events has a value just when the same cast succeeded in
        // ScenePileEndGameEvents. The skill is started here and not in that shared function,
        // because the waiting seat calls it too and must not start the skill.
        dynamic_cast<Cards::SceneEndGameSkill*>(mTargetScenePile->GetEndGameSkill())->Start(mTargetScenePile);
    }
    return events;
}

ScenePileEndGameWaitPhase::ScenePileEndGameWaitPhase(ScenePileBase* targetScenePile,
                                                     PlayerBase* currentProcessPlayer,
                                                     IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance), ScenePileSkillPhaseTarget(targetScenePile) {}

PhaseEventList ScenePileEndGameWaitPhase::PhaseStart(PlayerBase*) {
    return ScenePileEndGameEvents(*this, mTargetScenePile);
}

} // namespace GameplayEngine

// The list covers every phase class implemented above, for both seats, so a new phase class
// belongs here as well.
REGISTER_TURN_PHASE(ScenePileSettlementConfirmPhase)
REGISTER_TURN_PHASE(WaitForScenePileSettlementConfirmPhase)
REGISTER_TURN_PHASE(ScenePileSettlementPhase)
REGISTER_TURN_PHASE(WaitForScenePileSettlementPhase)
REGISTER_TURN_PHASE(CourtSettlementCardDiscardPhase)
REGISTER_TURN_PHASE(CourtSettlementCardDiscardWaitPhase)
REGISTER_TURN_PHASE(HarmonySettlementSeizePowerPhase)
REGISTER_TURN_PHASE(HarmonySettlementSeizePowerWaitPhase)
REGISTER_TURN_PHASE(ScenePileEndGamePhase)
REGISTER_TURN_PHASE(ScenePileEndGameWaitPhase)
