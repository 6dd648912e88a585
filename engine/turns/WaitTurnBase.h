#pragma once

#include "engine/turns/PlayerTurnBase.h"

namespace GameplayEngine {

class PlayerBase;

// The turn the owner seat runs while another seat acts: its wait phases mirror that seat's turn.
class WaitTurnBase : public PlayerTurnBase {
public:
    // The owner seat, the seat whose turn this turn mirrors, and the instance.
    WaitTurnBase(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    ~WaitTurnBase() override;

    PlayerBase* GetCurrentProcessPlayer() const { return mCurrentProcessPlayer; }

protected:
    PlayerBase* mCurrentProcessPlayer;
};

} // namespace GameplayEngine
