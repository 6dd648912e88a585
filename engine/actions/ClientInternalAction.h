#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// An action digested only in the instance that made it: it is never sent and never received, so it has
// neither an addressee nor a content, and asking for either is a programming error. The three hooks are
// final so that a subclass cannot give it a wire form by accident.
class ClientInternalAction : public EngineActionBase {
public:
    ClientInternalAction(const std::string& targetID, IGameplayInstance* instance);
    ~ClientInternalAction() override;

    // Throws QVNotImplementedException: a client-internal action has no addressee.
    std::string GetSendToClientID() const final;
    // Throws QVNotImplementedException: a client-internal action is never read from an envelope.
    void InitFromJsonData(const nlohmann::ordered_json& envelope) final;
    // Throws QVNotImplementedException: a client-internal action is never written.
    void ContentWriter(nlohmann::ordered_json& content) const final;
};

} // namespace Actions
} // namespace GameplayEngine
