/*
 * Keeps one process-wide pointer to the hooks, which Install swaps atomically and Get
 * dereferences.
 */
#include "engine/foundation/ComponentHooks.h"

#include <atomic>

#include "engine/foundation/QVException.h"

namespace GameplayEngine {

namespace {

std::atomic<const IComponentHooks*>& Installed() {
    // A local static is built on first use, so a static initialiser in another file can call
    // Install at any point of start-up.
    static std::atomic<const IComponentHooks*> hooks{nullptr};
    return hooks;
}

} // namespace

const IComponentHooks* ComponentHooks::Install(const IComponentHooks* hooks) {
    return Installed().exchange(hooks);
}

const IComponentHooks& ComponentHooks::Get() {
    const IComponentHooks* hooks = Installed().load();
    if (hooks == nullptr) {
        throw QVException("No component hooks are installed: the engine's match layer is not linked");
    }
    return *hooks;
}

} // namespace GameplayEngine
