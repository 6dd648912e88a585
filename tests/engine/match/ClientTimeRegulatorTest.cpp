#include "engine/match/ClientTimeRegulator.h"

#include <gtest/gtest.h>
#include <ostream>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/foundation/QVThread.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;
using PalaceTest::ManualFrameClock;
using PalaceTest::SpinUntil;

namespace {

// A clock whose real time only moves when the test says so: each frame of these tests "lasts" 33 ms.
struct ManualClockFixture {
    std::shared_ptr<ManualFrameClock> mTime = std::make_shared<ManualFrameClock>();
    ClientTimeRegulator mClock{[time = mTime] { return time->Now(); }};

    void Frame(int64_t ms = 33) {
        mTime->Advance(std::chrono::milliseconds(ms));
        mClock.AddTick(static_cast<float>(ms));
    }
};

// Runs one wait on its own thread; Released() turns true once the wait has returned.
class Waiter {
public:
    template <class F>
    explicit Waiter(F wait)
        : mThread([this, wait] {
              wait();
              mReleased.store(true);
          }) {}
    ~Waiter() {
        if (mThread.joinable()) {
            mThread.join();
        }
    }
    bool Released() const { return mReleased.load(); }
    void Join() { mThread.join(); }

private:
    std::atomic<bool> mReleased{false};
    std::thread mThread;
};

} // namespace

TEST(ClientTimeRegulatorTest, CountsOneTickPerFrameAndResetReturnsToZero) {
    ClientTimeRegulator clock;
    EXPECT_EQ(clock.GetTick(), 0);
    for (int i = 0; i < 5; ++i) {
        clock.AddTick(33.0f);
    }
    EXPECT_EQ(clock.GetTick(), 5);
    clock.Reset();
    EXPECT_EQ(clock.GetTick(), 0);
}

// A tick wait registered at tick t for n ticks is released by the AddTick that raises the tick to t + n;
// zero or negative waits end at the next tick.
struct TickWaitCase {
    int64_t mStartTick;
    int64_t mTicks;
    int mReleasingFrame;
};

void PrintTo(const TickWaitCase& c, std::ostream* out) {
    *out << c.mTicks << " ticks from tick " << c.mStartTick << ", released on frame " << c.mReleasingFrame;
}

class ClientTimeRegulatorTickConcurrency : public ::testing::TestWithParam<TickWaitCase> {};

TEST_P(ClientTimeRegulatorTickConcurrency, ReleasesTheWaiterOnTheFrameThatReachesItsTick) {
    const TickWaitCase& c = GetParam();
    ClientTimeRegulator clock;
    for (int64_t i = 0; i < c.mStartTick; ++i) {
        clock.AddTick(33.0f);
    }
    Waiter waiter([&] { clock.SleepTick(c.mTicks); });
    ASSERT_TRUE(SpinUntil([&] { return clock.TickWaiterCount() == 1; }));

    for (int frame = 1; frame < c.mReleasingFrame; ++frame) {
        clock.AddTick(33.0f);
        EXPECT_EQ(clock.TickWaiterCount(), 1u) << "released early, on frame " << frame;
    }
    clock.AddTick(33.0f);
    EXPECT_EQ(clock.TickWaiterCount(), 0u);
    waiter.Join();
    EXPECT_TRUE(waiter.Released());
    EXPECT_EQ(clock.GetTick(), c.mStartTick + c.mReleasingFrame);
}

INSTANTIATE_TEST_SUITE_P(Waits, ClientTimeRegulatorTickConcurrency,
                         ::testing::Values(TickWaitCase{0, 1, 1}, TickWaitCase{0, 3, 3},
                                           TickWaitCase{10, 3, 3}, TickWaitCase{4, 0, 1},
                                           TickWaitCase{4, -2, 1}));

TEST(ClientTimeRegulatorConcurrency, WaitersForTheSameTickFromDifferentStartsWakeTogether) {
    ClientTimeRegulator clock;
    for (int i = 0; i < 10; ++i) {
        clock.AddTick(33.0f);
    }
    Waiter early([&] { clock.SleepTick(3); }); // 10 + 3
    ASSERT_TRUE(SpinUntil([&] { return clock.TickWaiterCount() == 1; }));
    clock.AddTick(33.0f);
    clock.AddTick(33.0f);
    Waiter late([&] { clock.SleepTick(1); }); // 12 + 1
    ASSERT_TRUE(SpinUntil([&] { return clock.TickWaiterCount() == 2; }));

    clock.AddTick(33.0f);
    EXPECT_EQ(clock.TickWaiterCount(), 0u);
    early.Join();
    late.Join();
    EXPECT_EQ(clock.GetTick(), 13);
}

// Real-time waits end on the first frame at or after their deadline; with 33 ms frames a 100 ms wait ends
// on the fourth frame (100, 67, 34, 1 left before the frames).
struct RealTimeCase {
    int32_t mMilliseconds;
    int mReleasingFrame;
};

void PrintTo(const RealTimeCase& c, std::ostream* out) {
    *out << c.mMilliseconds << " ms, released on frame " << c.mReleasingFrame;
}

class ClientTimeRegulatorRealTimeConcurrency : public ::testing::TestWithParam<RealTimeCase> {};

TEST_P(ClientTimeRegulatorRealTimeConcurrency, ReleasesTheWaiterOnTheFirstFrameAfterItsDeadline) {
    const RealTimeCase& c = GetParam();
    ManualClockFixture f;
    Waiter waiter([&] { f.mClock.SleepRealTimeMS(c.mMilliseconds); });
    ASSERT_TRUE(SpinUntil([&] { return f.mClock.RealTimeWaiterCount() == 1; }));

    for (int frame = 1; frame < c.mReleasingFrame; ++frame) {
        f.Frame();
        EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 1u) << "released early, on frame " << frame;
    }
    f.Frame();
    EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 0u);
    waiter.Join();
}

INSTANTIATE_TEST_SUITE_P(Waits, ClientTimeRegulatorRealTimeConcurrency,
                         ::testing::Values(RealTimeCase{0, 1}, RealTimeCase{33, 1}, RealTimeCase{34, 2},
                                           RealTimeCase{100, 4}, RealTimeCase{-5, 1}));

// At game speed 5000 frames follow each other without sleeping, each shorter than a millisecond. A
// real-time wait must still end once its time has passed, and not before.
TEST(ClientTimeRegulatorConcurrency, RealTimeWaitEndsAtItsDeadlineWhenFramesTakeNoTime) {
    ManualClockFixture f;
    Waiter waiter([&] { f.mClock.SleepRealTimeMS(50); });
    ASSERT_TRUE(SpinUntil([&] { return f.mClock.RealTimeWaiterCount() == 1; }));

    for (int frame = 0; frame < 1000; ++frame) {
        f.Frame(0);
    }
    EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 1u);

    f.mTime->Advance(std::chrono::milliseconds(49));
    f.Frame(0);
    EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 1u);
    f.mTime->Advance(std::chrono::milliseconds(1));
    f.Frame(0);
    EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 0u);
    waiter.Join();
}

TEST(ClientTimeRegulatorConcurrency, ResetReleasesEveryWaiterAndLaterTicksDoNotWakeThemAgain) {
    ManualClockFixture f;
    Waiter forFive([&] { f.mClock.SleepTick(5); });
    Waiter forNine([&] { f.mClock.SleepTick(9); });
    Waiter inRealTime([&] { f.mClock.SleepRealTimeMS(60000); });
    ASSERT_TRUE(
        SpinUntil([&] { return f.mClock.TickWaiterCount() == 2 && f.mClock.RealTimeWaiterCount() == 1; }));

    f.Frame();
    f.mClock.Reset();
    EXPECT_EQ(f.mClock.GetTick(), 0);
    EXPECT_EQ(f.mClock.TickWaiterCount(), 0u);
    EXPECT_EQ(f.mClock.RealTimeWaiterCount(), 0u);
    forFive.Join();
    forNine.Join();
    inRealTime.Join();

    // A new wait after the reset counts from tick 0.
    Waiter again([&] { f.mClock.SleepTick(2); });
    ASSERT_TRUE(SpinUntil([&] { return f.mClock.TickWaiterCount() == 1; }));
    f.Frame();
    EXPECT_EQ(f.mClock.TickWaiterCount(), 1u);
    f.Frame();
    EXPECT_EQ(f.mClock.TickWaiterCount(), 0u);
    again.Join();
}

// The clock of a deleted instance may go away while threads still wait on it: they are released and
// touch nothing of the clock afterwards (the ASan build checks the second half).
TEST(ClientTimeRegulatorConcurrency, DestroyingTheClockReleasesItsWaiters) {
    auto clock = std::make_unique<ClientTimeRegulator>();
    ClientTimeRegulator* raw = clock.get();
    Waiter tick([raw] { raw->SleepTick(1000); });
    Waiter realTime([raw] { raw->SleepRealTimeMS(60000); });
    ASSERT_TRUE(SpinUntil([&] { return raw->TickWaiterCount() == 1 && raw->RealTimeWaiterCount() == 1; }));

    clock.reset();
    tick.Join();
    realTime.Join();
    EXPECT_TRUE(tick.Released());
    EXPECT_TRUE(realTime.Released());
}

// Stopping a thread that waits on the clock ends the wait at once with ThreadAborted, which the thread's
// wrapper swallows; the thread can then be joined.
enum class WaitKind { TICKS, REAL_TIME };

void PrintTo(WaitKind kind, std::ostream* out) {
    *out << (kind == WaitKind::TICKS ? "ticks" : "real time");
}

class ClientTimeRegulatorStopConcurrency : public ::testing::TestWithParam<WaitKind> {};

TEST_P(ClientTimeRegulatorStopConcurrency, StopRequestEndsTheWaitWithThreadAborted) {
    ClientTimeRegulator clock;
    std::atomic<bool> aborted{false};
    std::atomic<bool> returnedNormally{false};
    WaitKind kind = GetParam();
    std::jthread thread = QVThread::ThreadSafeCreate([&] {
        try {
            if (kind == WaitKind::TICKS) {
                clock.SleepTick(1000000);
            } else {
                clock.SleepRealTimeMS(3600000);
            }
            returnedNormally.store(true);
        } catch (const ThreadAborted&) {
            aborted.store(true);
            throw;
        }
    });
    ASSERT_TRUE(SpinUntil([&] { return clock.TickWaiterCount() + clock.RealTimeWaiterCount() == 1; }));

    thread.request_stop();
    thread.join();
    EXPECT_TRUE(aborted.load());
    EXPECT_FALSE(returnedNormally.load());
    // The clock keeps working for others; the abandoned entry goes once it is due or on Reset.
    clock.Reset();
    EXPECT_EQ(clock.TickWaiterCount() + clock.RealTimeWaiterCount(), 0u);
}

TEST_P(ClientTimeRegulatorStopConcurrency, ThreadAlreadyStoppedDoesNotWaitAtAll) {
    ClientTimeRegulator clock;
    std::atomic<bool> aborted{false};
    WaitKind kind = GetParam();
    std::atomic<bool> go{false};
    std::jthread thread = QVThread::ThreadSafeCreate([&] {
        while (!go.load()) {
            std::this_thread::yield();
        }
        try {
            if (kind == WaitKind::TICKS) {
                clock.SleepTick(5);
            } else {
                clock.SleepRealTimeMS(5);
            }
        } catch (const ThreadAborted&) {
            aborted.store(true);
            throw;
        }
    });
    thread.request_stop();
    go.store(true);
    thread.join();
    EXPECT_TRUE(aborted.load());
    EXPECT_EQ(clock.TickWaiterCount() + clock.RealTimeWaiterCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientTimeRegulatorStopConcurrency,
                         ::testing::Values(WaitKind::TICKS, WaitKind::REAL_TIME));
