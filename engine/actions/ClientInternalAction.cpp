/*
 * Refuses with QVNotImplementedException to name an addressee, read an envelope or write a
 * content, for actions that stay in the instance that made them.
 */
#include "engine/actions/ClientInternalAction.h"

#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

ClientInternalAction::ClientInternalAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

ClientInternalAction::~ClientInternalAction() = default;

std::string ClientInternalAction::GetSendToClientID() const {
    throw QVNotImplementedException("Should not call GetSendToClientID on ClientInternalAction: " +
                                    GetClassName());
}

void ClientInternalAction::InitFromJsonData(const nlohmann::ordered_json& envelope) {
    (void)envelope;
    throw QVNotImplementedException("");
}

// ToJsonData calls this before it builds its envelope, so serialising such an action throws
// instead of yielding a half-filled envelope.
void ClientInternalAction::ContentWriter(nlohmann::ordered_json& content) const {
    (void)content;
    throw QVNotImplementedException("");
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(ClientInternalAction)
