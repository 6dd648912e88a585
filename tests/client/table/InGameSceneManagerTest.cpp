#include "client/table/InGameSceneManager.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/UIBinding.h"
#include "engine/foundation/QVException.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::InGameSceneManager;
using PalaceClient::TableServices;

// A seat's turn-end relay naming a player, as the engine writes it.
std::string TurnEnd(const std::string& playerID) {
    return R"({"Action": "PlayerTurnEndAction", "Tick": 5, "TargetID": ")" + playerID +
           R"(", "Content": ""})";
}

// A Classic table scene without a match: the socket is a fake, the own seat is 1 of four users.
class TableSceneTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        mSocket = std::make_shared<FakeTableSocket>();
        mHost = std::make_shared<CountingOfflineHost>();
        TableServices& services = TableServices::Current();
        services.mSocket = mSocket;
        services.mOfflineHost = mHost;
        services.mLeaveTo = [this](int index) { mLeftTo.push_back(index); };
        DataCtr& data = DataCtr::Instance();
        for (int seat = 0; seat < 4; ++seat) {
            data.RoomData.RefreshUserData(seat,
                                          PalaceClient::UserDataContent(std::to_string(100 * (seat + 1))));
            data.RoomData.RefreshUserState(seat, PalaceClient::RoomDataContent::READY);
        }
        data.RoomData.SetMyPosition(1);
        data.UserData.SetUID("200");
        PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
        mScene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
        mRuntime->Step(1.0 / 60); // the controller starts
        mSocket->mSent.clear();
    }
    void TearDown() override {
        TableServices::Current() = TableServices{};
        GameplayEngine::QVExceptionWorker::RestException();
        mScene = nullptr;
        mUI.reset();
        ClientFixture::TearDown();
    }
    // Makes the socket live, as in an online match.
    void GoOnline() { mSocket->mDryRun = false; }

    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::shared_ptr<FakeTableSocket> mSocket;
    std::shared_ptr<CountingOfflineHost> mHost;
    std::vector<int> mLeftTo;
    InGameSceneManager* mScene = nullptr;
};

TEST_F(TableSceneTest, TicksOnEveryFourthFrameAndEarlierAfterAShorterFrame) {
    const double frame = 1.0 / 60;
    std::vector<int> ticks;
    mScene->timer = 0;
    for (int i = 1; i <= 12; ++i) {
        if (mScene->AdvanceTickTimer(frame))
            ticks.push_back(i);
    }
    EXPECT_EQ(ticks, (std::vector<int>{4, 8, 12}));
    // Two steady frames, then a frame half as long: the time since the last tick already exceeds
    // twice the new frame time.
    mScene->AdvanceTickTimer(frame);
    mScene->AdvanceTickTimer(frame);
    EXPECT_TRUE(mScene->AdvanceTickTimer(frame / 2));
}

TEST_F(TableSceneTest, HandlesOneServerMessagePerTickInEveryState) {
    for (int i = 0; i < 3; ++i)
        mSocket->mIncoming.push_back(ServerMessage(3, R"("initUser": [0])"));
    mScene->TableTick();
    EXPECT_EQ(mSocket->mIncoming.size(), 2u);
    mScene->TableTick();
    mScene->TableTick();
    EXPECT_TRUE(mSocket->mIncoming.empty());
}

TEST_F(TableSceneTest, DropsTheOwnBroadcastEchoButKeepsTheOwnServerCheckedActions) {
    GoOnline();
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [1], "data": )" + TurnEnd("200")));
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    // A seat's relay that names another seat's player is refused where it enters.
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("400")));
    mScene->HandleServerMessage(ServerMessage(
        9,
        R"("initUser": [1], "data": {"Action": "AddCardAction", "Tick": 3, "TargetID": "200", "Content": {}})"));
    mScene->HandleServerMessage(ServerMessage(
        9,
        R"("initUser": [0], "data": {"Action": "MatchInitAction", "Content": {"CardDeckInfo": [{"KingCard_1": 1}]}})"));
    const std::vector<std::string>& inserted = mScene->InsertedActions();
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[0], R"({"Action":"PlayerTurnEndAction","Tick":5,"TargetID":"300","Content":""})");
    EXPECT_NE(inserted[1].find("AddCardAction"), std::string::npos);
    EXPECT_NE(inserted[2].find("MatchInitAction"), std::string::npos);
    EXPECT_EQ(DataCtr::Instance().cardInfoJson, R"([{"KingCard_1":1}])");
}

TEST_F(TableSceneTest, WhileReconnectingOnlyTheReconnectActionGetsThrough) {
    GoOnline();
    DataCtr::Instance().ifReconnect = true;
    mScene->HandleServerMessage(
        ServerMessage(9, R"("initUser": [0], "data": {"Action": "MatchInitAction"})"));
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    EXPECT_TRUE(mScene->InsertedActions().empty());
    mScene->HandleServerMessage(
        ServerMessage(9, R"("initUser": [0], "data": {"Action": "ReconnectAction"})"));
    EXPECT_FALSE(DataCtr::Instance().ifReconnect);
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    ASSERT_EQ(mScene->InsertedActions().size(), 2u);
    EXPECT_NE(mScene->InsertedActions()[0].find("ReconnectAction"), std::string::npos);
    EXPECT_NE(mScene->InsertedActions()[1].find("PlayerTurnEndAction"), std::string::npos);
}

TEST_F(TableSceneTest, AnOnlineQuitLeavesOnlyWhenTheServerConfirmsIt) {
    GoOnline();
    mScene->OnPlayerChoosesToQuit();
    ASSERT_EQ(mSocket->mSent.size(), 1u);
    EXPECT_TRUE(mSocket->mClosesConnection);
    EXPECT_TRUE(mLeftTo.empty());
    EXPECT_EQ(mScene->CleanCount(), 0);

    mScene->HandleServerMessage(ServerMessage(8, ""));
    EXPECT_EQ(mLeftTo, (std::vector<int>{PalaceClient::SceneControllerBase::MAIN_MENU}));
    EXPECT_EQ(mScene->CleanCount(), 1);
    EXPECT_GE(mSocket->mDisconnects, 1);
}

TEST_F(TableSceneTest, CleansTheGameplayDataOnlyOnce) {
    mScene->CleanGameplayData(true);
    mScene->CleanGameplayData(true);
    mScene->CleanGameplayData(false);
    EXPECT_EQ(mScene->CleanCount(), 1);
    EXPECT_EQ(mHost->mStops, 1);
    EXPECT_EQ(mSocket->mDisconnects, 1);
}

TEST_F(TableSceneTest, TheEighthDebugEmojiRaisesOneDiagnosticError) {
    for (int i = 0; i < 7; ++i)
        mScene->OnSendEmojiMessage(1, 7);
    EXPECT_FALSE(mScene->DebugRaiseFlag.load());
    mScene->OnSendEmojiMessage(1, 7);
    EXPECT_EQ(mScene->DebugCounter, 0);
    EXPECT_EQ(mSocket->mSent.size(), 8u);
    // The checker thread wakes once a second; the bound only stops a hung test.
    bool raised = false;
    for (int i = 0; i < 500 && !raised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raised = GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage.find("Debug Raise") !=
                 std::string::npos;
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(mScene->DebugRaiseFlag.load());
}

TEST_F(TableSceneTest, EmojiMinusOneOffersToQuitAndOnlyRealErrorsSendIt) {
    mScene->OnDisplayEmoji("300", -1);
    ASSERT_NE(mScene->QuitOnOtherErrorDialog, nullptr);
    EXPECT_TRUE(mScene->QuitOnOtherErrorDialog->ActiveSelf());

    GameplayEngine::QVExceptionWorker::SetException("Server Warning: room closing");
    mScene->DisplayErrorMessageDialog("Server Warning: room closing");
    EXPECT_TRUE(mSocket->mSent.empty());

    GameplayEngine::QVExceptionWorker::SetException("something broke");
    mScene->DisplayErrorMessageDialog("something broke");
    ASSERT_EQ(mSocket->mSent.size(), 1u);
    EXPECT_NE(mSocket->mSent[0].find(R"("data":"-1")"), std::string::npos) << mSocket->mSent[0];
}

TEST_F(TableSceneTest, AnEmojiFromTheOwnSeatIsNotShownAgain) {
    // The own emoji is shown when sent; its echo from the server changes nothing.
    mScene->HandleServerMessage(ServerMessage(1, R"("data": {"initUser": [1], "content": "-1"})"));
    EXPECT_FALSE(mScene->QuitOnOtherErrorDialog->ActiveSelf());
    mScene->HandleServerMessage(ServerMessage(1, R"("data": {"initUser": [2], "content": "-1"})"));
    EXPECT_TRUE(mScene->QuitOnOtherErrorDialog->ActiveSelf());
}

} // namespace
} // namespace PalaceClientTests
