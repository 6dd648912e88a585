#include "engine/foundation/EngineStateLock.h"

#include <utility>

#include "engine/foundation/IGameplayInstance.h"

namespace GameplayEngine {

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
