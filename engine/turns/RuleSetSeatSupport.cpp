/*
 * Finds the owner seat on a seat's client, which is where turns are started; a null seat stays
 * null.
 */
#include "engine/turns/RuleSetSeatSupport.h"

namespace GameplayEngine::RuleSetSeatSupport {

PlayerBase* OwnerSeatOf(PlayerBase* seat) {
    if (seat == nullptr || seat->IsOwner()) {
        return seat;
    }
    GameplayManagerBase* manager = seat->GetGameplayManager();
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

} // namespace GameplayEngine::RuleSetSeatSupport
