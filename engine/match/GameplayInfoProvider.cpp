/*
 * Forwards match queries to the manager whose pointer was fixed at construction; nothing is
 * cached, so each answer reflects the manager's current state. A missing manager raises an
 * exception, except for the scene piles.
 */
#include "engine/match/GameplayInfoProvider.h"

#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

// Turns the possibly null pointer into a reference, so the forwarding methods need no check of
// their own.
GameplayManagerBase& GameplayInfoProvider::RequireManager() const {
    if (sGameplayManagerBase == nullptr) {
        throw QVException("sGameplayManager is null!");
    }
    return *sGameplayManagerBase;
}

PlayerBase* GameplayInfoProvider::GetOwner() const {
    return RequireManager().GetOwner();
}

std::vector<PlayerBase*> GameplayInfoProvider::GetOtherPlayers(const PlayerBase* seat) const {
    return RequireManager().GetOtherPlayers(seat);
}

const std::vector<PlayerBase*>& GameplayInfoProvider::GetAllPlayers() const {
    return RequireManager().GetPlayerList();
}

PlayerBase* GameplayInfoProvider::GetStarter() const {
    return RequireManager().GetStarter();
}

int32_t GameplayInfoProvider::GetCurrentTurn() const {
    return RequireManager().GetCurrentTurn();
}

PlayerBase* GameplayInfoProvider::GetVeryLastPlayer() const {
    return RequireManager().GetVeryLastPlayer();
}

// Walks a local copy of the list, so the loop does not depend on the manager's own list. The seat
// passed in keeps its state.
void GameplayInfoProvider::SetOtherPlayerTargetable(PlayerBase* seat, bool targetable) const {
    std::vector<PlayerBase*> others = RequireManager().GetOtherPlayers(seat);
    for (PlayerBase* other : others) {
        other->SetPlayerTargetable(targetable, true);
    }
}

DiscardedCardSet* GameplayInfoProvider::GetDiscardedCardSet() const {
    // Checked here rather than through RequireManager because a missing manager and a missing card
    // set share one message.
    if (sGameplayManagerBase == nullptr || sGameplayManagerBase->GetDiscardedCardSet() == nullptr) {
        throw QVException("sGameplayManager or mDiscardedCardSet is null!");
    }
    return sGameplayManagerBase->GetDiscardedCardSet();
}

bool GameplayInfoProvider::IsCountDownStage() const {
    if (sGameplayManagerBase == nullptr) {
        throw QVException("sGameplayManager  null!");
    }
    return sGameplayManagerBase->IsCountDownStage();
}

// Null is a normal answer here, so callers must test the result before using it.
const std::vector<ScenePileBase*>* GameplayInfoProvider::GetScenePileList() const {
    return sGameplayManagerBase != nullptr ? sGameplayManagerBase->GetScenePiles() : nullptr;
}

} // namespace GameplayEngine
