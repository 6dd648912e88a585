#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace PalaceClient {

// One story character of play/BasicSetting.json: the name on the name plate (already translated), the
// default portrait, the id steps name it by, its portrait slot (negative: a narrator, no portrait) and
// its expressions (expression name -> portrait path).
struct GalCharacter {
    std::string name;
    std::string textureName;
    std::string ID;
    int initPosition = 0;
    std::vector<std::pair<std::string, std::string>> EmojiSettings;

    // The portrait of an expression; empty when the character has none of that name.
    std::string EmojiTexture(const std::string& emoji) const;
};

// The story's process-wide settings: the characters and the default text-box position. Read whenever
// the text tables load, so the names follow the language chosen then. Main thread only.
class GlobalBasicSetting {
public:
    static constexpr const char* FILE_PATH = "play/BasicSetting.json";

    static int characterNum;
    static std::vector<GalCharacter> dataOfCharacters;
    static float textBoxPositionX;
    static float textBoxPositionY;
    static float mScreenHalfWidth;
    static float mMaxDialogXOffset;

    // Reads the file; a missing or unreadable one leaves no characters and the box at (0, 0), logged.
    static void InitGlobalBasicSetting();
    // Applies a position object ("x", "y", both optional) over x and y: x is clamped to the screen,
    // y is taken as it is; keys that are missing or not whole numbers leave their value alone.
    static void SetTextBoxPosition(const nlohmann::ordered_json& position, float& x, float& y);
    static const GalCharacter* FindCharacter(const std::string& id);
};

} // namespace PalaceClient
