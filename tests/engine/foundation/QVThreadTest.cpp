/*
 * Exercises the thread wrapper: sleeps that go through an instance's clock, stop requests that
 * reach blocked threads, reports for exceptions that escape a thread body, and jobs joined as a
 * group. StoppableClock takes the place of a real clock and ClockInstance hands it to the sleep
 * functions, so a test can read what was asked of the clock or hold threads inside a wait. The
 * pending exception and the count of escaped failures outlive a single test, so tests clear them
 * to keep one result from leaking into another. Tests that stop a thread first wait for a sign
 * that it has got going.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "tests/support/StubInstance.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine {
namespace {

using PalaceTest::TempDataFolder;

// A clock that nothing advances: its waits record what they were asked and then block on the
// calling thread's stop token, as every engine wait must. Tests see how many threads sit in it.
class StoppableClock : public ITimeRegulator {
public:
    void Reset() override {}
    void SleepTick(int64_t ticks) override { Block("ticks " + std::to_string(ticks)); }
    void SleepRealTimeMS(int32_t milliseconds) override { Block("ms " + std::to_string(milliseconds)); }
    void AddTick(float) override {}
    int64_t GetTick() const override { return 0; }

    // Lets waits return at once instead of blocking.
    void SetBlocking(bool blocking) {
        // Only later calls see the change: a thread already inside Block stays there, since
        // nothing is notified here and its wait condition is constantly false.
        std::lock_guard<std::mutex> guard(mLock);
        mBlocking = blocking;
    }
    void WaitForWaiters(int count) {
        std::unique_lock<std::mutex> guard(mLock);
        // The count rises while the waiting thread holds mLock, and that thread lets go of the
        // lock only by entering its wait. Once this returns, the counted threads have therefore
        // reached the wait and not merely started.
        mChanged.wait(guard, [&] { return mWaiting >= count; });
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(mLock);
        return mCalls;
    }

private:
    void Block(const std::string& call) {
        std::unique_lock<std::mutex> guard(mLock);
        // Recorded before the mode is checked, so blocking and non-blocking calls both leave a
        // trace for Calls().
        mCalls.push_back(call);
        if (!mBlocking) {
            return;
        }
        ++mWaiting;
        // Wakes the test in WaitForWaiters. Threads blocked in Block share this condition variable
        // and may wake too, but their false condition sends them back to waiting.
        mChanged.notify_all();
        // The condition can never become true, so a stop request is the only intended way out. The
        // stop tests depend on that exit being an exception, because code after the sleep must not
        // run.
        QVThread::Wait(mChanged, guard, [] { return false; });
    }

    std::mutex mLock;
    // The _any variant is the one whose standard waits accept a stop token; a plain
    // std::condition_variable has no such overloads.
    std::condition_variable_any mChanged;
    std::vector<std::string> mCalls;
    // Never lowered, so it is the total of blocking waits entered since construction, not the
    // number of threads waiting now.
    int mWaiting = 0;
    bool mBlocking = true;
};

class ClockInstance : public PalaceTest::StubInstance {
public:
    // The clock is borrowed and must outlive the sleeps that use it. Null is allowed, and the
    // missing-clock test relies on that.
    ClockInstance(int32_t gameSpeed, ITimeRegulator* clock)
        : StubInstance("100", InstanceSettings(gameSpeed)), mClock(clock) {}
    ITimeRegulator* GetTimeRegulator() override { return mClock; }

private:
    ITimeRegulator* mClock;
};

struct SleepCase {
    int64_t mMilliseconds;
    int32_t mGameSpeed;
    int64_t mTicks;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in readable
// form when a case fails.
void PrintTo(const SleepCase& c, std::ostream* out) {
    *out << c.mMilliseconds << " ms at speed " << c.mGameSpeed << " = " << c.mTicks << " ticks";
}

class QVThreadGameSleepTest : public ::testing::TestWithParam<SleepCase> {};

// Checks each case twice: first the bare conversion, then what GameSleep really asks of the clock,
// so the two cannot drift apart.
TEST_P(QVThreadGameSleepTest, ConvertsMillisecondsToTicksOfTheInstancesClock) {
    const SleepCase& param = GetParam();
    EXPECT_EQ(QVThread::GameSleepTicks(param.mMilliseconds, param.mGameSpeed), param.mTicks);

    StoppableClock clock;
    clock.SetBlocking(false);
    ClockInstance instance(param.mGameSpeed, &clock);
    QVThread::GameSleep(param.mMilliseconds, &instance);
    std::vector<std::string> expected;
    // A sleep of zero ticks must not reach the clock at all, so the expected list stays empty for
    // 0 ms and -40 ms.
    if (param.mTicks > 0) {
        expected.push_back("ticks " + std::to_string(param.mTicks));
    }
    EXPECT_EQ(clock.Calls(), expected);
}

// The cases sit on the edges of the conversion. At speed 1, 1 to 33 ms give one tick and 34 ms
// already gives two, while longer sleeps drop the fraction: 100 ms gives 3 and 1000 ms gives 30.
// Speed divides the result, so 300 ms at speed 2 gives 4, yet 500 ms at speed 5000 still gives 2.
// Speed 0 gives the same 30 ticks as speed 1.
INSTANTIATE_TEST_SUITE_P(QVThread, QVThreadGameSleepTest,
                         ::testing::Values(SleepCase{0, 1, 0}, SleepCase{-40, 1, 0}, SleepCase{1, 1, 1},
                                           SleepCase{33, 1, 1}, SleepCase{34, 1, 2}, SleepCase{65, 1, 2},
                                           SleepCase{99, 1, 3}, SleepCase{100, 1, 3}, SleepCase{1000, 1, 30},
                                           SleepCase{300, 2, 4}, SleepCase{33, 2, 1}, SleepCase{500, 5000, 2},
                                           SleepCase{1000, 0, 30}));

// The instance runs at speed 3, yet 7 ticks and 300 ms arrive unchanged: game speed matters to
// GameSleep only, not to these two.
TEST(QVThread, TickAndRealTimeSleepsGoStraightToTheClock) {
    StoppableClock clock;
    clock.SetBlocking(false);
    ClockInstance instance(3, &clock);
    QVThread::SleepInTicks(7, &instance);
    QVThread::SleepInRealtimeMS(300, &instance);
    EXPECT_EQ(clock.Calls(), (std::vector<std::string>{"ticks 7", "ms 300"}));
}

TEST(QVThread, SleepWithoutAClockIsAReportedError) {
    QVExceptionWorker::RestException();
    ClockInstance instance(1, nullptr);
    // Two ways to lack a clock: here the instance exists but returns null, and in the next line
    // there is no instance at all. Both must raise the same exception type.
    EXPECT_THROW(QVThread::GameSleep(100, &instance), QVException);
    EXPECT_THROW(QVThread::SleepInTicks(1, nullptr), QVException);
    QVExceptionWorker::RestException();
}

TEST(QVThread, ThreadsOutsideTheWrapperHaveATokenThatNeverStops) {
    EXPECT_FALSE(QVThread::CurrentStopToken().stop_possible());
    EXPECT_NO_THROW(QVThread::ThrowIfStopRequested());
}

TEST(QVThreadConcurrency, ManagedIdsAreStablePerThreadAndDistinctAcrossThreads) {
    int32_t mine = QVThread::GetManagedThreadID();
    EXPECT_GT(mine, 0);
    EXPECT_EQ(QVThread::GetManagedThreadID(), mine);
    std::mutex lock;
    std::set<int32_t> ids{mine};
    // Declared after the lock and the set that the threads use. Should the test leave early, the
    // threads are destroyed first, and so joined, while both still exist.
    std::vector<std::jthread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.push_back(QVThread::ThreadSafeCreate([&] {
            std::lock_guard<std::mutex> guard(lock);
            ids.insert(QVThread::GetManagedThreadID());
        }));
    }
    // Destroying a std::jthread joins it, so after this line the set can be read without the lock.
    // Four new ids plus the caller's own make five.
    threads.clear();
    EXPECT_EQ(ids.size(), 5u);
}

// A stopped thread must leave every kind of wait at once, and end without any report.
class QVThreadStopConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // The log must be started before a test creates threads, so that whatever they report
        // lands in the file ExpectNoReport reads.
        mMainLogPath = mFolder.StartMainLog();
        QVExceptionWorker::RestException();
    }
    void TearDown() override { QVExceptionWorker::RestException(); }

    void ExpectNoReport() {
        EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
        EXPECT_EQ(TempDataFolder::ReadFile(mMainLogPath), "");
    }

    TempDataFolder mFolder;
    std::string mMainLogPath;
};

TEST_F(QVThreadStopConcurrency, StopEndsThreadsBlockedInTickAndRealTimeWaits) {
    StoppableClock clock;
    ClockInstance instance(1, &clock);
    // Counts bodies that come back from their sleep normally. It must stay 0, because a stop has
    // to unwind the body from inside the wait.
    std::atomic<int> passedTheWait{0};
    std::jthread ticks = QVThread::ThreadSafeCreate(
        [&] {
            QVThread::GameSleep(100000, &instance);
            ++passedTheWait;
        },
        "tick waiter");
    std::jthread realTime = QVThread::ThreadSafeCreate([&] {
        QVThread::SleepInRealtimeMS(3600 * 1000, &instance);
        ++passedTheWait;
    });
    // Without this the stop could arrive before the threads reach the clock, and the test would
    // pass without ever interrupting a blocked wait.
    clock.WaitForWaiters(2);

    // An explicit join() does not request a stop by itself, so joining without these requests
    // would hang on a clock that nothing advances.
    ticks.request_stop();
    realTime.request_stop();
    ticks.join();
    realTime.join();
    EXPECT_EQ(passedTheWait.load(), 0);
    ExpectNoReport();
}

TEST_F(QVThreadStopConcurrency, StopEndsAnInterruptibleSleep) {
    std::atomic<bool> started{false};
    std::atomic<bool> passed{false};
    std::jthread sleeper = QVThread::ThreadSafeCreate([&] {
        started = true;
        QVThread::InterruptibleSleep(std::chrono::hours(1));
        passed = true;
    });
    // The flag shows only that the body has begun. The stop may come just before the sleep or
    // during it, and either way the thread must leave without setting passed.
    while (!started) {
        std::this_thread::yield();
    }
    sleeper.request_stop();
    sleeper.join();
    EXPECT_FALSE(passed);
    ExpectNoReport();
}

TEST_F(QVThreadStopConcurrency, ThreadAbortedEndsTheThreadQuietly) {
    std::jthread aborted = QVThread::ThreadSafeCreate([] { throw ThreadAborted{}; });
    aborted.join();
    ExpectNoReport();
}

// One thrown value and the text expected for it: the type's full name, followed by the message if
// the value is a standard exception. The thrown int has no message, so its type name stands alone.
struct EscapeCase {
    std::function<void()> mThrow;
    std::string mReported;
};

TEST_F(QVThreadStopConcurrency, EscapingExceptionsBecomeReportsInsteadOfEndingTheProcess) {
    const std::vector<EscapeCase> cases = {
        {[] { throw std::runtime_error("disk on fire"); }, "std::runtime_error: disk on fire"},
        {[] { throw QVException("already reported"); }, "GameplayEngine::QVException: already reported"},
        {[] { throw LocalTestFailure("HP of P1 should be 3"); },
         "GameplayEngine::LocalTestFailure: HP of P1 should be 3"},
        {[] { throw 42; }, "int"},
    };
    for (const EscapeCase& escape : cases) {
        QVExceptionWorker::RestException();
        std::jthread failing = QVThread::ThreadSafeCreate(escape.mThrow);
        // The exception is handled on the failing thread, so the join has to come before the
        // report is taken.
        failing.join();
        QVExceptionWorker::PendingException pending = QVExceptionWorker::TakeException();
        EXPECT_TRUE(pending.mShowException) << escape.mReported;
        EXPECT_EQ(pending.mQVExceptionMessage, escape.mReported);
        // Searched rather than compared whole, as the log may also hold the reports of earlier
        // cases.
        EXPECT_NE(TempDataFolder::ReadFile(mMainLogPath).find(escape.mReported + " t:"), std::string::npos);
    }
}

// The jobs capture a local counter by reference, so they have to be joined before the test
// returns.
TEST_F(QVThreadStopConcurrency, JobsRunAndAreAllJoinedByWaitAndClear) {
    std::atomic<int> finished{0};
    for (int index = 0; index < 3; ++index) {
        QVThread::ExcuteJob(
            [&] {
                std::this_thread::yield();
                ++finished;
            },
            "job " + std::to_string(index));
    }
    QVThread::WaitAndClearActiveJobs();
    EXPECT_EQ(finished.load(), 3);
    // The list is empty now: a second wait returns at once.
    QVThread::WaitAndClearActiveJobs();
    ExpectNoReport();
}

// A thread that dies with an exception is counted with its name and report, so a host can end its run at
// once; a thread stopped on request is not a failure.
TEST(QVThreadConcurrency, AThreadThatDiesIsCountedWithItsNameAndAStoppedOneIsNot) {
    QVThread::ResetEscapedFailures();
    {
        // The inner scope makes the destructor join the thread, so the failure count is settled
        // before it is read.
        std::jthread dying = QVThread::ThreadSafeCreate(
            [] { throw std::runtime_error("no card to present"); }, "SupportThread");
    }
    EXPECT_EQ(QVThread::GetEscapedFailureCount(), 1u);
    const QVThread::ThreadFailure failure = QVThread::GetLastEscapedFailure();
    EXPECT_EQ(failure.mThreadName, "SupportThread");
    EXPECT_NE(failure.mText.find("no card to present"), std::string::npos) << failure.mText;
    {
        std::jthread stopped = QVThread::ThreadSafeCreate(
            [] { QVThread::InterruptibleSleep(std::chrono::hours(1)); }, "Sleeper");
        stopped.request_stop();
    }
    EXPECT_EQ(QVThread::GetEscapedFailureCount(), 1u);
    QVThread::ResetEscapedFailures();
    EXPECT_EQ(QVThread::GetEscapedFailureCount(), 0u);
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine
