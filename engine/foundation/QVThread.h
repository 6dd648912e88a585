#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace GameplayEngine {

class IGameplayInstance;

// Thrown by every wait of an engine-side thread when stop has been requested on that thread.
// It stands in for a thread abort: it unwinds the thread's body up to the exception-safe wrapper,
// which ends the thread quietly. It deliberately does not derive from std::exception, so that a
// "catch (const std::exception&)" in engine code cannot swallow a stop request.
class ThreadAborted final {};

// Thread helpers of the engine: the exception-safe thread body, cancellable waits and the sleeps
// measured in engine ticks of an instance.
class QVThread {
public:
    // One tick of the engine at game speed 1, in milliseconds.
    static constexpr int64_t TARGET_FRAME_IN_MS = 33;

    // Starts a thread whose body runs SafeExecute(action). The thread's stop token is available
    // to every wait made on it through CurrentStopToken(). The jthread requests stop and joins
    // when it is destroyed; threads are never detached. A name, when given, is shown by debuggers
    // (cut to the 15 characters the platform allows).
    static std::jthread ThreadSafeCreate(std::function<void()> action, const std::string& name = {});

    // Runs the action inside the exception-safe wrapper: a ThreadAborted ends it quietly; any
    // other exception becomes a reported QVException and is not rethrown, so that it never
    // reaches std::terminate.
    static void SafeExecute(const std::function<void()>& action);

    // The stop token of the calling thread when it was started by ThreadSafeCreate or ExcuteJob;
    // a token that never stops on any other thread.
    static std::stop_token CurrentStopToken();

    // Throws ThreadAborted when stop has been requested on the calling thread.
    static void ThrowIfStopRequested();

    // The calling thread's managed ID: a small positive number, unique for the process's life,
    // given to a thread the first time it asks. Thread maps and logs use it.
    static int32_t GetManagedThreadID();

    // Waits on the condition variable until the predicate holds; throws ThreadAborted when stop
    // is requested on the calling thread first.
    template <class Lock, class Predicate>
    static void Wait(std::condition_variable_any& condition, Lock& lock, Predicate predicate) {
        if (!condition.wait(lock, CurrentStopToken(), std::move(predicate))) {
            throw ThreadAborted{};
        }
    }

    // Waits until the predicate holds or the deadline passes and returns the predicate's value;
    // throws ThreadAborted when stop is requested on the calling thread first.
    template <class Lock, class Clock, class Duration, class Predicate>
    static bool WaitUntil(std::condition_variable_any& condition, Lock& lock,
                          const std::chrono::time_point<Clock, Duration>& deadline, Predicate predicate) {
        std::stop_token token = CurrentStopToken();
        bool satisfied = condition.wait_until(lock, token, deadline, std::move(predicate));
        if (!satisfied && token.stop_requested()) {
            throw ThreadAborted{};
        }
        return satisfied;
    }

    // Sleeps for a span of real time (steady clock); throws ThreadAborted as soon as stop is
    // requested on the calling thread.
    static void InterruptibleSleep(std::chrono::milliseconds duration);

    // How many ticks GameSleep waits for a span of milliseconds at a game speed: 0 for no wait,
    // 1 tick up to one frame, else max(2, ms / (33 * speed)). A speed below 1 counts as 1.
    static int64_t GameSleepTicks(int64_t milliseconds, int32_t gameSpeed);

    // Sleeps measured by the instance's clock; see GameSleepTicks for the conversion.
    static void GameSleep(int64_t milliseconds, IGameplayInstance* instance);
    static void SleepInTicks(int64_t ticks, IGameplayInstance* instance);
    static void SleepInRealtimeMS(int32_t milliseconds, IGameplayInstance* instance);

    // The threads whose body ended with an exception other than a stop: how many since the process began
    // (or the last reset), and the name and report of the latest. A host that runs a match watches the
    // count, so a dead engine, server or support thread ends its run at once instead of leaving the match
    // to wait for a move that never comes.
    struct ThreadFailure {
        std::string mThreadName;
        std::string mText;
    };
    static std::uint64_t GetEscapedFailureCount();
    static ThreadFailure GetLastEscapedFailure();
    static void ResetEscapedFailures();

    // A list of named jobs that nothing in the client uses: ExcuteJob starts a wrapped thread and
    // keeps it; WaitAndClearActiveJobs joins every kept thread and empties the list.
    static void ExcuteJob(std::function<void()> action, const std::string& name);
    static void WaitAndClearActiveJobs();
};

} // namespace GameplayEngine
