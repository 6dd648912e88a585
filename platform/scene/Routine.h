#pragma once

// Routines: C++20 coroutines that a component starts and the frame loop resumes on later frames.
//
//   Platform::Routine Blink::Run() {
//       while (true) {
//           co_await Platform::WaitSeconds{0.5};        // game time: stands still at time scale 0
//           Flip();
//           co_await Platform::NextFrame{};
//           co_await Platform::WaitRealSeconds{1.0};    // real time: goes on at time scale 0
//           co_await Platform::WaitUntil{[this] { return mReady; }};
//           co_await LoadSomething();                   // a nested routine: runs to its end first
//           co_await Platform::FrameEnd{};              // after LateUpdate and drawing of this frame
//       }
//   }
//   ...  mBlink = StartRoutine(Run());                  // runs at once up to its first wait
//
// A routine belongs to the component that started it and ends with it: when the component or its
// object is destroyed the routine's frame is destroyed (its locals' destructors run) and it is never
// resumed again; a routine of an object already marked for destruction is not resumed either.
// Disabling the component or deactivating its object does not stop its routines.
// An exception escaping a routine ends that routine and is reported (ErrorReporter, naming the
// object); the frame goes on. A routine that awaits a nested routine resumes once the nested one
// has ended, however it ended (finished, stopped, threw).
//
// Write routines as member functions or free functions and pass what they use as parameters: the
// parameters are copied into the coroutine frame. A lambda's CAPTURES are not: they live in the
// lambda object, which is usually gone by the first resume, so a capturing lambda must not be a
// routine. Using the component itself (`this`) is safe, since the routine never runs after it.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace Platform {

class RoutineScheduler;

namespace Detail {

// Shared between a running routine and the handles that name it.
struct RoutineStatus {
    bool mDone = false;
    bool mStopRequested = false;
    bool Running() const { return !mDone && !mStopRequested; }
};

enum class WaitKind { None, NextFrame, FrameEnd, GameTime, RealTime, Condition, Routine };

// What a suspended routine waits for (set by the awaitable, read by the scheduler).
struct RoutineWait {
    WaitKind mKind = WaitKind::None;
    double mDeadline = 0.0;             // GameTime / RealTime
    std::int64_t mSuspendFrame = 0;     // frame in which the routine suspended
    bool mInFrameEndPass = false;       // suspended while the frame-end pass ran
    std::function<bool()> mCondition;   // Condition
    std::shared_ptr<RoutineStatus> mAwaited;  // Routine: the awaited routine
};

} // namespace Detail

// The return type of every routine. Move-only; it owns the coroutine frame until it is started.
class Routine {
public:
    struct promise_type {
        Routine get_return_object() noexcept;
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { mError = std::current_exception(); }

        Detail::RoutineWait mWait;
        std::exception_ptr mError;
        RoutineScheduler* mScheduler = nullptr;  // set when started
        std::uint64_t mId = 0;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept;
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(mHandle); }
    // Gives up ownership of the frame (used by the scheduler).
    Handle Release() noexcept;

    // `co_await SomeRoutine();` inside a routine: starts it under the same owner, runs it up to its
    // first wait, and resumes the outer routine once it has ended.
    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    explicit Routine(Handle handle) : mHandle(handle) {}
    Handle mHandle;
};

struct Routine::Awaiter {
    Routine mChild;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle outer);
    void await_resume() const noexcept {}
};

inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

// Names a started routine. Copyable; outlives the routine safely.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // True until the routine has finished, thrown, been stopped or lost its owner.
    bool Running() const;
    bool Valid() const { return static_cast<bool>(mStatus); }
    // Asks the routine to stop: it is never resumed again, and the scheduler destroys its frame in
    // its next pass (Component::StopRoutine destroys it at once unless it is the one running).
    void Stop() const;
    std::uint64_t Id() const { return mId; }

    // `co_await handle;` waits until that routine is no longer running.
    bool await_ready() const noexcept { return !Running(); }
    void await_suspend(Routine::Handle waiter) const;
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    RoutineHandle(std::uint64_t id, std::shared_ptr<Detail::RoutineStatus> status)
        : mId(id), mStatus(std::move(status)) {}
    std::uint64_t mId = 0;
    std::shared_ptr<Detail::RoutineStatus> mStatus;
};

// Resumes in the next frame, after that frame's Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame (after LateUpdate and the render hooks), or of the next
// frame when the routine is already running in the frame-end pass.
struct FrameEnd {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first frame (after Update) whose game time has reached now + seconds. Game time
// stands still at time scale 0, so the wait does too. Always waits at least one frame.
struct WaitSeconds {
    double mSeconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Like WaitSeconds, counted in real (unscaled) time.
struct WaitRealSeconds {
    double mSeconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Checks the condition once per frame (after Update) and resumes in the first frame it is true. A
// condition already true does not suspend. A condition that throws ends the routine with a report.
struct WaitUntil {
    std::function<bool()> mCondition;
    bool await_ready() const { return mCondition && mCondition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace Platform
