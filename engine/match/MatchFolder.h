#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class IGameplayInstance;

// What the game reads from a match folder (a guide battle, a recorded match or a test-bed case) and from
// the data folder, without starting anything: the rule set the folder plays, where its files lie, its
// JSON files read through the table loader, and the loading of the shipped tables for a headless run.
//
// The settings it reads (the extra-settings table first): LOCAL_GP_TEST and STORY_FOLDER.
class MatchFolder {
public:
    enum class GameMode { CLASSIC = 0, VS = 1, OTHER = 2 };
    static std::string GameModeName(GameMode mode);

    // CLASSIC or VS by the "TargetID" of the folder's server set-up, else of its match-init envelope, else
    // of the first command's content; OTHER when none of them says.
    static GameMode GetGameMode(const std::string& folder);

    static std::string GetScriptLocationFolder(const std::string& folder);
    static std::string MatchInitLocationGenerator(const std::string& folder);
    static std::string ASMatchInitLocationGenerator(const std::string& folder);
    static std::string CommandListLocationGenerator(const std::string& folder);

    // The JSON of a file read through the table loader; null when the file is missing or empty. A file
    // that is not JSON raises QVException naming it.
    static std::shared_ptr<nlohmann::ordered_json> ReadJsonData(const std::string& path);

    // Hands the folder's match-init envelope to the instance as received from the server, when the file
    // holds one; logs "MatchInit finished!" in every case.
    static void MatchInit(const std::string& matchInitPath, IGameplayInstance* instance);

    // Loads what a headless match reads from a data folder laid out as the shipped data/ (csv/...): the
    // folder becomes the table loader, then the settings, the skill and card tables, the in-match
    // texts and the board's scenes are read, and the card and skill classes get their table hooks. A missing
    // or malformed table raises a QVException naming it. Without classicSkills the Classic cards keep their
    // values but lose their skills (a match of draws, presents and the reveal only).
    static void LoadDataFolder(const std::string& dataFolder, bool classicSkills = true);
    // A Classic card table with every skill cell emptied.
    static std::string ClassicCardTableWithoutSkills(const std::string& table);
};

} // namespace GameplayEngine
