/*
 * Fixes the address of server-checked actions: they go to every client instance but the sender,
 * because the maker has already digested its own action.
 */
#include "engine/actions/ServerCheckAction.h"

#include "engine/actions/ServerActionSet.h"

namespace GameplayEngine {
namespace Actions {

ServerCheckAction::ServerCheckAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

ServerCheckAction::~ServerCheckAction() = default;

std::string ServerCheckAction::GetSendToClientID() const {
    return ServerActionSet::TO_OTHERS;
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(ServerCheckAction)
