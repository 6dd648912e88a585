/*
 * Resolves a match folder to its script files, reads them as JSON and derives the game mode from
 * the manager they address. It also loads the card, skill, text and scene tables that a match
 * needs. File contents come through the installed ClientServices, so LoadDataFolder installs its
 * loader before it reads a table. Optional script files give null when absent, whereas required
 * tables raise QVException when they hold no row.
 */
#include "engine/match/MatchFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SceneInfoReader.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

std::string JoinPath(const std::string& folder, const std::string& file) {
    if (folder.empty()) {
        return file;
    }
    return (std::filesystem::path(folder) / file).string();
}

// A missing or non-string TargetID leaves target empty. The flag decides what that means: an empty
// or unknown target gives CLASSIC when it is false and OTHER when it is true.
MatchFolder::GameMode ModeOfTarget(const ordered_json& json, bool otherUnlessVS) {
    std::string target;
    if (json.is_object()) {
        auto it = json.find("TargetID");
        if (it != json.end() && it->is_string()) {
            target = it->get<std::string>();
        }
    }
    if (target == "VSGameplayManager") {
        return MatchFolder::GameMode::VS;
    }
    if (otherUnlessVS && target != "ClassicGameplayManager") {
        return MatchFolder::GameMode::OTHER;
    }
    return MatchFolder::GameMode::CLASSIC;
}

} // namespace

std::string MatchFolder::GameModeName(GameMode mode) {
    switch (mode) {
    case GameMode::CLASSIC:
        return "CLASSIC";
    case GameMode::VS:
        return "VS";
    case GameMode::OTHER:
        break;
    }
    return "OTHER";
}

// The local test setting wins outright: the folder argument is then ignored, and so is
// STORY_FOLDER.
std::string MatchFolder::GetScriptLocationFolder(const std::string& folder) {
    if (SettingKeys::LOCAL_GP_TEST.Read()) {
        return QVSettings::GetOutputRootPath() + "/gptest";
    }
    return SettingKeys::STORY_FOLDER.Read(folder);
}

std::string MatchFolder::MatchInitLocationGenerator(const std::string& folder) {
    return JoinPath(GetScriptLocationFolder(folder), "MatchInit.json");
}

std::string MatchFolder::ASMatchInitLocationGenerator(const std::string& folder) {
    return JoinPath(GetScriptLocationFolder(folder), "ASMatchInit.txt");
}

std::string MatchFolder::CommandListLocationGenerator(const std::string& folder) {
    std::string json = JoinPath(GetScriptLocationFolder(folder), "CommandList.json");
    std::error_code error;
    // The error_code overload makes a missing or unreachable path count as "no file" instead of
    // throwing, so the text list is chosen.
    if (std::filesystem::is_regular_file(json, error)) {
        return json;
    }
    return JoinPath(GetScriptLocationFolder(folder), "CommandList.txt");
}

// Null means there was nothing to read (no loader, no file or empty text); text that is present
// but malformed raises instead. Callers can therefore treat null as "file absent".
std::shared_ptr<ordered_json> MatchFolder::ReadJsonData(const std::string& path) {
    QVLogger::Info("ReadJsonData " + path);
    std::shared_ptr<IClientServices> loader = ClientServices::Get();
    std::optional<std::string> text = loader ? loader->LoadTextFile(path, false) : std::nullopt;
    if (!text || text->empty()) {
        return nullptr;
    }
    // Depth is checked on the raw text, before the parser builds a document from it.
    JsonLimits::RequireTextWithinDepth(*text, path);
    // The last argument turns parse exceptions off: bad text gives a discarded value, which the
    // line-by-line attempt below can still rescue.
    ordered_json parsed = ordered_json::parse(*text, nullptr, false);
    // Leading whitespace and byte order mark bytes are skipped to find the first real character.
    // Text that opens with '[' is a broken array, not records on lines, so it goes straight to the
    // exception.
    if (parsed.is_discarded() && text->find_first_not_of(" \t\r\n\xEF\xBB\xBF") != std::string::npos &&
        (*text)[text->find_first_not_of(" \t\r\n\xEF\xBB\xBF")] != '[') {
        // A command list of records on lines reads as its first record.
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            if (end == std::string::npos) {
                end = text->size();
            }
            const std::string line = text->substr(start, end - start);
            // Lines without a brace are passed over. For {"A":1} followed by {"B":2} on the next
            // line, the whole text fails to parse but the first line succeeds. The loop stops
            // there even if that line fails, so a later record cannot stand in for a broken first
            // one.
            if (line.find('{') != std::string::npos) {
                parsed = ordered_json::parse(line, nullptr, false);
                break;
            }
            start = end + 1;
        }
    }
    // Text of whitespace alone also ends here, since it is not empty and yet parses to nothing.
    if (parsed.is_discarded()) {
        throw QVException("ReadJsonData: " + path + " is not valid JSON");
    }
    return std::make_shared<ordered_json>(std::move(parsed));
}

MatchFolder::GameMode MatchFolder::GetGameMode(const std::string& folder) {
    // All three are read, as the table scene's loading expects.
    std::shared_ptr<ordered_json> serverInit = ReadJsonData(ASMatchInitLocationGenerator(folder));
    // Because the reads come before the choice, a malformed file raises even when a file of higher
    // precedence would have settled the mode.
    std::shared_ptr<ordered_json> matchInit = ReadJsonData(MatchInitLocationGenerator(folder));
    std::shared_ptr<ordered_json> commandList = ReadJsonData(CommandListLocationGenerator(folder));
    GameMode mode = GameMode::OTHER;
    if (serverInit) {
        // The server's file outranks MatchInit, which outranks the command list. An init file that
        // exists but names some other target still counts as CLASSIC.
        mode = ModeOfTarget(*serverInit, false);
    } else if (matchInit) {
        mode = ModeOfTarget(*matchInit, false);
    } else if (commandList) {
        // An empty array stands in for its own first element; it is not an object, so content
        // stays null and the mode becomes OTHER.
        const ordered_json& first = commandList->is_array()
                                        ? (commandList->empty() ? *commandList : (*commandList)[0])
                                        : *commandList;
        ordered_json content;
        // The contains test is required: operator[] on a const object must not be given a missing
        // key.
        if (first.is_object() && first.contains("Content")) {
            content = first["Content"];
        }
        // A list such as [{"Content":{"TargetID":"VSGameplayManager"}}] gives VS here; only an
        // explicit Classic target gives CLASSIC.
        mode = ModeOfTarget(content, true);
    }
    QVLogger::Info("GetGameMode returns " + GameModeName(mode) + "!");
    return mode;
}

void MatchFolder::MatchInit(const std::string& matchInitPath, IGameplayInstance* instance) {
    std::shared_ptr<ordered_json> envelope = ReadJsonData(matchInitPath);
    // Without an envelope, an instance or its action manager nothing is queued, and the closing
    // log line is still written.
    if (envelope && instance != nullptr && instance->GetActionManager() != nullptr) {
        instance->GetActionManager()->InsertActionDataFromServer(*envelope, "TO_INVALID");
    }
    QVLogger::Info("MatchInit finished!");
}

std::string MatchFolder::ClassicCardTableWithoutSkills(const std::string& table) {
    std::string out;
    std::size_t start = 0;
    bool header = true;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string::npos) {
            end = table.size();
        }
        std::string line = table.substr(start, end - start);
        start = end + 1;
        // Dropping the carriage return lets a "\r" line count as empty and gives the output plain
        // "\n" endings.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (header || line.empty()) {
            out += line + "\n";
            header = false;
            continue;
        }
        // TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,SkillScore,Skill1,
        // Skill2,Skill3,LeadInfo: the cells after the 13th comma up to the 16th are the skills.
        std::size_t comma = 0;
        std::string cleaned;
        for (char c : line) {
            // Commas are kept even between blanked cells, so LeadInfo stays the 17th column: a row
            // ending "90,S1,S2,S3,Lead" becomes "90,,,,Lead". The count is 13 to 15 while S1 to S3
            // are read and 16 at Lead.
            if (c == ',') {
                ++comma;
                cleaned += c;
            } else if (comma < 13 || comma > 15) {
                cleaned += c;
            }
        }
        out += cleaned + "\n";
    }
    return out;
}

namespace {

// A table of the data folder: a header and at least one row. An empty table would load "successfully"
// and leave a match without its cards, skills or texts.
std::string RequiredTable(const std::string& path) {
    std::string text = ClientServices::LoadRequiredTextFile(path);
    std::size_t rows = 0;
    std::size_t start = 0;
    // Two filled lines, the header and one row, settle the question, so a long table is not
    // scanned to its end.
    while (start < text.size() && rows < 2) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Lines of blanks, commas or byte order mark bytes do not count: "A,B" followed by ",,"
        // makes one row and is refused.
        if (text.substr(start, end - start).find_first_not_of(" \t\r,\xEF\xBB\xBF") != std::string::npos) {
            ++rows;
        }
        start = end + 1;
    }
    if (rows < 2) {
        throw QVException("The table " + path + " of the data folder holds no row");
    }
    return text;
}

} // namespace

void MatchFolder::LoadDataFolder(const std::string& dataFolder, bool classicSkills) {
    std::error_code error;
    // Checked before Install, so a wrong path leaves the current client services in place.
    if (!std::filesystem::is_directory(dataFolder, error)) {
        throw QVException("The data folder " + dataFolder + " does not exist");
    }
    ClientServices::Install(
        std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(dataFolder)));
    QVSettings::InitFromSettings();
    Cards::SkillFactory::InstallSkillTableHooks();
    Cards::CardRegistration::InstallCardClassExistsHook();
    ClassicSkillInfoReader::LoadFromText(RequiredTable("csv/ClassicSkillInfo.csv"),
                                         "csv/ClassicSkillInfo.csv");
    const std::string cards = RequiredTable("csv/ClassicCardInfo.csv");
    // Without classicSkills only the cards' skill cells are blanked; the skill table above is
    // loaded either way.
    ClassicCardInfoReader::InitStaticClassicCardInfo(classicSkills ? cards
                                                                   : ClassicCardTableWithoutSkills(cards));
    MessageReader::InitStringResources(RequiredTable("csv/InGameStringResources.csv"));
    // The board's scenes, which a VS folder or match needs.
    SceneInfoReader::InitStaticSceneInfo(RequiredTable(std::string(SceneInfoReader::SCENE_TABLE_PATH)));
}

} // namespace GameplayEngine
