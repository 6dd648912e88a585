#include "engine/turns/controls/CountdownTimer.h"

#include "engine/actions/TimeoutActions.h"
#include "engine/foundation/GPLogger.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

CountdownTimer::CountdownTimer(const std::string& playerID, PlayerBase* timerOwner,
                               IGameplayInstance* instance)
    : ComponentBase(PropertyIDOf(playerID), instance), mTimerOwner(timerOwner) {}

CountdownTimer::~CountdownTimer() = default;

void CountdownTimer::StopTimer(bool initiative) {
    if (!mShow.load()) {
        GELogger()->Info(std::string("Timer is hidden but StopTimer is called with bInitiative: ") +
                         (initiative ? "True" : "False"));
        return;
    }
    if (initiative) {
        // Every client hides the timer when it digests the action, this one included.
        auto disable = std::make_shared<Actions::TimeoutDisableAction>(propertyID, mBaseGame);
        disable->NeedClientDigest();
        disable->NeedServerBroadcast();
        return;
    }
    mShow.store(false);
    NeedsRenderUpdate();
}

void CountdownTimer::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto start = std::dynamic_pointer_cast<Actions::TimeoutStartAction>(action)) {
        // A new start while shown only replaces the seconds.
        mCountSec.store(start->mSecondToCount);
        mShow.store(true);
        NeedsRenderUpdate();
    } else if (std::dynamic_pointer_cast<Actions::TimeoutDisableAction>(action)) {
        StopTimer(false);
    } else if (auto triggered = std::dynamic_pointer_cast<Actions::TimeoutTriggeredAction>(action)) {
        OnTimeoutTriggered(triggered->mCurrentPhase);
    }
    // Actions of other classes are not meant for a timer and are ignored, without the base handling.
}

void CountdownTimer::OnTimeoutTriggered(const std::string& namedPhase) {
    auto confirm = std::make_shared<Actions::TimeoutConfirmAction>(propertyID, mBaseGame);
    if (mTimerOwner == nullptr || !mTimerOwner->IsOwner()) {
        // Only the owner seat's client may act on a time-out: the current phase it names is the owner's.
        // The server sends a time-out to the seat's own client; one that reaches another seat's timer is
        // refused here rather than ending the engine thread, and nothing is played for that seat.
        GELogger()->Error("TimeoutTriggeredAction for " + propertyID +
                          " is refused: the timer's seat is not this client's owner seat");
        confirm->Init(namedPhase, false);
    } else {
        std::shared_ptr<TurnPhaseBase> phase = mTimerOwner->GetCurrentPhase();
        if (phase != nullptr && phase->GetClassName() == namedPhase) {
            confirm->Init(phase->GetClassName(), true);
            mTimerOwner->TurnAISupport();
            if (TipMessageCollection* tips = GetTipMessageCollection()) {
                tips->OnTimerExpired(mTimerOwner);
            }
        } else {
            // The seat has moved on since the server's clock ran out: nothing is played for it.
            confirm->Init(namedPhase, false);
        }
    }
    confirm->NeedServerBroadcast();
    mShow.store(false);
    NeedsRenderUpdate();
}

void CountdownTimer::setTimerClient(int32_t seconds) {
    mCountSec.store(seconds);
    mShow.store(true);
    NeedsRenderUpdate();
}

void CountdownTimer::hideTimerClient() {
    mShow.store(false);
    NeedsRenderUpdate();
}

} // namespace GameplayEngine
