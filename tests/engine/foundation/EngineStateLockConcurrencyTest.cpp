#include "engine/foundation/EngineStateLock.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

namespace GameplayEngine {
namespace {

// A stand-in for the engine thread at a high game speed: every frame holds the lock for its whole work
// and has no rest, so the only gap is between the end of one frame and the start of the next. It stops
// after a bound of frames, so a starved waiter shows as a failure, not a hang.
class BusyEngine {
public:
    static constexpr std::int64_t kMaxFrames = 2'000'000;

    explicit BusyEngine(EngineStateLock& lock) : mLock(lock) {}

    void Run() {
        while (!mStop.load() && mFrames.load() < kMaxFrames) {
            {
                EngineStateGuard frame(&mLock);
                // Some work under the lock, so that the frame is not empty.
                volatile std::uint64_t sum = 0;
                for (int i = 0; i < 20000; ++i) {
                    sum = sum + static_cast<std::uint64_t>(i);
                }
                mFrames.fetch_add(1);
            }
            mLock.HandOverToWaiters(mStop, mHandOverYields);
        }
    }

    std::int64_t Frames() const { return mFrames.load(); }
    void Stop() { mStop.store(true); }

private:
    EngineStateLock& mLock;
    int mHandOverYields = EngineStateLock::kDefaultHandOverYields;
    std::atomic<bool> mStop{false};
    std::atomic<std::int64_t> mFrames{0};
};

TEST(EngineStateLockConcurrency, AnotherThreadGetsInWithinAFewFramesOfAnEngineWithNoRest) {
    EngineStateLock lock;
    BusyEngine engine(lock);
    std::thread engineThread([&] { engine.Run(); });

    // Several rounds, as the render pass and the UI commands come again and again during a match.
    for (int round = 0; round < 50; ++round) {
        const std::int64_t startFrame = engine.Frames() + 10;
        while (engine.Frames() < startFrame && engine.Frames() < BusyEngine::kMaxFrames) {
            std::this_thread::yield();
        }
        const std::int64_t asked = engine.Frames();
        std::int64_t got = 0;
        {
            EngineStateGuard reader(&lock);
            got = engine.Frames();
        }
        ASSERT_LT(got, BusyEngine::kMaxFrames) << "round " << round << ": the engine ran out of frames first";
        // Between reading the count and blocking in lock() the reader may be descheduled for a few
        // frames; without the hand-over it waits many thousands of them.
        EXPECT_LE(got - asked, 10) << "round " << round;
    }

    engine.Stop();
    engineThread.join();
}

TEST(EngineStateLockConcurrency, HandOverEndsWhenTheWaiterCannotGetInAndStopIsAsked) {
    EngineStateLock lock;
    std::atomic<bool> stop{false};

    // Nobody waits: nothing to hand over.
    EXPECT_FALSE(lock.HandOverToWaiters(stop));

    // A third thread holds the lock, so the waiter stays blocked; the hand-over must still end, at its
    // bound of yields and at once when stop is set.
    lock.lock();
    std::atomic<bool> waiterIn{false};
    std::thread waiter([&] {
        EngineStateGuard guard(&lock);
        waiterIn.store(true);
    });
    for (int attempt = 0; attempt < 1'000'000 && lock.Waiters() == 0; ++attempt) {
        std::this_thread::yield();
    }
    ASSERT_EQ(lock.Waiters(), 1);

    std::thread bounded([&] {
        std::atomic<bool> never{false};
        EXPECT_FALSE(lock.HandOverToWaiters(never, 100));
    });
    bounded.join();
    stop.store(true);
    std::thread stopped([&] { EXPECT_FALSE(lock.HandOverToWaiters(stop)); });
    stopped.join();

    lock.unlock();
    waiter.join();
    EXPECT_TRUE(waiterIn.load());
    EXPECT_EQ(lock.Waiters(), 0);
}

// A teardown asks whether it holds the lock before it waits for a thread that may wait for it: the answer
// follows the calling thread and the nesting of a recursive hold, and is false on every other thread.
TEST(EngineStateLockConcurrency, OnlyTheHoldingThreadSeesItselfHoldingTheLock) {
    EngineStateLock lock;
    EXPECT_FALSE(lock.HeldByCallingThread());
    auto seenElsewhere = [&lock] {
        bool held = true;
        std::thread other([&] { held = lock.HeldByCallingThread(); });
        other.join();
        return held;
    };
    {
        EngineStateGuard outer(&lock);
        {
            EngineStateGuard inner(&lock);
            EXPECT_TRUE(lock.HeldByCallingThread());
        }
        EXPECT_TRUE(lock.HeldByCallingThread()) << "the outer hold is still there";
        EXPECT_FALSE(seenElsewhere());
    }
    EXPECT_FALSE(lock.HeldByCallingThread());
    ASSERT_TRUE(lock.try_lock());
    EXPECT_TRUE(lock.HeldByCallingThread());
    lock.unlock();
    // Another thread holding it is not the caller holding it.
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        EngineStateGuard guard(&lock);
        taken.store(true);
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    while (!taken.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(lock.HeldByCallingThread());
    release.store(true);
    holder.join();
}

} // namespace
} // namespace GameplayEngine
