#pragma once

// Work that other threads (HTTP completions, socket reads, service stand-ins) hand to the main
// thread. Posting is thread-safe; the frame loop drains the queue at the start of each frame, in the
// order the work was posted. Work posted during frame N runs in frame N + 1 at the earliest, never
// inside the call that posted it.
//
// Other threads should hold the queue through the shared pointer Runtime::QueueHandle() gives: after
// the runtime is gone, Post() does nothing (it returns false) instead of touching freed memory.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Platform {

class MainThreadQueue {
public:
    using Work = std::function<void()>;

    // Runs `work` at the start of the next frame. Returns false when the queue was closed.
    bool Post(Work work);
    // Runs `work` at the start of the frame `frames` frames after the current one (1 = the next).
    bool PostAfterFrames(int frames, Work work);

    // Called by the frame loop on the main thread at the start of frame `frame`: runs every item due
    // in it. Items posted while draining wait for a later frame. `onError` receives the text of an exception a work item
    // threw; the remaining items still run.
    void Drain(std::int64_t frame, const std::function<void(const char* what)>& onError);

    // Drops all pending work and refuses new work. Called when the runtime shuts down.
    void Close();
    bool Closed() const;
    std::size_t PendingCount() const;

private:
    struct Item {
        std::int64_t mDueFrame;
        std::uint64_t mOrder;
        Work mWork;
    };
    mutable std::mutex mMutex;
    std::vector<Item> mItems;
    std::uint64_t mNextOrder = 0;
    std::int64_t mCurrentFrame = 0;  // the frame being run (guarded by mMutex)
    bool mClosed = false;
};

} // namespace Platform
