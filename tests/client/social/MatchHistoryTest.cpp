// The match history against the stand-ins: the list, its rows and time texts, the Classic detail, and the
// replay launch from a local folder or a download of a command log recorded from a real engine match.
#include "client/social/MatchHistory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "client/foundation/ClientEngineServices.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/foundation/S3Ctr.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/ReplayTable.h"
#include "client/table/UIBinding.h"
#include "client/table/vs/VSSceneManager.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/OfflineMatchHost.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tests/client/table/TableTestSupport.h"
#include "tools/devserver/ReplayStorage.h"
#include "tools/devserver/RestApi.h"
#include "tools/devserver/RestControl.h"

namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;
using Palace::DevServer::RestFault;
using PalaceClientTests::LobbySceneFixture;

TEST(MatchHistoryRulesTest, TheTimeTextReadsTheRecordIdByItsNumberOfParts) {
    // The number of parts between dashes decides how an id is read. Four parts with a 14-digit
    // stamp are cut by digits into date and time. Six or seven parts are taken as year to second,
    // and a seventh, the uid, is dropped. Other ids fall back to their first part, and an empty id
    // gives an empty text.
    const struct {
        const char* mID;
        const char* mText;
    } cases[] = {
        // An offline match: a 14-digit stamp, 0, 0, the uid.
        {"20261228093015-0-0-1001", "2026-12-28 09:30:15"},
        {"2026-12-28-10-15-00-1001", "2026-12-28 10:15:00"},
        {"2026-12-28-10-15-00", "2026-12-28 10:15:00"},
        // Five parts, or a stamp too short for a time: the first part as it is.
        {"20261228093015-0-0-1001-x", "20261228093015"},
        {"2026122809-0-0-1001", "2026122809"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchHistoryRules::TimeText(c.mID), c.mText) << c.mID;
}

TEST(MatchHistoryRulesTest, ARecordReadsItsModeOpponentsAndResult) {
    using Mode = GameplayEngine::MatchFolder::GameMode;
    // Type and result are read without regard to case, as "vs-ai" with "WIN" shows. The id without
    // its user is the text before the last dash, so "m-7" gives "m", and an id without a dash
    // stays whole.
    const struct {
        const char* mEntry;
        Mode mMode;
        bool mWithAI;
        bool mWin;
        const char* mWithoutUser;
    } cases[] = {
        {R"({"MID":"20261228093015-0-0-1001","filePath":"p","gameType":"VS-AI","gameResult":"Win"})",
         Mode::VS, true, true, "20261228093015-0-0"},
        {R"({"MID":"m-7","gameType":"classic-Human","gameResult":"lose"})", Mode::CLASSIC, false, false, "m"},
        {R"({"MID":"m","gameType":"vs-ai","gameResult":"WIN"})", Mode::VS, true, true, "m"},
        // A mode that names none stays Classic; a type of another shape is not read.
        {R"({"MID":"m-1","gameType":"CHESS-AI","gameResult":"Win"})", Mode::CLASSIC, true, true, "m"},
        {R"({"MID":"m-1","gameType":"VS-AI-x","gameResult":"Win"})", Mode::CLASSIC, false, true, "m"},
    };
    for (const auto& c : cases) {
        // The first entry alone has a filePath; the others show that a record can be built without
        // one.
        const MatchRecordInfo record(Json::parse(c.mEntry));
        EXPECT_EQ(record.GetGameMode(), c.mMode) << c.mEntry;
        EXPECT_EQ(record.GetPlayWithAI(), c.mWithAI) << c.mEntry;
        EXPECT_EQ(record.GetWin(), c.mWin) << c.mEntry;
        EXPECT_EQ(record.GetRecordMatchIDWithNotUserID(), c.mWithoutUser) << c.mEntry;
    }
}

TEST(MatchHistoryRulesTest, AReplayFolderStaysInsideTheReplayRootWhateverTheIdHolds) {
    const std::filesystem::path root = "/data/replay";
    for (const char* mid : {"../../etc-1001", "a/b-1001", "..", "x\\..\\y-1"}) {
        const std::filesystem::path folder = MatchHistoryRules::ReplayFolder(root, "1001", "alice", mid);
        // Having the root as its direct parent means that the folder lies exactly one level below
        // it, so a slash in the id has not made a further level. The next check makes sure that no
        // ".." is left in that single name either.
        EXPECT_EQ(folder.parent_path(), root) << mid;
        EXPECT_EQ(folder.filename().string().find(".."), std::string::npos) << mid;
    }
    // An id without such characters goes into the name unchanged, after the uid and the user name.
    EXPECT_EQ(MatchHistoryRules::ReplayFolder(root, "1001", "alice", "m-1001").filename(),
              "1001_alice_Match_m-1001");
}

// Tells whether the match has reached its result dialog. Callers poll it from the start of a
// match, when the manager or its dialog may not exist yet, so a null at either step counts as not
// shown. The guard lives until the return value is computed, so the dialog is read under it too.
bool ResultShows(GameplayEngine::GameplayInstance& instance) {
    GameplayEngine::EngineStateGuard guard(&instance);
    GameplayEngine::GameplayManagerBase* manager = instance.GetGameplayManager();
    auto* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    return dialog != nullptr && dialog->GetShow();
}

// Signed in as alice (1001); the history's requests go to the stand-ins.
class MatchHistorySceneTest : public LobbySceneFixture {
protected:
    static constexpr const char* GRID = "Canvas/MatchHistoryView/ScrollView/Grid";

    // Undoes the process-wide state that the cases leave behind: the running replay, the table
    // services with the fake socket, the replay flag and the extra settings. Without this the next
    // test would start in replay mode or with a changed replay speed. The base class comes last,
    // so this cleanup runs before the fixture's own.
    void TearDown() override {
        ReplayTable::Stop();
        TableServices::Current() = TableServices{};
        DataCtr::Instance().isReplayMode = false;
        GameplayEngine::SettingsReader::CleanExtraSettings();
        LobbySceneFixture::TearDown();
    }

    // Signs in and opens the history. Opening the scene sends the list request, so a case that
    // wants its own list has to call AnswerList or Fault before this.
    void AliceToHistory() {
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
        Reinstall();
        ASSERT_TRUE(StartToStartButton());
        Click("Canvas/StartGameButton");
        TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
        TypeInto("Canvas/LoginMain/Password", "alice-pass");
        Click("Canvas/LoginMain/SignIn");
        ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
        // Cleared after the sign-in and before the scene switch, so the counts in the cases cover
        // the history screen's requests and not those of the menu.
        mServer.Control().ClearRequests();
        // The fixture keeps its own pointer to the fake socket, so a case can check after a replay
        // has started whether it went into dry run and what was sent through it.
        mSocket = std::make_shared<PalaceClientTests::FakeTableSocket>();
        TableServices::Current().mSocket = mSocket;
        SceneControllerBase::SwitchToHistoryScene();
        ASSERT_TRUE(
            StepUntil([this] { return Scene() == MatchHistoryMgr::SCENE_NAME && List() != nullptr; }));
    }
    // Gives null while the view has not been built yet, which AliceToHistory uses to wait for the
    // scene.
    MatchHistoryScrollViewMgr* List() const {
        Platform::SceneObject* view = mRuntime->Find("Canvas/MatchHistoryView");
        return view != nullptr ? view->GetComponent<MatchHistoryScrollViewMgr>() : nullptr;
    }
    std::string LabelAt(const std::string& path) const {
        Platform::SceneObject* object = mRuntime->Find(path);
        auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
        return label ? label->Text() : std::string("<none>");
    }
    static std::string Entry(const std::string& mid, const std::string& type, const std::string& result) {
        // A list made up of pairs that start with a string becomes a JSON object, and the ordered
        // type keeps the keys in the order written here.
        return Json{{"MID", mid},
                    {"filePath", "replay/1001/" + mid + ".txt"},
                    {"gameType", type},
                    {"gameResult", result}}
            .dump();
    }
    // Makes a successful answer out of the entries, in the order given. The screen puts the last
    // one on top, so callers list the oldest first. An empty vector gives an empty replayPairs
    // array, which is a valid answer without matches and not a failed one.
    void AnswerList(const std::vector<std::string>& entries) {
        std::string body = R"({"result":"success","message":"","replayPairs":[)";
        for (std::size_t i = 0; i < entries.size(); ++i)
            body += (i == 0 ? "" : ",") + entries[i];
        Fault("getmatchreplay", RestFault::Kind::BODY, body + "]}");
    }
    // Runs the list's own routine once more, for a record that was added after the scene had
    // opened.
    void ShowList() { List()->StartRoutine(List()->StartDisplayMatchHistoryItems()); }
    std::size_t Sent(const std::string& name) { return mServer.Control().RequestsNamed(name).size(); }

    std::shared_ptr<PalaceClientTests::FakeTableSocket> mSocket;
};

TEST_F(MatchHistorySceneTest, TheListShowsTheNewestFirstWithItsTextsAndDragsFromFourRows) {
    // The three entries mix both id forms, both modes and both results, so each text below depends
    // on its own row.
    AnswerList({Entry("20261201080000-0-0-1001", "CLASSIC-Human", "Lose"),
                Entry("2026-12-02-09-30-00-1001", "VS-AI", "Win"),
                Entry("20261203100000-0-0-1001", "CLASSIC-AI", "Win")});
    AliceToHistory();
    ASSERT_TRUE(StepUntil([this] { return List()->ListAnswered() && List()->Rows().size() == 3; }));
    EXPECT_EQ(Sent("getmatchreplay"), 1u);
    const auto fields = mServer.Control().RequestsNamed("getmatchreplay").front().mFields;
    // The size is asserted first because the next checks index into the fields; they fix the order
    // as well, with UID ahead of clientKey.
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[0].first, "UID");
    EXPECT_EQ(fields[1].first, "clientKey");
    // The answer's last entry on top.
    const std::string grid = GRID;
    EXPECT_EQ(LabelAt(grid + "/Row0/game_time"), "2026-12-03 10:00:00");
    EXPECT_EQ(LabelAt(grid + "/Row1/game_time"), "2026-12-02 09:30:00");
    EXPECT_EQ(LabelAt(grid + "/Row2/game_time"), "2026-12-01 08:00:00");
    // The mode text follows the game mode alone: Row0 was played against the computer and still
    // reads as the Classic mode.
    EXPECT_EQ(LabelAt(grid + "/Row1/game_type"), WordParser::Instance().getText("COMBAT_MODE"));
    EXPECT_EQ(LabelAt(grid + "/Row0/game_type"), WordParser::Instance().getText("RELAX_MODE"));
    EXPECT_EQ(LabelAt(grid + "/Row2/game_result"), WordParser::Instance().getText("MATCH_RESULT_LOSE"));
    EXPECT_EQ(LabelAt(grid + "/Row0/game_result"), WordParser::Instance().getText("MATCH_RESULT_WIN"));
    EXPECT_FALSE(List()->mUIDragScrollView->mDragEnabled) << "three rows do not drag";

    struct Case {
        std::size_t mCount;
        bool mDrags;
    };
    // Four rows come first and none second, so the second pass also shows that dragging is
    // switched off again. It leaves the empty list on the screen for the placeholder checks below.
    for (const Case& c : {Case{4, true}, Case{0, false}}) {
        std::vector<Json> list(c.mCount, Json::parse(Entry("20261203100000-0-0-1001", "VS-AI", "Win")));
        // The rows are generated straight from a list built here, without asking the server.
        List()->GenerateMatchHistoryItems(list);
        StepFrames(1);
        EXPECT_EQ(List()->mUIDragScrollView->mDragEnabled, c.mDrags) << c.mCount;
    }
    // None: one placeholder row that neither drags nor answers a tap.
    ASSERT_EQ(List()->Rows().size(), 1u);
    EXPECT_EQ(LabelAt(grid + "/Placeholder/game_result"),
              WordParser::Instance().getText("MATCH_HISTORY_NOT_FOUND"));
    EXPECT_FALSE(mRuntime->Find(grid + "/Placeholder/game_time")->ActiveSelf());
    EXPECT_FALSE(mRuntime->Find(grid + "/Placeholder/background")
                     ->GetComponent<Platform::UI::UICollider>()
                     ->Enabled());
}

TEST_F(MatchHistorySceneTest, TheScreensCaptionsFollowTheLanguageSetting) {
    // The language chosen in the settings is stored; the scene is built in it.
    mStored->SetString("QVLanguage", "Traditional-Chinese");
    AnswerList({});
    AliceToHistory();
    // Asserted before the captions, so that a language that was not taken over is reported as such
    // and not as three wrong texts.
    ASSERT_EQ(WordParser::Instance().GetCurrentLanguage(), "Traditional-Chinese");
    EXPECT_EQ(LabelAt("Canvas/Title"), "對戰記錄");
    EXPECT_EQ(LabelAt("Canvas/MatchHistoryView/HeadTime"), "時間");
    EXPECT_EQ(LabelAt("Canvas/MatchDetailDialog/Window/HeadScore"), "分數");
}

TEST_F(MatchHistorySceneTest, AnInvalidListAnswerShowsNoRowAtAll) {
    Fault("getmatchreplay", RestFault::Kind::FAIL, "ERROR_SYSTEM_EXCEPT");
    AliceToHistory();
    ASSERT_TRUE(StepUntil([this] { return List()->ListAnswered(); }));
    StepFrames(2);
    // The placeholder of an empty list counts as a row, so having no rows at all is what sets a
    // failed answer apart from one without matches.
    EXPECT_TRUE(List()->Rows().empty()) << "no placeholder for an answer that failed";
}

TEST_F(MatchHistorySceneTest, AClassicRowOpensTheDetailWithEachSeatsResultAndAFailedDetailReturnsToTheList) {
    AnswerList({Entry("20261201080000-0-0-1001", "CLASSIC-Human", "Lose")});
    // The lists are matched by index: seat 0 is player 5 with 12 points, and seat 1 is player 9
    // with 30. A seat has won if its id is in winnerIDList, so seat 0 loses and seat 1 wins.
    Fault(
        "matchinfo", RestFault::Kind::BODY,
        R"({"result":"success","message":"","matchInfo":{"playerIDList":["5","9"],"scoreList":[12,30],"winnerIDList":["9"]}})");
    AliceToHistory();
    ASSERT_TRUE(StepUntil([this] { return List()->Rows().size() == 1; }));
    Click(std::string(GRID) + "/Row0/background");
    ASSERT_TRUE(StepUntil([this] { return List()->mMatchDetailDialog->Completed(); }));
    EXPECT_FALSE(mRuntime->Find("Canvas/MatchHistoryView")->ActiveSelf());
    const auto record = mServer.Control().RequestsNamed("matchinfo");
    ASSERT_EQ(record.size(), 1u);
    bool named = false;
    // The detail is asked for by the match and not by the player's own record: the uid at the end
    // of the id is replaced by "matchRecord". The field is searched for by name, so its position
    // does not matter.
    for (const auto& [field, value] : record.front().mFields)
        named = named || (field == "recordName" && value == "20261201080000-0-0-matchRecord");
    EXPECT_TRUE(named);
    const std::string window = "Canvas/MatchDetailDialog/Window/";
    EXPECT_EQ(LabelAt(window + "DetailItem0/Score"), "12");
    EXPECT_EQ(LabelAt(window + "DetailItem0/Result"), WordParser::Instance().getText("MATCH_RESULT_LOSE"));
    EXPECT_EQ(LabelAt(window + "DetailItem1/Result"), WordParser::Instance().getText("MATCH_RESULT_WIN"));
    // Two players fill two items, and the next one has to be hidden.
    EXPECT_FALSE(mRuntime->Find(window + "DetailItem2")->ActiveSelf());
    EXPECT_TRUE(mRuntime->Find(window + "ReplayButton")->ActiveSelf());
    EXPECT_FALSE(mRuntime->Find(window + "WaitText")->ActiveSelf());
    EXPECT_EQ(Sent("getinfo"), 2u) << "one name asked for per seat";

    // Closing goes back to the list; a failed detail shows its notice, whose button closes it.
    Click(window + "CloseButton");
    EXPECT_TRUE(mRuntime->Find("Canvas/MatchHistoryView")->ActiveSelf());
    Fault("matchinfo", RestFault::Kind::FAIL, "ERROR_NO_SUCH_MATCH");
    auto* scene = Controller<MatchHistoryMgr>();
    ASSERT_NE(scene, nullptr);
    // The count is taken before the click, so a notice shown earlier cannot satisfy the wait
    // below.
    const std::size_t notices = scene->NoticeKeys().size();
    Click(std::string(GRID) + "/Row0/background");
    ASSERT_TRUE(StepUntil([&] { return scene->NoticeKeys().size() > notices; }));
    EXPECT_EQ(scene->NoticeKeys().back(), "ERROR_REPLAY_FAIL_GET_MATCH_INFO");
}

TEST_F(MatchHistorySceneTest, ALocalReplayFolderStartsAtOnceWithTheReplayFlags) {
    AnswerList({Entry("2026-12-02-09-30-00-1001", "VS-AI", "Win")});
    AliceToHistory();
    ASSERT_TRUE(StepUntil([this] { return List()->Rows().size() == 1; }));
    DataCtr& data = DataCtr::Instance();
    // The folder is found by its name, so it has to be built from the same root, uid, user name
    // and id that the tapped row leads to.
    const std::filesystem::path folder =
        MatchHistoryRules::ReplayFolder(ReplayerLogger::GetReplayRootPath(), data.UserData.UID(),
                                        data.UserData.UserName, "2026-12-02-09-30-00-1001");
    std::filesystem::create_directories(folder);
    // One command is enough for the folder to count as a local replay. The stream is a temporary,
    // so the file is flushed and closed at the end of this statement, before the click looks for
    // it.
    std::ofstream(folder / "CommandList.txt")
        << R"({"Type":"Action","Content":{"Action":"MatchInitAction","TargetID":"VSGameplayManager","Content":{}}})"
        << "\n";
    int downloads = 0;
    // The download is replaced by a counter, so a wrong turn to the network shows up as a number
    // and transfers nothing.
    List()->mDownload = [&downloads](const std::string&, const std::string&) { ++downloads; };
    Click(std::string(GRID) + "/Row0/background");
    StepFrames(2);
    EXPECT_EQ(downloads, 0);
    // The storage token is needed for a download alone, so a local replay must not ask for one.
    EXPECT_EQ(Sent("getremotestorageauthtoken"), 0u);
    EXPECT_TRUE(data.isReplayMode);
    EXPECT_EQ(data.RoomData.RoomState, 2);
    EXPECT_EQ(data.PlayerChooseToPlay, folder.string());
    // A replay runs on a socket that counts as connected but is in dry run, so the table can open
    // without a live match behind it.
    EXPECT_TRUE(mSocket->DryRun());
    EXPECT_TRUE(mSocket->IfConnected());
    EXPECT_EQ(mRuntime->Scenes().ActiveScene().mBuildIndex, SceneControllerBase::VS_TABLE);
    // The folder lies under the client's replay root and not in a folder of the test, so it would
    // outlive the test if it were not removed here.
    std::filesystem::remove_all(folder);
}

// The whole road: a VS match against the computer, recorded by the engine, uploaded to the stand-in's
// storage under a recorded replay; the history has no folder for it, downloads it and the VS table plays
// it to its result.
TEST_F(MatchHistorySceneTest, AMissingReplayIsDownloadedAndTheVSReplayReachesItsResult) {
    // Signed in first: the sign-in loads the engine's tables the recording and the replay both use.
    AliceToHistory();
    // The replay speed is raised and the computer player's pause is set to zero milliseconds,
    // which keeps the waits below short. TearDown clears these settings again.
    GameplayEngine::SettingsReader::AddExtraSettings(
        "REPLAY_SPEED,5000\nCOMBO_SWITCH,0\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0", "history test");
    // The recording.
    const std::filesystem::path recording = mServerFolder.Path() / "recorded.txt";
    {
        using GameplayEngine::OfflineMatchHost;
        const auto seats = OfflineMatchHost::VSSeats();
        // A replay log that is still open is closed first, and the new one is opened before the
        // host starts, so the file holds the match from its first command.
        GameplayEngine::QVLogger::CloseReplayLog();
        GameplayEngine::QVLogger::InitReplay(recording.string(), false);
        OfflineMatchHost::Options options;
        options.mGameSpeed = 5000;
        options.mHumanOnAISupport = true;
        OfflineMatchHost host(options);
        host.StartFromSetUp(OfflineMatchHost::VSSetUpEnvelope(seats, OfflineMatchHost::DefaultVSScenes(), 5),
                            {seats[0].mPlayerID, seats[1].mPlayerID});
        // The host plays on its own and not on stepped frames, so this wait uses the real clock,
        // with a limit of 120 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ResultShows(*host.GetHuman()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The loop ends on the result or on the deadline; this tells the two apart.
        ASSERT_TRUE(ResultShows(*host.GetHuman()));
        // The host is stopped before the log is closed, so the file is complete when it is read
        // below.
        host.Stop();
        GameplayEngine::QVLogger::CloseReplayLog();
    }
    std::ifstream in(recording, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(log.empty());

    // Played from here on, the engine asks the client for the replay flag.
    InstallClientEngineServices();
    PalaceClient::VS::VSSceneManager::Register(*mRuntime);
    PalaceClient::VS::VSSceneManager* table = nullptr;
    // The builder stores the scene's manager in a local captured by reference. It stays null until
    // the VS table is loaded, so the wait for the replay checks it before using it.
    mRuntime->Scenes().RegisterScene(
        SceneControllerBase::VS_TABLE, PalaceClient::VS::VSSceneManager::SCENE_NAME,
        [&table](Platform::Runtime& rt) { table = PalaceClient::VS::VSSceneManager::Build(rt, true); });
    // The replay recorded as the game's upload records it, its log in the storage.
    const std::string mid = "2026-12-28-10-15-00-" + DataCtr::Instance().UserData.UID();
    const auto answer =
        mServer.Rest().Answer(Palace::DevServer::FormRequest{"addmatchreplay",
                                                             {{"UID", DataCtr::Instance().UserData.RealUID},
                                                              {"clientKey", DataCtr::Instance().ClientKey},
                                                              {"MID", mid},
                                                              {"gameType", "VS-AI"},
                                                              {"gameResult", "Win"}}});
    ASSERT_EQ(answer.first, 200) << answer.second;
    // The server chooses the path and returns it. The log has to be stored under exactly that
    // path, because the list later gives the same path to the download.
    const std::string path = Json::parse(answer.second).value("filePath", "");
    ASSERT_FALSE(path.empty()) << answer.second;
    mServer.Storage().Store(path, log);
    S3Ctr::Config().mBucket = mServer.Storage().Bucket();
    S3Ctr::Config().mOssBase = mServer.Addresses().mStorageOssBase;
    S3Ctr::Config().mS3Base = mServer.Addresses().mStorageS3Base;
    S3Ctr::Config().mExtraCaFile = mServer.Addresses().mCaFile;

    ShowList();
    ASSERT_TRUE(StepUntil([this] { return List()->Rows().size() >= 2 || List()->Rows().size() == 1; }));
    // The seeded Classic record comes first in the server's list: ours, the newest, is on top.
    ASSERT_TRUE(
        StepUntil([&] { return LabelAt(std::string(GRID) + "/Row0/game_time") == "2026-12-28 10:15:00"; }));
    const std::filesystem::path folder = MatchHistoryRules::ReplayFolder(
        ReplayerLogger::GetReplayRootPath(), DataCtr::Instance().UserData.UID(),
        DataCtr::Instance().UserData.UserName, mid);
    // A folder left by an earlier run would start as a local replay and skip the download that is
    // tested here.
    std::filesystem::remove_all(folder);
    Click(std::string(GRID) + "/Row0/background");
    ASSERT_TRUE(StepUntil([&] { return table != nullptr && table->isReplayStarted; }, 3000))
        << "the download did not start the replay";
    EXPECT_EQ(Sent("getremotestorageauthtoken"), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "CommandList.txt"));
    std::shared_ptr<GameplayEngine::GameplayInstance> instance =
        UIDictionary::Instance()->MainGameplayInstance();
    ASSERT_NE(instance, nullptr);
    // The wait ends on an engine exception too, so a broken replay is reported at once with its
    // message instead of after all 6000 frames.
    ASSERT_TRUE(StepUntil(
        [&] {
            return ResultShows(*instance) ||
                   GameplayEngine::QVExceptionWorker::PeekException().mShowException;
        },
        6000));
    EXPECT_FALSE(GameplayEngine::QVExceptionWorker::PeekException().mShowException)
        << GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage;
    // The replay has run to its result by now, and none of its actions may have gone out to a
    // server.
    EXPECT_TRUE(mSocket->mSent.empty());
    std::filesystem::remove_all(folder);
}

// The screens that send their requests straight to the HTTP client (history, detail, friends,
// leaderboard) log each answer, and an answer may carry secrets: a user record's token, the client key,
// the team-chat key. None of their values, nor the session's own client key or the password typed at the
// sign-in, reaches the log.
TEST_F(MatchHistorySceneTest, DirectRequestsLogTheirAnswersWithoutTokensKeysOrThePassword) {
    std::vector<std::string> lines;
    // Lines are added on the thread that logs them while the test reads them on its own, so each
    // access to the list takes this lock.
    std::mutex lock;
    GameplayEngine::QVLogger::SetConsoleSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    });
    // The sink is put back however the test ends: it writes into this test's locals.
    struct SinkBack {
        // This object is declared after the lines and the lock and is therefore destroyed before
        // them, so the sink is gone by the time they are.
        ~SinkBack() { GameplayEngine::QVLogger::SetConsoleSink(nullptr); }
    } sinkBack;
    // Each secret has a value of its own, so a failure names the field that got through. They are
    // placed at several depths: at the top of an answer, inside matchInfo and data, and in an
    // object within an array for the board.
    const std::string secrets =
        R"("token":"TOKEN-SECRET-1","clientKey":"KEY-SECRET-2","ClientKey":"KEY-SECRET-3","slackKey":"SLACK-SECRET-4")";
    AnswerList({Entry("20261201080000-0-0-1001", "CLASSIC-Human", "Lose")});
    Fault(
        "matchinfo", RestFault::Kind::BODY,
        R"({"result":"success","message":"",)" + secrets +
            R"(,"matchInfo":{"playerIDList":["1001"],"scoreList":[3],"winnerIDList":["1001"],"token":"TOKEN-SECRET-5"}})");
    Fault("getinfo", RestFault::Kind::BODY,
          R"({"result":"success","message":"","data":{"uid":1001,"name":"Alice",)" + secrets + "}}");
    Fault("getfriendlist", RestFault::Kind::BODY,
          R"({"result":"success","message":"","friendList":[1002],"RequestList":[],)" + secrets + "}");
    Fault("getleadboard", RestFault::Kind::BODY,
          R"({"result":"success","message":"","content":[[1001,50]],"extra":[{"token":"TOKEN-SECRET-6"}]})");
    // The answers are logged (so the check below looks at them) when they come, on the client's thread.
    const auto logged = [&](const std::string& piece) {
        // The lambda locks for itself, so it must not be called with the lock already held.
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(piece) != std::string::npos; });
    };
    AliceToHistory();
    ASSERT_TRUE(StepUntil([this] { return List()->Rows().size() == 1; }));
    Click(std::string(GRID) + "/Row0/background");
    ASSERT_TRUE(StepUntil([this] { return List()->mMatchDetailDialog->Completed(); }));
    // Each wait looks for a harmless piece of the answer in the log. Without this proof that the
    // answer was logged, the search for secrets would also pass on a log that never held it.
    ASSERT_TRUE(StepUntil([&] { return logged("matchInfo"); }));
    SceneControllerBase::SwitchToFriendScene();
    ASSERT_TRUE(StepUntil([&] { return Scene() == "friendScene" && logged("friendList"); }));
    SceneControllerBase::SwitchToLeaderBoardScene();
    ASSERT_TRUE(StepUntil([&] { return Scene() == "leaderBoardScene" && logged("[[1001,50]]"); }));
    GameplayEngine::QVLogger::SetConsoleSink(nullptr);

    const std::vector<std::string> never = {"TOKEN-SECRET-1",
                                            "KEY-SECRET-2",
                                            "KEY-SECRET-3",
                                            "SLACK-SECRET-4",
                                            "TOKEN-SECRET-5",
                                            "TOKEN-SECRET-6",
                                            DataCtr::Instance().ClientKey,
                                            "alice-pass"};
    // An empty text is found in any line, so the search below needs a real key to be meaningful.
    ASSERT_FALSE(DataCtr::Instance().ClientKey.empty());
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& secret : never) {
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(secret), std::string::npos) << secret << " logged: " << line;
    }
}

} // namespace
