#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// A request to the server: the server consumes it and may answer with result actions. It is addressed
// "TO_INVALID" (for the server only), never relayed unchanged and never received by a client, so reading
// one from an envelope is refused. Its maker may still digest it locally. Subclasses write their content
// with ContentWriter as usual.
class ToServerOnlyAction : public EngineActionBase {
public:
    ToServerOnlyAction(const std::string& targetID, IGameplayInstance* instance);
    ~ToServerOnlyAction() override;

    // "TO_INVALID".
    std::string GetSendToClientID() const final;
    // Throws QVNotImplementedException: a client never receives a to-server-only action.
    void InitFromJsonData(const nlohmann::ordered_json& envelope) final;
};

} // namespace Actions
} // namespace GameplayEngine
