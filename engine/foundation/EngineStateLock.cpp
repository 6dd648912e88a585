/*
 * Wraps a recursive mutex with a record of its holder and two counters, and hands it out through a
 * movable guard. Each successful acquisition passes through Acquired, and HandOverToWaiters
 * compares that count before and after yielding to learn whether another thread got in. The guard
 * pairs each lock with one unlock through its held flag.
 */
#include "engine/foundation/EngineStateLock.h"

#include <thread>
#include <utility>

#include "engine/foundation/IGameplayInstance.h"

namespace GameplayEngine {

void EngineStateLock::lock() {
    if (mMutex.try_lock()) {
        Acquired();
        return;
    }
    mWaiters.fetch_add(1, std::memory_order_acq_rel);
    mMutex.lock();
    Acquired();
    // Dropped only after Acquired has counted the acquisition: a hand-over that sees no waiters
    // left then also sees the higher count and still reports success.
    mWaiters.fetch_sub(1, std::memory_order_acq_rel);
}

bool EngineStateLock::try_lock() {
    if (!mMutex.try_lock()) {
        return false;
    }
    Acquired();
    return true;
}

void EngineStateLock::Acquired() {
    mAcquisitions.fetch_add(1, std::memory_order_release);
    // Only the outermost acquisition names the holder. Locking twice gives depth 2, the first
    // unlock leaves 1 with the holder kept, and the second clears it.
    if (mDepth++ == 0) {
        mOwner.store(std::this_thread::get_id(), std::memory_order_release);
    }
}

void EngineStateLock::unlock() {
    // Depth and holder change while the mutex is still held; clearing the holder after the release
    // could wipe out the next holder's ID.
    if (--mDepth == 0) {
        mOwner.store(std::thread::id(), std::memory_order_release);
    }
    mMutex.unlock();
}

bool EngineStateLock::HandOverToWaiters(const std::atomic<bool>& shouldStop, int maxYields) {
    if (mWaiters.load(std::memory_order_acquire) == 0) {
        return false;
    }
    const std::uint64_t before = mAcquisitions.load(std::memory_order_acquire);
    for (int attempt = 0; attempt < maxYields; ++attempt) {
        if (mAcquisitions.load(std::memory_order_acquire) != before) {
            return true;
        }
        if (mWaiters.load(std::memory_order_acquire) == 0 || shouldStop.load(std::memory_order_acquire)) {
            break;
        }
        std::this_thread::yield();
    }
    // Read once more, because a waiter may have got in after the last check in the loop.
    return mAcquisitions.load(std::memory_order_acquire) != before;
}

EngineStateGuard::EngineStateGuard(IGameplayInstance* instance)
    : EngineStateGuard(instance != nullptr ? instance->GetEngineStateLock() : nullptr) {}

EngineStateGuard::EngineStateGuard(IGameplayInstance* instance, std::defer_lock_t)
    : mLock(instance != nullptr ? instance->GetEngineStateLock() : nullptr) {}

EngineStateGuard::EngineStateGuard(EngineStateLock* lock) : mLock(lock) {
    Lock();
}

EngineStateGuard::~EngineStateGuard() {
    Unlock();
}

EngineStateGuard::EngineStateGuard(EngineStateGuard&& other) noexcept
    : mLock(std::exchange(other.mLock, nullptr)), mHeld(std::exchange(other.mHeld, false)) {}

EngineStateGuard& EngineStateGuard::operator=(EngineStateGuard&& other) noexcept {
    if (this != &other) {
        // The lock held so far is released first, since overwriting the pointer would leave it
        // locked for good.
        Unlock();
        mLock = std::exchange(other.mLock, nullptr);
        mHeld = std::exchange(other.mHeld, false);
    }
    return *this;
}

void EngineStateGuard::Unlock() {
    if (mHeld) {
        mLock->unlock();
        mHeld = false;
    }
}

void EngineStateGuard::Lock() {
    if (mLock != nullptr && !mHeld) {
        mLock->lock();
        mHeld = true;
    }
}

bool EngineStateGuard::TryLock() {
    if (mLock == nullptr || mHeld) {
        return true;
    }
    mHeld = mLock->try_lock();
    return mHeld;
}

} // namespace GameplayEngine
