#pragma once

#include <memory>
#include <optional>

namespace GameplayEngine {

class PlayerBase;

// A phase that computer support can play for the owner seat. PhaseAISupport runs on the phase's support
// thread and plays the phase by issuing the commands the screen would issue, with the connected-only flag
// clear; every random choice it makes draws from the match generator, so that replays and look-ahead
// copies repeat it.
//
// On the support thread:
// - fetch the commands from the phase's GetUICommands for every command: once the run has been stopped it
//   refuses (ThreadAborted), so a stopped run issues nothing more;
// - wait only with the engine's waits (QVThread::GameSleep and the like), which end at once on a stop;
// - read engine components (piles, hands, seats) under the instance's engine-state mutex, for the length
//   of the read and never across a wait.
//
// Phases that ask a computer player for a decision treat a decision that comes back empty as "no choice":
// they fall back to the plain support move of the phase (skip, end the turn, or the least-valued card)
// instead of acting on nothing. PlayDecisionOrFallback below is that rule in one place.
class IAISupportPhase {
public:
    virtual ~IAISupportPhase() = default;

    // Plays the phase for the owner seat; called on the support thread.
    virtual void PhaseAISupport(PlayerBase* owner) = 0;

    // The plain support move of the phase, for a decision that came back empty. The base does nothing:
    // a phase that asks for decisions gives its own.
    virtual void PhaseAISupportFallback(PlayerBase* owner) { (void)owner; }

protected:
    // Acts on the decision when there is one; otherwise makes the plain support move. Returns whether
    // the decision was used.
    template <class Decision, class Act>
    bool PlayDecisionOrFallback(PlayerBase* owner, const std::shared_ptr<Decision>& decision, Act&& act) {
        if (!decision) {
            PhaseAISupportFallback(owner);
            return false;
        }
        act(*decision);
        return true;
    }
    template <class Choice, class Act>
    bool PlayDecisionOrFallback(PlayerBase* owner, const std::optional<Choice>& choice, Act&& act) {
        if (!choice) {
            PhaseAISupportFallback(owner);
            return false;
        }
        act(*choice);
        return true;
    }
};

} // namespace GameplayEngine
