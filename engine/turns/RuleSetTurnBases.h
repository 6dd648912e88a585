#pragma once

#include <string>

#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/WaitTurnBase.h"

namespace GameplayEngine {

// The frames both rule sets put around their own phases. Each concrete turn queues its phases in its
// constructor; these bases show the tips, write the logs and hand the turn on the same way for both.

// The owner's turn outside the countdown: the tip pool is cleared and the rule set's start tip shown at its
// start; at its end the rule set's own closing step runs and the owner hands the turn on.
class NormalTurnBase : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
    void TurnStart() override;
    void TurnEnd() override;

protected:
    virtual std::string StartTipKey() const = 0;
    // After the base end, before the turn is handed on.
    virtual void OnTurnEnded() {}
};

// The mirror of another seat's normal turn: "<class> Start!" is logged and the rule set's start tip shown
// with the acting seat's name; at its end "<class> TurnEnd!" is logged, the tip pool cleared,
// "STRING_PLAYER_TURN_END" shown with the acting seat's name and the rule set's own closing step run
// before the base end.
class NormalWaitTurnBase : public WaitTurnBase {
public:
    using WaitTurnBase::WaitTurnBase;
    void TurnStart() override;
    void TurnEnd() override;

protected:
    virtual std::string StartTipKey() const = 0;
    virtual void OnTurnEnded() {}
};

// The owner's last turn: the tip pool is cleared and "STRING_YOUR_COUNTDOWN_TURN_START" shown at its
// start; at its end the owner has played its countdown turn and hands the turn on.
class CountdownTurnBase : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
    void TurnStart() override;
    void TurnEnd() override;
};

// The mirror of another seat's last turn: "STRING_PLAYER_COUNTDOWN_TURN_START" with the acting seat's name
// at its start; at its end the acting seat has played its countdown turn.
class CountdownWaitTurnBase : public WaitTurnBase {
public:
    using WaitTurnBase::WaitTurnBase;
    void TurnStart() override;
    void TurnEnd() override;
};

} // namespace GameplayEngine
