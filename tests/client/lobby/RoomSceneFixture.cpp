/*
 * Drives the room scenes for the tests: it opens the list, enters a room, seats a second player
 * and passes raw message texts in both directions. Alice's client is the QVSocketCtr singleton
 * that the scenes use, while bob has an instance of his own, so both can sit in one room within
 * one process. EnterRoomBy expects a signed-in player in the menu, and BobJoins needs alice to be
 * in a room already, because it takes the room number from DataCtr.
 */
#include "tests/client/lobby/RoomSceneFixture.h"

#include <chrono>
#include <thread>

#include "client/foundation/DataCtr.h"
#include "client/lobby/RoomSceneManager.h"
#include "client/net/PoolingCtr.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/bots/Automata.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"

namespace PalaceClientTests {

using namespace PalaceClient;

// The data is pasted in as it stands, so it must be valid JSON itself. Number 1 with {} gives
// {"clientAction":{"clientActionID":1,"data":{}}}.
std::string RoomServerText(int number, const std::string& dataJson) {
    return R"({"clientAction":{"clientActionID":)" + std::to_string(number) + R"(,"data":)" + dataJson + "}}";
}

void RoomSceneFixture::SetUp() {
    LobbySceneFixture::SetUp();
    QVSocketCtr::ResetInstance();
}

// Bob and the bots go first, then two frames are stepped so that the scene can take in their
// leaving. The singletons follow, and the base fixture comes last because stepping frames depends
// on it.
void RoomSceneFixture::TearDown() {
    if (mBob)
        mBob->Disconnect(false);
    mBob.reset();
    if (Automata* bots = Automata::Instance())
        bots->CleanUpAIPlayers();
    StepFrames(2);
    QVSocketCtr::Instance().Disconnect(false);
    QVSocketCtr::ResetInstance();
    PoolingCtr::ResetInstance();
    LobbySceneFixture::TearDown();
}

void RoomSceneFixture::OpenRoomList() {
    mRuntime->Scenes().LoadScene(SceneControllerBase::ROOM_LIST);
    StepFrames(2);
}

void RoomSceneFixture::EnterRoomBy(const std::string& button) {
    OpenRoomList();
    ASSERT_TRUE(StepUntil([this] {
        return Shown("Canvas/BottomMenu/QuickMatch") && !Controller<LobbySceneController>()->LoadingVisible();
    }));
    Click("Canvas/BottomMenu/" + button);
    // The first view gets its player when the seats have been drawn, so the scene name alone would
    // be too early a sign.
    ASSERT_TRUE(StepUntil([this] {
        auto* room = Scene() == "roomScene" ? Controller<RoomSceneManager>() : nullptr;
        return room && room->Players[0]->Player.has_value();
    }));
}

void RoomSceneFixture::BobJoins() {
    // The reservation hands out the player key that the join message has to carry.
    const auto reservation = mServer.Rooms().Reserve(BOB, Palace::DevServer::RoomRequestKind::JOIN, RoomID());
    ASSERT_TRUE(reservation.mOk) << reservation.mMessage;
    QVSocketSettings settings;
    settings.RetryWait = std::chrono::milliseconds(10);
    settings.TryPause = std::chrono::milliseconds(10);
    mBob = std::make_unique<QVSocketCtr>(settings);
    // A failure of bob's connection must not reload the scene, which belongs to alice.
    mBob->TriggerSceneReloadOnFailures = false;
    mBob->LogChannel = "BOB";
    mBob->buildCon("127.0.0.1", mWhere.mRoomPort);
    // Waits in real time for up to 500 * 2 ms, about one second, without stepping the scene.
    for (int i = 0; i < 500 && !mBob->IfConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(mBob->IfConnected());
    mBob->Talk(QVSocketMessageGenerator::GenerateJoinMessage(reservation.mPlayerKey, BOB));
    // Alice hears of him and asks for the seats again; her redraw shows him once his record is in.
    ASSERT_TRUE(StepUntil([this] {
        const auto& seats = DataCtr::Instance().RoomData.UserInRoomData;
        for (const auto& user : seats) {
            if (user && user->UID() == BOB && user->UserName == "Bob")
                return true;
        }
        return false;
    }));
}

// New texts are added to those already read and the whole list is returned, so repeated calls lose
// nothing, but a text from before a click is still in it.
std::vector<std::string> RoomSceneFixture::BobHeard() {
    while (mBob && mBob->IfDataAvailable())
        mBobHeard.push_back(mBob->GetLatestMessage());
    return mBobHeard;
}

void RoomSceneFixture::ToAlice(const std::vector<std::string>& texts) {
    ASSERT_TRUE(mServer.Rooms().SendRawToUser(ALICE, texts));
}

bool RoomSceneFixture::AliceHasMail() {
    // At most about two seconds of real time. A stepped frame could let the room take the message
    // out of the queue before it is seen here.
    for (int i = 0; i < 1000; ++i) {
        if (QVSocketCtr::Instance().IfDataAvailable())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int32_t RoomSceneFixture::RoomID() const {
    // Throws when no room number has been stored yet, since an empty text is not a number.
    return std::stoi(DataCtr::Instance().RecentRoomNumber);
}

} // namespace PalaceClientTests
