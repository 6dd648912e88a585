#include "client/lobby/RoomSceneManager.h"

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/bots/AIPlayerController.h"
#include "client/net/bots/Automata.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "tests/client/lobby/RoomSceneFixture.h"
#include "tests/support/ProcessThreads.h"

namespace {

using namespace PalaceClient;
using PalaceClientTests::RoomSceneFixture;
using Registry = GameplayEngine::InstanceManager::Registry;

// The road of an online Classic match, headless at a raised game speed: the menu's Classic button, the
// quick match, the room filling with three bots, everybody ready, the dealt table, and out to the menu.
// Threads run on every side (socket clients, engine instances, the referee), so the suite runs under the
// thread checker too.
class RoomRoadConcurrency : public RoomSceneFixture {
protected:
    void SetUp() override {
        RoomSceneFixture::SetUp();
        GameplayEngine::SettingsReader::AddExtraSettings(
            "REPLAY_SPEED,60\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0\n", "room road");
        AIPlayerController::InstanceDelaySeconds() = 0.2;
        // The referee plays fast too.
        mServer.Stop();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        options.mRoom.mGameSpeed = 60;
        options.mRoom.mSeed = 11;
        mWhere = mServer.Start(options);
        mSettings["HOT_PATCH_URL"] = mWhere.mHotPatchUrl;
        mSettings["UTC_TIME_URL"] = mWhere.mTimeBase;
        mSettings["RELAX_GUIDE_PROGRESS"] = "1";
        mSettings["ROOM_TABLE_AUTOPLAY"] = "1";
        Reinstall();
        // The scripted pointer plays the own seat through the real hit test, which needs the window and
        // the UI system (without them its presses would go nowhere).
        Platform::Gfx::RenderDevice::Options window;
        window.mWidth = 1280;
        window.mHeight = 720;
        std::string error;
        ASSERT_TRUE(mDevice.Open(window, &error)) << error;
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime, &mDevice);
        Platform::Net::HttpClientOptions http;
        http.ExtraCaCertificateFile = mWhere.mCaFile;
        HTTPRequestDoll::Instance().Configure(http);
        LoginServices::Current().mServerAddressOverride = mWhere.mRestHttp;
    }
    void TearDown() override {
        // The UI system goes before the runtime it serves.
        mUI.reset();
        RoomSceneFixture::TearDown();
        mDevice.Close();
        TableServices::Current().mSocket.reset();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        AIPlayerController::InstanceDelaySeconds() = 2.0;
    }
    RoomSceneManager* Room() const { return Controller<RoomSceneManager>(); }

    // From the menu's Classic button through the quick match and the room filling with three bots to
    // the dealt table; what runs with the player in the menu is counted first.
    void MenuToDealtTable() {
        SignInToMenu();
        mThreadsBefore = PalaceTest::ProcessThreadCount();
        mInstancesBefore = GameplayEngine::InstanceManager::InstanceCount(Registry::GAMEPLAY);
        Click("Canvas/BottomMenuFirstPage/RelaxMode");
        ASSERT_TRUE(
            StepUntil([this] { return Scene() == "roomScene" && Room() && Room()->Players[0]->Player; }));
        EXPECT_TRUE(DataCtr::Instance().QuickMatch);
        ASSERT_TRUE(StepUntil([] { return RoomDataContent::GetInRoomPlayerCount() == 4; }, 80 * 60));
        ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Buttons/StartGameButton"); }, 30 * 60));
        Click("Canvas/Buttons/StartGameButton");
        ASSERT_TRUE(StepUntil([this] { return Scene() == "GameScene"; }, 600));
        // The host's table asked the room to deal; the dealt match reaches every seat and the own table.
        ASSERT_TRUE(StepUntil([this] { return mServer.Rooms().HasRunningSeat(ALICE); }, 600));
        ASSERT_NE(mRuntime->FindComponent<InGameSceneManager>(), nullptr);
    }
    // Everything the room, the bots and the match added has gone.
    void EverythingWent() {
        if (Automata* bots = Automata::Existing())
            bots->CleanUpAIPlayers();
        ASSERT_TRUE(StepUntil(
            [this] {
                return mRuntime->FindByName("AIPlayer_0") == nullptr &&
                       mRuntime->FindByName("AIPlayer_2") == nullptr;
            },
            600));
        EXPECT_TRUE(StepUntil(
            [&] {
                return GameplayEngine::InstanceManager::InstanceCount(Registry::GAMEPLAY) == mInstancesBefore;
            },
            600));
        std::size_t threadsAfter = 0;
        EXPECT_TRUE(StepUntil(
            [&] {
                threadsAfter = PalaceTest::ProcessThreadCount();
                return threadsAfter <= mThreadsBefore;
            },
            600))
            << threadsAfter << " threads, " << mThreadsBefore << " before";
    }

    std::size_t mThreadsBefore = 0;
    std::size_t mInstancesBefore = 0;
    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
};

// The player leaves the dealt match: the table, the bots and the engines go, back to the menu.
TEST_F(RoomRoadConcurrency, FromTheMenuToATableWithThreeBotsAndBack) {
    MenuToDealtTable();
    StepFrames(120);
    auto* table = mRuntime->FindComponent<InGameSceneManager>();
    ASSERT_NE(table, nullptr);
    table->OnPlayerChoosesToQuit();
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 1200)) << Scene();
    EverythingWent();
}

// The whole road: a match played to its result, back to the room, a second match with the bots of the
// room, and out to the menu. The bots play as client instances with wait phases, so the player's clicks
// must reach them ahead of what the clicks cause (a choice to draw before the dealt card), or a bot's copy
// of the turn waits for ever. A bot readies only when it joins, so the room sends the last match's bots
// away and the quick-match wait fills their seats with fresh ones: without that the second start never
// comes.
TEST_F(RoomRoadConcurrency, AWholeMatchBackToTheRoomASecondMatchWithFreshBotsAndOut) {
    MenuToDealtTable();
    // The scripted pointer plays the own seat to the result through the real hit test.
    ASSERT_TRUE(StepUntil([this] { return mRuntime->FindComponent<TablePointerPlayer>() != nullptr; }, 600));
    auto* pointer = mRuntime->FindComponent<TablePointerPlayer>();
    const bool finished = StepUntil([pointer] { return pointer->ResultShown(); }, 60 * 60 * 8);
    if (!finished) {
        std::string last;
        const auto& pressed = pointer->PressedPaths();
        for (std::size_t i = pressed.size() > 12 ? pressed.size() - 12 : 0; i < pressed.size(); ++i)
            last += "\n  " + pressed[i];
        std::string open;
        for (const std::string& name : pointer->OpenDialogs())
            open += " " + name;
        std::string controls;
        for (const char* path : {"UI Root (2D)/Camera/Buttons/ChooseDrawOrTradeButton/No",
                                 "UI Root (2D)/Camera/Buttons/PresentCardButton/PresentCardButton_btn",
                                 "UI Root (2D)/Camera/Buttons/TurnEndButton/TurnEndButton_btn"}) {
            Platform::SceneObject* object = mRuntime->Find(path);
            auto* button = object ? object->GetComponent<Platform::UI::UIButton>() : nullptr;
            controls += std::string("\n  ") + path +
                        (object == nullptr             ? " missing"
                         : object->ActiveInHierarchy() ? " shown"
                                                       : " hidden") +
                        (button && button->IsEnabled() ? " enabled" : " disabled");
        }
        FAIL() << controls << "\nno result after " << pointer->Presses() << " presses; open:" << open
               << "; last presses:" << last;
    }
    std::set<std::string> firstBots;
    ASSERT_NE(Automata::Existing(), nullptr);
    for (AIPlayerController* bot : Automata::Existing()->LiveBots())
        firstBots.insert(bot->uid);
    ASSERT_EQ(firstBots.size(), 3u);
    StepFrames(30);
    Click("UI Root (2D)/Camera/ClassicGameResultDialog/ResultWindow/BackToRoom");
    // Back in the room: it asks for the room again (a resync) with the player still its host, and the
    // last match's bots leave.
    ASSERT_TRUE(
        StepUntil([this] { return Scene() == "roomScene" && Room() && Room()->Players[0]->Player; }, 1200))
        << Scene();
    EXPECT_TRUE(
        StepUntil([this] { return Sent(ALICE, static_cast<int>(SocketAction::regaininfo)) >= 1; }, 600));
    for (const std::string& uid : firstBots)
        EXPECT_TRUE(StepUntil([&] { return Sent(uid, static_cast<int>(SocketAction::quit)) == 1; }, 600))
            << uid;
    ASSERT_TRUE(StepUntil([] { return RoomDataContent::GetInRoomPlayerCount() == 1; }, 1200));
    const auto& room = DataCtr::Instance().RoomData;
    EXPECT_EQ(room.PlayerState.at(room.GetMyPosition()), RoomDataContent::HOST);
    // Three fresh bots join and ready, and the host starts the second match.
    ASSERT_TRUE(StepUntil([] { return RoomDataContent::GetInRoomPlayerCount() == 4; }, 80 * 60));
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Buttons/StartGameButton"); }, 30 * 60));
    std::set<std::string> secondBots;
    for (AIPlayerController* bot : Automata::Existing()->LiveBots()) {
        EXPECT_EQ(firstBots.count(bot->uid), 0u) << bot->uid;
        secondBots.insert(bot->uid);
    }
    ASSERT_EQ(secondBots.size(), 3u);
    Click("Canvas/Buttons/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "GameScene"; }, 600));
    ASSERT_TRUE(StepUntil([this] { return mServer.Rooms().HasRunningSeat(ALICE); }, 600));
    // Every fresh bot plays its seat of the second match: each relays moves of its own.
    for (const std::string& uid : secondBots) {
        EXPECT_TRUE(StepUntil([&] { return Sent(uid, 9) + Sent(uid, 10) + Sent(uid, 12) > 0; }, 60 * 60 * 2))
            << uid;
    }
    // The player leaves the second match: the table, the bots and the engines go, back to the menu.
    auto* table = mRuntime->FindComponent<InGameSceneManager>();
    ASSERT_NE(table, nullptr);
    table->OnPlayerChoosesToQuit();
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 1200)) << Scene();
    EverythingWent();
}

} // namespace
