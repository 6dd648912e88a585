/*
 * Fills process-wide static tables from the story settings JSON: the list of characters and the
 * default text-box position. InitGlobalBasicSetting first resets the tables and works out the
 * horizontal limit from the screen width, then reads the file, so a failed read leaves the reset
 * values behind. That limit has to exist before SetTextBoxPosition runs, because the clamp reads
 * it. Lookups afterwards are plain linear searches, by id for a character and by name for one of
 * its expressions.
 */
#include "client/story/GlobalBasicSetting.h"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "client/foundation/LoadCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVLogger.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;

int GlobalBasicSetting::characterNum = 0;
std::vector<GalCharacter> GlobalBasicSetting::dataOfCharacters;
float GlobalBasicSetting::textBoxPositionX = 0;
float GlobalBasicSetting::textBoxPositionY = 0;
float GlobalBasicSetting::mScreenHalfWidth = 960;
float GlobalBasicSetting::mMaxDialogXOffset = 188;

// Matches the name exactly, case included, and the first match wins.
std::string GalCharacter::EmojiTexture(const std::string& emoji) const {
    for (const auto& [name, texture] : EmojiSettings) {
        if (name == emoji)
            return texture;
    }
    return {};
}

void GlobalBasicSetting::InitGlobalBasicSetting() {
    dataOfCharacters.clear();
    characterNum = 0;
    textBoxPositionX = 0;
    textBoxPositionY = 0;
    // On a 1920-pixel-wide screen the half width is 960 and the limit 960 - 772 = 188.
    mScreenHalfWidth = QVAutoAdjustPosition::ScreenWidthInPixel() * 0.5f;
    mMaxDialogXOffset = mScreenHalfWidth - 772;

    const std::optional<std::string> text = LoadCtr::Instance()->LoadTextFile(FILE_PATH, true);
    if (!text) {
        QVLogger::Error(std::string("GlobalBasicSetting: ") + FILE_PATH + " is missing");
        return;
    }
    Json setting;
    try {
        setting = GameplayEngine::JsonLimits::Parse(*text, FILE_PATH);
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("GlobalBasicSetting: ") + failure.what());
        return;
    }
    if (!setting.is_object()) {
        QVLogger::Error(std::string("GlobalBasicSetting: ") + FILE_PATH + " is not a JSON object");
        return;
    }
    WordParser& words = WordParser::Instance();
    if (setting.contains("Characters") && setting["Characters"].is_array()) {
        for (const Json& entry : setting["Characters"]) {
            // Calling value() on something that is not an object throws in nlohmann::json, so such
            // entries are skipped before their keys are read.
            if (!entry.is_object())
                continue;
            GalCharacter character;
            if (entry.contains("name") && entry["name"].is_string())
                character.name = words.getText(entry["name"].get<std::string>());
            character.textureName = entry.value("texture", std::string());
            character.ID = entry.value("id", std::string());
            // Without a whole number here the character keeps slot 0.
            if (entry.contains("initPositionID") && entry["initPositionID"].is_number_integer())
                character.initPosition = entry["initPositionID"].get<int>();
            if (entry.contains("emoji") && entry["emoji"].is_object()) {
                for (const auto& [emoji, path] : entry["emoji"].items()) {
                    if (path.is_string())
                        character.EmojiSettings.emplace_back(emoji, path.get<std::string>());
                }
            }
            dataOfCharacters.push_back(std::move(character));
        }
    }
    characterNum = static_cast<int>(dataOfCharacters.size());
    if (setting.contains("initTextBoxSettings"))
        SetTextBoxPosition(setting["initTextBoxSettings"], textBoxPositionX, textBoxPositionY);
}

void GlobalBasicSetting::SetTextBoxPosition(const Json& position, float& x, float& y) {
    if (!position.is_object())
        return;
    if (position.contains("x") && position["x"].is_number_integer()) {
        const long long wanted = position["x"].get<long long>();
        x = static_cast<float>(wanted);
        // With a limit of 188, a wanted 300 becomes 178 and -500 becomes -178, while exactly 188
        // is kept. A clamped box therefore lands 10 inside the limit.
        if (std::fabs(x) > mMaxDialogXOffset)
            x = wanted > 0 ? mMaxDialogXOffset - 10 : -(mMaxDialogXOffset - 10);
    }
    if (position.contains("y") && position["y"].is_number_integer())
        y = static_cast<float>(position["y"].get<long long>());
}

// The pointer refers into dataOfCharacters and dangles once InitGlobalBasicSetting clears the
// list, so it must not be kept across a reload. If two characters share an id, the first in file
// order is returned.
const GalCharacter* GlobalBasicSetting::FindCharacter(const std::string& id) {
    for (const GalCharacter& character : dataOfCharacters) {
        if (character.ID == id)
            return &character;
    }
    return nullptr;
}

} // namespace PalaceClient
