#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// An action made only from an envelope that the server sent: a client reads it (InitFromJsonData) but
// never writes or sends one, so it has no addressee and its writer is refused.
class RecieveFromServerAction : public EngineActionBase {
public:
    RecieveFromServerAction(const std::string& targetID, IGameplayInstance* instance);
    ~RecieveFromServerAction() override;

    // Throws QVNotImplementedException: a client never sends one.
    std::string GetSendToClientID() const final;
    // Throws QVNotImplementedException: a client never writes one.
    void ContentWriter(nlohmann::ordered_json& content) const final;
};

} // namespace Actions
} // namespace GameplayEngine
