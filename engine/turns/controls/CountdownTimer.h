#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

class PlayerBase;

// A seat's turn countdown. In an online match the room server limits how long a seat may take: it tells
// every client to show the seat's countdown (TimeoutStartAction), and when the time runs out it tells the
// clients that the seat timed out (TimeoutTriggeredAction). The engine does not count; the screen reads
// the shown flag and the seconds after a render update and counts down by itself.
//
// A time-out on the owner seat lets computer support play the phase that was running and confirms the
// time-out to the server; any phase start on the owner seat stops the owner's shown countdown.
//
// Threads. The timer changes on the engine thread while actions are digested; the two fields are atomic
// because the screen reads them on the main thread.
class CountdownTimer : public ComponentBase {
public:
    // The property ID is this prefix followed by the seat's ID.
    static constexpr const char* propertyIDprefix = "Timer_Player_";

    // Registers under propertyIDprefix + the seat's ID; hidden, 0 seconds. The seat passes its ID because
    // it makes its timer while it is itself being constructed.
    CountdownTimer(const std::string& playerID, PlayerBase* timerOwner, IGameplayInstance* instance);
    ~CountdownTimer() override;

    static std::string PropertyIDOf(const std::string& playerID) { return propertyIDprefix + playerID; }

    // A shown timer: with initiative, a TimeoutDisableAction for this timer is queued for digestion and
    // for sending, so that every client hides it; without, it hides here and marks a render update. A
    // hidden timer only logs.
    void StopTimer(bool initiative);

    // TimeoutStartAction shows the countdown, TimeoutDisableAction stops it, TimeoutTriggeredAction
    // answers the time-out. Actions of other classes are ignored.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    bool Update() override { return false; }

    // Set or clear the shown flag directly and mark a render update; nothing in the engine calls them.
    void setTimerClient(int32_t seconds);
    void hideTimerClient();

    bool IsShown() const { return mShow.load(); }
    int32_t GetCountSec() const { return mCountSec.load(); }
    PlayerBase* GetTimerOwner() const { return mTimerOwner; }

private:
    void OnTimeoutTriggered(const std::string& namedPhase);

    std::atomic<bool> mShow{false};
    std::atomic<int32_t> mCountSec{0};
    PlayerBase* const mTimerOwner;
};

} // namespace GameplayEngine
