#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVWorkSignal.h"

namespace GameplayEngine {

// The clock of a client gameplay instance. It counts engine ticks, one per frame of the instance's
// engine thread, and lets the instance's other threads (computer support, the story worker, the test-bed
// runner) block until a later tick or until a span of real time has passed.
//
// Tick waits are counted in engine frames. Real-time waits end at a monotonic deadline taken when the
// wait starts, checked on every frame: look-ahead copies run thousands of frames per second, each
// shorter than a millisecond, and a wait that subtracted whole-millisecond frame lengths would never end
// there. Both kinds are still released only by a frame, so neither ends while the engine is stopped.
//
// Every wait takes the calling thread's stop token and throws ThreadAborted as soon as stop is requested
// (QVThread), so a thread stopped inside a wait returns at once. Reset and destruction release every
// waiter. A waiter blocks on an event object of its own, shared with the clock; once released it never
// touches the clock again, so the clock may go away while released waiters are still waking.
//
// An engine loop whose frame found nothing to do blocks in WaitForWork instead of running empty frames.
// While it is blocked the tick goes on counting as if the loop still ran: GetTick adds one tick per frame
// length of real time spent in the wait, and the wake makes that count the clock's own. Everything that
// reads the tick meanwhile (a click throttle, the stamp of a queued action, a tick wait registered during
// the block) sees what it would have seen from a loop that never stopped. Registering a wait, and
// NotifyWork, wake the loop.
class ClientTimeRegulator : public ITimeRegulator {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Where the clock reads the time for its real-time deadlines. Tests install a manual source so that
    // a real-time wait ends on a known frame whatever the machine's load.
    using TimeSource = std::function<TimePoint()>;

    // An auto-reset event waited on by exactly one thread. Signalled before its thread waits, it still
    // releases that thread.
    class WaitEvent {
    public:
        void Set();
        // Blocks until the event is signalled and resets it; throws ThreadAborted when stop is requested
        // on the calling thread first.
        void Wait();
        bool IsSet() const;

    private:
        mutable std::mutex mLock;
        std::condition_variable_any mCondition;
        bool mSignalled = false;
    };

    // One thread's real-time wait.
    class RealTimeWaitItem {
    public:
        RealTimeWaitItem(int32_t waitTimeInMS, TimePoint deadline);

        void Set() { mResetEvent->Set(); }
        void Wait() { mResetEvent->Wait(); }

        // Real time still to wait, in milliseconds, as of the last frame that looked at it.
        float mWaitTimeInMS;
        TimePoint mDeadline;
        std::shared_ptr<WaitEvent> mResetEvent;
    };

    ClientTimeRegulator();
    explicit ClientTimeRegulator(TimeSource timeSource);
    // Releases every thread still waiting.
    ~ClientTimeRegulator() override;

    ClientTimeRegulator(const ClientTimeRegulator&) = delete;
    ClientTimeRegulator& operator=(const ClientTimeRegulator&) = delete;

    // Sets the tick to 0 and releases every waiting thread, the real-time waiters included: the match
    // manager resets the clock when its instance is deleted, after which no frame would ever release
    // them.
    void Reset() override;
    // Blocks until the clock has advanced by that many ticks from now. Zero or fewer ticks log an
    // assertion error and wait for the next tick.
    void SleepTick(int64_t ticks) override;
    // Blocks until that much real time has passed, as seen by the first engine frame at or after the
    // deadline. Zero ends on the next frame.
    void SleepRealTimeMS(int32_t milliseconds) override;
    // Advances the clock by one tick and releases the tick waiters that are due, then the real-time
    // waiters whose deadline has passed. Engine thread only.
    void AddTick(float frameLengthMS) override;
    int64_t GetTick() const override;
    void NotifyWork() override;

    // ---- the engine loop's idle wait (engine thread only) ----

    // The work generation: read before a frame looks for work, handed to WaitForWork after.
    uint64_t WorkGeneration() const { return mWork.Generation(); }
    // Whether a thread waits for a tick (the loop must keep running frames for it).
    bool HasTickWaiters() const;
    // The earliest real-time deadline of the waiting threads, if any.
    std::optional<TimePoint> EarliestRealTimeDeadline() const;
    // Blocks until the work generation moves past `seen`, `until` (a point of the steady clock; none for
    // no end) comes or stop is requested (ThreadAborted). The ticks of the blocked span, one per
    // `frameLengthMS` of real time, are counted in when it ends, however it ends.
    void WaitForWork(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until,
                     float frameLengthMS);

    // The time source of the real-time deadlines (the steady clock unless one was given).
    TimePoint Now() const;

    // Diagnostics: the waits registered and not yet released.
    std::size_t TickWaiterCount() const;
    std::size_t RealTimeWaiterCount() const;

private:
    void ReleaseAll();

    TimeSource mTimeSource;

    // Guards mWaitSignalList; never held together with waitRealTimeLock.
    mutable std::mutex clientTimeRegulatornLock;
    std::atomic<int64_t> mGameTick{0};
    // Wake tick -> the events of the threads waiting for it, in the order they arrived.
    std::map<int64_t, std::vector<std::shared_ptr<WaitEvent>>> mWaitSignalList;

    mutable std::mutex waitRealTimeLock;
    std::list<RealTimeWaitItem> mRealTimeWaitList;

    QVWorkSignal mWork;
    // The idle span of WaitForWork: while mIdle is set, GetTick counts the frames the span would have
    // run. mIdleSince and mIdleFrameMS are guarded by mIdleLock.
    std::atomic<bool> mIdle{false};
    mutable std::mutex mIdleLock;
    std::chrono::steady_clock::time_point mIdleSince;
    double mIdleFrameMS = 0.0;
    // The ticks an idle span that began at mIdleSince has counted by `now`; the caller holds mIdleLock.
    int64_t IdleTicksLocked(std::chrono::steady_clock::time_point now) const;
};

} // namespace GameplayEngine
