#pragma once

#include <mutex>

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

    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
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
