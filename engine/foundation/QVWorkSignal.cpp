/*
 * Lets a thread sleep until a counter moves past the value it last read. Notify raises the counter
 * and WaitForChange tests it under one mutex, so a change cannot slip in between the test and the
 * sleep.
 */
#include "engine/foundation/QVWorkSignal.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

void QVWorkSignal::Notify() {
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mGeneration.fetch_add(1, std::memory_order_acq_rel);
        // A waiter counts itself before sleeping releases the lock, so zero here means that any
        // later waiter tests the new generation first.
        wake = mWaiters > 0;
    }
    if (wake) {
        mCondition.notify_all();
    }
}

int QVWorkSignal::IdleBoundMS() {
    // Read once per loop start, never while other threads change the environment.
    if (const char* value = std::getenv("PALACE_IDLE_WAIT_BOUND_MS")) { // NOLINT(concurrency-mt-unsafe)
        try {
            // A negative number becomes 0, which means no bound, and "20ms" reads as 20 because
            // stoi stops at the first non-digit.
            return std::max(0, std::stoi(value));
        } catch (const std::exception&) {
            // A value that is no number is ignored; the setting holds.
        }
    }
    return std::max(0, SettingKeys::IDLE_WAIT_BOUND_MS.Read());
}

bool QVWorkSignal::WaitForChange(uint64_t seen,
                                 std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> guard(mLock);
    auto changed = [this, seen] { return mGeneration.load(std::memory_order_acquire) != seen; };
    if (changed()) {
        return true;
    }
    ++mWaiters;
    struct Leave {
        int& mCount;
        // Runs on a throw too, and before guard unlocks, since leave is declared after it.
        ~Leave() { --mCount; }
    } leave{mWaiters};
    if (deadline) {
        return QVThread::WaitUntil(mCondition, guard, *deadline, changed);
    }
    QVThread::Wait(mCondition, guard, changed);
    return true;
}

} // namespace GameplayEngine
