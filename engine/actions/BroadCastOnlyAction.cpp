/*
 * Fixes the recipient of every broadcast-only action to the other seats, and registers the class
 * as a base through a macro placed outside both namespaces.
 */
#include "engine/actions/BroadCastOnlyAction.h"

#include "engine/actions/ServerActionSet.h"

namespace GameplayEngine {
namespace Actions {

BroadCastOnlyAction::BroadCastOnlyAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

BroadCastOnlyAction::~BroadCastOnlyAction() = default;

std::string BroadCastOnlyAction::GetSendToClientID() const {
    return ServerActionSet::TO_OTHERS;
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(BroadCastOnlyAction)
