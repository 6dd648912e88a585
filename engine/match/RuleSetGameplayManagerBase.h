#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/match/GameplayManagerBase.h"

namespace GameplayEngine {

class IPhaseDecisions;
class CardDeckInfoItem;

namespace Actions {
class ReconnectAction;
}

// What the Classic and the VS match managers do alike: they own their computer-support core, read the
// seats and the deck composition of a match set-up the same way, restore the same counters from a
// reconnect, and fix the countdown's very last seat the same way. The rule-specific flow stays with each
// manager. It also publishes the attributes the test bed checks by name ("mCurrentTurn").
class RuleSetGameplayManagerBase : public GameplayManagerBase {
public:
    RuleSetGameplayManagerBase(const std::string& id, IGameplayInstance* instance);
    ~RuleSetGameplayManagerBase() override;

    const ComponentAttributeTable& GetAttributeTable() const override;

protected:
    // Made last in a manager's constructor, after the match objects it registers itself, so that the
    // registry holds the components in the order they have always had.
    void CreateAIClientManager();

    // The first steps of every set-up: the match generator is seeded, the seats of the set-up (its seat
    // objects that are seats) become the player list, and the deck composition records are read with their
    // owners among those seats.
    std::vector<CardDeckInfoItem> ReadSeatsAndDeck(const Actions::MatchInitAction& action);
    // The seats in seat-index order (stable), logged by count, and linked to each other in that order.
    void OrderSeats();
    // The turn counter and the skip-first-draw flag a reconnect carries.
    void RestoreReconnectCounters(const Actions::ReconnectAction& reconnect);
    // The countdown's very last seat is remembered and reported to the server.
    void AssignVeryLastPlayer(PlayerBase* seat, const std::string& playerID);
    // The owner seat enters its reconnection with the action, when there is an owner.
    void OwnerEnterReconnecting(const std::shared_ptr<Actions::ReconnectAction>& reconnect);

private:
    std::unique_ptr<IPhaseDecisions> mOwnedPhaseDecisions;
};

} // namespace GameplayEngine
