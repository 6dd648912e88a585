/*
 * Drives a turn as a cycle: a reported event ends the current phase, its follow-up is queued, and
 * the tree yields the next phase or the turn ends. A phase that waits for nothing joins the same
 * cycle through a None report that carries the phase itself. mPhaseQueue is the node in charge; an
 * insertion or an emptied node replaces it, even in the middle of a phase's own start or end.
 * Methods that call into a phase therefore hold the node or phase in a local pointer and look at
 * mPhaseQueue again afterwards.
 */
#include "engine/turns/PlayerTurnBase.h"

#include <utility>

#include "engine/actions/TurnActions.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/TurnOwnerAccess.h"

namespace GameplayEngine {

REGISTER_PLAYER_TURN_BASE(PlayerTurnBase)

// ---- PhaseQueue ----

PhaseQueue::PhaseQueue(PlayerBase* ownerPlayer, TurnPhasePtr phase,
                       std::shared_ptr<PhaseQueue> parentPhaseQueue)
    : mCurrentPhase(std::move(phase)), mParentPhaseQueue(std::move(parentPhaseQueue)),
      mOwnerPlayer(ownerPlayer) {}

bool PhaseQueue::IsEligibleToProcess(TurnBindFunctions event, const TurnArgumentList& arguments) const {
    if (event == TurnBindFunctions::None) {
        if (arguments.empty()) {
            return false;
        }
        // Compared by address: a late None from phase A that arrives when B is current does not
        // match, and falls through to the event set like any other event.
        if (mCurrentPhase != nullptr && PhaseOfArgument(arguments.front()) == mCurrentPhase.get()) {
            return true;
        }
    }
    // An empty set means the phase has not started or waits for nothing, so no named event can end
    // it.
    return mCurrentBinderFunctionSet.has_value() && ContainsEvent(*mCurrentBinderFunctionSet, event);
}

std::shared_ptr<PhaseQueue> PhaseQueue::InsertNewPhase(TurnPhasePtr phase, bool continuePrevPhaseAfterwards) {
    if (mCurrentPhase != nullptr) {
        mCurrentPhase->PhaseSuspended(mOwnerPlayer, continuePrevPhaseAfterwards);
    }
    // shared_from_this needs this node to be held by a shared_ptr already. The child owns its
    // parent and the parent has no link back, so the nodes form no cycle.
    return std::make_shared<PhaseQueue>(mOwnerPlayer, std::move(phase), shared_from_this());
}

void PhaseQueue::QueueNewPhase(TurnPhasePtr phase, bool addToPrior) {
    (addToPrior ? mPriorityPhaseQueue : mNextPhaseQueue).push_back(std::move(phase));
}

std::shared_ptr<PhaseQueue> PhaseQueue::GetNextPhaseQueue() {
    // With C in the priority list and A, B in the next list, three calls yield C, A, B.
    for (std::deque<TurnPhasePtr>* waiting : {&mPriorityPhaseQueue, &mNextPhaseQueue}) {
        if (!waiting->empty()) {
            mCurrentPhase = std::move(waiting->front());
            waiting->pop_front();
            // The set belongs to the phase just replaced; left in place, its events could end the
            // new phase before it has started.
            mCurrentBinderFunctionSet.reset();
            return shared_from_this();
        }
    }
    // The parent comes back with its interrupted phase and event set untouched, so the caller has
    // to look at the phase's state before running it. Null from the root is what makes UpdateTurn
    // end the turn.
    return mParentPhaseQueue;
}

const PhaseEventList& PhaseQueue::CurrentPhaseStart() {
    // The phase is held across its start: the start may replace this node's current phase.
    TurnPhasePtr phase = mCurrentPhase;
    // Needs a current phase. The result is stored in this node even if the start inserted another
    // phase and made a different node current, so it is there when this phase resumes.
    mCurrentBinderFunctionSet = phase->PhaseStartWrap(mOwnerPlayer);
    return mCurrentBinderFunctionSet;
}

std::string PhaseQueue::GetCurrentPhaseName() const {
    return mCurrentPhase != nullptr ? mCurrentPhase->GetClassName() : std::string("None");
}

void PhaseQueue::TurnAISupport() {
    if (mCurrentPhase != nullptr && dynamic_cast<IAISupportPhase*>(mCurrentPhase.get()) != nullptr) {
        // The local copy keeps the phase alive should its support call make the node move on.
        TurnPhasePtr phase = mCurrentPhase;
        phase->PhaseAISupportWrap(mOwnerPlayer, false);
    }
}

// ---- PlayerTurnBase ----

PlayerTurnBase::PlayerTurnBase(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : GameBaseObject(instance), mOwnerPlayer(ownerPlayer) {}

PlayerTurnBase::~PlayerTurnBase() {
    // A support thread holds its phase, so the phase alone would not stop it in time: stop every one
    // here, while the seat it plays for still exists.
    for (const TurnPhasePtr& phase : mHistoryPhaseList) {
        if (phase != nullptr) {
            phase->ResetAISupportThread();
        }
    }
}

std::string PlayerTurnBase::GetClassName() const {
    return ClassNameOf(*this);
}

void PlayerTurnBase::QueueNewPhase(TurnPhasePtr phase, bool addToPrior) {
    if (phase == nullptr) {
        QVException::ASSERT(false, "QueueNewPhase without a phase in " + GetClassName());
        return;
    }
    if (mIsEnd) {
        // An ended turn has dropped its phase tree and processes nothing more, so the phase would wait in a
        // new tree that nobody starts. Whoever queued it (a skill or a pile reacting after the turn) is
        // told in the log; the phase is dropped.
        QVException::ASSERT(false, "QueueNewPhase {0} on {1}, which has ended: the phase is dropped",
                            phase->GetClassName(), GetClassName());
        return;
    }
    GELogger()->Info("QueueNewPhase {0}, {1}", phase->GetClassName(), addToPrior);
    if (mPhaseQueue == nullptr) {
        // The first phase is current at once, whatever addToPrior says, but it is not started
        // here. Queueing A, B, C on a fresh turn gives A as current phase and B, C waiting behind
        // it.
        mPhaseQueue = std::make_shared<PhaseQueue>(mOwnerPlayer, std::move(phase), nullptr);
        return;
    }
    mPhaseQueue->QueueNewPhase(std::move(phase), addToPrior);
}

bool PlayerTurnBase::InsertNewPhase(TurnPhasePtr phase, bool continuePrevPhaseAfterwards) {
    if (mPhaseQueue == nullptr || phase == nullptr) {
        QVException::ASSERT(false, "InsertNewPhase {0} needs a current phase in {1}",
                            phase != nullptr ? phase->GetClassName() : std::string("None"), GetClassName());
        return false;
    }
    GELogger()->Debug("InsertNewPhase {0}, {1}, current phase: {2}", phase->GetClassName(),
                      continuePrevPhaseAfterwards, mPhaseQueue->GetCurrentPhaseName());
    // The interrupted node lives on only as the parent of the new one. If X interrupts A, the turn
    // works through X's node, and A's node returns once that is empty.
    mPhaseQueue = mPhaseQueue->InsertNewPhase(std::move(phase), continuePrevPhaseAfterwards);
    PhaseStartProcess();
    return true;
}

void PlayerTurnBase::TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments) {
    // Eligibility is judged at delivery, against the phase that is current by then, not the one
    // that was current when the event was reported.
    const bool eligible = mPhaseQueue != nullptr && mPhaseQueue->IsEligibleToProcess(event, arguments);
    GELogger()->Info("TurnProcess {0}: !mIsEnd({1}) && isEligibleToProcess({2}), CurrentPhase: {3}",
                     TurnBindFunctionsName(event), !mIsEnd, eligible,
                     mPhaseQueue != nullptr ? mPhaseQueue->GetCurrentPhaseName() : std::string("None"));
    if (eligible && !mIsEnd) {
        TurnProcessImpl(event, arguments);
    }
}

void PlayerTurnBase::TurnProcessImpl(TurnBindFunctions event, const TurnArgumentList& arguments) {
    if (mIsEnd) {
        return;
    }
    if (mPhaseQueue != nullptr && mPhaseQueue->GetCurrentPhase() != nullptr) {
        // Held locally because ending the phase may change the tree while the phase's own code is
        // still running.
        TurnPhasePtr phase = mPhaseQueue->GetCurrentPhase();
        GELogger()->Debug(GetClassName() + " TurnProcess with " + TurnBindFunctionsName(event) +
                          ". CurrentPhase: " + phase->GetClassName());
        TurnPhasePtr followUp = phase->PhaseEndWrap(event, mOwnerPlayer, arguments);
        if (followUp != nullptr) {
            GELogger()->Info("QueueNewPhase {0}, {1}", followUp->GetClassName(), true);
            // The node that is current now: the end may have inserted a phase of its own.
            if (mPhaseQueue != nullptr) {
                // The follow-up runs before the next list but after phases already waiting in the
                // priority list: with P waiting there, the order is P, then the follow-up.
                mPhaseQueue->QueueNewPhase(std::move(followUp), true);
            } else {
                QVException::ASSERT(false, "Follow-up {0} of {1} in {2} has no phase tree to join: dropped",
                                    followUp->GetClassName(), phase->GetClassName(), GetClassName());
            }
        }
    }
    // Must come after the follow-up is queued; otherwise a node with empty lists would count as
    // finished and the turn would pass to the parent or end.
    UpdateTurn();
}

void PlayerTurnBase::UpdateTurn() {
    if (mPhaseQueue != nullptr) {
        mPhaseQueue = mPhaseQueue->GetNextPhaseQueue();
    }
    if (mPhaseQueue != nullptr) {
        StartNewPhase();
    } else {
        TurnEnd();
    }
}

void PlayerTurnBase::StartNewPhase() {
    TurnPhasePtr phase = mPhaseQueue->GetCurrentPhase();
    if (phase == nullptr) {
        return;
    }
    switch (phase->GetPhaseState()) {
    case TurnPhaseBase::PhaseState::SuspendedToContinue:
        GELogger()->Debug(GetClassName() + " Turn, continue Phase: " + phase->GetClassName());
        // A resumed phase is not started again: its node still has the event set from the first
        // start, and TurnProcess tests against that.
        phase->PhaseUnSuspended(mOwnerPlayer);
        if (!mPhaseQueue->GetCurrentBinderFunctionSet().has_value() &&
            mPhaseQueue->GetCurrentPhase() == phase) {
            // The phase started without anything to wait for and was interrupted during its own start, so
            // its start report was never made: it would wait for ever. It ends the way such a phase ends.
            ReportPhaseEnd(phase);
        }
        break;
    case TurnPhaseBase::PhaseState::SuspendedToEnd:
        GELogger()->Debug(GetClassName() + " Turn, Skip Suspended Phase: " + phase->GetClassName());
        // The phase is ended by a report rather than dropped, so its PhaseEndWrap still runs and
        // may still give a follow-up.
        ReportPhaseEnd(phase);
        break;
    case TurnPhaseBase::PhaseState::Normal:
        PhaseStartProcess();
        break;
    }
}

void PlayerTurnBase::PhaseStartProcess() {
    // Keeps the node alive, since events below refers to a member of it and the start may replace
    // mPhaseQueue.
    std::shared_ptr<PhaseQueue> node = mPhaseQueue;
    TurnPhasePtr phase = node->GetCurrentPhase();
    // Recorded before the start, so a phase inserted during it comes later: A inserting X gives A,
    // X.
    mHistoryPhaseList.push_back(phase);
    const PhaseEventList& events = node->CurrentPhaseStart();
    // If the start inserted a phase, a None for this one would not match the current phase and
    // would be lost. StartNewPhase makes the report when the phase resumes.
    if (!events.has_value() && mPhaseQueue == node) {
        ReportPhaseEnd(phase);
    }
}

// Carries the phase as the first argument, which is what IsEligibleToProcess compares with the
// current phase.
void PlayerTurnBase::ReportPhaseEnd(const TurnPhasePtr& phase) {
    TurnOwnerAccess::Get()->ReportEvent(mOwnerPlayer, TurnBindFunctions::None,
                                        TurnArgumentList{MakePhaseArgument(phase)});
}

void PlayerTurnBase::TurnStart() {
    auto startAction = std::make_shared<Actions::TurnStartAction>(mBaseGame);
    startAction->Init(GetClassName());
    startAction->NeedServerBroadcast();
    startAction->NeedClientDigest();

    auto report = std::make_shared<Actions::OwnerTurnReportAction>(
        TurnOwnerAccess::Get()->GetID(mOwnerPlayer), mBaseGame);
    report->Init();
    report->NeedServerBroadcast();

    // Both reports are set up before this, so they precede whatever the first phase issues.
    if (mPhaseQueue != nullptr) {
        StartNewPhase();
    }
}

void PlayerTurnBase::TurnEnd() {
    auto endAction = std::make_shared<Actions::TurnEndAction>(mBaseGame);
    endAction->Init(GetClassName());
    endAction->NeedServerBroadcast();
    endAction->NeedClientDigest();

    // Set before the tree goes, so that QueueNewPhase refuses late phases instead of building a
    // new root. Started phases stay alive in mHistoryPhaseList.
    mIsEnd = true;
    GELogger()->Debug(GetClassName() + " End " + TurnOwnerAccess::Get()->GetID(mOwnerPlayer));
    mPhaseQueue.reset();
}

TurnPhasePtr PlayerTurnBase::GetCurrentPhase() const {
    return mPhaseQueue != nullptr ? mPhaseQueue->GetCurrentPhase() : nullptr;
}

const std::type_info* PlayerTurnBase::GetCurrentPhaseType() const {
    TurnPhasePtr phase = GetCurrentPhase();
    // typeid on the dereferenced phase gives its dynamic class, and the type_info outlives the
    // phase, so the pointer stays valid after the phase is gone.
    return phase != nullptr ? &typeid(*phase) : nullptr;
}

void PlayerTurnBase::TurnAISupport() {
    if (mPhaseQueue != nullptr) {
        // The copy keeps the node alive if the support call replaces mPhaseQueue.
        std::shared_ptr<PhaseQueue> node = mPhaseQueue;
        node->TurnAISupport();
    }
}

} // namespace GameplayEngine
