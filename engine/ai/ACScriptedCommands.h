#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GameplayEngine {

// The scripted moves with which a look-ahead copy of the deciding player replays a candidate: per list a
// target phase class, the conditions under which the list runs when such a phase starts, and the test-bed
// commands it then issues. The decision builds them as plain descriptions; the roll-out hands them to the
// copy's trigger runner in the runner's own form.

// A condition of a scripted list.
struct ACScriptCondition {
    // "TurnCountCheckCommand": the match manager's current turn equals mValue.
    static constexpr const char* TURN_COUNT_CHECK = "TurnCountCheckCommand";
    // "PresentCardPhaseCountCheckCommand": the owner's present-card phase counter equals mValue.
    static constexpr const char* PRESENT_PHASE_COUNT_CHECK = "PresentCardPhaseCountCheckCommand";

    std::string mName;
    int32_t mValue = 0;

    bool operator==(const ACScriptCondition&) const = default;
};

// A command of a scripted list, named as the test-bed commands are.
struct ACScriptCommand {
    static constexpr const char* SELECT_CARD = "SelectCardCommand";
    static constexpr const char* WAIT_GAME_MS = "WaitGameMSCommand";
    static constexpr const char* PRESENT_CARD_CLICKED = "OnPresentCardClickedCommand";
    static constexpr const char* CHOOSE_PRESENT_CARD_CLICKED = "OnChoosePresentCardClickedCommand";
    static constexpr const char* CARD_MOVED_TO_PILE = "OnCardMovedToPileCommand";
    static constexpr const char* SEIZE_POWER_DISABLE_DIRECT_END_TURN =
        "OnSeizePowerDisableDirectEndTurnCommand";
    static constexpr const char* SEIZE_POWER_PRESSED = "OnSeizePowerPressedCommand";
    static constexpr const char* SEIZE_POWER_CONFIRMED = "OnSeizePowerConfirmedCommand";
    static constexpr const char* GAME_ARCHIVE_REQUIRED = "GameArchiveRequiredCommand";

    // The pause of the wait command between selecting a card and playing it, in game milliseconds.
    static constexpr int32_t WAIT_MS = 33;

    std::string mName;
    // Labels the command only; taken from the decision class's counter.
    int32_t mIndex = 0;
    // The target property ID (card, player or scene pile), when the command has one.
    std::string mTargetID;
    // The cards a move names (the one card moved to a pile).
    std::vector<std::string> mCardIDs;
    // The wait of a wait command.
    int32_t mMilliseconds = 0;
};

struct ACScriptedCommandList {
    std::string mTargetPhase;
    std::vector<ACScriptCondition> mConditions;
    std::vector<ACScriptCommand> mCommands;
};

using ACScriptedCommandLists = std::vector<ACScriptedCommandList>;

} // namespace GameplayEngine
