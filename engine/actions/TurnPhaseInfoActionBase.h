#pragma once

#include <string>

#include "engine/actions/ToServerOnlyAction.h"

namespace GameplayEngine {
namespace Actions {

// The base of the turn and phase start and end reports. They are requests to the server like every
// to-server-only action, and all of them are addressed to the turn and phase information component
// "TurnPhaseInfo"; in a client they reach only the listeners of their classes.
class TurnPhaseInfoActionBase : public ToServerOnlyAction {
public:
    // The form used when an envelope is read; the target is whatever the envelope names.
    TurnPhaseInfoActionBase(const std::string& targetID, IGameplayInstance* instance);
    // The form used by makers: the target is "TurnPhaseInfo" (Constants::TURN_PHASE_INFO).
    explicit TurnPhaseInfoActionBase(IGameplayInstance* instance);
    ~TurnPhaseInfoActionBase() override;
};

} // namespace Actions
} // namespace GameplayEngine
