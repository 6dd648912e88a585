/*
 * Passes the target and instance to its base and keeps the value before the change, 0 when none is
 * given.
 */
#include "engine/actions/HPChangeAction.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(HPChangeAction)

HPChangeAction::HPChangeAction(const std::string& targetID, IGameplayInstance* instance, int oldValue)
    : ClientInternalAction(targetID, instance), mOldValue(oldValue) {}

HPChangeAction::~HPChangeAction() = default;

} // namespace Actions
} // namespace GameplayEngine
