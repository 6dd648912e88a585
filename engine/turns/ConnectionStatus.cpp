/*
 * Turns connection status values into log names and answers range and skill-eligibility questions
 * about them, each function working from its argument alone.
 */
#include "engine/turns/ConnectionStatus.h"

namespace GameplayEngine {

std::string ConnectionStatusName(ConnectionStatus status) {
    switch (status) {
    case ConnectionStatus::Invalid:
        return "Invalid";
    case ConnectionStatus::Connected:
        return "Connected";
    case ConnectionStatus::AISupport:
        return "AISupport";
    case ConnectionStatus::Disconnected:
        return "Disconnected";
    case ConnectionStatus::Quit:
        return "Quit";
    case ConnectionStatus::AITimeoutSupport:
        return "AITimeoutSupport";
    }
    return std::to_string(static_cast<int32_t>(status));
}

// The check relies on the values being contiguous from -1 to 4, so -2 and 5 are refused. A status
// added after AITimeoutSupport must also move the upper bound.
bool IsKnownConnectionStatus(int32_t value) {
    return value >= static_cast<int32_t>(ConnectionStatus::Invalid) &&
           value <= static_cast<int32_t>(ConnectionStatus::AITimeoutSupport);
}

bool IsEligibleToUseSkill(ConnectionStatus status) {
    return status == ConnectionStatus::Connected || status == ConnectionStatus::AISupport ||
           status == ConnectionStatus::AITimeoutSupport;
}

} // namespace GameplayEngine
