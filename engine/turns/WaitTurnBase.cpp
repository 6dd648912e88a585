/*
 * Passes the owner seat to the general turn base and keeps the acting seat beside it, as a plain
 * pointer it never deletes.
 */
#include "engine/turns/WaitTurnBase.h"

namespace GameplayEngine {

REGISTER_PLAYER_TURN_BASE(WaitTurnBase)

WaitTurnBase::WaitTurnBase(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                           IGameplayInstance* instance)
    : PlayerTurnBase(ownerPlayer, instance), mCurrentProcessPlayer(currentProcessPlayer) {}

WaitTurnBase::~WaitTurnBase() = default;

} // namespace GameplayEngine
