#include "platform/core/MainThreadQueue.h"

#include <algorithm>
#include <exception>

namespace Platform {

bool MainThreadQueue::Post(Work work) { return PostAfterFrames(1, std::move(work)); }

bool MainThreadQueue::PostAfterFrames(int frames, Work work) {
    if (!work) return false;
    std::lock_guard lock(mMutex);
    if (mClosed) return false;
    // Due in the frame `frames` after the one now running; never in the current one, so a callback
    // posted by a call never runs inside that call.
    const std::int64_t due = mCurrentFrame + std::max(frames, 1);
    mItems.push_back(Item{due, mNextOrder++, std::move(work)});
    return true;
}

void MainThreadQueue::Drain(std::int64_t frame, const std::function<void(const char* what)>& onError) {
    std::vector<Item> due;
    {
        std::lock_guard lock(mMutex);
        mCurrentFrame = frame;
        auto split = std::stable_partition(mItems.begin(), mItems.end(),
                                           [frame](const Item& item) { return item.mDueFrame <= frame; });
        due.assign(std::make_move_iterator(mItems.begin()), std::make_move_iterator(split));
        mItems.erase(mItems.begin(), split);
    }
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.mOrder < b.mOrder; });
    for (auto& item : due) {
        try {
            item.mWork();
        } catch (const std::exception& e) {
            if (onError) onError(e.what());
        } catch (...) {
            if (onError) onError("unknown exception");
        }
    }
}

void MainThreadQueue::Close() {
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mMutex);
        mClosed = true;
        dropped.swap(mItems);
    }
    // The dropped work is destroyed outside the lock: its captures may post again (refused).
}

bool MainThreadQueue::Closed() const {
    std::lock_guard lock(mMutex);
    return mClosed;
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mMutex);
    return mItems.size();
}

} // namespace Platform
