/*
 * Threads sleep here by putting an event of their own into a list, waking the engine loop and
 * blocking on that event. The engine thread signals it, either from AddTick when the tick or
 * deadline has come, or through ReleaseAll. While the loop is blocked in WaitForWork, GetTick adds
 * the elapsed idle time to the stored count. SleepTick calls GetTick under
 * clientTimeRegulatornLock, so mIdleLock comes second in the lock order: code holding it must not
 * take clientTimeRegulatornLock.
 */
#include "engine/match/ClientTimeRegulator.h"

#include <utility>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

void ClientTimeRegulator::WaitEvent::Set() {
    {
        // Setting the flag under the lock keeps a waiter from missing it between testing the flag
        // and going to sleep.
        std::lock_guard<std::mutex> guard(mLock);
        mSignalled = true;
    }
    mCondition.notify_all();
}

void ClientTimeRegulator::WaitEvent::Wait() {
    std::unique_lock<std::mutex> guard(mLock);
    // The predicate covers both a signal that came before the wait and a spurious wake-up.
    QVThread::Wait(mCondition, guard, [this] { return mSignalled; });
    mSignalled = false;
}

bool ClientTimeRegulator::WaitEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSignalled;
}

ClientTimeRegulator::RealTimeWaitItem::RealTimeWaitItem(int32_t waitTimeInMS, TimePoint deadline)
    : mWaitTimeInMS(static_cast<float>(waitTimeInMS)), mDeadline(deadline),
      mResetEvent(std::make_shared<WaitEvent>()) {}

ClientTimeRegulator::ClientTimeRegulator() : ClientTimeRegulator(TimeSource()) {}

ClientTimeRegulator::ClientTimeRegulator(TimeSource timeSource) : mTimeSource(std::move(timeSource)) {}

ClientTimeRegulator::~ClientTimeRegulator() {
    ReleaseAll();
}

ClientTimeRegulator::TimePoint ClientTimeRegulator::Now() const {
    // Only real-time deadlines follow an injected source; idle ticks are measured on the steady
    // clock directly.
    return mTimeSource ? mTimeSource() : std::chrono::steady_clock::now();
}

int64_t ClientTimeRegulator::GetTick() const {
    if (!mIdle.load(std::memory_order_acquire)) {
        return mGameTick.load();
    }
    std::lock_guard<std::mutex> guard(mIdleLock);
    // The idle span may have ended before the lock was taken. Its ticks are then already in
    // mGameTick, and adding them again would count them twice.
    if (!mIdle.load(std::memory_order_relaxed)) {
        return mGameTick.load();
    }
    return mGameTick.load() + IdleTicksLocked(std::chrono::steady_clock::now());
}

int64_t ClientTimeRegulator::IdleTicksLocked(std::chrono::steady_clock::time_point now) const {
    if (mIdleFrameMS <= 0.0 || now <= mIdleSince) {
        return 0;
    }
    // The cast drops a partial frame: 50 ms at 16 ms per frame gives 3 ticks.
    return static_cast<int64_t>(std::chrono::duration<double, std::milli>(now - mIdleSince).count() /
                                mIdleFrameMS);
}

void ClientTimeRegulator::NotifyWork() {
    mWork.Notify();
}

bool ClientTimeRegulator::HasTickWaiters() const {
    std::lock_guard<std::mutex> guard(clientTimeRegulatornLock);
    return !mWaitSignalList.empty();
}

std::optional<ClientTimeRegulator::TimePoint> ClientTimeRegulator::EarliestRealTimeDeadline() const {
    // The list is in order of arrival, not of deadline, so the search covers all of it.
    std::lock_guard<std::mutex> guard(waitRealTimeLock);
    std::optional<TimePoint> earliest;
    for (const RealTimeWaitItem& item : mRealTimeWaitList) {
        if (!earliest || item.mDeadline < *earliest) {
            earliest = item.mDeadline;
        }
    }
    return earliest;
}

void ClientTimeRegulator::WaitForWork(uint64_t seen,
                                      std::optional<std::chrono::steady_clock::time_point> until,
                                      float frameLengthMS) {
    {
        // The start, the frame length and the flag change under one lock, so GetTick never pairs
        // the flag with an older span's values.
        std::lock_guard<std::mutex> guard(mIdleLock);
        mIdleSince = std::chrono::steady_clock::now();
        mIdleFrameMS = static_cast<double>(frameLengthMS);
        mIdle.store(true, std::memory_order_release);
    }
    // However the wait ends (work, the deadline, a stop), the idle span's ticks become the clock's own.
    struct EndIdle {
        ClientTimeRegulator& mClock;
        ~EndIdle() {
            std::lock_guard<std::mutex> guard(mClock.mIdleLock);
            mClock.mGameTick.fetch_add(mClock.IdleTicksLocked(std::chrono::steady_clock::now()));
            // The flag is cleared after the ticks are added. A reader that sees it cleared without
            // locking therefore also sees the new count, and the tick does not step back.
            mClock.mIdle.store(false, std::memory_order_release);
        }
    } endIdle{*this};
    mWork.WaitForChange(seen, until);
}

void ClientTimeRegulator::AddTick(float frameLengthMS) {
    (void)frameLengthMS;
    {
        std::lock_guard<std::mutex> guard(clientTimeRegulatornLock);
        // One frame can release several entries, because an idle span may have moved the count far
        // ahead. With waits at 12 and 15 and a count of 19, this frame makes it 20 and frees both.
        int64_t tick = mGameTick.fetch_add(1) + 1;
        // The map is sorted by wake tick: every due entry is at its front.
        while (!mWaitSignalList.empty() && mWaitSignalList.begin()->first <= tick) {
            for (const std::shared_ptr<WaitEvent>& event : mWaitSignalList.begin()->second) {
                event->Set();
            }
            mWaitSignalList.erase(mWaitSignalList.begin());
        }
    }
    {
        std::lock_guard<std::mutex> guard(waitRealTimeLock);
        if (!mRealTimeWaitList.empty()) {
            // One reading of the time judges the whole list, and none is taken when nobody waits.
            TimePoint now = Now();
            for (auto it = mRealTimeWaitList.begin(); it != mRealTimeWaitList.end();) {
                if (now >= it->mDeadline) {
                    it->Set();
                    it = mRealTimeWaitList.erase(it);
                } else {
                    // This is only a refreshed figure; the release test above uses the deadline.
                    it->mWaitTimeInMS = std::chrono::duration<float, std::milli>(it->mDeadline - now).count();
                    ++it;
                }
            }
        }
    }
}

void ClientTimeRegulator::SleepTick(int64_t ticks) {
    QVException::ASSERT(ticks > 0, "Invalid ticks {0}! Should be larger than 0!", ticks);
    // A thread already asked to stop does not enter the map at all.
    QVThread::ThrowIfStopRequested();
    auto event = std::make_shared<WaitEvent>();
    {
        std::lock_guard<std::mutex> guard(clientTimeRegulatornLock);
        // The wake tick is computed under the lock AddTick holds while it advances, so no frame
        // can pass between reading the tick and registering. At tick 10, a sleep of 3 is stored
        // under 13.
        mWaitSignalList[GetTick() + ticks].push_back(event);
    }
    // A loop blocked on an empty frame must run frames again to release it.
    NotifyWork();
    // Only the event is touched from here on: a stop request leaves the entry behind, and the clock
    // drops it when its tick comes or on Reset.
    event->Wait();
}

void ClientTimeRegulator::SleepRealTimeMS(int32_t milliseconds) {
    QVThread::ThrowIfStopRequested();
    // A negative span counts as zero, so the next frame to check the list releases it.
    TimePoint deadline = Now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    std::shared_ptr<WaitEvent> event;
    {
        std::lock_guard<std::mutex> guard(waitRealTimeLock);
        mRealTimeWaitList.emplace_back(milliseconds, deadline);
        // The event is copied out under the lock, since a frame may erase the list entry as soon
        // as the lock is free.
        event = mRealTimeWaitList.back().mResetEvent;
    }
    // A blocked loop wakes to take the new deadline into its wait.
    NotifyWork();
    event->Wait();
}

void ClientTimeRegulator::Reset() {
    ReleaseAll();
}

void ClientTimeRegulator::ReleaseAll() {
    {
        std::lock_guard<std::mutex> guard(clientTimeRegulatornLock);
        // The count restarts in the same locked section that empties the map. A wait left under
        // 5003 would otherwise last until the new count got that far.
        mGameTick.store(0);
        for (auto& [tick, events] : mWaitSignalList) {
            for (const std::shared_ptr<WaitEvent>& event : events) {
                event->Set();
            }
        }
        mWaitSignalList.clear();
    }
    {
        std::lock_guard<std::mutex> guard(waitRealTimeLock);
        for (RealTimeWaitItem& item : mRealTimeWaitList) {
            item.Set();
        }
        mRealTimeWaitList.clear();
    }
}

std::size_t ClientTimeRegulator::TickWaiterCount() const {
    std::lock_guard<std::mutex> guard(clientTimeRegulatornLock);
    std::size_t count = 0;
    for (const auto& [tick, events] : mWaitSignalList) {
        // Threads waiting for the same tick share one map entry, so the events are counted, not
        // the entries.
        count += events.size();
    }
    return count;
}

std::size_t ClientTimeRegulator::RealTimeWaiterCount() const {
    std::lock_guard<std::mutex> guard(waitRealTimeLock);
    return mRealTimeWaitList.size();
}

} // namespace GameplayEngine
