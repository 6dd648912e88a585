/*
 * Drives the in-game scene controller without a match and watches what it sends, inserts and
 * cleans up. The fixture puts a fake socket, an offline host and a leave callback into the shared
 * table services before it builds the scene, so a test can hand server messages to the controller
 * and read the results from those fakes. Some tests work through the emoji panel with a simulated
 * pointer. The last fixture adds a local REST server and a real sign-in, and has to step the
 * runtime until an answer arrives.
 */
#include "client/table/InGameSceneManager.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "client/net/bots/Automata.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/EmojiViews.h"
#include "client/table/UIBinding.h"
#include "engine/foundation/QVException.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/table/TableTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::InGameSceneManager;
using PalaceClient::TableServices;

// A seat's turn-end relay naming a player, as the engine writes it.
std::string TurnEnd(const std::string& playerID) {
    // The id goes into the JSON as it is, without escaping, so it must be plain text such as
    // digits.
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
        // The services are shared by the whole process and have to be replaced before the scene is
        // built, so that the controller meets the fakes from its first frame.
        TableServices& services = TableServices::Current();
        services.mSocket = mSocket;
        services.mOfflineHost = mHost;
        // The callback only notes the scene index instead of changing scenes. It holds a pointer
        // to this fixture, so TearDown has to take it out again.
        services.mLeaveTo = [this](int index) { mLeftTo.push_back(index); };
        DataCtr& data = DataCtr::Instance();
        for (int seat = 0; seat < 4; ++seat) {
            // Seat n gets the user 100 * (n + 1), so the own seat 1 belongs to "200", the id
            // signed in below. The message tests rely on this pairing of seats and ids.
            data.RoomData.RefreshUserData(seat,
                                          PalaceClient::UserDataContent(std::to_string(100 * (seat + 1))));
            data.RoomData.RefreshUserState(seat, PalaceClient::RoomDataContent::READY);
        }
        data.RoomData.SetMyPosition(1);
        data.UserData.SetUID("200");
        PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
        mScene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
        mRuntime->Step(1.0 / 60); // the controller starts
        // Drops what the controller sent while starting, so that the tests can count messages from
        // zero.
        mSocket->mSent.clear();
    }
    void TearDown() override {
        // Resetting the services drops the callback that points into this fixture. The stored
        // exception is process-wide too and is cleared so that the next test does not begin with
        // this one's error.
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

// The numbers fit a check made before the frame's own time is added. On the third frame two frames
// have gathered, equal to twice the frame time and not yet above it; on the fourth there are
// three, which is above, and the count starts again.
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
    // Two full frames have gathered, and twice the new frame time is only one full frame, so this
    // third frame ticks where a steady one would not.
    EXPECT_TRUE(mScene->AdvanceTickTimer(frame / 2));
}

TEST_F(TableSceneTest, HandlesOneServerMessagePerTickInEveryState) {
    for (int i = 0; i < 3; ++i)
        mSocket->mIncoming.push_back(ServerMessage(3, R"("initUser": [0])"));
    // Three messages are waiting, and a tick takes just one of them, so a burst is spread over
    // several ticks.
    mScene->TableTick();
    EXPECT_EQ(mSocket->mIncoming.size(), 2u);
    mScene->TableTick();
    mScene->TableTick();
    EXPECT_TRUE(mSocket->mIncoming.empty());
}

TEST_F(TableSceneTest, DropsTheOwnBroadcastEchoButKeepsTheOwnServerCheckedActions) {
    GoOnline();
    // Message 10 is a relay from a seat. This one comes from the own seat 1, whose turn end was
    // already carried out here, so it is dropped. The next comes from seat 2 and names its player
    // "300", so it is inserted.
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [1], "data": )" + TurnEnd("200")));
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    // A seat's relay that names another seat's player is refused where it enters.
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("400")));
    // Message 9 is kept even from the own seat, unlike the relay above: here the server's answer
    // is what brings the action in.
    mScene->HandleServerMessage(ServerMessage(
        9,
        R"("initUser": [1], "data": {"Action": "AddCardAction", "Tick": 3, "TargetID": "200", "Content": {}})"));
    mScene->HandleServerMessage(ServerMessage(
        9,
        R"("initUser": [0], "data": {"Action": "MatchInitAction", "Content": {"CardDeckInfo": [{"KingCard_1": 1}]}})"));
    const std::vector<std::string>& inserted = mScene->InsertedActions();
    // Three of the five messages get through, in the order of their arrival.
    ASSERT_EQ(inserted.size(), 3u);
    // The action was parsed and written out again: the spaces are gone, but the keys keep their
    // order. A parser that sorts keys would break this comparison.
    EXPECT_EQ(inserted[0], R"({"Action":"PlayerTurnEndAction","Tick":5,"TargetID":"300","Content":""})");
    EXPECT_NE(inserted[1].find("AddCardAction"), std::string::npos);
    EXPECT_NE(inserted[2].find("MatchInitAction"), std::string::npos);
    // The match start also leaves its deck list behind as compact text, separate from the inserted
    // action.
    EXPECT_EQ(DataCtr::Instance().cardInfoJson, R"([{"KingCard_1":1}])");
}

TEST_F(TableSceneTest, WhileReconnectingOnlyTheReconnectActionGetsThrough) {
    GoOnline();
    DataCtr::Instance().ifReconnect = true;
    mScene->HandleServerMessage(
        ServerMessage(9, R"("initUser": [0], "data": {"Action": "MatchInitAction"})"));
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    // Both actions are dropped and not stored for later: the final count below is two, the
    // reconnect action and the turn end sent after it.
    EXPECT_TRUE(mScene->InsertedActions().empty());
    mScene->HandleServerMessage(
        ServerMessage(9, R"("initUser": [0], "data": {"Action": "ReconnectAction"})"));
    // The reconnect action lifts the block itself and is also inserted as an action, ahead of what
    // follows.
    EXPECT_FALSE(DataCtr::Instance().ifReconnect);
    mScene->HandleServerMessage(ServerMessage(10, R"("initUser": [2], "data": )" + TurnEnd("300")));
    ASSERT_EQ(mScene->InsertedActions().size(), 2u);
    EXPECT_NE(mScene->InsertedActions()[0].find("ReconnectAction"), std::string::npos);
    EXPECT_NE(mScene->InsertedActions()[1].find("PlayerTurnEndAction"), std::string::npos);
}

TEST_F(TableSceneTest, AnOnlineQuitLeavesOnlyWhenTheServerConfirmsIt) {
    GoOnline();
    // The room's bot manager goes with the quit, so no bot sits on in the room.
    ASSERT_NE(PalaceClient::Automata::Instance(), nullptr);
    mScene->OnPlayerChoosesToQuit();
    // Existing() is used here because it can answer null, which is the state the test is after.
    EXPECT_EQ(PalaceClient::Automata::Existing(), nullptr);
    ASSERT_EQ(mSocket->mSent.size(), 1u);
    EXPECT_TRUE(mSocket->mClosesConnection);
    // After the request nothing has been left or cleaned yet. Leaving at this point would drop the
    // table before the server knows of the quit.
    EXPECT_TRUE(mLeftTo.empty());
    EXPECT_EQ(mScene->CleanCount(), 0);

    // Message 8 is the server's confirmation. It alone brings the change to the main menu and the
    // one cleaning.
    mScene->HandleServerMessage(ServerMessage(8, ""));
    EXPECT_EQ(mLeftTo, (std::vector<int>{PalaceClient::SceneControllerBase::MAIN_MENU}));
    EXPECT_EQ(mScene->CleanCount(), 1);
    // At least one, since the number of disconnects on this path is not part of what the test
    // fixes.
    EXPECT_GE(mSocket->mDisconnects, 1);
}

// Several ways out of the table can each ask for the cleaning. The first call does the work, and
// later ones do nothing whatever their argument, so the host is stopped and the socket closed just
// once.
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
    // The flag itself is not checked right after the eighth call, because the checker thread may
    // already have taken it down. The counter is back at zero, which shows that the eighth call
    // was reached.
    EXPECT_EQ(mScene->DebugCounter, 0);
    // The emojis are sent as usual all the while, the eighth included.
    EXPECT_EQ(mSocket->mSent.size(), 8u);
    // The checker thread wakes once a second; the bound only stops a hung test.
    bool raised = false;
    // 500 waits of 10 ms allow 5 s, several times the thread's one-second pause.
    for (int i = 0; i < 500 && !raised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raised = GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage.find("Debug Raise") !=
                 std::string::npos;
    }
    EXPECT_TRUE(raised);
    // Once the error can be seen, the flag has to be down again, or the thread would raise a
    // second error on its next round.
    EXPECT_FALSE(mScene->DebugRaiseFlag.load());
}

TEST_F(TableSceneTest, EmojiMinusOneOffersToQuitAndOnlyRealErrorsSendIt) {
    mScene->OnDisplayEmoji("300", -1);
    ASSERT_NE(mScene->QuitOnOtherErrorDialog, nullptr);
    EXPECT_TRUE(mScene->QuitOnOtherErrorDialog->ActiveSelf());

    // A message that begins as a server warning is shown without telling the other seats. The
    // other error further down is sent to them as emoji -1, which on their side opens the quit
    // dialog checked above.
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

TEST_F(TableSceneTest, TheEmojiPanelSendsItsItemsForTheOwnSeatAndCloses) {
    const std::string panel = "UI Root (2D)/Camera/EmojiPanel";
    Platform::UI::UITestDriver pointer(*mUI);
    mRuntime->Step(1.0 / 60);
    ASSERT_TRUE(pointer.Click(panel + "/EmojiButton"));
    mRuntime->Step(1.0 / 60);
    ASSERT_TRUE(mRuntime->Find(panel + "/Panel")->ActiveInHierarchy());
    ASSERT_TRUE(pointer.Click(panel + "/Panel/Emoji5"));
    // The panel closes after each choice, so the test has to open it again and step a frame before
    // it can click the second item.
    EXPECT_FALSE(mRuntime->Find(panel + "/Panel")->ActiveSelf());
    ASSERT_TRUE(pointer.Click(panel + "/EmojiButton"));
    mRuntime->Step(1.0 / 60);
    ASSERT_TRUE(pointer.Click(panel + "/Panel/Preset102"));
    ASSERT_EQ(mSocket->mSent.size(), 2u);
    // The message is addressed to all four seats, the own one included, which is why an echo comes
    // back and has to be ignored on arrival.
    EXPECT_NE(
        mSocket->mSent[0].find(R"("clientActionID":1,"data":"5","initUser":[1],"targetUser":[0,1,2,3])"),
        std::string::npos)
        << mSocket->mSent[0];
    EXPECT_NE(mSocket->mSent[1].find(R"("data":"102")"), std::string::npos) << mSocket->mSent[1];
}

TEST(EmojiPanelTest, AnotherScenesControllerTakesTheEmojiThroughItsSender) {
    Platform::Runtime runtime;
    Platform::SceneObject* controller = runtime.CreateObject("RoomSceneManager");
    auto* panel = runtime.CreateObject("EmojiPanel")->AddComponent<PalaceClient::EmojiPanelComponent>();
    panel->SceneManager = controller;
    std::vector<int> sent;
    // A sender answers false for a controller it does not know and true once it has taken the
    // emoji. It tells the scenes apart by the name of the object.
    PalaceClient::EmojiPanelComponent::AddSender([&sent](Platform::SceneObject& object, int id) {
        if (object.Name() != "RoomSceneManager")
            return false;
        sent.push_back(id);
        return true;
    });
    PalaceClient::EmojiItemComponent item;
    item.EmojiPanel = panel;
    // PanelId counts from 0 and the emoji sent from 1, so 6 becomes 7.
    item.PanelId = 6;
    item.OnEmojiItemClick();
    // The senders are registered through a static call, and this one refers to the local list, so
    // it must be gone before the test returns.
    PalaceClient::EmojiPanelComponent::ClearSenders();
    EXPECT_EQ(sent, std::vector<int>{7});
}

// The room-state answer's follow-up against the REST stand-in: the seated users' records replace the
// seats' users. Signed in as alice (1001); bob, carol and dave sit at seats 1 to 3, seat 2 has left.
class TableRoomDataTest : public TableSceneTest {
protected:
    void SetUp() override {
        TableSceneTest::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.loadString();
        // The address is set after the strings are loaded, so that it takes the place of whatever
        // address they bring.
        words.SetServerAddressParams(mWhere.mRestHttp);
        // Starts from fresh managers, so that none made for an earlier test handles the sign-in
        // below.
        PalaceClient::GameManager::ResetInstance();
        bool signedIn = false;
        PalaceClient::GameManager::Instance()->authenticationManager->MakeLoginRequest(
            "alice@palace.test", "alice-pass",
            [&](const nlohmann::ordered_json& answer) {
                signedIn = DataCtr::Instance().RecordUserInformation(answer);
            },
            [&](const PalaceClient::HTTPValidateResult&) {});
        // The answer arrives while the runtime is stepped, so the test steps until the callback
        // has set the flag. Without a sign-in the room data request could not be tested.
        ASSERT_TRUE(StepUntil([&] { return signedIn; }));
        // Replaces the users of the base fixture with the server's own accounts: seats 0 to 3
        // become 1001 to 1004, and the own seat moves from 1 to 0.
        DataCtr& data = DataCtr::Instance();
        for (int seat = 0; seat < 4; ++seat)
            data.RoomData.RefreshUserData(seat, PalaceClient::UserDataContent(std::to_string(1001 + seat)));
        data.RoomData.SetMyPosition(0);
        mSocket->mSent.clear();
        GoOnline();
    }
    // The client side goes first, while the server still runs, and the base fixture's scene last.
    void TearDown() override {
        PalaceClient::GameManager::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        TableSceneTest::TearDown();
    }
    // The room server's state answer: seats 0, 1 and 3 in the game, seat 2 gone.
    std::string RoomState() const {
        // The list has five entries for four seats; the last has no seatID and must not disturb
        // the others.
        return ServerMessage(14, R"("data": {"content": [{"seatID": 0, "status": "inGame", "isMaster": true},
            {"seatID": 1, "status": "inGame"}, {"seatID": 2, "status": "quited"}, {"seatID": 3, "status": "inGame"},
            {"status": "notInited"}]})");
    }

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
};

TEST_F(TableRoomDataTest, TheRoomStateAnswerRefreshesTheSeatedUsersFromTheServer) {
    mScene->HandleServerMessage(RoomState());
    // The user records are fetched over HTTP, so the room data is complete only after some frames.
    ASSERT_TRUE(StepUntil([&] { return mScene->RoomDataLoads() == 1; }));
    const PalaceClient::RoomDataContent& room = DataCtr::Instance().RoomData;
    // The master flag decides over the status: seat 0 is "inGame" like seats 1 and 3 but is
    // recorded as host.
    EXPECT_EQ(room.PlayerState[0], PalaceClient::RoomDataContent::HOST);
    EXPECT_EQ(room.PlayerState[2], PalaceClient::RoomDataContent::INVALID);
    ASSERT_TRUE(room.UserInRoomData[1].has_value());
    EXPECT_EQ(room.UserInRoomData[1]->UID(), "1002");
    EXPECT_EQ(room.UserInRoomData[1]->UserName, "Bob");
    EXPECT_EQ(room.UserInRoomData[3]->UserName, "Dave");
    // The seat that left holds the placeholder user.
    EXPECT_EQ(room.UserInRoomData[2]->UID(), "-1");
    const auto asked = mServer.Control().RequestsNamed("roomuserdata");
    ASSERT_EQ(asked.size(), 1u);
    // One request covers all seats still in the game. Seat 2 has left, so its user 1003 is not
    // asked for.
    EXPECT_EQ(asked[0].Field("UIDs"), "[1001,1002,1004]");
    // A good answer needs no further word to the room server; only the failure in the next test
    // sends one.
    EXPECT_TRUE(mSocket->mSent.empty());
}

TEST_F(TableRoomDataTest, AFailedRoomDataAnswerAsksTheRoomServerForTheStateAgain) {
    // The fault is set before the state message, because that message triggers the request at
    // once.
    mServer.Control().SetFault("roomuserdata", {Palace::DevServer::RestFault::Kind::HTTP_500, "down"});
    mScene->HandleServerMessage(RoomState());
    // The counter also goes up for a failed answer, so it can serve here as the sign that the
    // request is over.
    ASSERT_TRUE(StepUntil([&] { return mScene->RoomDataLoads() == 1; }));
    EXPECT_NE(DataCtr::Instance().RoomData.UserInRoomData[1]->UserName, "Bob");
    ASSERT_EQ(mSocket->mSent.size(), 1u);
    // The resync: the room state asked of all four seats again.
    EXPECT_NE(mSocket->mSent[0].find(R"("clientActionID":5,"data":"","initUser":[0],"targetUser":[0,1,2,3])"),
              std::string::npos)
        << mSocket->mSent[0];
}

} // namespace
} // namespace PalaceClientTests
