#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace GameplayEngine {

class IGameplayInstance;

// The engine-state lock of one gameplay instance (recursive). The engine thread holds it for each frame's
// digestion and update loop, never while it sleeps; any other thread that reads or changes engine
// components (the render pass, a UI command, a computer-support thread, a test reading a component)
// holds it for the length of that access, never while it sleeps or waits. It comes before every other
// engine lock and is never held while an instance is created or deleted or a thread is joined.
//
// It meets the standard Lockable requirements, but code takes it only through EngineStateGuard.
class EngineStateLock {
public:
    EngineStateLock() = default;
    EngineStateLock(const EngineStateLock&) = delete;
    EngineStateLock& operator=(const EngineStateLock&) = delete;

    // A thread that blocks here is counted while it waits, so that the engine thread can let it in
    // (HandOverToWaiters) instead of re-taking the lock the moment it lets go.
    void lock();
    bool try_lock();
    void unlock();

    // Whether the calling thread holds the lock now. A teardown that would wait for a thread which may be
    // waiting for this lock asks first: waiting while holding it could never end.
    bool HeldByCallingThread() const {
        return mOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    // Called by the engine thread right after it let go at a frame's end, holding nothing. The mutex
    // gives no fairness: a thread that unlocks and locks again at once nearly always wins over one that
    // sleeps in lock(), so at a high game speed (a frame with no rest) the render pass and UI commands
    // would wait for minutes. While a thread waits, this yields until one of the waiters has taken the
    // lock, at most maxYields times and never once shouldStop is set. With no waiter it is one atomic
    // load, so an engine nobody waits for runs as fast as before. True when a waiter got the lock.
    bool HandOverToWaiters(const std::atomic<bool>& shouldStop, int maxYields = kDefaultHandOverYields);

    // How many threads are blocked in lock() now (for the engine thread's hand-over and for tests).
    int Waiters() const { return mWaiters.load(std::memory_order_acquire); }

    static constexpr int kDefaultHandOverYields = 20000;

private:
    // Counts the acquisition and notes the holder (the calling thread now holds the mutex).
    void Acquired();

    std::recursive_mutex mMutex;
    std::atomic<int> mWaiters{0};
    // Counts every acquisition, so that the hand-over sees that someone else has had the lock.
    std::atomic<std::uint64_t> mAcquisitions{0};
    // The holder and how often it took the lock; the depth is only touched by the holder.
    std::atomic<std::thread::id> mOwner{};
    int mDepth = 0;
};

// Holds an instance's engine-state lock from construction to destruction (or to Unlock). An instance
// without one (the local game server's) or a null instance gives a guard that holds nothing, so callers
// that may meet either kind need no branch. A guard can be moved out of a helper that takes it.
class EngineStateGuard {
public:
    // Takes the instance's lock (IGameplayInstance::GetEngineStateLock) when it has one.
    explicit EngineStateGuard(IGameplayInstance* instance);
    // Takes the given lock; a null lock gives a guard that holds nothing.
    explicit EngineStateGuard(EngineStateLock* lock);
    // Names the instance's lock without taking it: Lock or TryLock take it later.
    EngineStateGuard(IGameplayInstance* instance, std::defer_lock_t);
    // A guard that holds nothing (e.g. the answer of a helper without an instance).
    EngineStateGuard() = default;
    ~EngineStateGuard();

    EngineStateGuard(EngineStateGuard&& other) noexcept;
    EngineStateGuard& operator=(EngineStateGuard&& other) noexcept;
    EngineStateGuard(const EngineStateGuard&) = delete;
    EngineStateGuard& operator=(const EngineStateGuard&) = delete;

    // Whether the guard holds a lock now.
    bool Holds() const { return mHeld; }
    // Lets go early (a guard that holds nothing stays so) and takes the lock again; both are no-ops when
    // the guard already is in that state or has no lock.
    void Unlock();
    void Lock();
    // Takes the lock if it is free at once. True when the guard holds it now, and when there is no lock
    // to take (nothing to wait for).
    bool TryLock();

private:
    EngineStateLock* mLock = nullptr;
    bool mHeld = false;
};

} // namespace GameplayEngine
