/*
 * Drives the older menu, room panel and developer components through their public methods, then
 * checks scene flags, the pending scene load, console lines and the requests a development server
 * received. LegacyScreensTest forces a development build; LegacyMenuTest adds registered scenes
 * and an initialized menu. The two room fixtures sign in against the server, and the last one also
 * opens a render device so that taps pass through the UI system. Build flavour, DataCtr and the
 * socket client are shared by the process, so tests that change the flavour or the socket put them
 * back.
 */
#include "client/legacy/LegacyMainScreens.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/legacy/DeveloperComponents.h"
#include "client/legacy/RoomReadyCtr.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/RoomText.h"
#include "client/net/QVSocketCtr.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/lobby/RoomSceneFixture.h"

namespace {

using namespace PalaceClient;
using nlohmann::ordered_json;
using RoomText::SetActive;
using RoomText::SetLabel;

class LegacyScreensTest : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        BuildFlavour::SetForTests(false);
    }
    void TearDown() override {
        // Clearing the override matters even after a test that set its own flavour, since the
        // value would otherwise carry over into later tests of the process.
        BuildFlavour::SetForTests(std::nullopt);
        ClientFixture::TearDown();
    }
    // Builds a room list answer with ids counting up from 300. Rooms(3, 1) gives 300, 301 and 302,
    // where 301 carries the extra type "test"; a testIndex of -1 matches no room, so none is
    // marked.
    static ordered_json Rooms(int count, int testIndex) {
        ordered_json answer;
        answer["data"] = ordered_json::array();
        for (int i = 0; i < count; ++i) {
            ordered_json room{{"roomID", 300 + i}, {"typeList", ordered_json::array({"classic"})}};
            if (i == testIndex)
                room["typeList"].push_back("test");
            answer["data"].push_back(room);
        }
        return answer;
    }
    // Reads the slots' own active flags in slot order, so the result does not depend on whether a
    // parent of the slots is hidden.
    static std::vector<bool> Shown(const MainSceneCtr& menu) {
        std::vector<bool> shown;
        for (auto* slot : menu.displayItems)
            shown.push_back(slot->ActiveSelf());
        return shown;
    }
};

TEST_F(LegacyScreensTest, ATestRoomLeavesItsSlotEmptyExceptForTesters) {
    MainSceneCtr* menu = MainSceneCtr::Build(*mRuntime);
    ASSERT_NE(menu, nullptr);
    menu->Initialize();
    struct Row {
        std::optional<std::string> mUserType;
        std::vector<bool> mShown;
    };
    // Rooms keep their position in the answer. With room 301 hidden, slot 1 stays empty and room
    // 302 remains in slot 2 instead of moving up, which the label check for "302" below confirms.
    const std::vector<bool> gap{true, false, true, false, false, false, false, false, false, false};
    const std::vector<bool> all{true, true, true, false, false, false, false, false, false, false};
    // A missing user type is treated like "normal"; of these three rows, just "tester" sees the
    // marked room.
    const Row rows[] = {{std::nullopt, gap}, {std::string("normal"), gap}, {std::string("tester"), all}};
    for (const Row& row : rows) {
        DataCtr::Instance().UserType = row.mUserType;
        // The same menu is filled again for each row, so a slot hidden for one user type must come
        // back when the next one may see it.
        menu->DisplayRoomList(Rooms(3, 1));
        EXPECT_EQ(Shown(*menu), row.mShown) << row.mUserType.value_or("none");
    }
    EXPECT_EQ(menu->displayItems[2]->FindChild("Number")->GetComponent<Platform::UI::UILabel>()->Text(),
              "302");
    // Twelve rooms fill the ten slots; the rest are not shown.
    DataCtr::Instance().UserType.reset();
    menu->DisplayRoomList(Rooms(12, -1));
    // Slot 9 holds id 300 + 9 = 309, and rooms 310 and 311 have no slot.
    EXPECT_EQ(menu->roomListIDs[9], "309");
    EXPECT_EQ(Shown(*menu), std::vector<bool>(10, true));
}

TEST_F(LegacyScreensTest, TheRoomPanelWorksOneStepEveryElevenFrames) {
    RoomReadyCtr* panel = RoomReadyCtr::Build(*mRuntime);
    ASSERT_NE(panel, nullptr);
    DataCtr::Instance().RoomData.RoomState = 0;
    StepFrames(1); // the panel starts
    // Counting from a starting value keeps the first frame out of the sum. Any 33 consecutive
    // frames hold three steps at one step per 11 frames, wherever the panel's frame count stands.
    const int before = panel->mSteps;
    StepFrames(33);
    EXPECT_EQ(panel->mSteps - before, 3);
    // In a match the panel rests.
    DataCtr::Instance().RoomData.RoomState = 2;
    // The same 33 frames would bring three more steps if the room state did not stop them.
    StepFrames(33);
    EXPECT_EQ(panel->mSteps - before, 3);
}

TEST_F(LegacyScreensTest, TheRoomPanelRefusesSeatsOutsideTheRoom) {
    RoomReadyCtr* panel = RoomReadyCtr::Build(*mRuntime);
    // The panel gets one frame to start before messages are handed to it directly.
    StepFrames(1);
    RoomDataContent& room = DataCtr::Instance().RoomData;
    room.PlayerState = {RoomDataContent::HOST, RoomDataContent::NOT_READY, RoomDataContent::INVALID,
                        RoomDataContent::INVALID};
    // The copy shows that a refused message changes nothing: the panel has to check a message
    // before it writes any seat state.
    const auto before = room.PlayerState;
    // The room has seats 0 to 3. Three of the messages name seats 7, -1 and 4, just outside or far
    // outside that range; the remaining one names the valid seat 1 but carries content 9.
    for (const char* bad : {R"({"clientActionID":2,"data":{"initUser":[7]}})",
                            R"({"clientActionID":2,"data":{"initUser":[-1]}})",
                            R"({"clientActionID":6,"data":{"initUser":[1],"content":9}})",
                            R"({"clientActionID":1,"data":{"initUser":[4],"content":"3"}})"}) {
        EXPECT_THROW(panel->Handle(nlohmann::json::parse(bad)), std::exception) << bad;
        EXPECT_EQ(room.PlayerState, before) << bad;
    }
    // A ready of seat 1 and its cancel toggle the seat.
    panel->Handle(nlohmann::json::parse(R"({"clientActionID":2,"data":{"initUser":[1]}})"));
    EXPECT_EQ(room.PlayerState[1], RoomDataContent::READY);
    EXPECT_TRUE(panel->readyIcons[1]->ActiveSelf());
    panel->Handle(nlohmann::json::parse(R"({"clientActionID":3,"data":{"initUser":[1]}})"));
    EXPECT_EQ(room.PlayerState[1], RoomDataContent::NOT_READY);
    EXPECT_FALSE(panel->readyIcons[1]->ActiveSelf());
}

// The production calls come first, so the later non-null ABLoad instance also shows that an
// earlier null answer is not remembered once the flavour changes.
TEST_F(LegacyScreensTest, DeveloperScreensAreLeftOutOfAProductionBuild) {
    BuildFlavour::SetForTests(true);
    EXPECT_EQ(MainSceneCtr::Build(*mRuntime), nullptr);
    EXPECT_EQ(RoomReadyCtr::Build(*mRuntime), nullptr);
    EXPECT_EQ(ABLoad::instance(), nullptr);
    BuildFlavour::SetForTests(false);
    ASSERT_NE(ABLoad::instance(), nullptr);
    EXPECT_EQ(ABLoad::instance()->status, "Waiting for user interaction");
    // The instance is shared by the process, so it is dropped here to keep it from reaching later
    // tests.
    ABLoad::ResetInstance();
}

TEST_F(LegacyScreensTest, TheInterpretersFactorialOfFiveIs120) {
    EXPECT_EQ(ManualTest::Factorial(), 120);
}

TEST_F(LegacyScreensTest, TheExtraTestReportsEvery300Frames) {
    auto* extra = mRuntime->CreateObject("ExtraTest")->AddComponent<ExtraTest>();
    // 601 frames contain two full spans of 300 with one frame to spare, and stay well short of the
    // third report.
    StepFrames(601);
    EXPECT_EQ(extra->mReports, 2);
}

// Every scene the older menu can ask for is there (empty), so that the request shows as the pending load.
class LegacyMenuTest : public LegacyScreensTest {
protected:
    void SetUp() override {
        LegacyScreensTest::SetUp();
        // Registers indices 0 to 20, which covers the numeric targets used below, with loaders
        // that build nothing.
        for (int index = 0; index <= 20; ++index)
            mRuntime->Scenes().RegisterScene(index, "scene" + std::to_string(index),
                                             [](Platform::Runtime&) {});
        mMenu = MainSceneCtr::Build(*mRuntime);
        ASSERT_NE(mMenu, nullptr);
        mMenu->Initialize();
    }
    // Gives the build index of the requested scene, or -1 when no load is pending, so a missing
    // request cannot be mistaken for scene 0.
    int Pending() const {
        const auto pending = mRuntime->Scenes().PendingScene();
        return pending ? pending->mBuildIndex : -1;
    }
    MainSceneCtr* mMenu = nullptr;
};

TEST_F(LegacyMenuTest, TheMenusSceneButtonsAskForTheirScenes) {
    struct Row {
        const char* mName;
        std::function<void(MainSceneCtr&)> mPress;
        int mScene;
    };
    // Each row pairs a menu method with the scene index it must request. The name serves only as
    // the failure message, and two routes to the same scene, such as GroupMainCtr and WindowCtr
    // with "OpenGroupMain", have rows of their own.
    const Row rows[] = {
        {"ShowLeadBoard", [](MainSceneCtr& m) { m.ShowLeadBoard(); }, SceneControllerBase::LEADERBOARD},
        {"ShowFriend", [](MainSceneCtr& m) { m.ShowFriend(); }, SceneControllerBase::FRIENDS},
        {"ShowTask", [](MainSceneCtr& m) { m.ShowTask(); }, 7},
        {"ShowGuide", [](MainSceneCtr& m) { m.ShowGuide(); }, 11},
        {"GroupMainCtr", [](MainSceneCtr& m) { m.GroupMainCtr(); }, 10},
        {"WindowCtr OpenGroupMain", [](MainSceneCtr& m) { m.WindowCtr("OpenGroupMain"); }, 10},
        {"UpdateInformation", [](MainSceneCtr& m) { m.UpdateInformation(); }, 14},
        {"showUserDetail", [](MainSceneCtr& m) { m.showUserDetail(); }, 14},
        {"ShowDebugTest", [](MainSceneCtr& m) { m.ShowDebugTest(); }, 12},
        {"backToLogin", [](MainSceneCtr& m) { m.backToLogin(); }, 0},
    };
    for (const Row& row : rows) {
        // Scene 3 is requested again before each press. Without that, the second of two
        // neighbouring rows with the same target, such as the two that expect 14, would pass on
        // the request left by the first. No frame runs in between, so the request stays pending.
        mRuntime->Scenes().LoadScene(3);
        row.mPress(*mMenu);
        EXPECT_EQ(Pending(), row.mScene) << row.mName;
    }
    // These ask for nothing.
    mRuntime->Scenes().LoadScene(3);
    mMenu->WindowCtr("StartGame");
    mMenu->WindowCtr("Register");
    mMenu->ShowShop();
    mMenu->OnInviteAcceptButtonClick();
    EXPECT_EQ(Pending(), 3);
    // This entry is expected to throw instead of requesting a scene.
    EXPECT_THROW(mMenu->OpenCameraStoryScene(), GameplayEngine::QVException);
}

TEST_F(LegacyMenuTest, TheReplayButtonPlaysTheTestFolderInDevelopmentBuildsOnly) {
    PalaceClientTests::ConsoleLines lines;
    DataCtr& data = DataCtr::Instance();
    // No test folder: nothing happens.
    mRuntime->Scenes().LoadScene(3);
    mMenu->ShowReplay();
    EXPECT_EQ(Pending(), 3);
    EXPECT_NE(data.RoomData.RoomState, 2);
    // The menu looks for replay/test under the persistent data folder. The test puts no file in
    // it, so the folder's existence is what the development press below depends on.
    const auto folder = FoundationSession().PersistentDataFolder() / "replay" / "test";
    std::filesystem::create_directories(folder);
    // A shipped build says it is not there, whatever the folder holds.
    BuildFlavour::SetForTests(true);
    mMenu->ShowReplay();
    EXPECT_EQ(Pending(), 3);
    EXPECT_GE(lines.Count("NOT_AVAILABLE"), 1);
    BuildFlavour::SetForTests(false);
    mMenu->ShowReplay();
    // Starting a replay records the folder to play, sets the room state to 2 and puts the socket
    // client into a dry run that reports itself as connected, so playback needs no server.
    EXPECT_EQ(data.PlayerChooseToPlay, folder.string());
    EXPECT_EQ(data.RoomData.RoomState, 2);
    EXPECT_TRUE(QVSocketCtr::Instance().DryRun.load());
    EXPECT_TRUE(QVSocketCtr::Instance().IfConnected());
    EXPECT_NE(Pending(), 3);
    // The socket client is a singleton; left in a dry run, it would still claim to be connected in
    // later tests.
    QVSocketCtr::Instance().DryRun = false;
    QVSocketCtr::Instance().SetIfConnected(false);
}

TEST_F(LegacyMenuTest, AGuestIsSentToTheSettingsAndAKickedPlayerToldOnce) {
    PalaceClientTests::ConsoleLines lines;
    Stored::SetString("ifQuickLogin", "YES");
    // SetUp has already initialized the menu. The second call makes it read the quick login flag
    // stored just above, which is what brings up ReSendButton.
    mMenu->Initialize();
    ASSERT_TRUE(mMenu->ReSendButton->ActiveSelf());
    mRuntime->Scenes().LoadScene(3);
    mMenu->ReSendButton->GetComponent<Platform::UI::UIButton>()->Click();
    EXPECT_EQ(Pending(), 14);
    // The host's kick is told once, and no task notice shows without finished tasks.
    DataCtr::Instance().isKickedOutByRoomOwner = true;
    mMenu->CheckStatus();
    // One notice may appear in more than one console line, so the count after the first check is
    // the reference and the second check must not raise it.
    const int told = lines.Count("NOTICE_KICKED_BY_OWNER");
    EXPECT_GE(told, 1);
    mMenu->CheckStatus();
    EXPECT_EQ(lines.Count("NOTICE_KICKED_BY_OWNER"), told);
    // The first check uses up the flag, and that is why the notice does not repeat.
    EXPECT_FALSE(DataCtr::Instance().isKickedOutByRoomOwner);
    EXPECT_FALSE(mMenu->TaskNotice->ActiveSelf());
    EXPECT_FALSE(mMenu->TriggerNotice->ActiveSelf());
}

// The layout is 1440 units wide whatever the pixel width. A 1280 by 720 screen is then 1440 * 720
// / 1280 = 810 units high, so the top and bottom edges lie at 405 and -405 from the centre. The x
// values are compared with each other because both anchors share the right edge.
TEST_F(LegacyMenuTest, TheRightAnchorsSitAtTheEdgesOfAScreen1440UnitsWide) {
    // The screen size is static and outlives the test, so both values are saved here and restored
    // at the end.
    const int width = QVAutoAdjustPosition::sScreenWidth;
    const int height = QVAutoAdjustPosition::sScreenHeight;
    QVAutoAdjustPosition::sScreenWidth = 1280;
    QVAutoAdjustPosition::sScreenHeight = 720;
    mMenu->Initialize();
    EXPECT_FLOAT_EQ(mMenu->RightTopAnchor->LocalPosition().y, 405.0f);
    EXPECT_FLOAT_EQ(mMenu->RightBotAnchor->LocalPosition().y, -405.0f);
    EXPECT_FLOAT_EQ(mMenu->RightBotAnchor->LocalPosition().x, mMenu->RightTopAnchor->LocalPosition().x);
    QVAutoAdjustPosition::sScreenWidth = width;
    QVAutoAdjustPosition::sScreenHeight = height;
}

// The line count is the evidence: it reaches 1 in a development build and stays at 1 after the
// production call, which must say nothing. The empty propertyID shows that the call did not bind
// the view.
TEST_F(LegacyScreensTest, TheBindingTryOutOnlySaysItWasCalledAndBindsNothing) {
    PalaceClientTests::ConsoleLines lines;
    GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR);
    auto instance = GameplayEngine::InstanceManager::Create<GameplayEngine::HumanGameplayInstance>(
        GameplayEngine::InstanceManager::Registry::GAMEPLAY, "100", GameplayEngine::InstanceSettings());
    {
        auto* view = mRuntime->CreateObject("ExDTest")->AddComponent<ExDTest>();
        const GameplayEngine::IntProperty hp("100_HP", instance.get(), 7);
        view->ApplyChanges(hp);
        EXPECT_EQ(lines.Count("override function"), 1);
        EXPECT_TRUE(view->propertyID.empty());
        BuildFlavour::SetForTests(true);
        view->ApplyChanges(hp);
        EXPECT_EQ(lines.Count("override function"), 1);
    }
    GameplayEngine::InstanceManager::DeleteGPInstance("100");
}

class LegacyRoomRequestTest : public PalaceClientTests::RoomSceneFixture {};

// The first half covers an accepted bind, with the signed-in user's id in the request and no error
// line. The second makes the server refuse the same request and expects the menu's error line.
TEST_F(LegacyRoomRequestTest, TheMenuBindsThePushIdAndSaysSoWhenTheServerRefuses) {
    SignInToMenu();
    PalaceClientTests::ConsoleLines lines;
    MainSceneCtr* menu = MainSceneCtr::Build(*mRuntime);
    // Requests sent while signing in are dropped, so the front entry read below comes from after
    // this point.
    mServer.Control().ClearRequests();
    menu->BindRegisterIdWithUID();
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("bindregister").empty(); }, 600));
    StepFrames(5);
    std::string uid;
    const auto binds = mServer.Control().RequestsNamed("bindregister");
    // Request fields are a list of name and value pairs, so the wanted one is picked out by name;
    // uid stays empty if the field is absent, and the comparison then fails.
    for (const auto& [field, value] : binds.front().mFields)
        uid = field == "UID" ? value : uid;
    EXPECT_EQ(uid, ALICE);
    // The live menu under the older one binds through a request of its own name.
    const std::string answered = "bindregister/ Gate returns";
    ASSERT_TRUE(StepUntil([&] { return lines.Count(answered) == 1; }, 600));
    StepFrames(3);
    EXPECT_EQ(lines.Count("ERROR_SYSTEM_EXCEPT"), 0);
    // The server fails with ERROR_SOMETHING, yet the awaited line is ERROR_SYSTEM_EXCEPT: the menu
    // reports a key of its own and not the server's.
    Fault("bindregister", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_SOMETHING");
    menu->BindRegisterIdWithUID();
    EXPECT_TRUE(StepUntil([&] { return lines.Count("ERROR_SYSTEM_EXCEPT") >= 1; }, 600));
}

TEST_F(LegacyRoomRequestTest, TheTenthSlotJoinsTheTenthRoom) {
    SignInToMenu();
    MainSceneCtr* menu = MainSceneCtr::Build(*mRuntime);
    menu->Initialize();
    ordered_json answer;
    answer["data"] = ordered_json::array();
    // Ids run from 400 to 409, so slot 9 must yield 409, and a slot mix-up would show as a
    // different id in the request.
    for (int i = 0; i < 10; ++i)
        answer["data"].push_back({{"roomID", 400 + i}, {"typeList", ordered_json::array()}});
    menu->DisplayRoomList(answer);
    mServer.Control().ClearRequests();
    // JoinRoom receives the slot's scene object, not a room id, and has to find the room that
    // DisplayRoomList put there.
    menu->JoinRoom(*menu->displayItems[9]);
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("joinroom").empty(); }, 600));
    const auto joins = mServer.Control().RequestsNamed("joinroom");
    std::string roomID;
    for (const auto& [field, value] : joins.front().mFields)
        roomID = field == "roomID" ? value : roomID;
    EXPECT_EQ(roomID, "409");
}

// The older room panel in a window: a tap on a seat's picture, through the real hit test, opens that
// player's details from the server.
class LegacyRoomPanelDetailTest : public PalaceClientTests::RoomSceneFixture {
protected:
    void SetUp() override {
        RoomSceneFixture::SetUp();
        BuildFlavour::SetForTests(false);
        Platform::Gfx::RenderDevice::Options window;
        window.mWidth = 1280;
        window.mHeight = 720;
        std::string error;
        ASSERT_TRUE(mDevice.Open(window, &error)) << error;
        // The UI system is given the device's address, so the device is opened first.
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime, &mDevice);
    }
    void TearDown() override {
        // The UI system was built on both the runtime and the device, so it goes before either of
        // them is torn down.
        mUI.reset();
        RoomSceneFixture::TearDown();
        mDevice.Close();
        BuildFlavour::SetForTests(std::nullopt);
    }
    // Alice hosts seat 0 and Bob waits at seat 2; seats 1 and 3 are empty.
    RoomReadyCtr* PanelWithBob() {
        RoomReadyCtr* panel = RoomReadyCtr::Build(*mRuntime);
        RoomDataContent& room = DataCtr::Instance().RoomData;
        room.SetMyPosition(0);
        room.PlayerState = {RoomDataContent::HOST, RoomDataContent::INVALID, RoomDataContent::NOT_READY,
                            RoomDataContent::INVALID};
        room.RefreshUserData(0, DataCtr::Instance().UserData);
        // Empty seats get a record with the id "-1", so all four positions are filled and the
        // panel can index them.
        room.RefreshUserData(1, UserDataContent("-1"));
        UserDataContent bob(BOB);
        bob.UserName = "Bob";
        room.RefreshUserData(2, bob);
        room.RefreshUserData(3, UserDataContent("-1"));
        // The panel stands alone on the screen: the menu it was opened over goes out of sight.
        if (Platform::SceneObject* menu = mRuntime->Find("Canvas"))
            menu->SetActive(false);
        StepFrames(2);
        // The panel waits for its seats' records with the spinner up; here they are set already.
        if (LoadWaiting* waiting = LoadWaiting::Instance())
            waiting->hideWaitLoading();
        // A state of 0 or more counts as a taken seat, and its label shows the user's name; the
        // others show the empty-seat text. User data is read just for taken seats.
        for (int seat = 0; seat < 4; ++seat)
            SetLabel(
                panel->nameLables[static_cast<std::size_t>(seat)],
                DataCtr::Instance().RoomData.PlayerState.at(seat) >= 0
                    ? DataCtr::Instance().RoomData.UserInRoomData.at(static_cast<std::size_t>(seat))->UserName
                    : std::string("空位"));
        SetActive(panel->roomOwnerLables[0], true);
        StepFrames(1);
        return panel;
    }
    // Clicks through the UI system and runs one frame so that handlers take effect. The result
    // says whether the click landed, which separates a missed tap from a tap that was rightly
    // ignored.
    bool Tap(const std::string& path) {
        Platform::UI::UITestDriver driver(*mUI);
        const bool landed = driver.Click(path);
        StepFrames(1);
        return landed;
    }
    // An absent object or label gives "<missing>", so a test that expects empty text cannot pass
    // because the path is wrong.
    std::string LabelText(const std::string& name) const {
        Platform::SceneObject* object =
            mRuntime->Find("RoomPanel/UserDetailInfo/UserDetailInfoShow/Window/" + name);
        auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
        return label ? label->Text() : "<missing>";
    }
    // Checks the whole parent chain: a popup whose own flag is on still counts as hidden while a
    // parent is off.
    bool PopupShown() const {
        Platform::SceneObject* popup = mRuntime->Find("RoomPanel/UserDetailInfo/UserDetailInfoShow");
        return popup != nullptr && popup->ActiveInHierarchy();
    }
    // Saves the next frame as a PNG in the temp folder for viewing; nothing is compared with it,
    // and a picture of the same name is overwritten. The callback writes to a local variable, so
    // the step that delivers the frame has to run before this method returns.
    void Picture(const std::string& name) {
        Platform::Gfx::PixelImage image;
        mUI->CaptureNextFrame([&image](const Platform::Gfx::PixelImage& frame) { image = frame; });
        mRuntime->Step(mFrameTime);
        const auto folder = std::filesystem::temp_directory_path() / "palace-room-panel-screens";
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> png = image.EncodePng();
        std::ofstream out(folder / (name + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    int DetailRequests() { return static_cast<int>(mServer.Control().RequestsNamed("getinfo").size()); }

    // Declared before mUI, and members are destroyed in reverse order, so the UI system goes first
    // even when TearDown has not reset it.
    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
};

TEST_F(LegacyRoomPanelDetailTest, ATapOnASeatShowsItsPlayersRecordAndAnEmptySeatShowsNothing) {
    SignInToMenu();
    PanelWithBob();
    mServer.Control().ClearRequests();
    // An empty seat asks nothing and opens nothing.
    ASSERT_TRUE(Tap("RoomPanel/Seat2/UserInfo"));
    StepFrames(5);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(DetailRequests(), 0);
    // Bob's seat (the third) opens his record.
    ASSERT_TRUE(Tap("RoomPanel/Seat3/UserInfo"));
    // The popup opens within the tap's own frame, and its labels are filled later when the
    // server's answer arrives.
    EXPECT_TRUE(PopupShown());
    ASSERT_TRUE(StepUntil([this] { return LabelText("UIName") == "Bob"; }, 600)) << LabelText("UIName");
    EXPECT_EQ(LabelText("UIScore"), "1300");
    EXPECT_EQ(LabelText("UIJade"), "0");
    EXPECT_EQ(LabelText("UIBetray"), "0");
    const auto asked = mServer.Control().RequestsNamed("getinfo");
    ASSERT_EQ(asked.size(), 1u);
    std::string uid;
    for (const auto& [field, value] : asked.front().mFields)
        uid = field == "uid" ? value : uid;
    EXPECT_EQ(uid, BOB);
    Picture("room-panel-detail-1280x720");
    // The new size keeps the 16:9 shape, and the Close tap below then runs the hit test at that
    // size.
    mDevice.Resize(800, 450);
    StepFrames(2);
    Picture("room-panel-detail-800x450");
    // The popup's own button closes it; the panel's seats take taps again.
    ASSERT_TRUE(Tap("RoomPanel/UserDetailInfo/UserDetailInfoShow/Window/Close"));
    EXPECT_FALSE(PopupShown());
    Picture("room-panel-800x450");
}

TEST_F(LegacyRoomPanelDetailTest, ARefusedAnswerLeavesTheLabelsAsTheyWere) {
    SignInToMenu();
    PanelWithBob();
    Fault("getinfo", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_NO_SUCH_USER");
    mServer.Control().ClearRequests();
    ASSERT_TRUE(Tap("RoomPanel/Seat3/UserInfo"));
    ASSERT_TRUE(StepUntil([this] { return DetailRequests() == 1; }, 600));
    // The wait above ends when the server has received the request, which says nothing about the
    // reply. These frames give the refusal time to arrive before the labels are checked.
    StepFrames(30);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(LabelText("UIName"), "");
    EXPECT_EQ(LabelText("UIScore"), "");
}

} // namespace
