/*
 * Keeps the one process-wide hooks object behind a mutex. Get and Install hand out shared
 * ownership, so a reader that has already fetched the hooks can finish with them while another
 * thread swaps in new ones.
 */
#include "engine/actions/ActionObjectHooks.h"

#include <mutex>
#include <utility>

namespace GameplayEngine {
namespace Actions {

namespace {

struct HookState {
    std::mutex mLock;
    std::shared_ptr<ActionObjectHooks> mHooks = std::make_shared<ActionObjectHooks>();
};

HookState& State() {
    static HookState state;
    return state;
}

} // namespace

std::shared_ptr<ActionObjectHooks> ActionObjectHooks::Get() {
    HookState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    return state.mHooks;
}

std::shared_ptr<ActionObjectHooks> ActionObjectHooks::Install(std::shared_ptr<ActionObjectHooks> hooks) {
    if (!hooks) {
        hooks = std::make_shared<ActionObjectHooks>();
    }
    HookState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    // After the swap the parameter holds the former hooks.
    std::swap(state.mHooks, hooks);
    return hooks;
}

} // namespace Actions
} // namespace GameplayEngine
