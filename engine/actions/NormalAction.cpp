/*
 * Fixes the addressee of a whole family of actions: the method is final, so subclasses supply
 * content but cannot choose who receives it.
 */
#include "engine/actions/NormalAction.h"

#include "engine/actions/ServerActionSet.h"

namespace GameplayEngine {
namespace Actions {

NormalAction::NormalAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

NormalAction::~NormalAction() = default;

std::string NormalAction::GetSendToClientID() const {
    return ServerActionSet::TO_OTHERS;
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(NormalAction)
