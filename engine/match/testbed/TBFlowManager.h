#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/MatchFolder.h"

namespace GameplayEngine {

class IGameplayInstance;
class HumanGameplayInstance;
class GameSpeedButton;

// Starts the matches that a script folder drives and ends every table match:
// - a replay: a recorded command list played back into a fresh human instance "100";
// - a test-bed case: a folder with a command list, optional computer players with their trigger scripts
//   and a local game server "AS", and optional checks;
// - the local side of a guide battle: computer players and the local server for an existing human
//   instance (StartAIPlayers);
// - the end of every table match (End), which tears down every gameplay instance and local server.
//
// The settings it reads (the extra-settings table first): REPLAY_SPEED, UNIT_TEST, AI_COUNT, AI_ID_<i>,
// LOCAL_GP_TEST and STORY_FOLDER.
class TBFlowManager {
public:
    // What a match folder holds and how the data folder loads are the game's own (MatchFolder); the test
    // bed names them here too.
    using GameMode = MatchFolder::GameMode;
    static std::string GameModeName(GameMode mode) { return MatchFolder::GameModeName(mode); }

    // The fixed IDs of a test or replay.
    static constexpr const char* HUMAN_INSTANCE_ID = "100";
    static constexpr const char* SERVER_INSTANCE_ID = "AS";

    // Starts a test or replay: the human instance "100" of the folder's rule set, its game-speed button,
    // the computer players and the server (or the folder's match-init envelope), then the runner on the
    // folder's command list; with waitForComplete, waits for the runner to end. Returns the instance.
    // The folder is checked first (CheckTestbedFolder); a replay's list holds only Call and Action records.
    static std::shared_ptr<HumanGameplayInstance> Start(const std::string& testCase, bool waitForComplete,
                                                        bool replay = false);
    // Starts the story parser of the main instance, the computer players of AI_COUNT / AI_ID_<i> with
    // theirs, and the local game server from the folder ("ASMatchInit.txt", "PlayerCardCollection.json").
    // An empty folder is the script folder of the settings.
    static void StartAIPlayers(const std::shared_ptr<HumanGameplayInstance>& mainInstance,
                               std::string scriptFolder);
    static void MatchInit(const std::string& matchInitPath, IGameplayInstance* instance) {
        MatchFolder::MatchInit(matchInitPath, instance);
    }
    static GameMode GetGameMode(const std::string& testCase) { return MatchFolder::GetGameMode(testCase); }
    static std::string GetScriptLocationFolder(const std::string& testCase) {
        return MatchFolder::GetScriptLocationFolder(testCase);
    }
    static std::string MatchInitLocationGenerator(const std::string& testCase) {
        return MatchFolder::MatchInitLocationGenerator(testCase);
    }
    static std::string ASMatchInitLocationGenerator(const std::string& testCase) {
        return MatchFolder::ASMatchInitLocationGenerator(testCase);
    }
    static std::string CommandListLocationGenerator(const std::string& testCase) {
        return MatchFolder::CommandListLocationGenerator(testCase);
    }
    static std::shared_ptr<nlohmann::ordered_json> ReadJsonData(const std::string& path) {
        return MatchFolder::ReadJsonData(path);
    }

    // With quitImmediately, Destory at once; otherwise "TestBed Early Quit", the runner stopped if alive,
    // then its end (TBEnd): a pause and Destory.
    static void End(bool quitImmediately);
    // Forgets the game-speed button, deletes every local game server and every gameplay instance, closes
    // the replay log and empties the extra settings.
    static void Destory();
    static void Init(const std::string&) {}

    static void LoadDataFolder(const std::string& dataFolder, bool classicSkills = true) {
        MatchFolder::LoadDataFolder(dataFolder, classicSkills);
    }
    static std::string ClassicCardTableWithoutSkills(const std::string& table) {
        return MatchFolder::ClassicCardTableWithoutSkills(table);
    }

    // A test-bed folder's extra settings, checked before any is added: every number the test bed reads
    // (AI_COUNT 0 to 3, REPLAY_SPEED 1 to 5000, SIMULATE_NETWORK_DELAY, the switches, the look-ahead count,
    // the seed overrides) must be a whole number in its range, every AI_ID_<i> below AI_COUNT a decimal
    // player ID that fits 32 bits, given once and not the human's "100", and STORY_FOLDER a folder inside
    // the test-bed folder. A key given twice is refused as well. The first fault raises QVException with
    // the source, the line and the value.
    static void CheckExtraSettings(const std::string& text, const std::string& source,
                                   const std::string& testbedFolder);
    // A test-bed or replay folder checked before anything starts: the command list reads without a fault
    // (TBCommmandParser::ReadCheckedCommandList; a replay's only Call and Action records), something sets
    // the match up before the first click (computer players and a server, "MatchInit.json", or a set-up
    // record), the server's set-up (when computer players are started) has every player and
    // number in range and seats the human and each computer player, and "MatchInit.json" and the
    // computer players' trigger files are JSON within the depth limit. The first fault raises QVException
    // naming the file and line.
    static void CheckTestbedFolder(const std::string& testCase, bool replay = false);

    // The game-speed button of the started test or replay (a component of the human instance), or null.
    static GameSpeedButton* GetGameSpeedButton();
};

// Checks a command list of "Action" records only: every command must be an action command; then the test
// bed ends.
class TBActionChecker {
public:
    static void Start(const std::string& file);
};

// Named by the test-bed data; it has no behaviour.
class TBResultValidator {};

} // namespace GameplayEngine
