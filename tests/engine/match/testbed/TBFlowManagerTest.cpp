// The flow manager: the game mode of a script folder, the start of a test or replay, a whole test-bed
// case through the local game server, and a recorded match played back to the same result.

#include "engine/match/testbed/TBFlowManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TBCommmandParser.h"
#include "engine/match/testbed/ReplayRunner.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OfflineMatch.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class TBFlowManagerTest : public ::testing::Test {
protected:
    void SetUp() override { TBFakeMessageDigest::SetEndPauses(0, 0); }
    void TearDown() override {
        if (TBFakeMessageDigest::IsRunning()) {
            TBFlowManager::End(false);
        }
        try {
            TBFakeMessageDigest::WaitForComplete();
        } catch (const std::exception&) {
        }
        TBFlowManager::Destory();
        TBCommand::CleanCommandList();
        TBFakeMessageDigest::SetEndPauses(4000, 1000);
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    std::string Folder(const std::string& name) { return mFolder.FilePath(name); }

    PalaceTest::TempDataFolder mFolder;
};

TEST_F(TBFlowManagerTest, TheGameModeComesFromTheFirstFileThatNamesAManager) {
    struct Case {
        const char* mName;
        std::vector<std::pair<const char*, const char*>> mFiles;
        TBFlowManager::GameMode mMode;
    };
    const std::vector<Case> cases = {
        {"empty", {}, TBFlowManager::GameMode::OTHER},
        {"linesVS",
         {{"CommandList.txt",
           "# recorded\n{\"Timestamp\": 3, \"Type\": \"Action\", \"Content\": {\"Action\": "
           "\"MatchInitAction\", \"TargetID\": \"VSGameplayManager\"}}\n{\"Type\": \"Call\"}\n"}},
         TBFlowManager::GameMode::VS},
        {"arrayClassic",
         {{"CommandList.json",
           "[{\"Type\": \"Action\", \"Content\": {\"TargetID\": \"ClassicGameplayManager\"}}]"}},
         TBFlowManager::GameMode::CLASSIC},
        {"listOther",
         {{"CommandList.txt", "{\"Type\": \"Call\", \"Content\": {\"TargetID\": \"Card_1\"}}"}},
         TBFlowManager::GameMode::OTHER},
        // The server's set-up wins over the match-init envelope, which wins over the command list; any
        // target but the VS manager counts as Classic there.
        {"serverFirst",
         {{"ASMatchInit.txt", "{\"TargetID\": \"VSGameplayManager\"}"},
          {"MatchInit.json", "{\"TargetID\": \"ClassicGameplayManager\"}"}},
         TBFlowManager::GameMode::VS},
        {"matchInit",
         {{"MatchInit.json", "{\"TargetID\": \"Anything\"}"},
          {"CommandList.txt", "{\"Type\": \"Action\", \"Content\": {\"TargetID\": \"VSGameplayManager\"}}"}},
         TBFlowManager::GameMode::CLASSIC},
    };
    for (const Case& c : cases) {
        const std::string folder = Folder(c.mName);
        std::filesystem::create_directories(folder);
        for (const auto& [file, text] : c.mFiles) {
            WriteText(folder + "/" + file, text);
        }
        EXPECT_EQ(TBFlowManager::GetGameMode(folder), c.mMode) << c.mName;
    }
}

TEST_F(TBFlowManagerTest, AnEmptyFolderStartsAClassicInstanceAndTheUnitTestSettingSkipsTheMatchInit) {
    const std::string folder = Folder("unit");
    // An empty list is refused before the match starts; one short wait is the least a list can do.
    WriteText(folder + "/CommandList.txt", "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}\n");
    for (int unitTest : {0, 1}) {
        SettingsReader::AddExtraSettings("UNIT_TEST," + std::to_string(unitTest) + "\n");
        PalaceTest::LogCapture log;
        std::shared_ptr<HumanGameplayInstance> instance = TBFlowManager::Start(folder, true);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetID(), "100");
        EXPECT_NE(dynamic_cast<ClassicGameplayManager*>(instance->GetGameplayManager()), nullptr);
        EXPECT_EQ(log.Has("MatchInit finished!"), unitTest == 0) << unitTest;
        EXPECT_TRUE(log.Has("GetGameMode returns OTHER!"));
        // The list held one short wait, so the run ended at once and tore everything down.
        EXPECT_TRUE(log.Has("TestBed End"));
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
        EXPECT_EQ(TBFlowManager::GetGameSpeedButton(), nullptr);
        // The extra settings went with the match.
        EXPECT_EQ(SettingsReader::GetInt("UNIT_TEST", 0), 0);
    }
}

TEST_F(TBFlowManagerTest, AMissingComputerPlayerIDIsReportedAndSkipped) {
    const std::string folder = Folder("missing");
    WriteText(folder + "/CommandList.txt", "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}\n");
    SettingsReader::AddExtraSettings("AI_COUNT,1\nUNIT_TEST,1\n");
    std::shared_ptr<HumanGameplayInstance> instance = TBFlowManager::Start(folder, false);
    TBFakeMessageDigest::WaitForComplete();
    SettingsReader::AddExtraSettings("AI_COUNT,1\n");
    PalaceTest::LogCapture log;
    // No set-up file for the server: the folder is refused by name once the computer players are made.
    EXPECT_THROW(TBFlowManager::StartAIPlayers(instance, folder), std::exception);
    EXPECT_TRUE(log.Has("Cannot find aiID for AI_ID_0"));
}

// ---- a test-bed folder checked before its match starts ----

TEST_F(TBFlowManagerTest, ExtraSettingsOutsideTheirRangeAreRefusedWithTheFileLineAndValue) {
    const std::string folder = Folder("extra");
    std::filesystem::create_directories(folder + "/stories");
    struct Case {
        const char* mName;
        std::string mText;
        const char* mPiece;
    };
    const std::vector<Case> cases{
        {"absurd computer count", "AI_COUNT,2147483647\n",
         "line 1: AI_COUNT must lie from 0 to 3, got 2147483647"},
        {"negative count", "AI_COUNT,-1\n", "line 1: AI_COUNT must lie from 0 to 3, got -1"},
        {"count not a number", "X,1\nAI_COUNT,three\n", "line 2: AI_COUNT must be a whole number"},
        {"count over 32 bits", "AI_COUNT,99999999999\n", "line 1: AI_COUNT must be a whole number"},
        {"key twice", "AI_COUNT,1\nAI_ID_0,200\nAI_COUNT,1\n", "line 3: the key AI_COUNT occurs twice"},
        {"text player ID", "AI_COUNT,1\nAI_ID_0,Bob\n", "line 2: AI_ID_0 must be a decimal player ID"},
        {"player ID twice", "AI_COUNT,2\nAI_ID_0,200\nAI_ID_1,200\n",
         "line 3: AI_ID_1 gives the player ID 200 a second time"},
        {"the human's ID", "AI_COUNT,1\nAI_ID_0,100\n", "line 2: AI_ID_0 names the human's ID 100"},
        {"an ID past the count", "AI_COUNT,1\nAI_ID_0,200\nAI_ID_1,300\n",
         "line 3: AI_ID_1 names no computer player"},
        {"a missing ID", "AI_COUNT,2\nAI_ID_0,200\n", "AI_ID_1 is missing"},
        {"speed beyond the range", "REPLAY_SPEED,0\n", "line 1: REPLAY_SPEED must lie from 1 to 5000"},
        {"story folder outside", "STORY_FOLDER,../elsewhere\n",
         "line 1: STORY_FOLDER \"../elsewhere\" lies outside"},
        {"story folder absolute", "STORY_FOLDER,/etc\n", "line 1: STORY_FOLDER \"/etc\" lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        try {
            TBFlowManager::CheckExtraSettings(c.mText, "ExtraSettings.csv", folder);
            ADD_FAILURE() << "accepted";
        } catch (const QVException& error) {
            EXPECT_NE(std::string(error.what()).find(c.mPiece), std::string::npos) << error.what();
        }
    }
    EXPECT_NO_THROW(TBFlowManager::CheckExtraSettings(
        "AI_COUNT,2\nAI_ID_0,200\nAI_ID_1,300\nSTORY_FOLDER,stories\nREPLAY_SPEED,5000\n",
        "ExtraSettings.csv", folder));
    EXPECT_NO_THROW(TBFlowManager::CheckExtraSettings("STORY_FOLDER," + folder + "/stories\n", "x", folder));
}

TEST_F(TBFlowManagerTest, AFaultySetUpIsRefusedWithItsFileAndLineBeforeAnythingStarts) {
    PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::PLAIN);
    const std::string folder = Folder("setup");
    WriteText(folder + "/CommandList.txt", "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}\n");
    ordered_json envelope = ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2), 5);
    envelope["Content"]["PlayerList"][1]["startHP"] = 2147483647;
    const std::string text = envelope.dump(2);
    WriteText(folder + "/ASMatchInit.txt", text);
    SettingsReader::AddExtraSettings("AI_COUNT,1\nAI_ID_0,200\n");
    const size_t line = JsonLimits::LineOfPointer(text, "/Content/PlayerList/1/startHP");
    ASSERT_GT(line, 1u);
    try {
        TBFlowManager::Start(folder, false);
        ADD_FAILURE() << "the folder started";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what())
                      .find(folder + "/ASMatchInit.txt:" + std::to_string(line) +
                            ": \"startHP\" must lie from 0 to 100000, got 2147483647"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);

    // A set-up without the computer player the settings start.
    envelope["Content"]["PlayerList"][1]["startHP"] = 20;
    envelope["Content"]["PlayerList"][1]["playerID"] = "300";
    WriteText(folder + "/ASMatchInit.txt", envelope.dump(2));
    try {
        TBFlowManager::Start(folder, false);
        ADD_FAILURE() << "the folder started";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what()).find("no player of the set-up has the ID 200"), std::string::npos)
            << error.what();
    }
}

TEST_F(TBFlowManagerTest, AReplayWithoutItsSetUpOrWithAWaitRecordIsRefusedAtOnce) {
    const std::string folder = Folder("replay");
    const std::string click =
        "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnServerQueueFlush\", \"TargetID\": \"All\"}}\n";
    WriteText(folder + "/CommandList.txt", click);
    try {
        TBFlowManager::Start(folder, false, true);
        ADD_FAILURE() << "the replay started";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what()).find("CommandList.txt:1: nothing sets the match up"),
                  std::string::npos)
            << error.what();
    }
    WriteText(folder + "/CommandList.txt", click + "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 9}}\n");
    try {
        TBFlowManager::Start(folder, false, true);
        ADD_FAILURE() << "the replay started";
    } catch (const QVException& error) {
        EXPECT_NE(
            std::string(error.what()).find("CommandList.txt:2: a replay holds only Call and Action records"),
            std::string::npos)
            << error.what();
    }
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
}

TEST_F(TBFlowManagerTest, AnEmptyTableInADataFolderIsRefused) {
    const std::string data = Folder("data");
    std::filesystem::create_directories(data + "/csv");
    std::filesystem::copy_file(std::string(PALACE_DATA_DIR) + "/csv/Settings.csv",
                               data + "/csv/Settings.csv");
    // The first table read after the settings: nothing else is loaded from the broken folder.
    WriteText(data + "/csv/ClassicSkillInfo.csv", "\r\n\n");
    std::string failure;
    try {
        TBFlowManager::LoadDataFolder(data);
    } catch (const QVException& error) {
        failure = error.what();
    }
    // The shipped folder is the table loader again for the tests that follow.
    ClientServices::Install(
        std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)));
    QVSettings::InitFromSettings();
    EXPECT_NE(failure.find("csv/ClassicSkillInfo.csv of the data folder holds no row"), std::string::npos)
        << failure;
}

TEST_F(TBFlowManagerTest, TheActionCheckerAcceptsOnlyActionRecordsAndThenEndsTheTestBed) {
    const std::string actions = Folder("checker/actions.txt");
    WriteText(actions, "{\"Type\": \"Action\", \"Content\": {\"Action\": \"X\"}}\n"
                       "{\"Type\": \"Action\", \"Content\": {\"Action\": \"Y\"}}\n");
    PalaceTest::LogCapture log;
    TBActionChecker::Start(actions);
    EXPECT_TRUE(log.Has("Test Completed!"));
    EXPECT_TRUE(log.Has("TestBed End"));

    const std::string mixed = Folder("checker/mixed.txt");
    WriteText(mixed, "{\"Type\": \"Action\", \"Content\": {}}\n{\"Type\": \"Check\", \"Content\": {}}\n");
    try {
        TBActionChecker::Start(mixed);
        ADD_FAILURE() << "a check record was accepted";
    } catch (const QVException& failure) {
        EXPECT_STREQ(failure.what(), "Should only be ActionCommand! CheckCommand");
    }
}

// The result of every seat as the instance saw it, once its result dialog shows.
std::map<std::string, std::pair<bool, int>> ResultsOf(GameplayInstance& instance) {
    std::map<std::string, std::pair<bool, int>> results;
    GameplayEngine::EngineStateGuard guard(instance.GetEngineStateLock());
    GameplayManagerBase* manager = instance.GetGameplayManager();
    GameResultDialogBase* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    if (dialog == nullptr || !dialog->GetShow()) {
        return results;
    }
    for (PlayerBase* seat : manager->GetPlayerList()) {
        if (const ResultSetProperty* result = seat->GetResultSet()) {
            results[seat->GetID()] = {result->mIsWinner, result->mResultHP};
        }
    }
    return results;
}

// Runs a started test or replay until the human's result shows (or the runner ends) and returns it.
std::map<std::string, std::pair<bool, int>>
RunToResult(const std::shared_ptr<HumanGameplayInstance>& instance) {
    std::map<std::string, std::pair<bool, int>> results;
    PalaceTest::SpinUntil(
        [&] {
            results = ResultsOf(*instance);
            return !results.empty() || !TBFakeMessageDigest::IsRunning();
        },
        std::chrono::milliseconds(120000));
    return results;
}

// How the computer players and the human's computer support play: the cards' table and the settings.
struct RecordedMatchCase {
    const char* mName;
    PalaceTest::OfflineMatchTables::Kind mTables;
    const char* mSettings;
};

void PrintTo(const RecordedMatchCase& value, std::ostream* out) {
    *out << value.mName;
}

class TBFlowManagerMatchConcurrency : public TBFlowManagerTest,
                                      public ::testing::WithParamInterface<RecordedMatchCase> {};

// A test-bed folder of two seats: the human on computer support, one computer player, the local game
// server. The same match, recorded by the human's instance, is then played back without any server. The
// human's support weighs combos by roll-outs after a real-time pause, which a second run would decide
// differently; the recording holds its decisions, and the replay plays those instead of its own.
TEST_P(TBFlowManagerMatchConcurrency, ATestBedMatchEndsInTheCommonEndAndItsRecordingReplaysToTheSameResult) {
    PalaceTest::OfflineMatchTables tables(GetParam().mTables);
    // The human's result dialog opens some frames after the result arrives; the run waits for it.
    TBFakeMessageDigest::SetEndPauses(2000, 0);
    const std::string folder = std::string(PALACE_TEST_FIXTURES_DIR) + "/testbed/classic-2";
    const std::string recording = Folder("replay/CommandList.txt");
    std::filesystem::create_directories(Folder("replay"));
    QVLogger::CloseReplayLog();
    QVLogger::InitReplay(recording, false);

    SettingsReader::AddExtraSettings(std::string("REPLAY_SPEED,5000\nAI_COUNT,1\nAI_ID_0,200\n") +
                                     GetParam().mSettings);
    std::shared_ptr<HumanGameplayInstance> played = TBFlowManager::Start(folder, false);
    const auto playedResults = RunToResult(played);
    ASSERT_FALSE(playedResults.empty()) << TBFakeMessageDigest::GetLastFailure();
    TBFakeMessageDigest::WaitForComplete();
    EXPECT_EQ(TBFakeMessageDigest::GetLastFailure(), "");
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), 0u);
    EXPECT_EQ(playedResults.size(), 2u);

    // The recording holds what the human's instance received, the flushes of what it sent, and every
    // move its computer support made.
    TBCommandList recorded = TBCommmandParser::ReadCommandList(recording);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(TBFlowManager::GetGameMode(Folder("replay")), TBFlowManager::GameMode::CLASSIC);
    std::ifstream file(recording);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"Call\":\"OnPresentCardClicked\",\"TargetID\":\"100_PresentCardButton\""),
              std::string::npos)
        << "the support's presents are recorded";

    // The common end of the first run emptied the extra settings; the replay needs the same ones.
    SettingsReader::AddExtraSettings(std::string("REPLAY_SPEED,5000\n") + GetParam().mSettings);
    PalaceTest::LogLines lines;
    std::shared_ptr<HumanGameplayInstance> replayed = TBFlowManager::Start(Folder("replay"), false, true);
    const auto replayedResults = RunToResult(replayed);
    if (replayedResults.empty()) {
        // A replay that went its own way may have ended its engine thread, and its runner would then wait
        // for a tick that never comes: it is stopped instead of waited for.
        TBFlowManager::End(false);
    } else {
        TBFakeMessageDigest::WaitForComplete();
    }
    EXPECT_EQ(TBFakeMessageDigest::GetLastFailure(), "");
    EXPECT_EQ(replayedResults, playedResults);
    EXPECT_FALSE(lines.Has({"PhaseAISupport: "})) << "the replay ran computer support of its own";
    EXPECT_FALSE(lines.Has({"Invalid TypeID!"}));
    EXPECT_FALSE(lines.Has({"Invalid DiscardACard"}));
}

INSTANTIATE_TEST_SUITE_P(Matches, TBFlowManagerMatchConcurrency,
                         ::testing::Values(RecordedMatchCase{"PlainCardsNoCombosNoLookAhead",
                                                             PalaceTest::OfflineMatchTables::Kind::PLAIN,
                                                             "COMBO_SWITCH,0\nAI_LOOK_AHEAD_COUNT,0\n"},
                                           RecordedMatchCase{"SkillsCombosAndLookAhead",
                                                             PalaceTest::OfflineMatchTables::Kind::SHIPPED,
                                                             "COMBO_SWITCH,1\nAI_LOOK_AHEAD_COUNT,1\n"}),
                         [](const ::testing::TestParamInfo<RecordedMatchCase>& info) {
                             return std::string(info.param.mName);
                         });

// The shipped sample folders, as `palace-testbed --testbed` runs them: the shipped cards with their
// skills, every seat on computer support, played to the result without an engine error. The look-ahead
// and the simulated network delay are off to keep the run short; the skills fire all the same.
class TBFlowManagerShippedConcurrency : public TBFlowManagerTest,
                                        public ::testing::WithParamInterface<std::pair<const char*, size_t>> {
};

TEST_P(TBFlowManagerShippedConcurrency, TheShippedTestBedFolderRunsToItsResult) {
    const auto [name, seats] = GetParam();
    PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
    TBFakeMessageDigest::SetEndPauses(2000, 0);
    const std::filesystem::path folder = std::filesystem::path(PALACE_DATA_DIR) / "play" / "testbed" / name;
    std::ifstream extra(folder / "ExtraSettings.csv");
    ASSERT_TRUE(extra.good()) << folder;
    const std::string settings((std::istreambuf_iterator<char>(extra)), std::istreambuf_iterator<char>());
    SettingsReader::AddExtraSettings(settings);
    SettingsReader::AddExtraSettings("REPLAY_SPEED,5000\nAI_LOOK_AHEAD_COUNT,0\nSIMULATE_NETWORK_DELAY,0\n");

    std::shared_ptr<HumanGameplayInstance> played = TBFlowManager::Start(folder.string(), false);
    const auto results = RunToResult(played);
    ASSERT_EQ(results.size(), seats) << TBFakeMessageDigest::GetLastFailure();
    int winners = 0;
    for (const auto& [id, result] : results) {
        winners += result.first ? 1 : 0;
    }
    EXPECT_EQ(winners, 1);
    TBFakeMessageDigest::WaitForComplete();
    EXPECT_EQ(TBFakeMessageDigest::GetLastFailure(), "");
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

INSTANTIATE_TEST_SUITE_P(Folders, TBFlowManagerShippedConcurrency,
                         ::testing::Values(std::make_pair("classic-2", size_t{2}),
                                           std::make_pair("classic-4", size_t{4})));

} // namespace
