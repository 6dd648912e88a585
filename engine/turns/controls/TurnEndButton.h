#pragma once

#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

class PlayerBase;

// Ends the owner's turn at once: the owner's PlayerDirectTurnEndAction, whose digestion reports
// OnDirectTurnEnd to the turn on every client. The present phases show it only while the hand is within
// the Classic limit.
class TurnEndButton : public SingleButtonBase {
public:
    TurnEndButton(const std::string& id, IGameplayInstance* instance, PlayerBase* ownerPlayer);

    PlayerBase* GetOwnerPlayer() const { return mOwnerPlayer; }

protected:
    // Raises QVException "Owner Player handcard is larger than CLASSIC_MAX_HAND_CARD, should not click
    // TurnEnd!" when the owner's card dictionary holds 4 or more cards.
    void OnClickImpl() override;

    PlayerBase* const mOwnerPlayer;
};

} // namespace GameplayEngine
