/*
 * Moves ownership of coroutine frames and records what a suspended routine waits for. Each
 * awaitable's await_suspend writes a wait into the routine's promise, which the scheduler later
 * reads to decide when to resume it. The promise's scheduler pointer is set at start, so these
 * awaitables work only inside a routine that the scheduler has started.
 */
#include "platform/scene/Routine.h"

#include "platform/scene/RoutineScheduler.h"

namespace Platform {

Routine Routine::promise_type::get_return_object() noexcept {
    return Routine(Handle::from_promise(*this));
}

Routine::Routine(Routine&& other) noexcept : mHandle(other.mHandle) { other.mHandle = {}; }

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (mHandle) mHandle.destroy();
        mHandle = other.mHandle;
        other.mHandle = {};
    }
    return *this;
}

// A routine that was made but never started still owns its frame.
Routine::~Routine() {
    if (mHandle) mHandle.destroy();
}

Routine::Handle Routine::Release() noexcept {
    Handle h = mHandle;
    mHandle = {};
    return h;
}

bool Routine::Awaiter::await_suspend(Handle outer) {
    RoutineScheduler* scheduler = outer.promise().mScheduler;
    auto status = scheduler->StartChild(outer, std::move(mChild));
    if (!status->Running()) return false;  // the child ended before its first wait: go on at once
    auto& wait = outer.promise().mWait;
    wait = {};
    wait.mKind = Detail::WaitKind::Routine;
    wait.mSuspendFrame = scheduler->Frame();
    wait.mInFrameEndPass = scheduler->InFrameEndPass();
    // The status is shared, so it can still be read after the child's entry is gone.
    wait.mAwaited = std::move(status);
    return true;
}

bool RoutineHandle::Running() const { return mStatus && mStatus->Running(); }

void RoutineHandle::Stop() const {
    // Only a flag: Running() turns false at once, while the frame lives until the scheduler
    // finishes the entry.
    if (mStatus) mStatus->mStopRequested = true;
}

namespace {
Detail::RoutineWait& Prepare(Routine::Handle h, Detail::WaitKind kind) {
    auto& wait = h.promise().mWait;
    // Drops what the previous wait left, such as a condition's captures or an awaited status,
    // which would otherwise be kept alive through this wait.
    wait = {};
    wait.mKind = kind;
    wait.mSuspendFrame = h.promise().mScheduler->Frame();
    wait.mInFrameEndPass = h.promise().mScheduler->InFrameEndPass();
    return wait;
}
} // namespace

void RoutineHandle::await_suspend(Routine::Handle waiter) const {
    Prepare(waiter, Detail::WaitKind::Routine).mAwaited = mStatus;
}

void NextFrame::await_suspend(Routine::Handle h) const { Prepare(h, Detail::WaitKind::NextFrame); }

void FrameEnd::await_suspend(Routine::Handle h) const { Prepare(h, Detail::WaitKind::FrameEnd); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
    // The deadline is absolute: at game time 2.0, a wait of 0.5 s stores 2.5.
    Prepare(h, Detail::WaitKind::GameTime).mDeadline = h.promise().mScheduler->GameTime() + mSeconds;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    Prepare(h, Detail::WaitKind::RealTime).mDeadline = h.promise().mScheduler->RealTime() + mSeconds;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    Prepare(h, Detail::WaitKind::Condition).mCondition = mCondition;
}

} // namespace Platform
