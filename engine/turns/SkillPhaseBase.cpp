/*
 * Lets a waiting phase also end on a skip, and tests whether a VS skill's card still lies where
 * the skill needs it. The wrap methods of the actor and waiter bases do the first: at the start
 * they extend the event list from TurnPhaseBase, at the end they call its wrap and then let
 * SkipSkillPhaseEnd replace the result if the event was OnSkipSkill. The VS classes at the end of
 * the file only choose which CardPhaseUtil test decides whether the phase starts.
 */
#include "engine/turns/SkillPhaseBase.h"

#include <utility>

#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

REGISTER_TURN_PHASE_BASE(CardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(WaitCardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(VSCardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(VSCardSkillSWaitPhaseBase)
REGISTER_TURN_PHASE_BASE(VSSceneCardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(VSDiscardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(VSWaitSceneCardSkillPhaseBase)
REGISTER_TURN_PHASE_BASE(VSDiscardSkillWaitPhaseBase)

namespace {

void LogDefaultSkipHandler(const TurnPhaseBase& phase) {
    phase.GELogger()->Info(phase.GetClassName() + " is using the default skip skill handler");
}

} // namespace

// A null card or skill becomes an empty name and the tip is still sent; only a missing tip
// collection suppresses it.
void SkillPhaseSupport::ShowSkippedSkillTip(const TurnPhaseBase& phase, Cards::CardBase* card,
                                            Cards::SkillBase* skill) {
    TipMessageCollection* tips = phase.GetTipMessageCollection();
    if (tips == nullptr) {
        return;
    }
    tips->OnSkillSkippedWithConditionUnmatch(card != nullptr ? card->GetRealType() : std::string(),
                                             skill != nullptr ? skill->GetSkillInfo().mName : std::string());
}

void SkillPhaseSupport::SupportStep(IGameplayInstance* instance, const std::function<void()>& step) {
    // The engine-state mutex comes before the support thread's step lock.
    AISupportThread::RunEngineStep(instance, step);
}

void SkillPhaseSupport::SendSkipSkill(PlayerBase* actingPlayer, const std::string& phaseName,
                                      IGameplayInstance* instance) {
    if (actingPlayer == nullptr) {
        // The return after the assertion keeps a null player from being dereferenced below if
        // ASSERT comes back.
        QVException::ASSERT(false, "A skill skip needs the acting player");
        return;
    }
    auto skip = std::make_shared<Actions::PlayerSkipSkillAction>(actingPlayer->GetID(), instance);
    // The phase name goes in before the digest and the broadcast are requested, so neither can
    // pick up the action without it.
    skip->mCurrentPhase = phaseName;
    skip->NeedClientDigest();
    skip->NeedServerBroadcast();
}

// Prefers the name the tip collection gives. Without a collection it falls back to the player's
// ID, or to an empty string for a null player.
std::string SkillPhaseSupport::PlayerName(const GameBaseObject& source, const PlayerBase* player) {
    if (TipMessageCollection* tips = source.GetTipMessageCollection()) {
        return tips->GetPlayerName(player);
    }
    return player != nullptr ? player->GetID() : std::string();
}

// Having no list and having an empty list are different: nullopt is returned unchanged, while an
// empty list becomes one that holds only OnSkipSkill. A list with one event comes back with two,
// the skip last.
PhaseEventList SkillPhaseRules::AddSkipEvent(PhaseEventList events) {
    if (events.has_value()) {
        events->push_back(TurnBindFunctions::OnSkipSkill);
    }
    return events;
}

// ---- CardSkillPhaseBase ----

CardSkillPhaseBase::CardSkillPhaseBase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}
CardSkillPhaseBase::~CardSkillPhaseBase() = default;

// A concrete phase therefore lists only its own events in PhaseStart and must not add OnSkipSkill
// itself, or the event would be in the list twice.
PhaseEventList CardSkillPhaseBase::PhaseStartWrap(PlayerBase* owner) {
    return SkillPhaseRules::AddSkipEvent(TurnPhaseBase::PhaseStartWrap(owner));
}

TurnPhasePtr CardSkillPhaseBase::PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                                              const TurnArgumentList& arguments) {
    // Has to run before the event is tested: returning early on a skip would leave out the phase's
    // own end, and with it the closing of its dialogs.
    TurnPhasePtr next = TurnPhaseBase::PhaseEndWrap(event, owner, arguments);
    if (event == TurnBindFunctions::OnSkipSkill) {
        return SkipSkillPhaseEnd(owner);
    }
    return next;
}

// Override this to give a skipped phase a follow-up. VSSkillPhaseFrame shows its tip first and
// then comes here, so a VS phase that keeps the default gets both the tip and the log entry.
TurnPhasePtr CardSkillPhaseBase::SkipSkillPhaseEnd(PlayerBase* owner) {
    (void)owner;
    LogDefaultSkipHandler(*this);
    return nullptr;
}

// ---- WaitCardSkillPhaseBase ----

WaitCardSkillPhaseBase::WaitCardSkillPhaseBase(PlayerBase* currentProcessPlayer, std::string cardType,
                                               IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance), mCardType(std::move(cardType)) {}
WaitCardSkillPhaseBase::~WaitCardSkillPhaseBase() = default;

PhaseEventList WaitCardSkillPhaseBase::PhaseStartWrap(PlayerBase* owner) {
    // The qualified call goes straight to TurnPhaseBase, so a wrap defined in WaitPhaseBase would
    // not run for these phases. The same holds for PhaseEndWrap below.
    return SkillPhaseRules::AddSkipEvent(TurnPhaseBase::PhaseStartWrap(owner));
}

TurnPhasePtr WaitCardSkillPhaseBase::PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                                                  const TurnArgumentList& arguments) {
    TurnPhasePtr next = TurnPhaseBase::PhaseEndWrap(event, owner, arguments);
    // Mirrors the actor base: both sides drop their normal follow-up on the same event, which
    // keeps the actor's chain and the waiters' chains in step. A change to one rule needs the same
    // change in the other.
    if (event == TurnBindFunctions::OnSkipSkill) {
        return SkipSkillPhaseEnd(owner);
    }
    return next;
}

TurnPhasePtr WaitCardSkillPhaseBase::SkipSkillPhaseEnd(PlayerBase* owner) {
    (void)owner;
    LogDefaultSkipHandler(*this);
    return nullptr;
}

// ---- CardPhaseUtil ----

bool CardPhaseUtil::IsScenePresentSkillValid(Cards::CardBase* sourceCard, Cards::SkillBase* sourceSkill,
                                             IGameplayInstance* instance) {
    // A null card gives a null pile, which falls through to the log and the false result.
    ICardPileBase* pile = sourceCard != nullptr ? sourceCard->GetCardPile(0) : nullptr;
    if (pile != nullptr && dynamic_cast<ScenePileBase*>(pile) != nullptr) {
        // With no skill to judge, the card's place on a scene pile is enough.
        if (sourceSkill == nullptr) {
            return true;
        }
        if (dynamic_cast<Cards::VSActivateSkill*>(sourceSkill) == nullptr) {
            return true;
        }
        // An activated skill whose card is still on the scene pile but no longer has
        // FreshPresented leaves this block without a return and ends as invalid below.
        if (sourceCard->HasState(Cards::CardState::FreshPresented)) {
            return true;
        }
    }
    // This is a static method with no object of its own to log through, so it uses the instance. A
    // missing instance or logger costs only the message, not the result.
    if (instance != nullptr && instance->GetLogger() != nullptr) {
        instance->GetLogger()->Info("IsScenePresentSkillValid: {0} is not valid",
                                    sourceSkill != nullptr ? sourceSkill->GetPropertyID() : std::string());
    }
    return false;
}

// Unlike the scene test, a failure here is not logged, and the skill plays no part.
bool CardPhaseUtil::IsDiscardSkillValid(Cards::CardBase* sourceCard) {
    ICardPileBase* pile = sourceCard != nullptr ? sourceCard->GetCardPile(0) : nullptr;
    return pile != nullptr && dynamic_cast<IDiscardPileBase*>(pile) != nullptr;
}

// ---- VS bases ----

VSCardSkillPhaseBase::VSCardSkillPhaseBase(Cards::CardBase* sourceCard, Cards::SkillBase* sourceSkill,
                                           IGameplayInstance* instance)
    : VSSkillPhaseFrame(sourceCard, sourceSkill, instance) {}
VSCardSkillPhaseBase::~VSCardSkillPhaseBase() = default;

// The card type handed to the waiter base is read from the source card once, at construction; a
// null card leaves it empty.
VSCardSkillSWaitPhaseBase::VSCardSkillSWaitPhaseBase(PlayerBase* currentProcessPlayer,
                                                     Cards::CardBase* sourceCard,
                                                     Cards::SkillBase* sourceSkill,
                                                     IGameplayInstance* instance)
    : VSSkillPhaseFrame(sourceCard, sourceSkill, currentProcessPlayer,
                        sourceCard != nullptr ? sourceCard->GetRealType() : std::string(), instance) {}
VSCardSkillSWaitPhaseBase::~VSCardSkillSWaitPhaseBase() = default;

// VSSkillPhaseFrame asks this in PhaseStart, so the card is judged by where it lies when the phase
// starts, not when the phase was built.
bool VSSceneCardSkillPhaseBase::IsSkillValid() {
    return CardPhaseUtil::IsScenePresentSkillValid(mSourceCard, mSourceSkill, mBaseGame);
}

bool VSDiscardSkillPhaseBase::IsSkillValid() {
    return CardPhaseUtil::IsDiscardSkillValid(mSourceCard);
}

// The waiter applies the same test as the actor, so both reach the same verdict as long as the
// card's pile and state agree on their clients.
bool VSWaitSceneCardSkillPhaseBase::IsSkillValid() {
    return CardPhaseUtil::IsScenePresentSkillValid(mSourceCard, mSourceSkill, mBaseGame);
}

bool VSDiscardSkillWaitPhaseBase::IsSkillValid() {
    return CardPhaseUtil::IsDiscardSkillValid(mSourceCard);
}

} // namespace GameplayEngine
