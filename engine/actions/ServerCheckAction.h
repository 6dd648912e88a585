#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// An action digested by its maker, verified or applied by the server, and relayed to the other seats.
// Subclasses write and read their content with ContentWriter and InitFromJsonData.
class ServerCheckAction : public EngineActionBase {
public:
    ServerCheckAction(const std::string& targetID, IGameplayInstance* instance);
    ~ServerCheckAction() override;

    // "TO_OTHERS".
    std::string GetSendToClientID() const final;
};

} // namespace Actions
} // namespace GameplayEngine
