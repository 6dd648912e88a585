/*
 * Drives the Slackctr reporter against the DevServer's chat sink and compares the posts that
 * arrive with the expected methods, fields and file names. A report call starts its uploads, they
 * travel through HTTPRequestDoll while frames are stepped, and WaitForPosts collects what the sink
 * took. User name, match id, screenshot bytes and key are fixed in SetUp, so the file names are
 * predictable. The console log is captured throughout to check that the key never appears in it.
 */
#include "client/net/Slackctr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/SideServices.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::Slackctr;
using Post = Palace::DevServer::ChatSink::Post;

std::vector<std::string> Names(const Post& post) {
    std::vector<std::string> names;
    for (const auto& field : post.mFields)
        names.push_back(field.first);
    return names;
}
// Returns the first match; the marker keeps a missing field distinct from one that was sent empty.
std::string Value(const Post& post, const std::string& name) {
    for (const auto& field : post.mFields)
        if (field.first == name)
            return field.second;
    return "<absent>";
}

// The reporter against the team-chat sink over HTTPS (the stand-in's test certificate).
class SlackctrTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        GameplayEngine::QVLogger::SetConsoleSink([this](const std::string& line) { mLog += line + "\n"; });
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        options.mChatToken = "chat-token-SECRET-77";
        mWhere = mServer.Start(options);
        // The address is known only after Start, and the setting must be in place before
        // Reinstall.
        mSettings["TEAM_CHAT_URL"] = mWhere.mChatBase;
        Reinstall();
        Platform::Net::HttpClientOptions http;
        // The sink's test certificate is verified against this file, so the sender is configured
        // before the first report goes out.
        http.ExtraCaCertificateFile = mWhere.mCaFile;
        PalaceClient::HTTPRequestDoll::Instance().Configure(http);
        Slackctr::ResetInstance();
        mChat = Slackctr::Instance();
        // Matches the mChatToken given to the server, which the zero RefusedCount below relies on.
        mChat->SetKey("chat-token-SECRET-77");
        DataCtr::Instance().UserData.UserName = "Alice";
        DataCtr::Instance().matchId = "m42";
        Slackctr::SetScreenCapture([] { return std::optional<std::string>("\x89PNG-bytes"); });
    }
    void TearDown() override {
        Slackctr::SetScreenCapture({});
        Slackctr::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        // The sink lambda captures this, so it has to be removed before the fixture is destroyed.
        GameplayEngine::QVLogger::SetConsoleSink(nullptr);
        ClientFixture::TearDown();
    }
    // Waits for at least count posts, then steps ten more frames so that surplus posts show up in
    // the caller's size check. On a time-out it records a failure with the log and still returns
    // what arrived.
    std::vector<Post> WaitForPosts(std::size_t count) {
        const bool arrived = StepUntil([&] { return mServer.Chat().Posts().size() >= count; });
        StepFrames(10);
        const std::vector<Post> posts = mServer.Chat().Posts();
        if (!arrived) {
            std::string seen;
            for (const Post& post : posts)
                seen += post.mMethod + " " + Value(post, "filename") + "; ";
            ADD_FAILURE() << "posts seen: " << seen << " refused: " << mServer.Chat().RefusedCount() << "\n"
                          << mLog;
        }
        return posts;
    }

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    Slackctr* mChat = nullptr;
    std::string mLog;
};

TEST_F(SlackctrTest, AnErrorReportPostsTheTextAndThreeFilesWithTheirExactFields) {
    // The current match's replay command log is what the replay upload carries.
    const auto replay = PalaceClient::ReplayerLogger::GetCommandListFilePath(
        PalaceClient::ReplayerLogger::GetReplayRootPath(),
        PalaceClient::ReplayerLogger::GetReplayFolderName("m42"));
    std::filesystem::create_directories(replay.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // upload reads it.
    std::ofstream(replay) << "CMD 1\nCMD 2\n";

    mChat->SendExceptionMsg("Engine broke");
    mChat->UploadLog("Upload log manually", true);
    // One text message plus three uploads: the error log, the replay log and the screenshot.
    const auto posts = WaitForPosts(4);
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(mServer.Chat().RefusedCount(), 0);
    // Keyed by file name because the uploads need not arrive in order; two uploads of the same
    // name would leave fewer than three entries.
    std::map<std::string, Post> byFile;
    for (const Post& post : posts) {
        if (post.mMethod == "chat.postMessage") {
            EXPECT_EQ(Names(post), (std::vector<std::string>{"channel", "text", "username"}));
            EXPECT_EQ(Value(post, "channel"), "exceptions");
            EXPECT_EQ(Value(post, "text"), "Engine broke");
            EXPECT_EQ(Value(post, "username"), "Alice");
        } else {
            byFile[Value(post, "filename")] = post;
        }
    }
    ASSERT_EQ(byFile.size(), 3u);
    const Post& log = byFile.at("Alice_error_log.txt");
    EXPECT_EQ(Names(log), (std::vector<std::string>{"channels", "content", "filename"}));
    const Post& replayPost = byFile.at("Alice_matchid_m42_replay_log.txt");
    EXPECT_EQ(Value(replayPost, "content"), "CMD 1\nCMD 2\n");
    const Post& shot = byFile.at("Alice_matchid_m42_screen_shot.png");
    EXPECT_EQ(Names(shot), (std::vector<std::string>{"channels", "file", "filename"}));
    EXPECT_TRUE(std::filesystem::exists(PalaceClient::ClientEnvironment::Current().mPersistentDataFolder /
                                        "ErrorScreenshot.png"));
    // The token reached the sink (it accepted every post) but no log line.
    EXPECT_EQ(mLog.find("chat-token-SECRET-77"), std::string::npos);
}

TEST_F(SlackctrTest, SkipMarkersAndFeedbackWithoutScreenshot) {
    // "Server Warning" skips only the text message on the screens' road.
    mChat->SendExceptionMsg("Server Warning: slow");
    // Passing false leaves out the screenshot, so only the two log uploads remain, and both names
    // end in "_log.txt".
    mChat->UploadLog("Upload log manually", false);
    auto posts = WaitForPosts(2);
    ASSERT_EQ(posts.size(), 2u);
    for (const Post& post : posts) {
        EXPECT_EQ(post.mMethod, "files.upload");
        EXPECT_NE(Value(post, "filename").find("_log.txt"), std::string::npos);
    }
    // Every routine tests its own text.
    mChat->UploadLog("UI Internal Error", true);
    // Nothing signals a report that was skipped, so the test steps a fixed number of frames and
    // checks that the count is still 2, although a screenshot was asked for.
    StepFrames(30);
    EXPECT_EQ(mServer.Chat().Posts().size(), 2u);
    EXPECT_EQ(mLog.find("chat-token-SECRET-77"), std::string::npos);
}

} // namespace
} // namespace PalaceClientTests
