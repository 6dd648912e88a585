#pragma once

#include <string>
#include <string_view>

namespace GameplayEngine {

// The engine's fixed numbers and names.
class Constants {
public:
    static constexpr int VS_MAX_HAND_CARD = 8;
    static constexpr int CLASSIC_MAX_HAND_CARD = 3;
    static constexpr int CLASSIC_MAX_PLAYER = 4;
    // Cards of a hand that count at the Classic reveal.
    static constexpr int CLASSIC_MAX_RESULT_CARD = 2;
    // Tip message slots per kind.
    static constexpr int CLASSIC_MAX_TIP_MESSAGE_PHASE = 1;
    static constexpr int CLASSIC_MAX_TIP_MESSAGE_UNREPEATABLE = 2;
    static constexpr int CLASSIC_MAX_TIP_MESSAGE_NORMAL = 3;
    static constexpr int MAX_HP = 999;
    static constexpr int MAX_LP = 999;
    // Start value when searching for the lowest card score.
    static constexpr int MAX_SCORE = 99999;
    static constexpr int PELLAMY_CARD = 200500;

    static constexpr std::string_view ACTION_NAMESPACE = "GameplayEngine.Actions.";
    static constexpr std::string_view TURN_PHASE_NAMESPACE = "GameplayEngine.Players.Turns.";
    static constexpr std::string_view TURN_PHASE_INFO = "TurnPhaseInfo";
    static constexpr std::string_view GAME_ARCHIVE_ACTION = "GameArchiveAction";
    static constexpr std::string_view STRING_RANDOM_VALUE = "RANDOM";
    static constexpr std::string_view BIG_CHARACTER_TEXTURE = "Texture/common/BigCharacters/{0}.png";
    static constexpr std::string_view BIG_CHARACTER_SHADE_TEXTURE =
        "Texture/common/BigCharacters/{0}_Shade.png";

    // Key and initialisation vector (16 characters each) of the AES-CBC encryption of downloaded
    // hot-patch resources: the settings "HOT_PATCH_AES_KEY" and "HOT_PATCH_AES_IV" (the shipped settings
    // table holds the development pair, which only matches resources encrypted for development). A build
    // may define PALACE_AES_KEY and PALACE_AES_IV for a table without them. A missing value, or one that
    // is not 16 characters long, raises a QVException that names the setting but not the value.
    static std::string AES_KEY();
    static std::string AES_IV();

    // The persistent data folder that QVSettings.InitFromSettings set; empty before.
    static std::string GetOutputRootPath();
};

} // namespace GameplayEngine
