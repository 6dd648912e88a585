/*
 * Sets the two rules for requests to the server: they are addressed to no client, and building one
 * from an envelope throws.
 */
#include "engine/actions/ToServerOnlyAction.h"

#include "engine/actions/ServerActionSet.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

ToServerOnlyAction::ToServerOnlyAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

ToServerOnlyAction::~ToServerOnlyAction() = default;

std::string ToServerOnlyAction::GetSendToClientID() const {
    return ServerActionSet::TO_INVALID;
}

void ToServerOnlyAction::InitFromJsonData(const nlohmann::ordered_json& envelope) {
    (void)envelope;
    // Throws without looking at the envelope; the class name in the message tells which request
    // arrived.
    throw QVNotImplementedException("Should not recieve ToServerOnlyAction: " + GetClassName());
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(ToServerOnlyAction)
