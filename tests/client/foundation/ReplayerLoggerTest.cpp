#include "client/foundation/ReplayerLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "client/foundation/FoundationSession.h"
#include "client/foundation/SafeFolderName.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"

namespace {

using namespace PalaceClient;
namespace fs = std::filesystem;

TEST(SafeFolderPart, ServerTextsCannotLeaveOrSplitTheFolder) {
    struct Case {
        const char* mText;
        const char* mSafe;
    };
    for (const Case& c :
         {Case{"Ann", "Ann"}, Case{"王宫", "王宫"}, Case{"20240101150405-0-0-17", "20240101150405-0-0-17"},
          Case{"x.y", "x.y"}, Case{"a/b", "a_b"}, Case{"a\\b", "a_b"}, Case{"C:", "C_"},
          Case{"../../etc", "______etc"}, Case{"..", "__"}, Case{"...", "__."}, Case{"a\nb\tc", "a_b_c"},
          Case{"", "_"}}) {
        EXPECT_EQ(SafeFolderPart(c.mText), c.mSafe) << c.mText;
    }
}

class ReplayerLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder =
            fs::temp_directory_path() / ("palace-replayer-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mSession.mRealUID = "17";
        mSession.mUID = "17";
        mSession.mUserName = "Ann";
        mSession.mPersistentDataFolder = mFolder;
        InstallFoundationSession(&mSession);
    }
    void TearDown() override {
        GameplayEngine::QVLogger::CloseReplayLog();
        InstallFoundationSession(nullptr);
        fs::remove_all(mFolder);
    }

    Platform::Runtime mRuntime;
    FoundationSessionStandIn mSession;
    fs::path mFolder;
};

TEST_F(ReplayerLoggerTest, TheMatchFolderIsNamedFromTheUserAndTheKey) {
    EXPECT_EQ(ReplayerLogger::GetReplayRootPath(), mFolder / "replay");
    EXPECT_EQ(ReplayerLogger::GetCommandListFilePath(ReplayerLogger::GetReplayRootPath(),
                                                     ReplayerLogger::GetReplayFolderName("2024-0-0-17")),
              mFolder / "replay" / "17_Ann_Match_2024-0-0-17" / "CommandList.txt");
    EXPECT_EQ(ReplayerLogger::GetReplayFolderByMatchId("test", "CommandList.txt"),
              mFolder / "replay" / "test" / "CommandList.txt");
    // In guide mode the id used in requests differs from the real one; this lookup uses it.
    mSession.mUID = "900";
    EXPECT_EQ(ReplayerLogger::GetReplayFolderByMatchId("m1", "CommandList.txt"),
              mFolder / "replay" / "900_Ann_Match_m1" / "CommandList.txt");
    // A name or key from a server cannot point outside the replay folder.
    mSession.mUserName = "../..";
    EXPECT_EQ(ReplayerLogger::GetReplayFolderName("../x"), "17_______Match____x");
}

TEST_F(ReplayerLoggerTest, AMatchIsRecordedIntoItsFolderAndReadBack) {
    ReplayerLogger& logger = ReplayerLogger::Instance();
    logger.mReleaseWait = std::chrono::milliseconds(0);
    logger.Initialize();
    ASSERT_TRUE(logger.CreateReplayFile("2024-0-0-17"));
    GameplayEngine::QVLogger::ReplayerLog(nlohmann::ordered_json{{"card", "王后"}}, "Play", 42);
    const std::optional<std::string> log = logger.ReadLog("2024-0-0-17");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("王后"), std::string::npos) << *log;
    EXPECT_EQ(logger.GetLogString("2024-0-0-17"), *log);
}

TEST_F(ReplayerLoggerTest, NothingIsRecordedWhileAReplayIsWatchedAndAMissingLogReadsAsNothing) {
    ReplayerLogger& logger = ReplayerLogger::Instance();
    logger.mReleaseWait = std::chrono::milliseconds(0);
    mSession.mReplayMode = true;
    EXPECT_FALSE(logger.CreateReplayFile("2024-0-0-17"));
    EXPECT_FALSE(fs::exists(mFolder / "replay"));
    EXPECT_FALSE(logger.ReadLog("2024-0-0-17").has_value());
    EXPECT_EQ(logger.GetLogString("2024-0-0-17"), "");
}

} // namespace
