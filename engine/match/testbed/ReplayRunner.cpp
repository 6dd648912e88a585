/*
 * Plays the current test-bed command list into a gameplay instance on one background thread and
 * then tears the match down. Start launches Body, which plays the list, pauses and calls TBEnd;
 * WaitForComplete and Quit take the thread out of the shared state and join it. That state is one
 * process-wide object whose lock guards the thread handle, its ID and the last failure, while the
 * flags and pauses are atomics. Joins happen with the lock released, because Body takes the same
 * lock to record a failure.
 */
#include "engine/match/testbed/ReplayRunner.h"

#include <chrono>
#include <utility>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TBCommandPacing.h"
#include "engine/match/testbed/TBFlowManager.h"

namespace GameplayEngine {

namespace {

struct RunnerState {
    // The atomic members are read without mLock, by Body and TBEnd among others. mThread is moved
    // out under the lock by whoever is going to join it, so two callers cannot join the same
    // thread.
    std::mutex mLock;
    std::jthread mThread;
    std::thread::id mThreadNativeID;
    std::atomic<bool> mBodyRunning{false};
    std::atomic<int32_t> mManagedID{0};
    std::string mLastFailure;
    std::atomic<int32_t> mAfterLastCommandMS{4000};
    std::atomic<int32_t> mBeforeTeardownMS{1000};
};

RunnerState& State() {
    static RunnerState state;
    return state;
}

// Joins a runner thread that has been taken out of the state, outside the state's lock, and removes its
// thread mapping.
void JoinRunner(std::jthread& thread, bool stop) {
    if (!thread.joinable()) {
        return;
    }
    if (stop) {
        thread.request_stop();
    }
    thread.join();
    // Read after the join, when Body can no longer store an ID. The exchange with 0 lets the
    // mapping be removed once; a 0 here means there is none to remove.
    const int32_t managedID = State().mManagedID.exchange(0);
    if (managedID != 0) {
        InstanceManager::RemoveThreadInstance(managedID, true);
    }
}

} // namespace

int64_t TBFakeMessageDigest::GetSleepInterval(const TBCommandList& list, std::size_t k) {
    return RecordedGapTicks(list, k);
}

void TBFakeMessageDigest::Start(std::shared_ptr<IGameplayInstance> instance, CommandListKind kind) {
    if (instance == nullptr) {
        throw QVException("TBFakeMessageDigest needs a gameplay instance to run on");
    }
    RunnerState& state = State();
    std::jthread finished;
    {
        std::lock_guard<std::mutex> guard(state.mLock);
        if (state.mThread.joinable() && state.mBodyRunning.load()) {
            throw QVException(
                "Try to start another TBFakeMessageDigest thread while the previous is still running!");
        }
        finished = std::move(state.mThread);
    }
    // A runner that ended on its own but was never waited for goes first.
    JoinRunner(finished, false);

    std::shared_ptr<const TBCommandList> list = TBCommand::GetTestbedCommandList();
    std::lock_guard<std::mutex> guard(state.mLock);
    state.mLastFailure.clear();
    // Set before the thread exists: a very short run could otherwise clear the flag first and
    // leave it stuck at true.
    state.mBodyRunning.store(true);
    state.mThread =
        QVThread::ThreadSafeCreate([instance, list, kind] { Body(instance, list, kind); }, "TBMessageDigest");
    state.mThreadNativeID = state.mThread.get_id();
}

void TBFakeMessageDigest::Body(const std::shared_ptr<IGameplayInstance>& instance,
                               const std::shared_ptr<const TBCommandList>& list, CommandListKind kind) {
    RunnerState& state = State();
    // Clears the flag on both ways out of Body, a throw included. On a normal end that is after
    // TBEnd, so the runner still counts as running during the teardown.
    struct Ended {
        ~Ended() { State().mBodyRunning.store(false); }
    } ended;
    const int32_t managedID = QVThread::GetManagedThreadID();
    state.mManagedID.store(managedID);
    InstanceManager::AddThreadInstance(managedID, instance.get());
    try {
        TBStart();
        PlayCommandList(instance.get(), *list, kind);
        QVThread::SleepInRealtimeMS(state.mAfterLastCommandMS.load(), instance.get());
    } catch (const std::exception& failure) {
        {
            std::lock_guard<std::mutex> guard(state.mLock);
            state.mLastFailure = failure.what();
        }
        // The wrapper reports it; no TBEnd follows a failed command.
        throw;
    }
    TBEnd();
}

void TBFakeMessageDigest::WaitForComplete() {
    RunnerState& state = State();
    std::jthread runner;
    {
        std::lock_guard<std::mutex> guard(state.mLock);
        if (!state.mThread.joinable()) {
            throw QVException("TBFakeMessageDigest mThread is not running!");
        }
        // A thread that joins itself could never finish, so a command played by the runner must
        // not wait for its own list.
        if (state.mThreadNativeID == std::this_thread::get_id()) {
            throw QVException("TBFakeMessageDigest cannot wait for itself");
        }
        runner = std::move(state.mThread);
    }
    JoinRunner(runner, false);
}

void TBFakeMessageDigest::Quit() {
    RunnerState& state = State();
    std::jthread runner;
    {
        std::lock_guard<std::mutex> guard(state.mLock);
        // From the runner's own thread (a script that ends the test bed) there is nothing to join.
        if (state.mThreadNativeID != std::this_thread::get_id()) {
            runner = std::move(state.mThread);
        }
    }
    // An empty handle makes this return at once, so Quit also works with no runner and still ends
    // the run.
    JoinRunner(runner, true);
    TBEnd();
}

bool TBFakeMessageDigest::IsRunning() {
    RunnerState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    return state.mThread.joinable() && state.mBodyRunning.load();
}

void TBFakeMessageDigest::TBStart() {
    QVLogger::Info("TestBed Start");
}

void TBFakeMessageDigest::TBEnd() {
    QVLogger::Info("TestBed End");
    const int32_t pause = State().mBeforeTeardownMS.load();
    if (pause > 0) {
        // The teardown follows whether or not a stop was asked for, so the pause itself ignores stops.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    TBFlowManager::End(true);
}

std::string TBFakeMessageDigest::GetLastFailure() {
    RunnerState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    return state.mLastFailure;
}

void TBFakeMessageDigest::SetEndPauses(int32_t afterLastCommandMS, int32_t beforeTeardownMS) {
    // A negative pause counts as none: -5 is stored as 0, which makes TBEnd skip its sleep.
    State().mAfterLastCommandMS.store(afterLastCommandMS < 0 ? 0 : afterLastCommandMS);
    State().mBeforeTeardownMS.store(beforeTeardownMS < 0 ? 0 : beforeTeardownMS);
}

int32_t TBFakeMessageDigest::GetAfterLastCommandPauseMS() {
    return State().mAfterLastCommandMS.load();
}

int32_t TBFakeMessageDigest::GetBeforeTeardownPauseMS() {
    return State().mBeforeTeardownMS.load();
}

} // namespace GameplayEngine
