#pragma once

#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

// The base of the phases a wait turn queues: while another seat acts, the owner seat's wait phases mirror
// what that seat does, driven by the actions it broadcasts. A wait phase may still ask the owner seat to
// act (when the other seat's move targets it) and may then implement IAISupportPhase.
class WaitPhaseBase : public TurnPhaseBase {
public:
    // The seat whose action the owner seat waits for.
    WaitPhaseBase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    ~WaitPhaseBase() override;

    PlayerBase* GetCurrentProcessPlayer() const { return mCurrentProcessPlayer; }

protected:
    PlayerBase* mCurrentProcessPlayer;
};

} // namespace GameplayEngine
