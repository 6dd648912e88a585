#pragma once

// Keeps the started routines and resumes them when their waits are over. Owned by the runtime;
// components reach it through Component::StartRoutine. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/Routine.h"

namespace Platform {

class Component;
class Runtime;

class RoutineScheduler {
public:
    explicit RoutineScheduler(Runtime& runtime);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component& owner, Routine routine);
    // Stops one routine (its frame is destroyed now unless it is running).
    void Stop(const RoutineHandle& handle);
    void StopAll(const Component& owner);
    // Destroys every routine of the owner (the owner is being destroyed).
    void DropOwner(const Component& owner);
    // Destroys every routine (shut-down).
    void DropAll();

    // The frame loop's two passes: after Update (next frame, seconds, conditions, awaited routines)
    // and at frame end.
    void ResumeFramePass();
    void ResumeFrameEndPass();

    // Routines not yet ended.
    std::size_t Count() const;
    double GameTime() const;
    double RealTime() const;
    std::int64_t Frame() const;
    bool InFrameEndPass() const { return mInFrameEndPass; }

    // Used by Routine::Awaiter: starts `child` under the owner of `outer`; returns the child's status
    // (already not running when the child ended before its first wait).
    std::shared_ptr<Detail::RoutineStatus> StartChild(Routine::Handle outer, Routine child);

private:
    struct Entry {
        std::uint64_t mId = 0;
        Routine::Handle mHandle;
        std::weak_ptr<Component> mOwner;
        const Component* mOwnerKey = nullptr;
        std::shared_ptr<Detail::RoutineStatus> mStatus;
        bool mRunning = false;  // inside resume() now
    };
    Entry* StartEntry(std::weak_ptr<Component> owner, const Component* ownerKey, Routine routine);
    void Resume(Entry& entry);
    void Finish(Entry& entry);
    bool Due(Entry& entry, bool frameEndPass);
    void Pass(bool frameEndPass);
    void Compact();

    Runtime& mRuntime;
    std::vector<std::unique_ptr<Entry>> mEntries;
    std::uint64_t mNextId = 1;
    int mDepth = 0;  // passes and resumes under way; entries are only removed at depth 0
    bool mInFrameEndPass = false;
};

} // namespace Platform
