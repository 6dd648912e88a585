/*
 * Plays the rob skill as a chain of phases on the acting client and as one waiting phase on the
 * others. SkillRobPhase opens the dialog, SkillRobWaitForAddedCardPhase repeats itself until the
 * robbed card is in, and SkillRobWaitResultPhase waits for the result; each phase makes the next
 * in its PhaseEnd. The waiting clients listen for the same OnSkillRobResult. The skill pointer
 * mRob is passed along the chain and gives access to the dialog, while the VS classes add the
 * source card and skill to the same flow.
 */
#include "engine/turns/RobPhases.h"

#include <utility>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/SkillBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/classic/ClassicSkillPhases.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"

namespace GameplayEngine {

namespace {

using SkillPhaseSupport::AI_CLICK_PAUSE_MS;
using SkillPhaseSupport::SupportStep;

constexpr const char* ROB_SKIP_TIP = "STRING_SKILL_ROB_SKIP";
constexpr const char* NO_CARD_TO_RETURN = "No discardable charater card in hand when applying AI support!";

// Null stands both for no rob skill and for a skill without a dialog, so callers need one check.
RobDialog* DialogOf(const Cards::IRobSkill* rob) {
    return rob != nullptr ? rob->GetRobDialog() : nullptr;
}

} // namespace

// ---- acting client ----

SkillRobPhase::SkillRobPhase(IGameplayInstance* instance, Cards::IRobSkill* rob)
    : CardSkillPhaseBase(instance), mRob(rob) {}

void SkillRobPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) {
    // A skill that is not a rob skill leaves mRob null; PhaseStart then logs an assertion, and the
    // other steps pass over the dialog.
    mRob = dynamic_cast<Cards::IRobSkill*>(skill);
}

PhaseEventList SkillRobPhase::PhaseStart(PlayerBase* owner) {
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillRobYourStart();
    }
    if (RobDialog* dialog = DialogOf(mRob)) {
        dialog->Activate(true);
        if (!dialog->GetHasValidCandidate()) {
            // The skip is only sent here. The phase still returns its event set, and the dialog
            // stays active until PhaseEnd closes it.
            SkillPhaseSupport::SendSkipSkill(owner, GetClassName(), mBaseGame);
        }
    } else {
        QVException::ASSERT(false, "SkillRobPhase runs without a rob dialog");
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRobOKBtnClicked};
}

TurnPhasePtr SkillRobPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) {
    GELogger()->Info("Rob phase ends");
    if (RobDialog* dialog = DialogOf(mRob)) {
        // Closed for every ending event, so the dialog does not stay active into the next phases.
        dialog->Activate(false);
    }
    if (event == TurnBindFunctions::OnSkipSkill) {
        ShowTipMessage(ROB_SKIP_TIP, {});
    }
    return std::make_shared<SkillRobWaitForAddedCardPhase>(mBaseGame, mRob);
}

void SkillRobPhase::PhaseAISupport(PlayerBase* owner) {
    std::string okID;
    // The step fills okID by reference and the call below reads it, so the step must have finished
    // on return. Without a dialog or OK button the ID stays empty.
    SupportStep(mBaseGame, [&] {
        if (RobDialog* dialog = DialogOf(mRob); dialog != nullptr && dialog->GetOKButton() != nullptr) {
            okID = dialog->GetOKButton()->GetPropertyID();
        }
    });
    ClassicSkillSupport::TargetAndPickCards(*this, owner, okID, false);
}

SkillRobWaitForAddedCardPhase::SkillRobWaitForAddedCardPhase(IGameplayInstance* instance,
                                                             Cards::IRobSkill* rob)
    : CardSkillPhaseBase(instance), mRob(rob) {}

PhaseEventList SkillRobWaitForAddedCardPhase::PhaseStart(PlayerBase* owner) {
    // True here leads to a None report, which sets neither flag in PhaseEnd; the same check is
    // made there again before the chain goes on.
    if (HasRobbedCardArrived(owner)) {
        // Nothing left to wait for: the phase ends in the next pass.
        return std::nullopt;
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnAddCardAction, TurnBindFunctions::OnHandCardMoved};
}

TurnPhasePtr SkillRobWaitForAddedCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                                     const TurnArgumentList&) {
    // Flags only ever turn on. If the add comes first, mSeenAdd is true and the phase repeats; the
    // move then sets mSeenMove and the chain goes on. A second add would merely cause another
    // round.
    mSeenAdd = mSeenAdd || event == TurnBindFunctions::OnAddCardAction;
    mSeenMove = mSeenMove || event == TurnBindFunctions::OnHandCardMoved;
    if (!HasRobbedCardArrived(owner)) {
        // Only one of the two messages is in. Giving a card back now would send this client's own move
        // of it before the robbed seat's move has passed the server; that late move would then be applied
        // everywhere to a card that had gone on already, and leave it in the wrong hand.
        GELogger()->Info("Rob phase waits for the robbed card");
        // The turn replaces an ended phase with its follow-up, so the flags must be copied;
        // otherwise the message already seen would be forgotten and waited for again.
        auto again = std::make_shared<SkillRobWaitForAddedCardPhase>(mBaseGame, mRob);
        again->mSeenAdd = mSeenAdd;
        again->mSeenMove = mSeenMove;
        return again;
    }
    GELogger()->Info("Rob phase get card");
    return std::make_shared<SkillRobWaitResultPhase>(mBaseGame, mRob);
}

bool SkillRobWaitForAddedCardPhase::HasRobbedCardArrived(PlayerBase* owner) const {
    // The Classic rob's card comes in two messages: the server's add (its identity) and the robbed seat's
    // own client's move of it into this seat's hand pile, in either order. The VS rob keeps the first
    // hand event.
    if (dynamic_cast<Cards::Rob*>(mRob) == nullptr) {
        // A null mRob also ends up here, so it can be used without a check below. At the first
        // start both flags are false, and one event of either kind is enough.
        return mSeenAdd || mSeenMove;
    }
    if (mSeenAdd && mSeenMove) {
        return true;
    }
    const std::string cardID = mRob->GetSelectedCardID();
    // With no card ID or no seat there is nothing to look up, and true lets the chain go on
    // instead of waiting.
    if (cardID.empty() || owner == nullptr) {
        return true;
    }
    // Both in already, as far as this card shows: it is known and lies in this seat's hand pile.
    Cards::CardBase* card = Cards::CardUtil::GetCard(cardID, mBaseGame);
    // A DefaultCard counts as a card whose identity is not in yet. The piles are compared by
    // address, with the hand pile cast to the base type that GetCardPile is compared as.
    return card != nullptr && dynamic_cast<Cards::DefaultCard*>(card) == nullptr &&
           card->GetCardPile(0) == static_cast<ICardPileBase*>(owner->GetHandCardPile());
}

SkillRobWaitResultPhase::SkillRobWaitResultPhase(IGameplayInstance* instance, Cards::IRobSkill* rob)
    : CardSkillPhaseBase(instance), mRob(rob) {}

PhaseEventList SkillRobWaitResultPhase::PhaseStart(PlayerBase*) {
    GELogger()->Info("Rob WaitResultPhase starts");
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillRobYourReturn();
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRobResult};
}

TurnPhasePtr SkillRobWaitResultPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    GELogger()->Info("Rob WaitResultPhase ends");
    // No follow-up: the turn takes the next waiting phase of its node, or returns to the phase
    // this node interrupted.
    return nullptr;
}

// Looks up the card and the button in one engine step and keeps only their IDs, so no engine
// object is used between the steps.
void SkillRobWaitResultPhase::PhaseAISupport(PlayerBase* owner) {
    std::string cardID;
    std::string returnID;
    SupportStep(mBaseGame, [&] {
        if (Cards::CardBase* card = owner->GetCharacterCardWithLeastScore(true)) {
            cardID = card->GetPropertyID();
        }
        if (RobDialog* dialog = DialogOf(mRob); dialog != nullptr && dialog->GetReturnButton() != nullptr) {
            returnID = dialog->GetReturnButton()->GetPropertyID();
        }
    });
    if (cardID.empty()) {
        // Thrown before any click is made, so a hand without a suitable card leaves the selection
        // unchanged.
        throw QVException(NO_CARD_TO_RETURN);
    }
    // The card has to be selected before the return click, because ReturnCardButton sends nothing
    // while no card is chosen. The pause separates the two steps.
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnCardSelected(cardID, false); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnReturnCardClicked(returnID, false); });
}

// ---- other clients ----

WaitForRobPhase::WaitForRobPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                 IGameplayInstance* instance)
    : WaitCardSkillPhaseBase(currentProcessPlayer, std::move(cardType), instance) {}

// Starts with an empty card type, which BindClassicSkill fills in later.
WaitForRobPhase::WaitForRobPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitForRobPhase(currentProcessPlayer, std::string(), instance) {}

void WaitForRobPhase::BindClassicSkill(Cards::PresentSkill*, PlayerBase* presentingPlayer,
                                       const std::string& cardRealType) {
    // A null presenter keeps the seat given to the constructor, whereas the card type is always
    // overwritten.
    if (presentingPlayer != nullptr) {
        mCurrentProcessPlayer = presentingPlayer;
    }
    mCardType = cardRealType;
}

PhaseEventList WaitForRobPhase::PhaseStart(PlayerBase*) {
    GELogger()->Info("Rob wait phase starts");
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillRobStart(mCurrentProcessPlayer);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillRobResult};
}

TurnPhasePtr WaitForRobPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) {
    GELogger()->Info("Rob wait phase ends");
    // Only a skip shows the tip; the rob result ends the phase without one.
    if (event == TurnBindFunctions::OnSkipSkill) {
        ShowTipMessage(ROB_SKIP_TIP, {});
    }
    return nullptr;
}

// ---- VS ----

VSSkillRobPhase::VSSkillRobPhase(Cards::CardBase* sourceCard, Cards::IRobSkill* rob,
                                 IGameplayInstance* instance)
    : SkillRobPhase(instance, rob), mSourceCard(sourceCard) {}

Cards::SkillBase* VSSkillRobPhase::GetSourceSkill() const {
    // A cast across from the rob interface, null if the object is no SkillBase. It is made at each
    // call and so follows a later rebinding of mRob, while VSWaitForRobPhase casts once in its
    // constructor.
    return dynamic_cast<Cards::SkillBase*>(mRob);
}

VSWaitForRobPhase::VSWaitForRobPhase(PlayerBase* currentProcessPlayer, Cards::CardBase* sourceCard,
                                     Cards::IRobSkill* rob, std::string cardType, IGameplayInstance* instance)
    : WaitForRobPhase(currentProcessPlayer, std::move(cardType), instance), mSourceCard(sourceCard),
      mSourceSkill(dynamic_cast<Cards::SkillBase*>(rob)) {}

} // namespace GameplayEngine

// Every phase class defined above has its line here; a new one needs its own to be registered as
// well.
REGISTER_TURN_PHASE(SkillRobPhase)
REGISTER_TURN_PHASE(SkillRobWaitForAddedCardPhase)
REGISTER_TURN_PHASE(SkillRobWaitResultPhase)
REGISTER_TURN_PHASE(WaitForRobPhase)
REGISTER_TURN_PHASE(VSSkillRobPhase)
REGISTER_TURN_PHASE(VSWaitForRobPhase)
