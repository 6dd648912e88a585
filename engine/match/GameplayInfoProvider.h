#pragma once

#include <cstdint>
#include <vector>

namespace GameplayEngine {

class DiscardedCardSet;
class GameplayManagerBase;
class PlayerBase;
class ScenePileBase;

// The read-only facade over an instance's match manager, through which cards, skills, seats, phases,
// dialogs and the screen ask about the match without holding the manager itself. Every instance has one,
// made right after its manager.
//
// Its operations read the manager on the engine thread or on the thread of a user command; the seat list
// they return is the manager's own list, changed only by the match initialisation.
class GameplayInfoProvider {
public:
    explicit GameplayInfoProvider(GameplayManagerBase* manager) : sGameplayManagerBase(manager) {}

    // Without a manager each of these raises QVException "sGameplayManager is null!".
    PlayerBase* GetOwner() const;
    std::vector<PlayerBase*> GetOtherPlayers(const PlayerBase* seat) const;
    const std::vector<PlayerBase*>& GetAllPlayers() const;
    PlayerBase* GetStarter() const;
    int32_t GetCurrentTurn() const;
    PlayerBase* GetVeryLastPlayer() const;
    // Calls SetPlayerTargetable (targetable, exclusive) on every seat but the given one, in seat order.
    void SetOtherPlayerTargetable(PlayerBase* seat, bool targetable) const;

    // QVException "sGameplayManager or mDiscardedCardSet is null!" when either is missing.
    DiscardedCardSet* GetDiscardedCardSet() const;
    // QVException "sGameplayManager  null!" without a manager.
    bool IsCountDownStage() const;

    // The manager, or null.
    GameplayManagerBase* GetGameplayManagerBase() const { return sGameplayManagerBase; }
    // The VS manager's scene piles; null without a manager and in any other rule set.
    const std::vector<ScenePileBase*>* GetScenePileList() const;

private:
    GameplayManagerBase& RequireManager() const;

    GameplayManagerBase* const sGameplayManagerBase;
};

} // namespace GameplayEngine
