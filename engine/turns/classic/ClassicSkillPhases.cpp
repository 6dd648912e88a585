/*
 * Runs the Behead, Inspect, Slut and Rectify skills as chains of turn phases. PhaseStart shows
 * what the player needs and returns the event the phase waits for; PhaseEnd tidies up and returns
 * the next phase, or null when none follows. The acting seat goes from its choice to the result,
 * and for Inspect and Rectify on to a confirmation, while a WaitFor phase waits for the result
 * event alone. Under computer support, PhaseAISupport makes the clicks instead: it reads IDs in
 * one step and sends each click in a step of its own.
 */
#include "engine/turns/classic/ClassicSkillPhases.h"

#include <utility>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"

namespace GameplayEngine {

namespace {

using SkillPhaseSupport::AI_CLICK_PAUSE_MS;
using SkillPhaseSupport::SupportStep;

void Log(const TurnPhaseBase& phase, const std::string& line) {
    phase.GELogger()->Info(line);
}

// May be null, so each PhaseStart tests the result before it shows a tip.
TipMessageCollection* Tips(const TurnPhaseBase& phase) {
    return phase.GetTipMessageCollection();
}

} // namespace

// Fills in what the short constructors of the wait phases leave open. A null presenting player
// keeps the seat given at construction, but the card type is overwritten in any case, even by an
// empty string. The skill itself is not needed here.
void ClassicSkillWaitPhase::BindClassicSkill(Cards::PresentSkill*, PlayerBase* presentingPlayer,
                                             const std::string& cardRealType) {
    if (presentingPlayer != nullptr) {
        mCurrentProcessPlayer = presentingPlayer;
    }
    mCardType = cardRealType;
}

// Plays a whole choice for the seat: target first, then one or two cards of that target, then the
// OK button, with a pause after each click but the last. The Behead, Inspect and Slut phases share
// it and differ only in the button and in pickTwo.
void ClassicSkillSupport::TargetAndPickCards(TurnPhaseBase& phase, PlayerBase* owner,
                                             const std::string& okButtonID, bool pickTwo) {
    IGameplayInstance* instance = phase.GetBaseGame();
    std::string targetID;
    int count = 0;
    // Only the target's ID and hand size leave this step, not its pointer, so that later steps
    // look the seat up afresh. Both are used right below, which relies on the step having finished
    // when SupportStep returns.
    SupportStep(instance, [&] {
        if (PlayerBase* target = owner->GetSkillTargetPlayer()) {
            targetID = target->GetID();
            count = static_cast<int>(target->GetHandCardList().size());
        }
    });
    // Covers both a missing target and an empty hand. It also guarantees a count of at least 1 for
    // the random draw and the modulo below.
    if (targetID.empty() || count == 0) {
        throw QVException("No skill target with a hand card for " + phase.GetClassName());
    }
    const QVArgList targeted{true};
    AISupportThread::RunEngineStep(
        phase.GetBaseGame(), [&] { phase.GetUICommands()->OnPlayerTargeted(targetID, false, &targeted); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, instance);

    // Positions in the hand are drawn here, not cards; the card at each position is looked up just
    // before its click.
    const int first = instance->GetMath()->RandNext(0, count);
    std::vector<int> picks{first};
    // The second pick is the neighbour of the first, wrapping at the end of the hand: with 5 cards
    // and first = 4 it is (4 + 1) % 5 = 0. From 2 cards up the two positions always differ; with a
    // single card the sum would give the same position again, so only one is picked.
    if (pickTwo && count >= 2) {
        picks.push_back((first + 1) % count);
    }
    for (int position : picks) {
        std::string cardID;
        // The hand is read anew for each pick, as it may have changed during the pauses. A
        // vanished target or a position past the end leaves cardID empty.
        SupportStep(instance, [&] {
            PlayerBase* target = instance->GetKeyDictHandler()->GetComponent<PlayerBase>(targetID);
            const PlayerBase::CardList cards =
                target != nullptr ? target->GetHandCardList() : PlayerBase::CardList{};
            if (position < static_cast<int>(cards.size())) {
                cardID = cards[static_cast<std::size_t>(position)]->GetPropertyID();
            }
        });
        // Stops before the OK click when a pick can't be made. If a hand of 5 has shrunk to 3,
        // position 4 ends here, while position 1 still takes whatever card lies there now.
        if (cardID.empty()) {
            throw QVException("The skill target's hand changed under computer support");
        }
        AISupportThread::RunEngineStep(phase.GetBaseGame(),
                                       [&] { phase.GetUICommands()->OnCardSelected(cardID, false); });
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, instance);
    }
    AISupportThread::RunEngineStep(phase.GetBaseGame(),
                                   [&] { phase.GetUICommands()->OnOKBtnClicked(okButtonID, false); });
}

// ---- Behead ----

SkillBeheadPhase::SkillBeheadPhase(IGameplayInstance* instance) : CardSkillPhaseBase(instance) {
    // Looked up once, so the dialog has to be registered before this phase is built. The other
    // methods test the pointer before using it.
    mBeheadDialog = GetKeyDictHandler()->GetComponent<BeheadDialog>(BeheadDialog::PROPERTY_ID);
}

PhaseEventList SkillBeheadPhase::PhaseStart(PlayerBase*) {
    if (TipMessageCollection* tips = Tips(*this)) {
        tips->OnSkillBeheadYourStart();
    }
    if (mBeheadDialog != nullptr) {
        mBeheadDialog->Activate(true);
    } else {
        QVException::ASSERT(false, "SkillBeheadPhase finds no BeheadDialog");
    }
    // The phase lasts until the OK click; the outcome is awaited by the phase that PhaseEnd
    // returns.
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillBeheadOKBtnClicked};
}

TurnPhasePtr SkillBeheadPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Behead phase ends");
    if (mBeheadDialog != nullptr) {
        mBeheadDialog->Activate(false);
    }
    return std::make_shared<SkillBeheadWaitResultPhase>(mBaseGame);
}

// The button's ID is read inside the support step and used as a plain string afterwards, so the
// dialog isn't touched outside an engine step. Behead takes one card.
void SkillBeheadPhase::PhaseAISupport(PlayerBase* owner) {
    std::string okID;
    SupportStep(mBaseGame, [&] {
        if (mBeheadDialog != nullptr && mBeheadDialog->GetOKButton() != nullptr) {
            okID = mBeheadDialog->GetOKButton()->GetPropertyID();
        }
    });
    ClassicSkillSupport::TargetAndPickCards(*this, owner, okID, false);
}

SkillBeheadWaitResultPhase::SkillBeheadWaitResultPhase(IGameplayInstance* instance)
    : CardSkillPhaseBase(instance) {}

// Nothing to show or choose: the choice is already made, and this phase only holds the turn until
// the result event, the same one WaitForBeheadPhase waits for.
PhaseEventList SkillBeheadWaitResultPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Behead WaitResultPhase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillBeheadResult};
}

TurnPhasePtr SkillBeheadWaitResultPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Behead WaitResultPhase ends");
    return nullptr;
}

WaitForBeheadPhase::WaitForBeheadPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                       IGameplayInstance* instance)
    : ClassicSkillWaitPhase(currentProcessPlayer, std::move(cardType), instance) {}
// Leaves the card type empty; BindClassicSkill can supply it later, along with the presenting
// seat.
WaitForBeheadPhase::WaitForBeheadPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitForBeheadPhase(currentProcessPlayer, std::string(), instance) {}

// Skips the choice made on the acting seat and goes straight to waiting for its result.
PhaseEventList WaitForBeheadPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Behead wait phase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillBeheadResult};
}

TurnPhasePtr WaitForBeheadPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Behead wait phase ends");
    return nullptr;
}

// ---- Inspect ----

SkillInspectPhase::SkillInspectPhase(IGameplayInstance* instance, Cards::Inspect* inspect)
    : CardSkillPhaseBase(instance), mInspect(inspect) {}

// Replaces the skill given to the constructor. A skill of another type, or null, leaves mInspect
// null, and the phase then runs without opening a dialog.
void SkillInspectPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) {
    mInspect = dynamic_cast<Cards::Inspect*>(skill);
}

PhaseEventList SkillInspectPhase::PhaseStart(PlayerBase*) {
    if (TipMessageCollection* tips = Tips(*this)) {
        tips->OnSkillInspectYourStart();
    }
    if (mInspect != nullptr) {
        mInspect->ActivateInspectDialog(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInspectOKBtnClicked};
}

TurnPhasePtr SkillInspectPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "SkillInspectPhase ends");
    if (mInspect != nullptr) {
        mInspect->ActivateInspectDialog(false);
        // Clears the dialog's information once it is closed, before the same skill object passes
        // to the result phase.
        mInspect->SetInfo(nullptr, nullptr, nullptr);
    }
    // The skill travels along the chain because the completing phase needs its target card and its
    // result dialog.
    return std::make_shared<SkillInspectWaitResultPhase>(mBaseGame, mInspect);
}

void SkillInspectPhase::PhaseAISupport(PlayerBase* owner) {
    std::string okID;
    SupportStep(mBaseGame, [&] {
        if (mInspect != nullptr && mInspect->GetInspectDialog()->GetOKButton() != nullptr) {
            okID = mInspect->GetInspectDialog()->GetOKButton()->GetPropertyID();
        }
    });
    ClassicSkillSupport::TargetAndPickCards(*this, owner, okID, false);
}

SkillInspectWaitResultPhase::SkillInspectWaitResultPhase(IGameplayInstance* instance, Cards::Inspect* inspect)
    : CardSkillPhaseBase(instance), mInspect(inspect) {}

PhaseEventList SkillInspectWaitResultPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Inspect WaitResultPhase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInspectResult};
}

// Unlike Behead, the result does not end the chain: a further phase follows in which the player
// confirms what was seen.
TurnPhasePtr SkillInspectWaitResultPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Inspect WaitResultPhase ends");
    return std::make_shared<SkillInspecCompletePhase>(mBaseGame, mInspect);
}

SkillInspecCompletePhase::SkillInspecCompletePhase(IGameplayInstance* instance, Cards::Inspect* inspect)
    : CardSkillPhaseBase(instance), mInspect(inspect) {}

PhaseEventList SkillInspecCompletePhase::PhaseStart(PlayerBase*) {
    Log(*this, "Inspect Button Shows up!");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInspectConfirmed};
}

TurnPhasePtr SkillInspecCompletePhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Inspect Completes");
    if (mInspect != nullptr) {
        // What the inspector saw of a face-down card is hidden again, unless the card is on its way out.
        auto* faceDown = dynamic_cast<Cards::DefaultCard*>(mInspect->mTargetCard);
        // The cast gives null both for no target card and for a card of another type, so neither
        // is touched. A card marked for discard keeps the information it shows.
        if (faceDown != nullptr && !faceDown->GetDoDiscard()) {
            faceDown->SetCardInfo(ClassicCardBaseInfo::DEFAULT_CARD());
        }
    }
    return nullptr;
}

// No target or card is picked here, since that was done in the first phase; the single click
// confirms the result.
void SkillInspecCompletePhase::PhaseAISupport(PlayerBase*) {
    std::string confirmID;
    SupportStep(mBaseGame, [&] {
        if (mInspect != nullptr && mInspect->GetInspectResultDialog() != nullptr) {
            confirmID = mInspect->GetInspectResultDialog()->GetConfirmButton()->GetPropertyID();
        }
    });
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnConfirmBtnClicked(confirmID, false); });
}

WaitForInspectPhase::WaitForInspectPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                         IGameplayInstance* instance)
    : ClassicSkillWaitPhase(currentProcessPlayer, std::move(cardType), instance) {}
WaitForInspectPhase::WaitForInspectPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitForInspectPhase(currentProcessPlayer, std::string(), instance) {}

// Ends on the result itself, so this seat doesn't wait for the inspector's confirmation, which
// comes one phase later on the acting seat.
PhaseEventList WaitForInspectPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Inspect wait phase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInspectResult};
}

TurnPhasePtr WaitForInspectPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Inspect wait phase ends");
    return nullptr;
}

// ---- Slut ----

SkillSlutPhase::SkillSlutPhase(IGameplayInstance* instance, Cards::Slut* slut)
    : CardSkillPhaseBase(instance), mSlut(slut), mIsCountdown(slut != nullptr && slut->IsCountdownSlut()) {}

// The countdown flag is worked out again with the skill, because the tip and the number of cards
// picked depend on it. A skill of another type gives a null pointer and false.
void SkillSlutPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) {
    mSlut = dynamic_cast<Cards::Slut*>(skill);
    mIsCountdown = mSlut != nullptr && mSlut->IsCountdownSlut();
}

PhaseEventList SkillSlutPhase::PhaseStart(PlayerBase*) {
    if (TipMessageCollection* tips = Tips(*this)) {
        tips->OnSkillSlutYourStart(mIsCountdown);
    }
    if (mSlut != nullptr) {
        mSlut->ActivateSlutDialog(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillSlutOKBtnClicked};
}

TurnPhasePtr SkillSlutPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    // The skill's own ID goes into the log, with a fixed word in its place when no skill is bound.
    Log(*this, (mSlut != nullptr ? mSlut->GetPropertyID() : std::string("Slut")) + " phase ends");
    if (mSlut != nullptr) {
        mSlut->ActivateSlutDialog(false);
    }
    // The skill isn't passed on, as the result phase only waits and logs.
    return std::make_shared<SkillSlutWaitResultPhase>(mBaseGame);
}

void SkillSlutPhase::PhaseAISupport(PlayerBase* owner) {
    std::string okID;
    SupportStep(mBaseGame, [&] {
        if (mSlut != nullptr && mSlut->GetSlutDialog()->GetOKButton() != nullptr) {
            okID = mSlut->GetSlutDialog()->GetOKButton()->GetPropertyID();
        }
    });
    // The countdown form picks two cards, the normal one a single card. Against a hand of one
    // card, the countdown form also settles for one.
    ClassicSkillSupport::TargetAndPickCards(*this, owner, okID, mIsCountdown);
}

SkillSlutWaitResultPhase::SkillSlutWaitResultPhase(IGameplayInstance* instance)
    : CardSkillPhaseBase(instance) {}

// Shares its event with WaitForSlutPhase, so the acting and the waiting side both end on the
// result.
PhaseEventList SkillSlutWaitResultPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Slut WaitResultPhase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillSlutResult};
}

TurnPhasePtr SkillSlutWaitResultPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Slut WaitResultPhase ends");
    return nullptr;
}

WaitForSlutPhase::WaitForSlutPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                   IGameplayInstance* instance)
    : ClassicSkillWaitPhase(currentProcessPlayer, std::move(cardType), instance) {}
WaitForSlutPhase::WaitForSlutPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitForSlutPhase(currentProcessPlayer, std::string(), instance) {}

PhaseEventList WaitForSlutPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Slut wait phase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillSlutResult};
}

TurnPhasePtr WaitForSlutPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Slut wait phase ends");
    return nullptr;
}

// ---- Rectify ----

SkillRectifyPhase::SkillRectifyPhase(IGameplayInstance* instance, Cards::RectifySkill* rectify)
    : CardSkillPhaseBase(instance), mRectify(rectify) {}

// As with the other skills, a type that doesn't match leaves a null pointer, which the later
// phases test for.
void SkillRectifyPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) {
    mRectify = dynamic_cast<Cards::RectifySkill*>(skill);
}

// The one PhaseStart here that uses its player: the skill is started at once for that seat. There
// is no dialog to fill in and no OK click to await, so the phase waits directly for the result.
PhaseEventList SkillRectifyPhase::PhaseStart(PlayerBase* owner) {
    if (TipMessageCollection* tips = Tips(*this)) {
        tips->OnSkillRectifyYourStart();
    }
    if (mRectify != nullptr) {
        mRectify->SkillProcess(owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRectifyResult};
}

TurnPhasePtr SkillRectifyPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Rectify phase ends");
    // Passes the skill on so that the end phase can reach its result dialog.
    return std::make_shared<SkillRectifyEndPhase>(mBaseGame, mRectify);
}

SkillRectifyEndPhase::SkillRectifyEndPhase(IGameplayInstance* instance, Cards::RectifySkill* rectify)
    : CardSkillPhaseBase(instance), mRectify(rectify) {}

// Holds the turn until the result has been confirmed.
PhaseEventList SkillRectifyEndPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRectifyConfirmed};
}

// Stands in for the player by dismissing the result dialog; the ID is read in one step and the
// click sent in the next.
void SkillRectifyEndPhase::PhaseAISupport(PlayerBase*) {
    std::string dismissID;
    SupportStep(mBaseGame, [&] {
        if (mRectify != nullptr && mRectify->GetResultDialog() != nullptr) {
            dismissID = mRectify->GetResultDialog()->GetDismissButton()->GetPropertyID();
        }
    });
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnDismissBtnClicked(dismissID, false); });
}

WaitForRectifyPhase::WaitForRectifyPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                         IGameplayInstance* instance)
    : ClassicSkillWaitPhase(currentProcessPlayer, std::move(cardType), instance) {}
WaitForRectifyPhase::WaitForRectifyPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitForRectifyPhase(currentProcessPlayer, std::string(), instance) {}

// Like the Inspect wait, this ends with the result and not with the confirmation that follows on
// the acting seat.
PhaseEventList WaitForRectifyPhase::PhaseStart(PlayerBase*) {
    Log(*this, "Rectify wait phase starts");
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRectifyResult};
}

TurnPhasePtr WaitForRectifyPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    Log(*this, "Rectify wait phase ends");
    return nullptr;
}

} // namespace GameplayEngine

// The base form is used for the class the WaitFor phases derive from; the phases that take part in
// a chain use the plain form. A phase added to this family needs its own line here.
REGISTER_TURN_PHASE_BASE(ClassicSkillWaitPhase)
REGISTER_TURN_PHASE(SkillBeheadPhase)
REGISTER_TURN_PHASE(SkillBeheadWaitResultPhase)
REGISTER_TURN_PHASE(WaitForBeheadPhase)
REGISTER_TURN_PHASE(SkillInspectPhase)
REGISTER_TURN_PHASE(SkillInspectWaitResultPhase)
REGISTER_TURN_PHASE(SkillInspecCompletePhase)
REGISTER_TURN_PHASE(WaitForInspectPhase)
REGISTER_TURN_PHASE(SkillSlutPhase)
REGISTER_TURN_PHASE(SkillSlutWaitResultPhase)
REGISTER_TURN_PHASE(WaitForSlutPhase)
REGISTER_TURN_PHASE(SkillRectifyPhase)
REGISTER_TURN_PHASE(SkillRectifyEndPhase)
REGISTER_TURN_PHASE(WaitForRectifyPhase)
