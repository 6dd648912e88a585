#pragma once

#include <string>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
namespace Actions {

// An action digested by its maker and relayed to the other seats.
// Subclasses write and read their content with ContentWriter and InitFromJsonData.
class NormalAction : public EngineActionBase {
public:
    NormalAction(const std::string& targetID, IGameplayInstance* instance);
    ~NormalAction() override;

    // "TO_OTHERS".
    std::string GetSendToClientID() const final;
};

} // namespace Actions
} // namespace GameplayEngine
