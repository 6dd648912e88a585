#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace GameplayEngine {

// Tells a loop that waits for work that something arrived. Producers (an action queued, a tick wait
// registered, a received envelope filed) call Notify after their change is visible; the loop reads
// Generation before it looks for work and, finding none, waits until the generation moves on. A change
// made while the loop was looking is therefore never missed: it moved the generation past the value the
// loop read.
//
// Waits take the calling thread's stop token (QVThread) and throw ThreadAborted when stop is requested,
// so a stopped loop never sleeps on.
class QVWorkSignal {
public:
    uint64_t Generation() const { return mGeneration.load(std::memory_order_acquire); }

    // Moves the generation on and wakes the waiting loop, if any. Any thread; never blocks for long.
    void Notify();

    // Blocks until the generation differs from `seen`, the deadline (when given) has passed, or stop is
    // requested on the calling thread (ThreadAborted). True when the generation moved.
    bool WaitForChange(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> deadline);

    // How long an idle loop waits at most before it runs one frame anyway, in milliseconds; 0 waits until
    // work arrives. The setting IDLE_WAIT_BOUND_MS gives it; the environment variable
    // PALACE_IDLE_WAIT_BOUND_MS, when set, overrides the setting (the test programs set it to 0, so that a
    // missed wake hangs the test that meets it instead of slowing it down unseen).
    static int IdleBoundMS();

private:
    std::mutex mLock;
    std::condition_variable_any mCondition;
    std::atomic<uint64_t> mGeneration{0};
    // Loops blocked in WaitForChange; Notify skips the wake-up call when none waits.
    int mWaiters = 0;
};

} // namespace GameplayEngine
