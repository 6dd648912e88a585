#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// An action relayed to the other seats without any check by the server.
// Subclasses write and read their content with ContentWriter and InitFromJsonData.
class BroadCastOnlyAction : public EngineActionBase {
public:
    BroadCastOnlyAction(const std::string& targetID, IGameplayInstance* instance);
    ~BroadCastOnlyAction() override;

    // "TO_OTHERS".
    std::string GetSendToClientID() const final;
};

} // namespace Actions
} // namespace GameplayEngine
