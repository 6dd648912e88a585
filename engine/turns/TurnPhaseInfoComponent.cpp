/*
 * Hands the fixed component name and the static flag to the base, which does the rest, as this
 * class keeps no state.
 */
#include "engine/turns/TurnPhaseInfoComponent.h"

#include <string>

#include "engine/foundation/Constants.h"

namespace GameplayEngine {

TurnPhaseInfoComponent::TurnPhaseInfoComponent(IGameplayInstance* instance)
    : ComponentBase(std::string(Constants::TURN_PHASE_INFO), instance, true) {}

TurnPhaseInfoComponent::~TurnPhaseInfoComponent() = default;

bool TurnPhaseInfoComponent::Update() {
    return true;
}

} // namespace GameplayEngine
