/*
 * Builds the turns of a VS match as queues of phases and runs the draw, triggered-skill, present
 * and result phases in them. Acting turns and waiting turns queue matching phases in the same
 * order, so that a waiting seat follows the acting one step by step. PhaseStart does the work and
 * names the events that end the phase, or none; PhaseEnd may return a follow-up phase, which is
 * how presenting one card leads to the next present phase. Computer support reads the board in
 * engine steps and then plays its move through the UI commands.
 */
#include "engine/turns/vs/VSTurns.h"

#include <mutex>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/IPhaseDecisions.h"
#include "engine/match/UICommands.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/SeizePowerConfirmationDialog.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "engine/turns/vs/VSSceneSettlementPhases.h"

namespace GameplayEngine {

namespace {

// Gives null for a missing instance and also for a manager of another mode, so callers must test
// the result.
VSGameplayManager* VSManagerOf(IGameplayInstance* instance) {
    return instance != nullptr ? dynamic_cast<VSGameplayManager*>(instance->GetGameplayManager()) : nullptr;
}

VSPlayer* AsVS(PlayerBase* player) {
    return dynamic_cast<VSPlayer*>(player);
}

// Both sides call this with the acting seat: the acting turn passes its owner, the waiting turn
// its current process player. Without a VS manager nothing is reset.
void ResetCardStates(IGameplayInstance* instance, PlayerBase* seat, Cards::CardStateResetPoint point) {
    if (VSGameplayManager* manager = VSManagerOf(instance)) {
        manager->ResetPlayerCardState(seat, point);
    }
}

// Returns the list by value, so a caller can loop over it while queued phases or skills change the
// manager's own list. The piles themselves are still shared.
std::vector<ScenePileBase*> ScenesOf(IGameplayInstance* instance) {
    if (VSGameplayManager* manager = VSManagerOf(instance)) {
        return manager->GetScenePileList();
    }
    // Without a VS manager the general manager's list serves; a missing manager or list gives an
    // empty vector, and loops over it simply do nothing.
    GameplayManagerBase* base = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    const std::vector<ScenePileBase*>* scenes = base != nullptr ? base->GetScenePiles() : nullptr;
    return scenes != nullptr ? *scenes : std::vector<ScenePileBase*>();
}

// A missing seat counts as an empty deck, so the countdown turns queue no draw phase for it.
int DeckCountOf(const PlayerBase* seat) {
    return seat != nullptr ? seat->GetDeckCardCount() : 0;
}

// One move of computer support: under the instance's engine-state mutex, and refused once the support
// run has been stopped.
constexpr int64_t AI_CLICK_PAUSE_MS = 500;

} // namespace

// ---- rule values ----

namespace VSRules {

// The constructors of the normal and countdown turns, acting and waiting, each ask this once; a
// true answer leaves out both the draw and the triggered-skill phase.
bool ConsumeSkipFirstDrawCard(IGameplayInstance* instance) {
    return ClassicRules::ConsumeSkipFirstDrawCard(instance);
}

// Null when there is no instance or manager. A null seat would compare equal to that, so callers
// check their seat for null as well.
PlayerBase* GetVeryLastPlayer(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr ? manager->GetVeryLastPlayer() : nullptr;
}

} // namespace VSRules

// ---- triggered activate skills ----

int TriggerActivateSkillUtil::QueueActivatedSkills(PlayerBase* player, IGameplayInstance* instance) {
    // The index runs on across all scenes and counts only queued skills. With two skill cards in
    // the first scene and one in the second, the skills get 0, 1 and 2, and 3 is returned.
    int skillIndex = 0;
    if (player == nullptr) {
        return skillIndex;
    }
    for (ScenePileBase* scene : ScenesOf(instance)) {
        // A scene without data for this player is skipped and uses up no index.
        const ScenePileSinglePlayerData* data = scene->GetScenePileCommonData().FindPlayerData(player);
        if (data == nullptr) {
            continue;
        }
        // A copy: a queued skill may start at once and move cards of this very list.
        const std::vector<Cards::ICard*> cards = data->mCardList;
        for (Cards::ICard* card : cards) {
            auto* vsCard = dynamic_cast<Cards::VSCardBase*>(card);
            if (vsCard == nullptr) {
                continue;
            }
            // The condition is a local of this loop pass and is handed over by address. A skill of
            // another class fails the cast and is treated like no skill.
            Cards::VSActivateSkillCondition condition(vsCard);
            auto* skill = dynamic_cast<Cards::VSActivateSkill*>(vsCard->GetActivatedSkill(&condition));
            if (skill == nullptr) {
                continue;
            }
            if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
                logger->Info("Add skill {0} for card {1}", skill->GetClassName(), vsCard->GetClassName());
            }
            // The skill gets the index before it is raised, so numbering starts at 0.
            skill->SkillQueued(vsCard, skillIndex);
            ++skillIndex;
        }
    }
    return skillIndex;
}

// ---- normal turn ----

VSNormalTurn::VSNormalTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : NormalTurnBase(ownerPlayer, instance) {
    // Phases run in the order they are queued: draw, triggered skills, present. The false argument
    // puts them in the ordinary queue, whereas VSGameResultCheckPhase passes true to go ahead of
    // it.
    if (!VSRules::ConsumeSkipFirstDrawCard(instance)) {
        QueueNewPhase(std::make_shared<VSDrawCardPhase>(instance), false);
        QueueNewPhase(std::make_shared<VSTriggerActivateSkillPhase>(instance), false);
    }
    // Counter 1 marks the first present phase of the turn, and MAX_HP_LIMIT means that no earlier
    // card has capped the HP yet.
    QueueNewPhase(
        std::make_shared<VSPresentCardPhase>(instance, false, VSPresentCardPhase::MAX_HP_LIMIT, 1, false),
        false);
}

void VSNormalTurn::OnTurnEnded() {
    ResetCardStates(mBaseGame, mOwnerPlayer, Cards::CardStateResetPoint::YourTurnEnd);
}

VSWaitTurn::VSWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : NormalWaitTurnBase(ownerPlayer, currentProcessPlayer, instance) {
    // Must leave out the same phases as the acting turn, or the two queues would no longer match
    // step for step.
    if (!VSRules::ConsumeSkipFirstDrawCard(instance)) {
        QueueNewPhase(std::make_shared<WaitForVSDrawCardPhase>(currentProcessPlayer, instance), false);
        QueueNewPhase(std::make_shared<VSTriggerActivateSkillWaitPhase>(currentProcessPlayer, instance),
                      false);
    }
    QueueNewPhase(std::make_shared<VSWaitForPresentCardPhase>(currentProcessPlayer, instance, 1), false);
}

// The owner here is the waiting seat, so the reset has to name the current process player, whose
// turn is ending.
void VSWaitTurn::OnTurnEnded() {
    ResetCardStates(mBaseGame, mCurrentProcessPlayer, Cards::CardStateResetPoint::YourTurnEnd);
}

// ---- countdown turns ----

VSCountdownTurn::VSCountdownTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : CountdownTurnBase(ownerPlayer, instance) {
    if (!VSRules::ConsumeSkipFirstDrawCard(instance)) {
        // Unlike the normal turn, a countdown turn has no draw phase once the deck is empty. The
        // count is read while the turn is being built, not when the phase would start.
        if (DeckCountOf(ownerPlayer) > 0) {
            QueueNewPhase(std::make_shared<VSDrawCardPhase>(instance), false);
        }
        QueueNewPhase(std::make_shared<VSTriggerActivateSkillPhase>(instance), false);
    }
    QueueNewPhase(
        std::make_shared<VSPresentCardPhase>(instance, false, VSPresentCardPhase::MAX_HP_LIMIT, 1, false),
        false);
    // Only the very last player's countdown turn closes the match: one end-game phase per scene in
    // board order, then the result, which must come after every scene is settled.
    if (ownerPlayer != nullptr && ownerPlayer == VSRules::GetVeryLastPlayer(instance)) {
        for (ScenePileBase* scene : ScenesOf(instance)) {
            QueueNewPhase(std::make_shared<ScenePileEndGamePhase>(scene, instance), false);
        }
        QueueNewPhase(std::make_shared<VSGetGameResultPhase>(instance), false);
    }
}

VSCountdownWaitTurn::VSCountdownWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                                         IGameplayInstance* instance)
    : CountdownWaitTurnBase(ownerPlayer, currentProcessPlayer, instance) {
    if (!VSRules::ConsumeSkipFirstDrawCard(instance)) {
        // Tests the acting player's deck, not the owner's, so that a waiting draw phase is queued
        // exactly when the acting turn has one.
        if (DeckCountOf(currentProcessPlayer) > 0) {
            QueueNewPhase(std::make_shared<WaitForVSDrawCardPhase>(currentProcessPlayer, instance), false);
        }
        QueueNewPhase(std::make_shared<VSTriggerActivateSkillWaitPhase>(currentProcessPlayer, instance),
                      false);
    }
    QueueNewPhase(std::make_shared<VSWaitForPresentCardPhase>(currentProcessPlayer, instance, 1), false);
    // Mirrors the closing phases of the acting turn, one waiting phase per scene and one for the
    // result, keyed on the acting seat.
    if (currentProcessPlayer != nullptr && currentProcessPlayer == VSRules::GetVeryLastPlayer(instance)) {
        for (ScenePileBase* scene : ScenesOf(instance)) {
            QueueNewPhase(std::make_shared<ScenePileEndGameWaitPhase>(scene, currentProcessPlayer, instance),
                          false);
        }
        QueueNewPhase(std::make_shared<VSWaitForGameResultPhase>(currentProcessPlayer, instance), false);
    }
}

// ---- starting-hand preparation ----

VSPrepareHandCardTurn::VSPrepareHandCardTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : PlayerTurnBase(ownerPlayer, instance) {
    QueueNewPhase(std::make_shared<PrepareHandCardPhase>(instance), false);
}

void VSPrepareHandCardTurn::TurnStart() {
    GELogger()->Info("VSPrepareHandCardTurn Start!");
    PlayerTurnBase::TurnStart();
}

void VSPrepareHandCardTurn::TurnEnd() {
    GELogger()->Info("VSPrepareHandCardTurn TurnEnd!");
    // The base class ends this turn first, so the starter's request for the first real turn comes
    // after the preparation is over.
    PlayerTurnBase::TurnEnd();
    // Only the starter moves on: every other seat's first turn begins when the turn is handed to it.
    if (mOwnerPlayer->GetIsStarter()) { // NOLINT(clang-analyzer-core.CallAndMessage)
        mOwnerPlayer->OnPlayerTurnStartAction(true);
    }
}

PrepareHandCardPhase::PrepareHandCardPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

// Draws nothing itself: it shows the tip and stays open until cards arrive in the owner's hand.
PhaseEventList PrepareHandCardPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_HANDCARD_PREPARE");
    return TurnBindFunctionSet{TurnBindFunctions::OnOwnerHandCardAdded};
}

// ---- draw ----

VSDrawCardPhase::VSDrawCardPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

// One card before turn DOUBLE_DRAW_FROM_TURN, two from that turn on, never more than the deck
// holds and never below zero. From that turn on, a deck of 5 gives 2, a deck of 1 gives 1 and an
// empty deck gives 0.
int VSDrawCardPhase::DrawCount(int cardsLeftInDeck, int turnCount) {
    const int wanted = turnCount < VSRules::DOUBLE_DRAW_FROM_TURN ? 1 : 2;
    return std::max(0, std::min(cardsLeftInDeck, wanted));
}

PhaseEventList VSDrawCardPhase::PhaseStart(PlayerBase* owner) {
    OwnerPlayerSet* set = owner->GetOwnerPlayerSet();
    // A missing player set or turn counter reads as turn 0.
    const int turnCount =
        set != nullptr && set->GetTurnCount() != nullptr ? set->GetTurnCount()->GetValue() : 0;
    owner->OnPlayerDrawCardAction(DrawCount(owner->GetDeckCardCount(), turnCount));
    return TurnBindFunctionSet{TurnBindFunctions::OnOwnerHandCardAdded};
}

// Returning null means that no follow-up phase is inserted; the turn goes on with what it has
// queued.
TurnPhasePtr VSDrawCardPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    ClassicRules::CleanTips(*this);
    return nullptr;
}

WaitForVSDrawCardPhase::WaitForVSDrawCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// Requests no draw of its own. It waits for the event of another player's hand growing, where the
// acting side waits for the owner's.
PhaseEventList WaitForVSDrawCardPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_DRAWCARD_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnOtherHandCardAdded};
}

// ---- triggered skills ----

VSTriggerActivateSkillPhase::VSTriggerActivateSkillPhase(IGameplayInstance* instance)
    : TurnPhaseBase(instance) {}

// All work happens at the start, and no event is named to wait for; the queued skills carry on by
// themselves.
PhaseEventList VSTriggerActivateSkillPhase::PhaseStart(PlayerBase* owner) {
    TriggerActivateSkillUtil::QueueActivatedSkills(owner, mBaseGame);
    return std::nullopt;
}

VSTriggerActivateSkillWaitPhase::VSTriggerActivateSkillWaitPhase(PlayerBase* currentProcessPlayer,
                                                                 IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// Walks the acting seat's cards, not the owner's, so that with the same board the skills get the
// same indexes as on the acting side.
PhaseEventList VSTriggerActivateSkillWaitPhase::PhaseStart(PlayerBase*) {
    TriggerActivateSkillUtil::QueueActivatedSkills(mCurrentProcessPlayer, mBaseGame);
    return std::nullopt;
}

// ---- present ----

VSPresentCardPhase::VSPresentCardPhase(IGameplayInstance* instance, bool presentAnotherCard,
                                       int limitedCardHP, int counter, bool isCountdown)
    : TurnPhaseBase(instance), mIsCountdown(isCountdown), mCounter(counter),
      mPresentAnotherCard(presentAnotherCard), mLimitedCardHP(limitedCardHP) {}

void VSPresentCardPhase::EnableSeizePowerButton(VSPlayer* player) {
    if (player != nullptr) {
        // The counter grows by one with each card presented in the turn, so the second flag turns
        // false once enough cards have been played to reach the limit.
        player->ShowSeizePowerButton(true, mCounter < VSRules::SEIZE_POWER_COUNTER_LIMIT);
    }
}

// Used both when the phase ends and when it is suspended. A player that is no VSPlayer has no
// seize button to hide, but the rest still applies.
void VSPresentCardPhase::HideButtons(PlayerBase* owner) {
    owner->ShowTurnEndButton(false);
    if (VSPlayer* vs = AsVS(owner)) {
        vs->ShowSeizePowerButton(false, false);
    }
    owner->UpdateCardPresentStatus(false);
}

PhaseEventList VSPresentCardPhase::PhaseStart(PlayerBase* owner) {
    // Only the first present phase of a turn resets the states; the follow-up phases have a higher
    // counter, so playing a card does not trigger the reset again.
    if (mCounter == 1) {
        ResetCardStates(mBaseGame, owner, Cards::CardStateResetPoint::YourPresentCardPhaseStart);
    }
    owner->OnPlayerEnterControlAction();
    // Set before the present status is refreshed, so that the refresh already works with the limit
    // of this phase.
    owner->GetHandCardPile()->SetLimitedCardHP(mLimitedCardHP);
    owner->UpdateCardPresentStatus(true);
    if (mLimitedCardHP == MAX_HP_LIMIT) {
        ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_CARD_START");
    } else {
        ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_CARD_COMBO", {mLimitedCardHP});
    }
    owner->ShowTurnEndButton(true);
    EnableSeizePowerButton(AsVS(owner));
    return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd, TurnBindFunctions::OnDirectTurnEnd};
}

TurnPhasePtr VSPresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                          const TurnArgumentList&) {
    // The controls go away for either event; a follow-up phase shows them again in its own
    // PhaseStart.
    HideButtons(owner);
    // Ending the turn directly breaks the chain, so no further present phase follows.
    if (event == TurnBindFunctions::OnDirectTurnEnd) {
        return nullptr;
    }
    const std::vector<Cards::ICard*>& presented = owner->GetHandCardPile()->GetRecentPresentCardList();
    // The first of the recently presented cards sets the cap for the next phase. An empty list or
    // a card without a record leaves nothing to take it from, so the assertion reports it and the
    // chain stops.
    const ClassicCardBaseInfo* record = presented.empty() ? nullptr : presented.front()->GetCardBaseInfo();
    if (record == nullptr) {
        QVException::ASSERT(false, QVString::Format("Invalid presentCardList {0}", {presented.size()}));
        return nullptr;
    }
    // Playing a 60 HP card in phase 1 gives a phase with counter 2 and limit 60; a 40 HP card
    // there gives counter 3 and limit 40. The countdown flag is passed on unchanged.
    return std::make_shared<VSPresentCardPhase>(mBaseGame, false, record->mHP, mCounter + 1, mIsCountdown);
}

void VSPresentCardPhase::PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) {
    TurnPhaseBase::PhaseSuspended(owner, continuePrevPhaseAfterwards);
    HideButtons(owner);
}

// Brings back only the controls that HideButtons removed. The state reset, the HP limit and the
// tip belong to PhaseStart and are not repeated here.
void VSPresentCardPhase::PhaseUnSuspended(PlayerBase* owner) {
    owner->ShowTurnEndButton(true);
    EnableSeizePowerButton(AsVS(owner));
    TurnPhaseBase::PhaseUnSuspended(owner);
    owner->UpdateCardPresentStatus(true);
}

void VSPresentCardPhase::PhaseAISupport(PlayerBase* owner) {
    // The decision maker weighs sequences of placements by look-ahead; only the first placement of the
    // chosen one is played, and the next present phase of the chain searches again.
    std::vector<Cards::CardBase*> cards;
    std::vector<ScenePileBase*> scenes;
    // Cards and scenes are read in a single step, so both describe the same moment of the board.
    // Only discardable cards are offered to the decision maker.
    AISupportThread::RunEngineStep(mBaseGame, [&] {
        scenes = ScenesOf(mBaseGame);
        for (Cards::CardBase* card : owner->GetSortedCardList()) {
            if (card != nullptr && card->GetIsDiscardable()) {
                cards.push_back(card);
            }
        }
    });
    // Stays empty unless the callback below fills it; PlayDecisionOrFallback receives it either
    // way.
    std::optional<VSPresentChoice> decision;
    IPhaseDecisions::With(mBaseGame, [&](IPhaseDecisions& core) {
        decision = core.ChooseVSPresent(owner, cards, scenes, mIsCountdown);
    });
    PlayDecisionOrFallback(owner, decision, [&](const VSPresentChoice& chosen) {
        AIMove move;
        move.mSelectCardFirst = true;
        AISupportThread::RunEngineStep(mBaseGame, [&] {
            ReadAIMoveButtons(owner, move);
            // Without a placement the button fields stay as read, so PlayAIMove seizes power if
            // the button is usable and otherwise ends the turn.
            if (!chosen.mHasPlacement) {
                return;
            }
            // A placement was chosen: it is played, or the turn ends; power is seized only on an empty one.
            move.mSeizeButton.clear();
            move.mSeizeDialog.clear();
            if (chosen.mCardToPresent != nullptr && chosen.mTargetScenePile != nullptr) {
                // The move keeps property IDs, not pointers, because it is played in later steps
                // with pauses between them, during which the board may change.
                move.mCardID = chosen.mCardToPresent->GetPropertyID();
                move.mSceneID = chosen.mTargetScenePile->GetPropertyID();
            }
        });
        PlayAIMove(move);
    });
}

// Reads live controls, so it has to be called inside an engine step, as both callers do. The seize
// button and its dialog are filled in together or not at all, and only if the button is shown,
// enabled and has a dialog.
void VSPresentCardPhase::ReadAIMoveButtons(PlayerBase* owner, AIMove& move) {
    OwnerPlayerSet* set = owner->GetOwnerPlayerSet();
    move.mTurnEndButton = set != nullptr && set->GetTurnEndButton() != nullptr
                              ? set->GetTurnEndButton()->GetPropertyID()
                              : std::string();
    auto* vsSet = dynamic_cast<VSOwnerPlayerSet*>(set);
    SeizePowerButton* button = vsSet != nullptr ? vsSet->GetSeizePowerButton() : nullptr;
    if (button != nullptr && button->GetShow() && !button->GetDisable() &&
        button->GetConfirmationDialog() != nullptr) {
        move.mSeizeButton = button->GetPropertyID();
        move.mSeizeDialog = button->GetConfirmationDialog()->GetPropertyID();
    }
}

// The order of the tests is the priority: a complete card move first, then seizing power, then
// ending the turn. Every click is its own engine step and the pauses lie outside the steps, so the
// match can go on in between.
void VSPresentCardPhase::PlayAIMove(const AIMove& move) {
    if (!move.mCardID.empty() && !move.mSceneID.empty()) {
        // Passed to the command by address, so it must live until the step has returned.
        const QVArgList args{move.mCardID};
        if (move.mSelectCardFirst) {
            AISupportThread::RunEngineStep(mBaseGame,
                                           [&] { GetUICommands()->OnCardSelected(move.mCardID, false); });
            QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        }
        AISupportThread::RunEngineStep(
            mBaseGame, [&] { GetUICommands()->OnCardMovedToPile(move.mSceneID, false, &args); });
        return;
    }
    // Seizing takes two clicks, the button and then its dialog; with only one of the IDs the move
    // falls through to ending the turn.
    if (!move.mSeizeButton.empty() && !move.mSeizeDialog.empty()) {
        AISupportThread::RunEngineStep(
            mBaseGame, [&] { GetUICommands()->OnSeizePowerPressed(move.mSeizeButton, false); });
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        AISupportThread::RunEngineStep(
            mBaseGame, [&] { GetUICommands()->OnSeizePowerConfirmed(move.mSeizeDialog, false); });
        return;
    }
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnTurnEndClicked(move.mTurnEndButton, false); });
}

// A simple choice without look-ahead: the discardable hand card with the highest HP goes to a
// randomly picked scene.
void VSPresentCardPhase::PhaseAISupportFallback(PlayerBase* owner) {
    AIMove move;
    AISupportThread::RunEngineStep(mBaseGame, [&] {
        ReadAIMoveButtons(owner, move);
        const std::vector<ScenePileBase*> scenes = ScenesOf(mBaseGame);
        // Starting at -1 lets a card with 0 HP qualify. The strict comparison keeps the first of
        // equal cards: with HP 30, 70 and 70 the second card is chosen.
        int bestHP = -1;
        for (Cards::CardBase* card : owner->GetHandCardList()) {
            const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
            if (card->GetIsDiscardable() && record != nullptr && record->mHP > bestHP) {
                bestHP = record->mHP;
                move.mCardID = card->GetPropertyID();
            }
        }
        if (!move.mCardID.empty() && !scenes.empty()) {
            QVMath* math = GetMath();
            // The pick is used directly as an index, so it must stay below the number of scenes;
            // without a math object the first scene is taken.
            const int pick = math != nullptr ? math->RandNext(0, static_cast<int>(scenes.size())) : 0;
            move.mSceneID = scenes[static_cast<size_t>(pick)]->GetPropertyID();
            return;
        }
        // Nothing to present: seize power only while the owner leads on the board, else end the turn.
        VSGameplayManager* manager = VSManagerOf(mBaseGame);
        // An amount equal to the base does not count as leading. Clearing both IDs makes
        // PlayAIMove end the turn instead.
        if (manager == nullptr ||
            manager->GetOwnerSeizePowerAmount() <= VSGameplayManager::SEIZE_POWER_BASE_HP) {
            move.mSeizeButton.clear();
            move.mSeizeDialog.clear();
        }
    });
    PlayAIMove(move);
}

VSWaitForPresentCardPhase::VSWaitForPresentCardPhase(PlayerBase* currentProcessPlayer,
                                                     IGameplayInstance* instance, int counter)
    : WaitPhaseBase(currentProcessPlayer, instance), mCounter(counter) {}

PhaseEventList VSWaitForPresentCardPhase::PhaseStart(PlayerBase*) {
    // The same first-phase reset as on the acting side, applied to the acting seat.
    if (mCounter == 1) {
        ResetCardStates(mBaseGame, mCurrentProcessPlayer,
                        Cards::CardStateResetPoint::YourPresentCardPhaseStart);
    }
    ClassicRules::ShowTip(*this, "STRING_PLAYER_PRESENT_CARD_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd, TurnBindFunctions::OnDirectTurnEnd};
}

TurnPhasePtr VSWaitForPresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                 const TurnArgumentList&) {
    // Follows the acting side's chain: a direct end stops it, and a presented card leads to
    // another waiting phase. The raised counter keeps the reset to the first phase; no HP limit is
    // tracked here.
    if (event == TurnBindFunctions::OnDirectTurnEnd) {
        return nullptr;
    }
    return std::make_shared<VSWaitForPresentCardPhase>(mCurrentProcessPlayer, mBaseGame, mCounter + 1);
}

// ---- game result ----

VSGetGameResultPhase::VSGetGameResultPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

PhaseEventList VSGetGameResultPhase::PhaseStart(PlayerBase* owner) {
    // The result is due only after the last player's turn, so any other owner, or none, trips the
    // assertion.
    QVException::ASSERT(owner != nullptr && owner == VSRules::GetVeryLastPlayer(mBaseGame),
                        "VSGetGameResultPhase: the owner is not the very last player");
    ClassicRules::ShowTip(*this, "STRING_CHECK_GAME_RESULT");
    // Asks the manager to work out the result; the phase then stays open until the result event
    // arrives.
    if (VSGameplayManager* manager = VSManagerOf(mBaseGame)) {
        manager->CheckGameResult();
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnGameResultGenerated};
}

VSGameResultCheckPhase::VSGameResultCheckPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

PhaseEventList VSGameResultCheckPhase::PhaseStart(PlayerBase* owner) {
    // To the priority list, each behind the one before: they run next, in board order, before anything
    // the turn had queued after this phase.
    for (ScenePileBase* scene : ScenesOf(mBaseGame)) {
        owner->QueueNewPhase(std::make_shared<ScenePileEndGamePhase>(scene, mBaseGame), true);
    }
    // Queued behind all scene phases, so the result is checked only after each scene has been
    // settled.
    owner->QueueNewPhase(std::make_shared<VSGetGameResultPhase>(mBaseGame), true);
    return std::nullopt;
}

VSWaitForGameResultPhase::VSWaitForGameResultPhase(PlayerBase* currentProcessPlayer,
                                                   IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// Calculates nothing on the waiting side; it shows the tip and waits for the same result event as
// the acting phase.
PhaseEventList VSWaitForGameResultPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_CHECK_GAME_RESULT");
    return TurnBindFunctionSet{TurnBindFunctions::OnGameResultGenerated};
}

} // namespace GameplayEngine

// Every turn and phase class defined above has its entry here, so a newly added class needs one
// too.
REGISTER_PLAYER_TURN(VSNormalTurn)
REGISTER_PLAYER_TURN(VSWaitTurn)
REGISTER_PLAYER_TURN(VSCountdownTurn)
REGISTER_PLAYER_TURN(VSCountdownWaitTurn)
REGISTER_PLAYER_TURN(VSPrepareHandCardTurn)
REGISTER_TURN_PHASE(VSDrawCardPhase)
REGISTER_TURN_PHASE(WaitForVSDrawCardPhase)
REGISTER_TURN_PHASE(VSTriggerActivateSkillPhase)
REGISTER_TURN_PHASE(VSTriggerActivateSkillWaitPhase)
REGISTER_TURN_PHASE(VSPresentCardPhase)
REGISTER_TURN_PHASE(VSWaitForPresentCardPhase)
REGISTER_TURN_PHASE(VSGetGameResultPhase)
REGISTER_TURN_PHASE(VSWaitForGameResultPhase)
REGISTER_TURN_PHASE(PrepareHandCardPhase)
REGISTER_TURN_PHASE(VSGameResultCheckPhase)
