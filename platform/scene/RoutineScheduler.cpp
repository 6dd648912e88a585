/*
 * Runs routines from start to end and owns their coroutine frames meanwhile. StartEntry stores an
 * entry and resumes it to its first wait; each pass then asks Due whether a wait is over and calls
 * Resume, and Finish destroys the frame and reports a stored exception. Routines may start or stop
 * others while they run, so Finish only empties an entry's handle, and Compact removes such
 * entries once mDepth is back to 0. A routine that is running is only flagged to stop, and Resume
 * finishes it when it suspends.
 */
#include "platform/scene/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Runtime.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace Platform {

namespace {
// Sums of frame intervals carry rounding; a wait of 1 s over ten 0.1 s frames must end on the tenth.
constexpr double TIME_EPSILON = 1e-9;
} // namespace

RoutineScheduler::RoutineScheduler(Runtime& runtime) : mRuntime(runtime) {}

RoutineScheduler::~RoutineScheduler() { DropAll(); }

double RoutineScheduler::GameTime() const { return mRuntime.Clock().Time(); }
double RoutineScheduler::RealTime() const { return mRuntime.Clock().RealTime(); }
std::int64_t RoutineScheduler::Frame() const { return mRuntime.Clock().FrameCount(); }

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(mEntries.begin(), mEntries.end(),
                                                  [](const auto& e) { return static_cast<bool>(e->mHandle); }));
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.Valid()) return {};
    Entry* entry = StartEntry(owner.weak_from_this(), &owner, std::move(routine));
    return RoutineHandle(entry->mId, entry->mStatus);
}

RoutineScheduler::Entry* RoutineScheduler::StartEntry(std::weak_ptr<Component> owner, const Component* ownerKey,
                                                      Routine routine) {
    // Allocated on its own so that references held by Pass and Resume stay valid when a routine
    // starts another and the vector grows.
    auto entry = std::make_unique<Entry>();
    entry->mId = mNextId++;
    entry->mHandle = routine.Release();
    entry->mOwner = std::move(owner);
    entry->mOwnerKey = ownerKey;
    entry->mStatus = std::make_shared<Detail::RoutineStatus>();
    entry->mHandle.promise().mScheduler = this;
    entry->mHandle.promise().mId = entry->mId;
    Entry* raw = entry.get();
    // Stored before the first resume, because StartChild finds the outer routine's owner by
    // searching the entries for its id.
    mEntries.push_back(std::move(entry));
    // A routine runs at once up to its first wait, as a plain call would.
    Resume(*raw);
    return raw;
}

std::shared_ptr<Detail::RoutineStatus> RoutineScheduler::StartChild(Routine::Handle outer, Routine child) {
    const std::uint64_t outerId = outer.promise().mId;
    std::weak_ptr<Component> owner;
    const Component* ownerKey = nullptr;
    for (const auto& e : mEntries) {
        if (e->mId == outerId) {
            owner = e->mOwner;
            ownerKey = e->mOwnerKey;
            break;
        }
    }
    if (!child.Valid()) {
        // An empty child counts as already ended, so the awaiting routine goes on without
        // suspending.
        auto done = std::make_shared<Detail::RoutineStatus>();
        done->mDone = true;
        return done;
    }
    Entry* entry = StartEntry(std::move(owner), ownerKey, std::move(child));
    return entry->mStatus;
}

void RoutineScheduler::Resume(Entry& entry) {
    ++mDepth;
    entry.mRunning = true;
    entry.mHandle.resume();
    entry.mRunning = false;
    --mDepth;
    // A stop asked for while the routine ran could only set the flag, since a coroutine must not
    // be destroyed while it executes. It is suspended now, so its frame can go.
    if (entry.mHandle.done() || entry.mStatus->mStopRequested) Finish(entry);
}

void RoutineScheduler::Finish(Entry& entry) {
    if (!entry.mHandle) return;
    Routine::Handle handle = entry.mHandle;
    // Cleared before the frame is destroyed, so that a nested Finish from a local's destructor
    // returns at its first line instead of destroying the frame twice.
    entry.mHandle = {};
    entry.mStatus->mDone = true;
    // Taken now because the promise dies with the frame. A routine stopped at a wait is not done
    // and has no error to report.
    std::exception_ptr error = handle.done() ? handle.promise().mError : nullptr;
    // Destroying the frame runs the routine's locals' destructors; they may start or stop routines,
    // which only appends to or flags entries.
    ++mDepth;
    handle.destroy();
    --mDepth;
    if (error) {
        auto owner = entry.mOwner.lock();
        const SceneObject* object = owner ? owner->mObject : nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            mRuntime.ReportError(object, owner.get(), "routine", e.what());
        } catch (...) {
            mRuntime.ReportError(object, owner.get(), "routine", "unknown exception");
        }
    }
}

bool RoutineScheduler::Due(Entry& entry, bool frameEndPass) {
    const auto& wait = entry.mHandle.promise().mWait;
    const std::int64_t frame = Frame();
    if (wait.mKind == Detail::WaitKind::FrameEnd) {
        if (!frameEndPass) return false;
        // A wait made in frame 7 before the frame-end pass is due at the end of frame 7; one made
        // during that pass is due at the end of frame 8.
        return wait.mInFrameEndPass ? frame > wait.mSuspendFrame : frame >= wait.mSuspendFrame;
    }
    // The frame-end pass resumes nothing but FrameEnd waits. The other waits last at least one
    // frame: WaitSeconds{0} begun in frame 7 is first looked at in frame 8.
    if (frameEndPass || frame <= wait.mSuspendFrame) return false;
    switch (wait.mKind) {
    case Detail::WaitKind::None:
    case Detail::WaitKind::NextFrame:
    case Detail::WaitKind::FrameEnd:
        return true;
    case Detail::WaitKind::GameTime:
        // Ten additions of 0.1 in double give slightly less than 1.0, which without the epsilon
        // would cost an eleventh frame.
        return GameTime() + TIME_EPSILON >= wait.mDeadline;
    case Detail::WaitKind::RealTime:
        return RealTime() + TIME_EPSILON >= wait.mDeadline;
    case Detail::WaitKind::Condition:
        // An empty condition counts as true here, so such a wait ends in the next frame.
        return !wait.mCondition || wait.mCondition();
    case Detail::WaitKind::Routine:
        return !wait.mAwaited || !wait.mAwaited->Running();
    }
    return true;
}

void RoutineScheduler::Pass(bool frameEndPass) {
    ++mDepth;
    mInFrameEndPass = frameEndPass;
    // Routines started during the pass are appended and looked at too; none of them is due in the
    // frame it suspended in, except a frame-end wait made before the frame-end pass.
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        Entry& entry = *mEntries[i];
        if (!entry.mHandle || entry.mRunning) continue;
        // Locked for the whole step, so the component stays in memory while its routine runs.
        auto owner = entry.mOwner.lock();
        // The order matters: mObject is tested for null before Object() dereferences it.
        if (entry.mStatus->mStopRequested || !owner || owner->mDestroyed || !owner->mObject || owner->DestroyPending() ||
            owner->Object().DestroyPending()) {
            Finish(entry);
            continue;
        }
        bool due = false;
        try {
            due = Due(entry, frameEndPass);
        } catch (const std::exception& e) {
            mRuntime.ReportError(&owner->Object(), owner.get(), "routine condition", e.what());
            Finish(entry);
            continue;
        } catch (...) {
            mRuntime.ReportError(&owner->Object(), owner.get(), "routine condition", "unknown exception");
            Finish(entry);
            continue;
        }
        if (due) Resume(entry);
    }
    mInFrameEndPass = false;
    --mDepth;
    Compact();
}

void RoutineScheduler::ResumeFramePass() { Pass(false); }
void RoutineScheduler::ResumeFrameEndPass() { Pass(true); }

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (!handle.Valid()) return;
    handle.Stop();
    for (auto& e : mEntries) {
        if (e->mId == handle.Id()) {
            if (e->mHandle && !e->mRunning) Finish(*e);
            // Leave the loop right after Finish: a destructor it runs may start a routine, and the
            // append can invalidate the loop's iterators.
            break;
        }
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        Entry& e = *mEntries[i];
        // Matched by address, which is never dereferenced here: the weak pointer may already have
        // expired when the owner is being destroyed.
        if (e.mOwnerKey != &owner || !e.mHandle) continue;
        e.mStatus->mStopRequested = true;
        if (!e.mRunning) Finish(e);
    }
    Compact();
}

void RoutineScheduler::DropOwner(const Component& owner) { StopAll(owner); }

void RoutineScheduler::DropAll() {
    // Indexed, with the size read anew each time, so routines that a destructor starts during the
    // loop are ended too.
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        Entry& e = *mEntries[i];
        if (!e.mHandle) continue;
        e.mStatus->mStopRequested = true;
        if (!e.mRunning) Finish(e);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    // A caller further up the stack still holds an index or a reference into the entries. The
    // emptied ones wait for a later call at depth 0.
    if (mDepth > 0) return;
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), [](const auto& e) { return !e->mHandle; }),
                   mEntries.end());
}

} // namespace Platform
