#pragma once

#include <cstdint>
#include <string>

namespace GameplayEngine {

// Who plays a seat at the moment. The value travels as a 32-bit integer in PlayerConnectionChangeAction
// and in the UI command that changes it, so the numbers never change.
enum class ConnectionStatus : int32_t {
    // No status; also what a phase keeps when it has saved none.
    Invalid = -1,
    // The seat's client is present; the owner seat's screen commands are accepted only in this state.
    Connected = 0,
    // Computer support plays every phase that it can play, from the phase's start.
    AISupport = 1,
    Disconnected = 2,
    Quit = 3,
    // A support run plays one phase for a seat that was not on AISupport (a time-out, or a computer
    // player's instance); the previous status returns after the run.
    AITimeoutSupport = 4,
};

// The member name ("AISupport"); a value outside the list gives its number, so a log line never loses it.
std::string ConnectionStatusName(ConnectionStatus status);

// Whether the number is one of the values above.
bool IsKnownConnectionStatus(int32_t value);

// A seat may use skills while it is played, by its client or by computer support.
bool IsEligibleToUseSkill(ConnectionStatus status);

} // namespace GameplayEngine
