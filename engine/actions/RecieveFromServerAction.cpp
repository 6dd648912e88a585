/*
 * Makes the sending half of an action unusable: asking for an addressee or for written content
 * throws, naming the concrete class. Both methods are final, so a subclass cannot restore them.
 */
#include "engine/actions/RecieveFromServerAction.h"

#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

RecieveFromServerAction::RecieveFromServerAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {}

RecieveFromServerAction::~RecieveFromServerAction() = default;

std::string RecieveFromServerAction::GetSendToClientID() const {
    throw QVNotImplementedException("Should not call GetSendToClientID on RecieveFromServerAction: " +
                                    GetClassName());
}

void RecieveFromServerAction::ContentWriter(nlohmann::ordered_json& content) const {
    (void)content;
    // The content is left untouched, since the throw comes before any write.
    throw QVNotImplementedException("Should not create RecieveFromServerAction: " + GetClassName());
}

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(RecieveFromServerAction)
