#pragma once

#include <memory>

#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

// What the seats of both rule sets do alike.
namespace RuleSetSeatSupport {

// The seat itself when it is its client's owner seat, else that client's owner seat (null without a
// manager).
PlayerBase* OwnerSeatOf(PlayerBase* seat);

// A seat's turn begins: its client's owner seat starts the turn that mirrors it. On the seat's own client
// that is an active turn, elsewhere a wait turn on that seat; in the countdown stage the countdown
// variant of either. Nothing happens without an owner seat or a manager.
template <class NormalTurn, class CountdownTurn, class WaitTurn, class CountdownWaitTurn>
void StartTurnOfSeat(PlayerBase* seat, IGameplayInstance* instance) {
    PlayerBase* owner = OwnerSeatOf(seat);
    GameplayManagerBase* manager = seat != nullptr ? seat->GetGameplayManager() : nullptr;
    if (owner == nullptr || manager == nullptr) {
        return;
    }
    const bool countdown = manager->IsCountDownStage();
    if (owner == seat) {
        if (countdown) {
            owner->StartNewTurn(std::make_shared<CountdownTurn>(owner, instance));
        } else {
            owner->StartNewTurn(std::make_shared<NormalTurn>(owner, instance));
        }
    } else if (countdown) {
        owner->StartNewTurn(std::make_shared<CountdownWaitTurn>(owner, seat, instance));
    } else {
        owner->StartNewTurn(std::make_shared<WaitTurn>(owner, seat, instance));
    }
}

} // namespace RuleSetSeatSupport

} // namespace GameplayEngine
