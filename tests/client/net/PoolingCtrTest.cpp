/*
 * Follows the wait for a room from a ticket to an open socket, against local REST and room
 * servers. SetUp signs in and asks for a match to get the ticket; waitForRoom() then starts
 * counting frames, and at the end of a count a poll goes out. A valid answer ends the wait and
 * opens the socket, a fail answer ends it at once, and other answers start a new count up to a
 * limit. ifPoolingBegin marks the whole wait and performingPooling a single request in flight; the
 * helpers step frames by these two flags.
 */
#include "client/net/PoolingCtr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestApi.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::HTTPRequestDoll;
using PalaceClient::HTTPRequestGenerator;
using PalaceClient::PoolingCtr;

// The poll against the REST and room stand-ins, on a stepped frame count: a signed-in player asks for a
// quick match and hands its ticket to the poller.
class RoomWaitPoll : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.SetServerAddressParams(mWhere.mRestHttp);
        PalaceClient::QVSocketCtr::ResetInstance();
        PoolingCtr::ResetInstance();
        mPoller = PoolingCtr::Instance();
        ASSERT_NE(mPoller, nullptr);
        const auto login =
            Answer(HTTPRequestGenerator::GenerateLoginRequest("alice@palace.test", "alice-pass"));
        // The login answer has to be recorded before the next request is generated, since that one
        // is made for the signed-in player.
        ASSERT_TRUE(DataCtr::Instance().RecordUserInformation(login));
        const auto room = Answer(HTTPRequestGenerator::GenerateFindQuickMatchRequest());
        ASSERT_TRUE(room.contains("djangoRequestID")) << room.dump();
        mTicket = std::to_string(room["djangoRequestID"].get<int64_t>());
    }
    void TearDown() override {
        PalaceClient::QVSocketCtr::ResetInstance();
        PoolingCtr::ResetInstance();
        HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    nlohmann::ordered_json Answer(const std::shared_ptr<Platform::Net::HttpRequest>& request) {
        bool done = false;
        HTTPRequestDoll::Instance().Client().Send(request, [&](Platform::Net::HttpRequest&) { done = true; });
        EXPECT_TRUE(StepUntil([&] { return done; }));
        // Parses without exceptions: a body that is not JSON gives a discarded value, in which
        // contains() finds nothing, so SetUp stops at a readable assertion.
        return nlohmann::ordered_json::parse(request->Response().Body, nullptr, false);
    }
    void Start() {
        // The ticket goes first, as waitForRoom() starts the wait that uses it.
        mPoller->SetDjangoRequestID(mTicket);
        mPoller->waitForRoom(PalaceClient::WordParser::Instance().getUrl("waitforroom"));
    }
    // Steps until the poll in flight has its answer.
    void AwaitAnswer() {
        // Without this check the wait below would succeed at once when no poll has left. A failed
        // ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(mPoller->performingPooling);
        ASSERT_TRUE(StepUntil([&] { return !mPoller->performingPooling; }));
    }
    // Steps frames until the next poll leaves; the number of steps it took.
    int StepsToNextPoll() {
        int steps = 0;
        // Ends when a poll leaves, when the wait is over, or after 400 steps, which leaves room
        // for the usual 301. A wait that is already over gives 0.
        while (!mPoller->performingPooling && mPoller->ifPoolingBegin && steps < 400) {
            mRuntime->Step(1.0 / 60);
            ++steps;
        }
        return steps;
    }
    size_t Polls() { return mServer.Control().RequestsNamed("waitforroom").size(); }

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    PoolingCtr* mPoller = nullptr;
    std::string mTicket;
};

TEST_F(RoomWaitPoll, TheFirstPollLeavesOnThe301stStepAndAValidAnswerOpensTheSocket) {
    Start();
    // 300 steps of 1/60 s, five seconds of frames, are not enough; the next one sends the poll.
    EXPECT_EQ(StepsToNextPoll(), 301);
    AwaitAnswer();
    EXPECT_EQ(Polls(), 1u);
    EXPECT_FALSE(mPoller->ifPoolingBegin);
    const DataCtr& data = DataCtr::Instance();
    EXPECT_EQ(data.RoomData.RoomIP, "127.0.0.1");
    EXPECT_EQ(data.RoomData.RoomPort, mWhere.mRoomPort);
    EXPECT_FALSE(data.PlayerKey.empty());
    EXPECT_EQ(data.RoomData.RoomState, 0);
    EXPECT_EQ(PalaceClient::QVSocketCtr::Instance().Port(), mWhere.mRoomPort);
    EXPECT_TRUE(StepUntil([] { return PalaceClient::QVSocketCtr::Instance().IfConnected(); }));
    // A quick match loads nothing itself.
    EXPECT_FALSE(mRuntime->Scenes().PendingScene().has_value());
}

TEST_F(RoomWaitPoll, AReconnectLoadsTheClassicTableAfterOpeningTheSocket) {
    // Scene 9 gets an empty loader, so the load can be watched through the build index without
    // building the table.
    mRuntime->Scenes().RegisterScene(9, "ClassicTable", [](Platform::Runtime&) {});
    DataCtr::Instance().ifReconnect = true;
    Start();
    StepsToNextPoll();
    AwaitAnswer();
    ASSERT_FALSE(mPoller->ifPoolingBegin);
    EXPECT_EQ(PalaceClient::QVSocketCtr::Instance().Port(), mWhere.mRoomPort);
    EXPECT_TRUE(StepUntil([&] { return mRuntime->Scenes().ActiveScene().mBuildIndex == 9; }));
}

TEST_F(RoomWaitPoll, TenFailedPollsKeepTheWaitAndTheEleventhEndsIt) {
    // A waiting answer ("result" other than "fail") and a server error both count as retries.
    mServer.Rest().SetRoomWaitPolls(1000);
    for (int poll = 1; poll <= 10; ++poll) {
        SCOPED_TRACE(poll);
        // Polls 1 to 5 get a waiting answer, and 6 to 11 a server error, as the fault stays set.
        // poolingCount rises by one through both kinds: at 10 the wait goes on, and the eleventh
        // ends it with no socket connecting.
        if (poll == 6) {
            Palace::DevServer::RestFault fault;
            fault.mKind = Palace::DevServer::RestFault::Kind::HTTP_500;
            mServer.Control().SetFault("waitforroom", fault);
        }
        // Started once: the later polls have to leave by themselves, each after a new count of 301
        // steps.
        if (poll == 1) {
            Start();
        }
        ASSERT_EQ(StepsToNextPoll(), 301);
        AwaitAnswer();
        EXPECT_TRUE(mPoller->ifPoolingBegin);
        EXPECT_EQ(mPoller->poolingCount, poll);
    }
    EXPECT_EQ(StepsToNextPoll(), 301);
    AwaitAnswer();
    EXPECT_FALSE(mPoller->ifPoolingBegin);
    EXPECT_EQ(Polls(), 11u);
    EXPECT_FALSE(PalaceClient::QVSocketCtr::Instance().isConnecting());
}

TEST_F(RoomWaitPoll, AFailAnswerGivesUpAtOnce) {
    Palace::DevServer::RestFault fault;
    fault.mKind = Palace::DevServer::RestFault::Kind::FAIL;
    fault.mText = "ERROR_ROOM_NOT_AVAILABLE";
    mServer.Control().SetFault("waitforroom", fault);
    Start();
    StepsToNextPoll();
    AwaitAnswer();
    EXPECT_FALSE(mPoller->ifPoolingBegin);
    // A fail answer is not counted as a retry, unlike waiting answers and server errors.
    EXPECT_EQ(mPoller->poolingCount, 0);
    EXPECT_EQ(StepsToNextPoll(), 0);
    EXPECT_EQ(Polls(), 1u);
}

TEST_F(RoomWaitPoll, StoppingWhileCountingEndsTheWaitAndTheSendersAbortFindsItStopped) {
    Start();
    // 100 of the 301 steps: the abort comes before a request has left, so the server must have
    // seen no poll.
    for (int i = 0; i < 100; ++i) {
        mRuntime->Step(1.0 / 60);
    }
    // The sender's abort (the loading dialog's button) stops the poll first.
    HTTPRequestDoll::Instance().AbortCurrentTask();
    EXPECT_FALSE(mPoller->ifPoolingBegin);
    EXPECT_FALSE(mPoller->performingPooling);
    EXPECT_EQ(StepsToNextPoll(), 0);
    EXPECT_EQ(Polls(), 0u);
}

} // namespace
} // namespace PalaceClientTests

namespace PalaceClientTests {
namespace {

TEST_F(RoomWaitPoll, TheOlderMatchFindHandsItsTicketToThePoller) {
    // The hook outlives this test, so the earlier one is kept and put back right after the call,
    // ahead of the checks.
    const auto saved = PalaceClient::RESTfulCtr::Hooks().mStartRoomWaitPoll;
    PoolingCtr::InstallLegacyHandOff();
    PalaceClient::RESTfulCtr::Hooks().mStartRoomWaitPoll(
        mTicket, PalaceClient::WordParser::Instance().getUrl("waitforroom"));
    PalaceClient::RESTfulCtr::Hooks().mStartRoomWaitPoll = saved;
    EXPECT_TRUE(mPoller->IsPolling());
    EXPECT_EQ(mPoller->DjangoRequestID(), mTicket);
    EXPECT_EQ(StepsToNextPoll(), 301);
    AwaitAnswer();
    EXPECT_EQ(PalaceClient::QVSocketCtr::Instance().Port(), mWhere.mRoomPort);
}

} // namespace
} // namespace PalaceClientTests
