/*
 * Builds the shared part of the turn and phase reports: one constructor passes on the target it is
 * given, the other always fills in the turn and phase target.
 */
#include "engine/actions/TurnPhaseInfoActionBase.h"

#include "engine/foundation/Constants.h"

namespace GameplayEngine {
namespace Actions {

TurnPhaseInfoActionBase::TurnPhaseInfoActionBase(const std::string& targetID, IGameplayInstance* instance)
    : ToServerOnlyAction(targetID, instance) {}

TurnPhaseInfoActionBase::TurnPhaseInfoActionBase(IGameplayInstance* instance)
    : ToServerOnlyAction(std::string(Constants::TURN_PHASE_INFO), instance) {}

TurnPhaseInfoActionBase::~TurnPhaseInfoActionBase() = default;

} // namespace Actions
} // namespace GameplayEngine

REGISTER_ENGINE_ACTION_BASE(TurnPhaseInfoActionBase)
