/*
 * Stores the seat being waited for and hands the instance on to the general phase base; the seat
 * is not owned.
 */
#include "engine/turns/WaitPhaseBase.h"

namespace GameplayEngine {

REGISTER_TURN_PHASE_BASE(WaitPhaseBase)

WaitPhaseBase::WaitPhaseBase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : TurnPhaseBase(instance), mCurrentProcessPlayer(currentProcessPlayer) {}

WaitPhaseBase::~WaitPhaseBase() = default;

} // namespace GameplayEngine
