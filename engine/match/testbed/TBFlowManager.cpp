/*
 * Runs a test case or a replay from its folder: it checks the files, builds the human instance,
 * adds computer players and a local server when the settings ask for them, and hands the command
 * list to TBFakeMessageDigest. The checks come first and throw with file and line, so a bad folder
 * fails before any instance exists. Almost every step reads the same extra settings, which stay in
 * force until the teardown clears them. The teardown runs through End, either directly or by way
 * of the runner's Quit.
 */
#include "engine/match/testbed/TBFlowManager.h"

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/ILoadCtr.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/match/TBCommmandParser.h"
#include "engine/match/UICommands.h"
#include "engine/match/testbed/ReplayRunner.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/server/ASMatchInitAction.h"
#include "engine/turns/controls/GameSpeedButton.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

// A plain pointer that owns nothing. Start stores the button here and the teardown resets it to
// null before the instances are deleted, so a caller must not keep the pointer across the end of a
// run.
std::atomic<GameSpeedButton*>& SpeedButton() {
    static std::atomic<GameSpeedButton*> button{nullptr};
    return button;
}

// The human's table of a test or replay: a human instance whose match manager, of the folder's rule set,
// starts with it.
class TestbedHumanInstance : public HumanGameplayInstance {
public:
    // The manager is started in the constructor body, once the human instance it belongs to is
    // fully built. The destructor stops the engine first for the mirrored reason: the base parts
    // are still alive at that point.
    TestbedHumanInstance(const std::string& id, const InstanceSettings& settings,
                         const GameplayManagerFactory& factory)
        : HumanGameplayInstance(id, settings) {
        StartGameplayManager(factory);
    }
    ~TestbedHumanInstance() override { StopEngine(); }
};

GameplayManagerKind KindOfMode(TBFlowManager::GameMode mode) {
    return mode == TBFlowManager::GameMode::VS ? GameplayManagerKind::VS : GameplayManagerKind::CLASSIC;
}

std::string JoinPath(const std::string& folder, const std::string& file) {
    if (folder.empty()) {
        return file;
    }
    return (std::filesystem::path(folder) / file).string();
}

// Reads the bytes unchanged, line ends included. An empty file gives an empty string; only a file
// that cannot be opened gives nullopt.
std::optional<std::string> ReadFileSystemText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Turns an unregistered rule set into a clear error. Start calls it before it creates the
// instance, so a failure here leaves nothing to tear down.
GameplayManagerFactory RequireFactory(GameplayManagerKind kind) {
    GameplayManagerFactory factory = GameplayManagerBase::GetManagerFactory(kind);
    if (!factory) {
        throw QVException(std::string("No match manager class is registered for the ") +
                          (kind == GameplayManagerKind::VS ? "VS" : "Classic") + " rule set");
    }
    return factory;
}

} // namespace

namespace {

// Both bounds are inclusive.
struct NumberRule {
    const char* mKey;
    int mLow;
    int mHigh;
};

// The numbers a test bed reads from its extra settings, with the range each may take.
constexpr NumberRule EXTRA_NUMBER_RULES[] = {
    {"AI_COUNT", 0, 3},
    {"REPLAY_SPEED", 1, 5000},
    {"SIMULATE_NETWORK_DELAY", 0, 10000},
    {"UNIT_TEST", 0, 1},
    {"RECONNECT_FROM_TURN_RECORD", 0, 1},
    {"ENABLE_TURN_LOGGER", 0, 2},
    {"AI_LOOK_AHEAD_COUNT", 0, 20},
    {"OVERRIDE_RAND_SEED", INT32_MIN, INT32_MAX},
    {"OVERRIDE_DECK_SEED", INT32_MIN, INT32_MAX},
};

// Accepts one spelling per number, so IDs can be compared as strings: "0" and "17" pass, while "",
// "017" and "-1" fail. The limit of ten characters keeps std::stoll from overflowing, and the last
// line then rejects ten-digit values above 2147483647, such as "2147483648".
bool IsDecimalID(const std::string& id) {
    if (id.empty() || id.size() > 10 || (id.size() > 1 && id[0] == '0')) {
        return false;
    }
    for (char c : id) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return std::stoll(id) <= INT32_MAX;
}

// Whether a path, taken relative to the base folder when it is relative, stays inside the base folder.
bool IsInsideFolder(const std::string& path, const std::string& base) {
    std::error_code error;
    const std::filesystem::path root =
        std::filesystem::weakly_canonical(std::filesystem::absolute(base), error);
    std::filesystem::path target = std::filesystem::path(path);
    if (target.is_relative()) {
        target = std::filesystem::path(base) / target;
    }
    // Resolves ".." and symbolic links before the comparison and does not need the path to exist,
    // so "sub/../../other" is judged by where it really leads.
    target = std::filesystem::weakly_canonical(std::filesystem::absolute(target), error);
    if (error) {
        return false;
    }
    const std::string rootText = root.lexically_normal().string();
    const std::string targetText = target.lexically_normal().string();
    // The added slash makes the match end at a folder boundary: with the root "/t/bed", "/t/bed/a"
    // is inside but "/t/bed2" is not. The last case serves a root that already ends in a slash,
    // such as "/".
    return targetText == rootText || targetText.rfind(rootText + "/", 0) == 0 ||
           (!rootText.empty() && rootText.back() == '/' && targetText.rfind(rootText, 0) == 0);
}

// Separates absence from failure: a path that is no regular file gives nullopt, while a file that
// exists but cannot be opened throws. Callers can therefore read nullopt as "not supplied".
std::optional<std::string> ReadOptionalFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::optional<std::string> text = ReadFileSystemText(path);
    if (!text) {
        throw QVException("Cannot read " + path);
    }
    return text;
}

} // namespace

// Checks the settings text in stages: rows are indexed by key, then come the numbers, the computer
// players' IDs and the story folder. Later stages rely on earlier ones, so the order matters. Keys
// that none of the stages knows pass without complaint.
void TBFlowManager::CheckExtraSettings(const std::string& text, const std::string& source,
                                       const std::string& testbedFolder) {
    // The map points into the parsed rows, so that vector must stay alive and unchanged for as
    // long as the map is used.
    std::map<std::string, const CsvRow*> rows;
    const std::vector<CsvRow> parsed = CsvReader::ReadRows(text, source);
    for (const CsvRow& row : parsed) {
        if (row.Size() >= 1 && row[0].GetRawText().starts_with("//")) {
            continue;
        }
        if (row.Size() < 2) {
            CsvReader::FailRow(source, row, "a setting row needs a key and a value");
        }
        const auto [it, added] = rows.emplace(row[0].GetRawText(), &row);
        if (!added) {
            CsvReader::FailRow(source, row,
                               "the key " + row[0].GetRawText() + " occurs twice (first on line " +
                                   std::to_string(it->second->mLineNumber) + ")");
        }
    }
    auto valueOf = [](const CsvRow& row) { return row[1].GetRawText(); };
    // A rule applies only when its key is present; a missing number is no error at this stage.
    for (const NumberRule& rule : EXTRA_NUMBER_RULES) {
        auto found = rows.find(rule.mKey);
        if (found == rows.end()) {
            continue;
        }
        const CsvRow& row = *found->second;
        int value = 0;
        try {
            value = row[1].ToInt32();
        } catch (const std::exception&) {
            CsvReader::FailRow(source, row,
                               std::string(rule.mKey) + " must be a whole number that fits 32 bits, got \"" +
                                   valueOf(row) + "\"");
        }
        if (value < rule.mLow || value > rule.mHigh) {
            CsvReader::FailRow(source, row,
                               std::string(rule.mKey) + " must lie from " + std::to_string(rule.mLow) +
                                   " to " + std::to_string(rule.mHigh) + ", got " + valueOf(row));
        }
    }
    // The conversion cannot fail here, since the loop above has already converted the value and
    // held it to 0 to 3. Without the key the count is 0, and then any computer player's ID row is
    // rejected below.
    const int aiCount = rows.count("AI_COUNT") != 0 ? (*rows["AI_COUNT"])[1].ToInt32() : 0;
    std::map<std::string, int> seatLines;
    for (const auto& [key, row] : rows) {
        if (!key.starts_with(SettingKeys::AI_ID_PREFIX)) {
            continue;
        }
        const std::string number = key.substr(SettingKeys::AI_ID_PREFIX.size());
        // The index must be below AI_COUNT: with a count of 2, AI_ID_0 and AI_ID_1 pass, while
        // AI_ID_2 and AI_ID_01 fail. The digit check has to come first, because std::stoll throws
        // on text that is no number.
        if (!IsDecimalID(number) || std::stoll(number) >= aiCount) {
            CsvReader::FailRow(source, *row,
                               key + " names no computer player: AI_COUNT is " + std::to_string(aiCount));
        }
        const std::string id = valueOf(*row);
        if (!IsDecimalID(id)) {
            CsvReader::FailRow(source, *row,
                               key + " must be a decimal player ID that fits 32 bits, got \"" + id + "\"");
        }
        if (id == HUMAN_INSTANCE_ID) {
            CsvReader::FailRow(source, *row, key + " names the human's ID " + id);
        }
        const auto [it, added] = seatLines.emplace(id, row->mLineNumber);
        if (!added) {
            CsvReader::FailRow(source, *row,
                               key + " gives the player ID " + id + " a second time (first on line " +
                                   std::to_string(it->second) + ")");
        }
    }
    // The loop above ruled out surplus IDs and this one rules out gaps, so together they leave
    // exactly the indices 0 to AI_COUNT - 1.
    for (int i = 0; i < aiCount; ++i) {
        if (rows.count(SettingKeys::AI_ID(i)) == 0) {
            throw QVException(source + ": AI_COUNT is " + std::to_string(aiCount) + " but " +
                              SettingKeys::AI_ID(i) + " is missing");
        }
    }
    if (auto story = rows.find("STORY_FOLDER"); story != rows.end()) {
        if (!IsInsideFolder(valueOf(*story->second), testbedFolder)) {
            CsvReader::FailRow(source, *story->second,
                               "STORY_FOLDER \"" + valueOf(*story->second) +
                                   "\" lies outside the test-bed folder " + testbedFolder);
        }
    }
}

// Only reads and throws; it starts nothing. What it demands follows the branches of Start: unit
// tests need just a valid command list, a run without computer players needs some source of a
// set-up, and a run with them needs the server's set-up file. A change to those branches in Start
// needs the same change here.
void TBFlowManager::CheckTestbedFolder(const std::string& testCase, bool replay) {
    const std::string folder = GetScriptLocationFolder(testCase);
    // The command list: read whole, so every record is checked before anything starts.
    const std::string commandList = CommandListLocationGenerator(testCase);
    TBCommmandParser::ScriptSummary summary;
    TBCommmandParser::ReadCheckedCommandList(commandList, replay, &summary);
    std::optional<std::string> matchInit = ReadOptionalFile(MatchInitLocationGenerator(testCase));
    // Here the text is only checked for nesting depth; for the rest of this method it matters only
    // whether the file is there.
    if (matchInit) {
        JsonLimits::RequireTextWithinDepth(*matchInit, MatchInitLocationGenerator(testCase));
    }
    const int aiCount = SettingKeys::AI_COUNT.Read();
    if (SettingKeys::UNIT_TEST.Read() != 0) {
        return;
    }
    if (aiCount == 0) {
        // Nothing but the list itself can set the match up: its set-up action must come before any click.
        if (!matchInit && !summary.mSetUpBeforeFirstCall) {
            throw QVException(
                (summary.mFirstCallWhere.empty() ? commandList : summary.mFirstCallWhere) +
                ": nothing sets the match up before this: the folder has no MatchInit.json, no "
                "computer players (AI_COUNT 0) and no MatchInitAction record before the first Call");
        }
        return;
    }
    const std::string setUpPath = ASMatchInitLocationGenerator(testCase);
    std::optional<std::string> setUpText = ReadOptionalFile(setUpPath);
    if (!setUpText) {
        throw QVException(setUpPath + " is missing: AI_COUNT " + std::to_string(aiCount) +
                          " starts computer players and the local game server, which need it");
    }
    const ordered_json setUp = JsonLimits::Parse(*setUpText, setUpPath);
    const bool reconnect = SettingKeys::RECONNECT_FROM_TURN_RECORD.Read() == 1;
    // A reconnect file is the content itself, while a normal one wraps it in an envelope under
    // "Content". The pointer prefix records which form was read, so that a fault at "/PlayerList"
    // is looked up in the envelope as "/Content/PlayerList" and the message gives the right line.
    const ordered_json* content = &setUp;
    std::string contentPointer;
    if (!reconnect) {
        if (!setUp.is_object() || !setUp.contains("Content")) {
            throw QVException(setUpPath + ":1: the set-up must be an envelope with a \"Content\" object");
        }
        content = &setUp["Content"];
        contentPointer = "/Content";
    }
    if (std::optional<Actions::ASMatchInitAction::SetUpFault> fault =
            Actions::ASMatchInitAction::CheckSetUpContent(*content, reconnect)) {
        const std::string pointer = contentPointer + fault->mPointer;
        throw QVException(setUpPath + ":" + std::to_string(JsonLimits::LineOfPointer(*setUpText, pointer)) +
                          ": " + fault->mMessage);
    }
    // Every instance the test bed makes must have its seat, and every seat its instance.
    std::set<std::string> seats;
    // Reads PlayerList and playerID without checks of its own, so it must stay behind
    // CheckSetUpContent. The JSON is const here, and a const lookup of an absent key does not
    // create it.
    for (const ordered_json& entry : (*content)["PlayerList"]) {
        seats.insert(entry["playerID"].get<std::string>());
    }
    // Built from the same settings that StartAIPlayers reads. With AI_COUNT 2 and distinct IDs it
    // holds three names, and the two loops below require the seats to be exactly those three.
    std::set<std::string> instances{HUMAN_INSTANCE_ID};
    for (int i = 0; i < aiCount; ++i) {
        instances.insert(SettingsReader::GetString(SettingKeys::AI_ID(i), ""));
    }
    for (const std::string& id : instances) {
        if (seats.count(id) == 0) {
            throw QVException(
                setUpPath + ":" +
                std::to_string(JsonLimits::LineOfPointer(*setUpText, contentPointer + "/PlayerList")) +
                ": no player of the set-up has the ID " + id + ", which the test bed starts");
        }
    }
    for (const std::string& id : seats) {
        if (instances.count(id) == 0) {
            throw QVException(
                setUpPath + ":" +
                std::to_string(JsonLimits::LineOfPointer(*setUpText, contentPointer + "/PlayerList")) +
                ": the player " + id + " has no instance: AI_COUNT and AI_ID_<i> start " +
                std::to_string(aiCount) + " computer players besides the human " + HUMAN_INSTANCE_ID);
        }
        // By now this ID is known to be both a seat and an instance, and the human's is among
        // them. The trigger file is optional, but one that exists must parse and be an array.
        const std::string triggers = JoinPath(folder, "AIAutoTurns_" + id + ".txt");
        if (std::optional<std::string> text = ReadOptionalFile(triggers)) {
            const ordered_json parsed = JsonLimits::Parse(*text, triggers);
            if (!parsed.is_array()) {
                throw QVException(triggers + ":1: a trigger file must hold a JSON array");
            }
        }
    }
}

// Sets a run up in a fixed order: check the folder, create the instance, set up the match, parse
// the commands, start the runner. The runner comes last because it plays commands into the
// instance from another thread as soon as it exists.
std::shared_ptr<HumanGameplayInstance> TBFlowManager::Start(const std::string& testCase, bool waitForComplete,
                                                            bool replay) {
    QVLogger::Info("####### TestCase: " + testCase + " ######");
    CheckTestbedFolder(testCase, replay);
    const GameMode mode = GetGameMode(testCase);
    const InstanceSettings settings(SettingKeys::REPLAY_SPEED.Read(), InstanceSettings::LoggerType::FULL_LOG);
    const GameplayManagerFactory factory = RequireFactory(KindOfMode(mode));
    std::shared_ptr<HumanGameplayInstance> instance = InstanceManager::Create<TestbedHumanInstance>(
        InstanceManager::Registry::GAMEPLAY, HUMAN_INSTANCE_ID, settings, factory);
    if (replay) {
        // The recording holds the owner's moves, its computer support's decisions among them.
        instance->GetUICommands()->SetOwnerMovesFromRecording(true);
    }

    {
        // The instance's manager has already been started, so the button is created and activated
        // under the engine's state lock. The block ends before the computer players are started,
        // so the lock is not held during that longer step.
        GameplayEngine::EngineStateGuard lock(instance->GetEngineStateLock());
        GameSpeedButton* button = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton", instance.get());
        if (button != nullptr) {
            button->Activate(true);
        }
        SpeedButton().store(button);
    }

    // With UNIT_TEST set, neither branch runs and this method leaves the match without a set-up.
    if (SettingKeys::UNIT_TEST.Read() == 0) {
        if (SettingKeys::AI_COUNT.Read() != 0) {
            StartAIPlayers(instance, GetScriptLocationFolder(testCase));
        } else {
            MatchInit(MatchInitLocationGenerator(testCase), instance.get());
        }
    }
    // Comes after StartAIPlayers, which gives the parser its server, and before the runner's
    // Start, which fetches the current list once and keeps that one for the whole run.
    TBCommmandParser::ParseCommandList(CommandListLocationGenerator(testCase));
    TBFakeMessageDigest::Start(instance, replay ? CommandListKind::Replay : CommandListKind::TestBed);
    // After a wait the runner has normally gone through TBEnd, so the match is already torn down
    // when this returns. The shared pointer still keeps the instance object itself alive for the
    // caller.
    if (waitForComplete) {
        TBFakeMessageDigest::WaitForComplete();
    }
    return instance;
}

void TBFlowManager::StartAIPlayers(const std::shared_ptr<HumanGameplayInstance>& mainInstance,
                                   std::string scriptFolder) {
    if (mainInstance == nullptr) {
        throw QVException("StartAIPlayers needs the main instance");
    }
    // The main instance goes in first and the computer players follow in index order; the server
    // receives the list in that order.
    ClientInstanceDict clients;
    clients.emplace_back(mainInstance->GetID(), mainInstance);
    if (scriptFolder.empty()) {
        scriptFolder = GetScriptLocationFolder("");
    }
    // Each parser is started right after its instance is made, so each instance's action triggers land
    // on its own handler.
    mainInstance->GetStoryJsonParser()->InitAndStart(scriptFolder);

    // The rule set is taken from the manager the main instance really runs, so computer players
    // cannot end up under different rules. Any manager that is not a Classic one counts as VS.
    const GameplayManagerKind kind =
        dynamic_cast<ClassicGameplayManager*>(mainInstance->GetGameplayManager()) != nullptr
            ? GameplayManagerKind::CLASSIC
            : GameplayManagerKind::VS;
    const InstanceSettings settings(SettingKeys::REPLAY_SPEED.Read(), InstanceSettings::LoggerType::FULL_LOG);
    const int aiCount = SettingKeys::AI_COUNT.Read();
    for (int i = 0; i < aiCount; ++i) {
        const std::string id = SettingsReader::GetString(SettingKeys::AI_ID(i), "");
        if (id.empty()) {
            // The registry takes no instance without an ID; the settings must name every computer player.
            QVException::ASSERT(false, "Cannot find aiID for AI_ID_{0}", i);
            continue;
        }
        std::shared_ptr<AIInstance> computer =
            InstanceManager::CreateAIInstance(id, settings, kind, mainInstance);
        computer->GetStoryJsonParser()->InitAndStart(scriptFolder);
        clients.emplace_back(id, computer);
    }

    // The collection is optional: a file that cannot be opened is only logged, and the server is
    // then given nullopt.
    std::optional<std::string> collection = ReadFileSystemText(scriptFolder + "/PlayerCardCollection.json");
    if (!collection) {
        QVLogger::Debug("No PlayerCardCollection: " + scriptFolder +
                        "/PlayerCardCollection.json cannot be read");
    }
    // Created after the loop because it takes the finished client list; a player added to the list
    // later would not be in the one passed here.
    std::shared_ptr<ASInstance> server = ASLocalClassicManager::InitFromScriptFolder(
        SERVER_INSTANCE_ID, scriptFolder, collection, clients, InstanceSettings::LoggerType::FULL_LOG);
    // "ToServerAction" records of the folder's command list address this server.
    TBCommmandParser::SetASInstance(server);
}

// With true it tears down at once on the calling thread. With false it goes through Quit, which
// stops and joins the runner and then comes back through TBEnd with true. The runner's own end
// uses true, so the two methods do not call each other endlessly.
void TBFlowManager::End(bool quitImmediately) {
    if (quitImmediately) {
        Destory();
        return;
    }
    QVLogger::Info("TestBed Early Quit");
    TBFakeMessageDigest::Quit();
}

// References go before the objects behind them: the button pointer and the parser's server are
// dropped first, then the server instance and the gameplay instances are deleted. The extra
// settings are cleaned last, so they hold throughout the teardown and do not carry over into the
// next test case.
void TBFlowManager::Destory() {
    SpeedButton().store(nullptr);
    TBCommmandParser::SetASInstance(nullptr);
    InstanceManager::DeleteASInstance();
    InstanceManager::DeleteGPInstance();
    QVLogger::CloseReplayLog();
    SettingsReader::CleanExtraSettings();
}

// Null before the first Start, after a teardown, and when the button could not be created.
GameSpeedButton* TBFlowManager::GetGameSpeedButton() {
    return SpeedButton().load();
}

// Tests a list of actions on the calling thread, without a runner or an instance of its own.
// Parsing replaces the current test-bed list. The first command that is not an ActionCommand
// throws, so the actions before it have been tested, those after it have not, and the closing End
// is not reached.
void TBActionChecker::Start(const std::string& file) {
    TBCommmandParser::ParseCommandList(file);
    std::shared_ptr<const TBCommandList> list = TBCommand::GetTestbedCommandList();
    for (const TBCommandPtr& command : *list) {
        auto* action = dynamic_cast<ActionCommand*>(command.get());
        if (action == nullptr) {
            throw QVException("Should only be ActionCommand! " + command->GetClassName());
        }
        action->Test();
    }
    QVLogger::Info("Test Completed!");
    // Takes the Quit path; with no runner there is nothing to join, and the teardown follows after
    // the usual pause.
    TBFlowManager::End(false);
}

} // namespace GameplayEngine
