#include "client/foundation/S3Ctr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "client/foundation/FoundationSession.h"
#include "client/foundation/ReplayerLogger.h"
#include "engine/foundation/QVException.h"
#include "platform/core/ErrorReporter.h"
#include "platform/core/Runtime.h"
#include "platform/crypto/Crypto.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ReplayStorage.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/RestApi.h"
#include "tools/devserver/RestControl.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace PalaceClient;
using GameplayEngine::MatchFolder;
namespace fs = std::filesystem;

const std::string DATA = PALACE_DATA_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(S3CtrFormat, GameTypeNamesTheModeAndTheOpponent) {
    struct Case {
        MatchFolder::GameMode mMode;
        bool mVsAi;
        const char* mText;
    };
    for (const Case& c : {Case{MatchFolder::GameMode::VS, true, "VS-AI"},
                          Case{MatchFolder::GameMode::CLASSIC, false, "CLASSIC-Human"},
                          Case{MatchFolder::GameMode::OTHER, true, "OTHER-AI"}}) {
        EXPECT_EQ(S3Ctr::GameTypeText(c.mMode, c.mVsAi), c.mText);
    }
}

TEST(S3CtrFormat, Rfc1123DateIsInGmtWithEnglishNames) {
    // 2026-12-18 02:40:00 UTC and 2024-03-02 15:04:05 UTC.
    EXPECT_EQ(S3Ctr::Rfc1123Date(std::chrono::system_clock::from_time_t(1797561600)),
              "Fri, 18 Dec 2026 02:40:00 GMT");
    EXPECT_EQ(S3Ctr::Rfc1123Date(std::chrono::system_clock::from_time_t(1709391845)),
              "Sat, 02 Mar 2024 15:04:05 GMT");
}

TEST(S3CtrFormat, OssSignatureSignsVerbDateTokenBucketAndPath) {
    ReplayTransfer transfer;
    transfer.mHttpMethod = "PUT";
    transfer.mFilePath = "replay/1001/m.txt";
    transfer.mTimeStamp = "Mon, 28 Dec 2026 02:00:00 GMT";
    transfer.mSecurityToken = "sec-token";
    EXPECT_EQ(S3Ctr::OssStringToSign(transfer, "bucket"),
              "PUT\n\ntext/plain\nMon, 28 Dec 2026 02:00:00 GMT\nx-oss-security-token:sec-token\n/bucket/"
              "replay/1001/m.txt");
    const std::string signature = S3Ctr::CalculateOSSAuthToken(transfer, "secret", "bucket");
    EXPECT_EQ(signature.size(), 28u);
    // The storage stand-in computes the same signature from the same parts.
    EXPECT_EQ(signature,
              Palace::DevServer::ReplayStorage::OssSignature("secret", "PUT", transfer.mTimeStamp,
                                                             "sec-token", "bucket", transfer.mFilePath));
    transfer.mHttpMethod = "DELETE";
    EXPECT_EQ(S3Ctr::OssStringToSign(transfer, "bucket").rfind("\n\ntext/plain\n", 0), 0u);
}

// The controller against the in-process stand-ins: the REST server records the replay and hands out
// the grant, the storage checks the signature or the server's token.
class S3CtrStandInTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        sOut = fs::temp_directory_path() / ("palace-s3ctr-test-" + std::to_string(::getpid()));
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = DATA;
        options.mOutputDir = (sOut / "server").string();
        sServer = std::make_unique<Palace::DevServer::DevServer>();
        sWhere = sServer->Start(options);
        Palace::DevServer::FormRequest login{
            "login",
            {{"email", "alice@palace.test"},
             {"password", Palace::DevServer::StandInData::PasswordDigest("alice-pass")}}};
        const auto [status, body] = sServer->Rest().Answer(login);
        ASSERT_EQ(status, 200) << body;
        sKey = nlohmann::json::parse(body).value("clientkey", "");
        ASSERT_FALSE(sKey.empty()) << body;
    }
    static void TearDownTestSuite() {
        sServer.reset();
        fs::remove_all(sOut);
    }

    void SetUp() override {
        mFolder = sOut / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        const auto table = Palace::DevServer::RequestTable::FromFile(DATA + "/csv/requestUrl.csv");
        mSession.mRealUID = "1001";
        mSession.mUID = "1001";
        mSession.mUserName = "Alice";
        mSession.mClientKey = sKey;
        mSession.mPersistentDataFolder = mFolder;
        mSession.mUrlFor = [table, base = sWhere.mRestHttps](const std::string& name) {
            return base + table.PathOf(name);
        };
        InstallFoundationSession(&mSession);
        mRuntime.Errors().SetHook(
            [](const Platform::ErrorReport& report) { ADD_FAILURE() << report.Describe(); });
        S3Ctr::Config().mBucket = sServer->Storage().Bucket();
        S3Ctr::Config().mOssBase = sWhere.mStorageOssBase;
        S3Ctr::Config().mS3Base = sWhere.mStorageS3Base;
        S3Ctr::Config().mExtraCaFile = sWhere.mCaFile;
        sServer->Rest().SetStorageType(GetParam());
    }
    void TearDown() override {
        InstallFoundationSession(nullptr);
        GameplayEngine::QVExceptionWorker::RestException();
    }

    // Steps frames until the controller has nothing running (bounded).
    void RunUntilIdle(S3Ctr& controller) {
        for (int i = 0; i < 3000; ++i) {
            mRuntime.Step(1.0 / 60);
            if (!controller.Busy()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "the transfer did not end";
    }

    void WriteLog(const std::string& folderKey, const std::string& content) {
        const fs::path folder = mFolder / "replay" / ReplayerLogger::GetReplayFolderName(folderKey);
        fs::create_directories(folder);
        std::ofstream(folder / ReplayerLogger::COMMAND_LIST_FILE, std::ios::binary) << content;
    }

    Platform::Runtime mRuntime;
    FoundationSessionStandIn mSession;
    fs::path mFolder;

    static inline std::unique_ptr<Palace::DevServer::DevServer> sServer;
    static inline Palace::DevServer::DevServerAddresses sWhere;
    static inline std::string sKey;
    static inline fs::path sOut;
};

TEST_P(S3CtrStandInTest, AReplayGoesUpAsUtf8AndComesBackIntoTheFolderItWasRecordedIn) {
    const std::string matchID = "20261228150405-0-0-1001" + GetParam();
    const std::string log = "{\"type\":\"chat\",\"text\":\"你好, 王宫\"}\n{\"type\":\"end\"}\n";
    WriteLog(matchID, log);

    S3Ctr& controller = S3Ctr::Instance();
    ReplayerLogger::Instance().mReleaseWait = std::chrono::milliseconds(0);
    controller.BeginToPutReplyFileToS3(matchID, MatchFolder::GameMode::VS, true, true);
    RunUntilIdle(controller);
    ASSERT_TRUE(controller.Failures().empty()) << controller.Failures().front();
    ASSERT_EQ(controller.TransfersDone(), 1);
    const std::string path = controller.Recent().mFilePath;
    EXPECT_EQ(sServer->Storage().Stored(path).value_or("<none>"), log);
    EXPECT_EQ(controller.Recent().mHttpMethod, "PUT");
    if (GetParam() == "aliOSS") {
        EXPECT_EQ(controller.Recent().mToken.rfind("OSS ", 0), 0u);
        EXPECT_EQ(controller.Recent().mToken.size() - controller.Recent().mToken.find(':') - 1, 28u);
    } else {
        EXPECT_TRUE(controller.Recent().mSecurityToken.empty());
    }

    // The record the server kept names the mode, the opponent and the result.
    const auto records = sServer->Control().RequestsNamed("addmatchreplay");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Field("gameType").value_or(""), "VS-AI");
    EXPECT_EQ(records.back().Field("gameResult").value_or(""), "Win");

    // Downloaded again: the folder is the one the match was recorded in (the match id already ends
    // in "-" and the uid), with the same bytes, and the replay starts.
    const fs::path recorded = mFolder / "replay" / ReplayerLogger::GetReplayFolderName(matchID);
    fs::remove_all(recorded);
    int started = 0;
    controller.mStartReplay = [&started] { ++started; };
    controller.BeginToGetFIleFromS3(matchID, path);
    RunUntilIdle(controller);
    ASSERT_TRUE(controller.Failures().empty()) << controller.Failures().front();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ReadFile(recorded / "CommandList.txt"), log);
    EXPECT_EQ(mSession.mPlayerChooseToPlay, recorded.string());
}

TEST_P(S3CtrStandInTest, AnUnreadableLogIsNotSentAsAnEmptyFile) {
    S3Ctr& controller = S3Ctr::Instance();
    ReplayerLogger::Instance().mReleaseWait = std::chrono::milliseconds(0);
    const std::string matchID = "20261228150406-0-0-1001" + GetParam();
    controller.BeginToPutReplyFileToS3(matchID, MatchFolder::GameMode::CLASSIC, false, false);
    RunUntilIdle(controller);
    EXPECT_EQ(controller.StorageRequestsSent(), 0);
    ASSERT_EQ(controller.Failures().size(), 1u);
    EXPECT_NE(controller.Failures()[0].find("could not be read"), std::string::npos);
    EXPECT_FALSE(sServer->Storage().Stored(controller.Recent().mFilePath).has_value());
}

TEST_P(S3CtrStandInTest, TwoTransfersAtOnceKeepTheirOwnPathsAndAuthorisations) {
    const std::string first = "20261228150407-0-0-1001" + GetParam();
    const std::string second = "20261228150408-0-0-1001" + GetParam();
    WriteLog(first, "first match\n");
    WriteLog(second, "second match\n");
    S3Ctr& controller = S3Ctr::Instance();
    ReplayerLogger::Instance().mReleaseWait = std::chrono::milliseconds(0);
    controller.BeginToPutReplyFileToS3(first, MatchFolder::GameMode::CLASSIC, false, true);
    controller.BeginToPutReplyFileToS3(second, MatchFolder::GameMode::CLASSIC, false, false);
    RunUntilIdle(controller);
    ASSERT_TRUE(controller.Failures().empty()) << controller.Failures().front();
    EXPECT_EQ(controller.TransfersDone(), 2);
    EXPECT_EQ(sServer->Storage().Stored("replay/1001/" + first + ".txt").value_or("<none>"), "first match\n");
    EXPECT_EQ(sServer->Storage().Stored("replay/1001/" + second + ".txt").value_or("<none>"),
              "second match\n");
}

TEST_P(S3CtrStandInTest, ARefusedRecordRaisesTheServersWarningAndSendsNothing) {
    S3Ctr& controller = S3Ctr::Instance();
    controller.BeginToPutReplyFileToS3("bad/../id", MatchFolder::GameMode::VS, false, true);
    RunUntilIdle(controller);
    EXPECT_EQ(controller.StorageRequestsSent(), 0);
    ASSERT_EQ(controller.Failures().size(), 1u);
    EXPECT_EQ(controller.Failures()[0], "Server Warning: ERROR_INVALID_MATCH_ID");
    EXPECT_TRUE(GameplayEngine::QVExceptionWorker::PeekException().mShowException);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, S3CtrStandInTest, ::testing::Values("aliOSS", "awsS3"));

} // namespace
