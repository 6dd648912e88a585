#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace GameplayEngine {

class IGameplayInstance;
class EngineStateLock;

// The thread on which computer support plays one phase for the owner seat.
//
// A support thread cannot be aborted, so stopping it is cooperative and must still be final: once Cancel
// has returned, the thread makes no further step of its own. Two things give that guarantee:
// - Cancel requests stop on the thread's stop token, which ends every wait the thread can be in at once
//   (game-time sleeps, clock waits) by unwinding through ThreadAborted;
// - every step with an effect outside the thread (a status change, handing actions over) runs through
//   RunStep, which holds the step lock and refuses to start once stop has been requested. Cancel takes the
//   same lock, so a step in progress completes before Cancel returns and none starts afterwards.
//
// The engine thread resets support threads while it digests actions, that is while it holds the
// instance's engine-state mutex. A support thread may itself be waiting for that mutex (a command it
// issues reads piles or hands), so the engine thread must never block on joining it: joining a thread
// that has not finished is handed to the stopped-thread list instead, which joins it once it has ended
// (SweepStoppedThreads, JoinStoppedThreads). Threads are always joined, never detached.
class AISupportThread {
public:
    using Body = std::function<void()>;

    // How long Cancel waits for a step in progress.
    static constexpr std::chrono::milliseconds STEP_WAIT{50};

    // Starts the thread at once. The body runs inside the exception-safe wrapper of QVThread; a stop
    // request ends it quietly. The thread maps itself to the instance in the instance registry's thread
    // map as its first step, so that logging and instance look-ups made on it find their instance.
    AISupportThread(const std::string& name, IGameplayInstance* instance, Body body);
    // A thread that has ended is joined here. One that is still running is cancelled first; while the
    // instance is being torn down it is then joined: every wait it can be in ends on the stop request, so
    // the join lasts only as long as the run takes to unwind. Otherwise (the engine thread resets a run
    // while it digests, holding the engine-state lock the run may be waiting for), and whenever the
    // calling thread holds that lock, it is handed to the stopped-thread list at once. Destroying the
    // object on its own thread (its body held the last reference to its owner) also hands it over.
    ~AISupportThread();

    AISupportThread(const AISupportThread&) = delete;
    AISupportThread& operator=(const AISupportThread&) = delete;

    const std::string& GetName() const { return mName; }

    // Whether the body is still running.
    bool IsAlive() const;
    // Whether the caller is this thread itself.
    bool IsCallingThread() const;
    // Whether Cancel has been called (or the thread was stopped otherwise).
    bool IsCancelled() const;
    // Waits up to the grace period for the body to end by itself; true when it has ended.
    bool WaitForFinish(std::chrono::milliseconds grace) const;
    // Requests stop and waits only for a step in progress (up to STEP_WAIT; a step that outlasts it is
    // logged as an error, and the stop is requested anyway). Never waits for the thread to end.
    void Cancel();

    // The managed thread ID of the thread, once it has mapped itself; 0 before that.
    int32_t GetManagedThreadID() const;
    // Removes the thread's entry from the thread map, if it made one.
    void RemoveThreadMapping() const;

    // Runs one step with an effect outside the thread, on the support thread: under the step lock, and
    // only while no stop has been requested (otherwise ThreadAborted, which ends the body quietly).
    // Called from a thread that is not a support thread, it just runs the step.
    //
    // The step must not wait for anything, the engine-state mutex above all: the engine thread cancels
    // runs while it holds that mutex, and Cancel needs the step lock. A step that reads or changes engine
    // components goes through RunEngineStep, which takes the two locks in the engine's order.
    static void RunStep(const std::function<void()>& step);
    // Runs one step that reads or changes engine components: the engine-state mutex first (waiting for it
    // holds nothing the engine thread needs), then as RunStep. A run stopped while it waited for the mutex
    // does not run the step.
    static void RunEngineStep(EngineStateLock* engineState, const std::function<void()>& step);
    // The same with the instance's engine-state mutex (none for an instance without one).
    static void RunEngineStep(IGameplayInstance* instance, const std::function<void()>& step);
    // Throws ThreadAborted when the calling support thread has been cancelled; nothing on other threads.
    static void ThrowIfCancelled();
    // Whether the calling thread is a support thread.
    static bool IsSupportThread();
    // The name of the calling support thread (owner ID + "_" + phase class); empty on any other thread.
    static std::string CurrentThreadName();

    // Stops every support thread of the instance and waits for each to end (each ends as soon as it has
    // unwound from the wait it was in). Meant for the instance's teardown, once the engine thread has
    // stopped and before the components go (with no engine-state mutex held), so that no run is left
    // waiting for a lock while the seats it plays for are destroyed. Called while holding the instance's
    // engine-state mutex, it reports the fault and waits for none: a run may be waiting for that mutex.
    static void StopThreadsOf(IGameplayInstance* instance);
    // Joins the stopped threads that have ended, without waiting for the others.
    static void SweepStoppedThreads();
    // Joins every stopped thread, waiting for each to end. Call it where no engine-state mutex is held
    // (instance teardown, the end of a test), so that no support thread outlives what it uses.
    static void JoinStoppedThreads();
    // The number of stopped threads not yet joined.
    static size_t StoppedThreadCount();

    struct State;

private:
    std::string mName;
    std::shared_ptr<State> mState;
    std::jthread mThread;
};

} // namespace GameplayEngine
