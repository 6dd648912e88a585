#include "client/lobby/RoomSceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/bots/AIPlayerController.h"
#include "client/net/bots/Automata.h"
#include "client/table/InGameSceneManager.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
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
        Platform::Net::HttpClientOptions http;
        http.ExtraCaCertificateFile = mWhere.mCaFile;
        HTTPRequestDoll::Instance().Configure(http);
        LoginServices::Current().mServerAddressOverride = mWhere.mRestHttp;
    }
    void TearDown() override {
        RoomSceneFixture::TearDown();
        TableServices::Current().mSocket.reset();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        AIPlayerController::InstanceDelaySeconds() = 2.0;
    }
    RoomSceneManager* Room() const { return Controller<RoomSceneManager>(); }
};

TEST_F(RoomRoadConcurrency, FromTheMenuToATableWithThreeBotsAndBack) {
    SignInToMenu();
    // What runs with the player in the menu stays; everything the room, the bots and the match add goes.
    const std::size_t threadsBefore = PalaceTest::ProcessThreadCount();
    const std::size_t instancesBefore = GameplayEngine::InstanceManager::InstanceCount(Registry::GAMEPLAY);

    Click("Canvas/BottomMenuFirstPage/RelaxMode");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "roomScene" && Room() && Room()->Players[0]->Player; }));
    EXPECT_TRUE(DataCtr::Instance().QuickMatch);
    ASSERT_TRUE(StepUntil([] { return RoomDataContent::GetInRoomPlayerCount() == 4; }, 80 * 60));
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Buttons/StartGameButton"); }, 30 * 60));
    Click("Canvas/Buttons/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "GameScene"; }, 600));
    // The host's table asked the room to deal; the dealt match reaches every seat and the own table.
    ASSERT_TRUE(StepUntil([this] { return mServer.Rooms().HasRunningSeat(ALICE); }, 600));
    auto* table = mRuntime->FindComponent<InGameSceneManager>();
    ASSERT_NE(table, nullptr);
    StepFrames(120);
    // The player leaves the match: the table, the bots and the engines go, back to the menu.
    table->OnPlayerChoosesToQuit();
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 1200)) << Scene();
    if (Automata* bots = Automata::Instance())
        bots->CleanUpAIPlayers();
    ASSERT_TRUE(StepUntil(
        [this] {
            return mRuntime->FindByName("AIPlayer_0") == nullptr &&
                   mRuntime->FindByName("AIPlayer_2") == nullptr;
        },
        600));
    EXPECT_TRUE(StepUntil(
        [&] { return GameplayEngine::InstanceManager::InstanceCount(Registry::GAMEPLAY) == instancesBefore; },
        600));
    std::size_t threadsAfter = 0;
    EXPECT_TRUE(StepUntil(
        [&] {
            threadsAfter = PalaceTest::ProcessThreadCount();
            return threadsAfter <= threadsBefore;
        },
        600))
        << threadsAfter << " threads, " << threadsBefore << " before";
}

} // namespace
