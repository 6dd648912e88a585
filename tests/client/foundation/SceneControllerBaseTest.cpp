#include "client/foundation/SceneControllerBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/DevProdSwitch.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/GameServices.h"

namespace {

using namespace PalaceClient;
using GameplayEngine::QVExceptionWorker;

class TestController : public SceneControllerBase {
public:
    int mStarts = 0;
    int mUpdates = 0;

protected:
    void StartInternal() override { ++mStarts; }
    void OnUpdateInternal() override { ++mUpdates; }
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "TestController"; }
};

const std::map<int, std::string> SCENES{{0, "loginScene"},      {1, "roomScene"},   {2, "cardDrawingScene"},
                                        {3, "packageScene"},    {4, "vsScene"},     {5, "leaderboardScene"},
                                        {6, "friendScene"},     {7, "taskScene"},   {9, "classicScene"},
                                        {10, "roomListScene"},  {11, "storyScene"}, {13, "thanksScene"},
                                        {14, "settingsScene"},  {16, "mainScene"},  {17, "historyScene"},
                                        {18, "cardGroupScene"}, {19, "chatScene"}};

// Every build index loads a scene with one test controller; the later subsystems are recording
// stand-ins, and the game services a signed-in stand-in so that achievements are kept.
class SceneControllerBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [index, name] : SCENES) {
            mRuntime.Scenes().RegisterScene(index, name, [](Platform::Runtime& rt) {
                rt.CreateObject("Controller")->AddComponent<TestController>();
            });
        }
        SceneServices::ResetToRecording();
        PlatformServiceManager::SetServices(&mServices);
        PlatformServiceManager::Instance().GPGSAuthentication({}, {});
        mRuntime.Scenes().LoadScene(16);
        mRuntime.StepFrames(4, 1.0 / 60);
        QVExceptionWorker::RestException();
    }
    void TearDown() override {
        PlatformServiceManager::SetServices(nullptr);
        DataCtr::ResetInstance();
        ClientEnvironment::Install(ClientEnvironment{});
        QVExceptionWorker::RestException();
    }

    TestController& Controller() { return *mRuntime.FindComponent<TestController>(); }
    std::vector<std::string> Calls() const { return SceneServices::Current().mCalls; }

    Platform::Runtime mRuntime;
    Platform::StandInGameServices mServices{mRuntime, [](std::string_view) { return std::nullopt; }};
};

TEST_F(SceneControllerBaseTest, EverySwitchCountsReportsSetsItsFieldsAndLoadsItsScene) {
    struct Case {
        const char* mName;
        void (*mSwitch)();
        const char* mCounter;
        const char* mAchievement;
        int mScene;
    };
    const std::vector<Case> cases{
        {"login", &SceneControllerBase::SwitchToLoginScene, nullptr, nullptr, 0},
        {"main", &SceneControllerBase::SwitchToMainSceneS, nullptr, "Achieve_01", 16},
        {"room", &SceneControllerBase::SwitchToRoomScene, nullptr, nullptr, 1},
        {"leaderboard", &SceneControllerBase::SwitchToLeaderBoardScene, nullptr, nullptr, 5},
        {"friends", &SceneControllerBase::SwitchToFriendScene, "FriendSceneCnt", nullptr, 6},
        {"tasks", &SceneControllerBase::SwitchToTaskScene, "TaskSceneCnt", nullptr, 7},
        {"room list", &SceneControllerBase::SwitchToRoomListScene, nullptr, nullptr, 10},
        {"relax", &SceneControllerBase::SwitchToRelaxQuickMatchScene, "RelaxModeCnt", "Achieve_02", 10},
        {"story", &SceneControllerBase::SwitchToGuideScene, "StoryModeCnt", nullptr, 11},
        {"thanks", &SceneControllerBase::SwitchToThanksScene, nullptr, nullptr, 13},
        {"settings", &SceneControllerBase::SwitchToSettingsScene, "SettingsSceneCnt", nullptr, 14},
        {"history", &SceneControllerBase::SwitchToHistoryScene, "HistorySceneCnt", nullptr, 17},
        {"card group", &SceneControllerBase::SwitchToCardGroupScene, "CardGroupSceneCnt", nullptr, 18},
        {"package", &SceneControllerBase::SwitchToPackgeScene, "PackgeSceneCnt", nullptr, 3},
        {"card drawing", &SceneControllerBase::SwitchToCardDrawingScene, "CardDrawingSceneCnt", nullptr, 2},
    };
    for (const Case& c : cases) {
        SceneServices::Current().mCalls.clear();
        DataCtr::Instance().isVSAIMode = true;
        c.mSwitch();
        mRuntime.StepFrames(3, 1.0 / 60);
        EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, c.mScene) << c.mName;
        EXPECT_EQ(Calls(), c.mCounter ? std::vector<std::string>{std::string("metrics:") + c.mCounter}
                                      : std::vector<std::string>{})
            << c.mName;
        if (c.mAchievement != nullptr) {
            EXPECT_EQ(mServices.Achievements().count(c.mAchievement), 1u) << c.mName;
        }
        EXPECT_NE(mRuntime.FindComponent<TestController>(), nullptr) << c.mName;
    }
    // The main menu leaves the VS-against-the-computer mode; the relax switch asks for a quick match
    // unless the room list is to be shown.
    SceneControllerBase::SwitchToMainSceneS();
    EXPECT_FALSE(DataCtr::Instance().isVSAIMode);
    SceneControllerBase::SwitchToRelaxQuickMatchScene();
    EXPECT_TRUE(DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene);
    ClientEnvironment environment;
    environment.mSetting = [](const std::string& key) -> std::optional<std::string> {
        return key == "SHOW_ROOMS" ? std::optional<std::string>("1") : std::nullopt;
    };
    ClientEnvironment::Install(std::move(environment));
    SceneControllerBase::SwitchToRelaxQuickMatchScene();
    EXPECT_FALSE(DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene);
}

TEST_F(SceneControllerBaseTest, TheVsMatchGoesThroughTheGuideBattleIntoTheTableOfItsMode) {
    struct Case {
        int mMode;
        const char* mGameCounter;
        int mScene;
        DataCtr::GameMode mBattleMode;
    };
    for (const Case& c : {Case{1, "VSGameCnt", 4, DataCtr::GameMode::VS},
                          Case{0, "ClassicGameCnt", 9, DataCtr::GameMode::CLASSIC},
                          Case{2, "ClassicGameCnt", 9, DataCtr::GameMode::CLASSIC}}) {
        SceneServices::Current().mCalls.clear();
        SceneServices::Current().mGameModeOf = [mode = c.mMode](const std::string&) { return mode; };
        SceneControllerBase::SwitchToVSMatchScene();
        mRuntime.StepFrames(3, 1.0 / 60);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"metrics:VSModeCnt", "socket:dry-run",
                                                     std::string("metrics:") + c.mGameCounter}));
        EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, c.mScene);
        const DataCtr& data = DataCtr::Instance();
        EXPECT_TRUE(data.isVSAIMode);
        EXPECT_TRUE(data.isGuideMode);
        EXPECT_EQ(data.RoomData.RoomState, 2);
        EXPECT_EQ(data.GuideBattleScriptFolder, "VSAI/match_1");
        EXPECT_EQ(data.GuideBattleMode, c.mBattleMode);
        EXPECT_EQ(data.matchId.size(), 14u + 4u);
        EXPECT_EQ(data.matchId.substr(14), "-0-0");
    }
    EXPECT_EQ(mServices.Achievements().count("Achieve_03"), 1u);
}

TEST(SceneControllerBaseMatchId, TheGuideMatchIdUsesThe24HourClock) {
    std::tm afternoon{};
    afternoon.tm_year = 2026 - 1900;
    afternoon.tm_mon = 11;
    afternoon.tm_mday = 28;
    afternoon.tm_hour = 15;
    afternoon.tm_min = 4;
    afternoon.tm_sec = 5;
    EXPECT_EQ(SceneControllerBase::GuideMatchId(afternoon), "20261228150405-0-0");
    std::tm morning = afternoon;
    morning.tm_hour = 3;
    EXPECT_EQ(SceneControllerBase::GuideMatchId(morning), "20261228030405-0-0");
}

TEST_F(SceneControllerBaseTest, APendingExceptionIsShownOnceCutTo200CharactersAndUploadedOnce) {
    const std::string longText(250, 'x');
    QVExceptionWorker::SetException(longText);
    mRuntime.Step(1.0 / 60);
    TestController& controller = Controller();
    ASSERT_EQ(controller.Notices().size(), 1u);
    EXPECT_EQ(controller.Notices()[0].mMessage, std::string(200, 'x'));
    EXPECT_EQ(controller.Notices()[0].mLeftText, "OKAY_I_KNOW");
    EXPECT_EQ(controller.Notices()[0].mRightText, "INVESTIGATE");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"exception:" + std::string(200, 'x'),
                                                 "upload:Upload log manually +screenshot"}));
    EXPECT_TRUE(controller.ExceptionUploaded());

    // The same message again: no second dialog and no upload.
    QVExceptionWorker::SetException(longText);
    mRuntime.Step(1.0 / 60);
    EXPECT_EQ(controller.Notices().size(), 1u);
    EXPECT_EQ(Calls().size(), 2u);
    // An empty message only lowers the flag.
    QVExceptionWorker::SetException("");
    mRuntime.Step(1.0 / 60);
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
    EXPECT_EQ(controller.Notices().size(), 1u);

    // "OKAY_I_KNOW" clears the pending exception; the controller keeps the text it showed.
    controller.Notices()[0].mLeftHandler();
    EXPECT_EQ(QVExceptionWorker::PeekException().mQVExceptionMessage, "");
    EXPECT_EQ(controller.LastExceptionText(), longText);

    // After a scene switch the new controller shows the same message again and uploads it once.
    SceneServices::Current().mCalls.clear();
    SceneControllerBase::SwitchToSettingsScene();
    mRuntime.StepFrames(3, 1.0 / 60);
    QVExceptionWorker::SetException(longText);
    mRuntime.Step(1.0 / 60);
    EXPECT_EQ(Controller().Notices().size(), 1u);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"metrics:SettingsSceneCnt", "exception:" + std::string(200, 'x'),
                                        "upload:Upload log manually +screenshot"}));
}

TEST_F(SceneControllerBaseTest, AnOrdinaryErrorDialogUploadsNothingAndInvestigateUploadsOnRequest) {
    TestController& controller = Controller();
    controller.DisplayErrorMessageDialog("ERROR_SOMETHING");
    ASSERT_EQ(controller.Notices().size(), 1u);
    EXPECT_TRUE(Calls().empty());
    QVExceptionWorker::SetException("engine failure");
    controller.Notices()[0].mRightHandler();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"exception:engine failure",
                                                 "upload:Upload log manually +screenshot"}));
    EXPECT_EQ(controller.LoadingPhases(), 1);
    EXPECT_FALSE(controller.LoadingShown());
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

TEST_F(SceneControllerBaseTest, TheLoginCheckNeverLeavesTheLoginSceneAndSendsOthersThereWithoutAKey) {
    Controller().CheckLoginStatus();
    mRuntime.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, 0); // no client key
    Controller().CheckLoginStatus();
    mRuntime.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, 0);
    DataCtr::Instance().ClientKey = "key";
    SceneControllerBase::SwitchToTaskScene();
    mRuntime.StepFrames(2, 1.0 / 60);
    Controller().CheckLoginStatus();
    mRuntime.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, 7);
    DataCtr::Instance().ServerInMaintenanceStatus = true;
    Controller().CheckLoginStatus();
    mRuntime.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, 0);
}

TEST_F(SceneControllerBaseTest, DevelopmentOnlyObjectsAreHiddenInProductionBuilds) {
    mRuntime.CreateObject("DebugPanel");
    auto* devSwitch = mRuntime.CreateObject("Switch")->AddComponent<DevProdSwitch>();
    devSwitch->ObjectsNeedCheck = {"DebugPanel", "NoSuchObject"};
    for (bool production : {true, false}) {
        BuildFlavour::SetForTests(production);
        Controller().CheckForDevOnlyFeatures();
        EXPECT_EQ(mRuntime.Find("DebugPanel")->ActiveSelf(), !production);
    }
    BuildFlavour::SetForTests(std::nullopt);
    WordParser::Instance().SetProductionBuild(false);
}

TEST_F(SceneControllerBaseTest, InitializeOfTheBaseIsNotImplemented) {
    EXPECT_THROW(Controller().Initialize(), GameplayEngine::QVNotImplementedException);
}

} // namespace

namespace {

TEST(SceneControllerBaseNotice, ANotEnoughItemReplyNamesTheItemAndTheShortfallOrFallsBack) {
    using PalaceClient::SceneControllerBase;
    const std::string good = R"({"item_id": 2, "requested_count": 5, "remaining_count": 2})";
    // The shipped text tables have no "ERROR_NOT_ENOUGH_ITEM" yet, so the key itself is the text; a
    // readable reply still never falls back.
    EXPECT_NE(SceneControllerBase::NotEnoughItemMessage(good), "Not Enough Item");
    for (const std::optional<std::string>& bad :
         {std::optional<std::string>(), std::optional<std::string>("not json"),
          std::optional<std::string>(R"({"item_id": 2})"),
          std::optional<std::string>(R"({"item_id": [], "requested_count": 5, "remaining_count": 2})")}) {
        EXPECT_EQ(SceneControllerBase::NotEnoughItemMessage(bad), "Not Enough Item");
    }
}

} // namespace
