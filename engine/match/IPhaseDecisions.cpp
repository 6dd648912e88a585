/*
 * Keeps one process-wide factory for decision cores behind a mutex. With lends out the core of the
 * instance's match manager when there is one; otherwise it gets a temporary one from Make, which
 * destroys it after the call.
 */
#include "engine/match/IPhaseDecisions.h"

#include <mutex>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"

namespace GameplayEngine {

namespace {

// A function-local static is built on first use, so InstallFactory works from a static initialiser
// whatever the initialisation order.
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

IPhaseDecisions::Factory& InstalledFactory() {
    static IPhaseDecisions::Factory factory;
    return factory;
}

} // namespace

void IPhaseDecisions::InstallFactory(Factory factory) {
    std::lock_guard guard(FactoryLock());
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<IPhaseDecisions> IPhaseDecisions::Make(IGameplayInstance* instance) {
    Factory factory;
    {
        // Copying the factory out lets it run without the lock, so it may call back into Make
        // without deadlock.
        std::lock_guard guard(FactoryLock());
        factory = InstalledFactory();
    }
    if (!factory) {
        throw QVException("No decision core is installed: the engine's computer players are not linked");
    }
    return factory(instance);
}

void IPhaseDecisions::With(IGameplayInstance* instance, const std::function<void(IPhaseDecisions&)>& call) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    if (IPhaseDecisions* decisions = manager != nullptr ? manager->GetPhaseDecisions() : nullptr) {
        call(*decisions);
        return;
    }
    std::unique_ptr<IPhaseDecisions> temporary = Make(instance);
    call(*temporary);
}

} // namespace GameplayEngine
