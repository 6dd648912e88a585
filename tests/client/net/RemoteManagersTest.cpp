/*
 * Exercises the client's REST managers, first through their answer mappings alone and then against
 * a DevServer that runs inside the test. In the fixture tests a manager call leaves through
 * HTTPRequestDoll, the answer arrives while the test steps frames, and the test checks both the
 * callback's report and the request the server recorded. Server faults set by request name produce
 * refusals, errors and slow answers on demand. GameManager and HTTPRequestDoll are singletons
 * shared between tests, so the fixture resets them around the server's lifetime.
 */
#include "client/net/RemoteManagers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/CardRecords.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/NetWiring.h"
#include "client/net/Slackctr.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::BaseRemoteManager;
using PalaceClient::DataCtr;
using PalaceClient::GameManager;
using PalaceClient::HTTPValidateResult;
using Json = nlohmann::ordered_json;
namespace Remote = PalaceClient::Remote;

// Counts the reports a callback gets.
template <class T>
struct Counting : BaseRemoteManager::Callback<T> {
    int successes = 0;
    int failures = 0;
    std::optional<T> last;
    // Both actions capture this, so a copy would still count into the original object; the tests
    // therefore hold it through a shared_ptr and never copy it.
    Counting() {
        this->onSuccessAction = [this](const T& value) {
            ++successes;
            last = value;
        };
        this->onFailureAction = [this] { ++failures; };
    }
};

// The mappings: a key without a field is ignored, a field without a key keeps its default, and a
// missing or ill-fitting "payload"/"array" is exactly one failure call.
TEST(RemoteMappingTest, AnswersMapOrFailOnce) {
    // The text has an unknown key, "extra", and lacks "limit" and the item's own "active", so one
    // mapping covers both the ignored key and the kept defaults.
    const Json item = Json::parse(R"({"itemID":7,"name":"Silver","price":{"point":30},"extra":1,
        "conversions":[{"conversionID":2,"outputItemID":9,"inputItems":[{"7":3}],"outputQuantity":1,"active":true}]})");
    const std::optional<Remote::Item> mapped = Remote::MapItem(item);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->itemID, 7);
    EXPECT_EQ(mapped->name, "Silver");
    EXPECT_EQ(mapped->price.at("point"), 30);
    EXPECT_EQ(mapped->limit, 0);
    EXPECT_FALSE(mapped->active);
    ASSERT_EQ(mapped->conversions.size(), 1u);
    // inputItems is a list of maps: the first entry maps item "7" to the quantity 3.
    EXPECT_EQ(mapped->conversions[0].inputItems.at(0).at("7"), 3);
    EXPECT_TRUE(mapped->conversions[0].active);
    EXPECT_EQ(mapped->ToClientItem().price.at("point"), 30);

    // The same answer is fed to both callbacks: rewardsOk is judged by "payload" and itemsOk by
    // "array", so one row can test two unrelated shapes.
    struct Case {
        const char* answer;
        bool rewardsOk;
        bool itemsOk;
    };
    // Empty lists count as success. In the fifth row rewardIds is a string and itemID a word, and
    // in the last the payload is null and conversions is an object instead of a list; one
    // ill-fitting element fails the whole item list.
    const Case cases[] = {
        {R"({"result":"success","payload":{"rewardIds":[3,5],"items":{"7":2}},"array":[{"itemID":1}]})", true,
         true},
        {R"({"result":"success","payload":{"rewardIds":[]},"array":[]})", true, true},
        {R"({"result":"success"})", false, false},
        {R"({"result":"success","payload":[1,2],"array":{"itemID":1}})", false, false},
        {R"({"result":"success","payload":{"rewardIds":"3,5"},"array":[{"itemID":"seven"}]})", false, false},
        {R"({"result":"success","payload":null,"array":[{"itemID":1,"conversions":{}}]})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto rewards = std::make_shared<Counting<Remote::Rewards>>();
        BaseRemoteManager::RewardsCallback(rewards).OnSuccess(Json::parse(c.answer));
        // The sum catches a double report, or a success followed by a failure, which the success
        // count alone would let through.
        EXPECT_EQ(rewards->successes + rewards->failures, 1);
        EXPECT_EQ(rewards->successes, c.rewardsOk ? 1 : 0);
        auto items = std::make_shared<Counting<std::vector<Remote::Item>>>();
        BaseRemoteManager::ItemListCallback(items).OnSuccess(Json::parse(c.answer));
        EXPECT_EQ(items->successes + items->failures, 1);
        EXPECT_EQ(items->successes, c.itemsOk ? 1 : 0);
    }
    // A failure reaches the wrapped callback once; an unset failure action does nothing.
    auto wrapped = std::make_shared<Counting<Remote::Rewards>>();
    BaseRemoteManager::RewardsCallback(wrapped).OnFailure();
    EXPECT_EQ(wrapped->failures, 1);
    // Neither action is set here, so both calls must check for an empty action before invoking it.
    BaseRemoteManager::Callback<Json> empty;
    empty.OnFailure();
    empty.OnSuccess(Json::object());
}

// Runs each test with a fresh server and a fresh GameManager. Requests progress only while frames
// are stepped, so a test starts a call and then waits with StepUntil.
class RemoteManagersTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        // The server must be up before the words get its address, since Start returns the REST
        // address passed to SetServerAddressParams below.
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        words.SetServerAddressParams(mWhere.mRestHttp);
        // Resetting first makes Instance build new managers instead of returning those of an
        // earlier test.
        GameManager::ResetInstance();
        mGame = GameManager::Instance();
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override {
        // The managers and the sender go before the server stops, so neither is left holding
        // requests to a server that is gone.
        GameManager::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    // Signs in through the authentication manager.
    void SignIn() {
        bool done = false;
        mGame->authenticationManager->MakeLoginRequest(
            "alice@palace.test", "alice-pass",
            [&](const Json& answer) {
                // Set before the assertion, because a failing ASSERT_TRUE returns from the lambda
                // and the wait below would otherwise run to its frame limit.
                done = true;
                ASSERT_TRUE(DataCtr::Instance().RecordUserInformation(answer));
            },
            [&](const HTTPValidateResult& verdict) {
                done = true;
                ADD_FAILURE() << verdict.HTTPMessage();
            });
        ASSERT_TRUE(StepUntil([&] { return done; }));
    }

    // Declared before mServer, so it is destroyed after it and the server's output folder outlives
    // the server.
    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    // Borrowed from the singleton; it dangles once TearDown resets GameManager.
    GameManager* mGame = nullptr;
};

TEST_F(RemoteManagersTest, LoginLeavesWithTheManagersTimeoutsAndReportsTheVerdictOnFailure) {
    auto request =
        PalaceClient::AuthenticationManager::GenerateLoginRequest("alice@palace.test", "alice-pass");
    // Whatever the request carried is replaced by the managers' own time-outs.
    request->SetConnectTimeout(std::chrono::seconds(1));
    // The values 1 and 2 differ from the expected 5 and 30, so the checks below can pass only if
    // both time-outs were replaced.
    request->SetRequestTimeout(std::chrono::seconds(2));
    bool done = false;
    mGame->authenticationManager->Run(mGame->authenticationManager->PerformRemoteCall(
        request, std::nullopt, [&](const Json&) { done = true; }, {}));
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(request->ConnectTimeout(), std::chrono::seconds(5));
    EXPECT_EQ(request->RequestTimeout(), std::chrono::seconds(30));
    const auto sent = mServer.Control().RequestsNamed("login");
    ASSERT_EQ(sent.size(), 1u);
    // The vectors are compared in order, so this fixes the order of the fields as well as their
    // names.
    EXPECT_EQ(sent[0].FieldNames(),
              (std::vector<std::string>{"email", "password", "device", "clientVersion"}));

    // A refused sign-in gives the caller the verdict with the server's message.
    Palace::DevServer::RestFault fault;
    // The fault decides the refusal, so the outcome does not rest on how the server judges the
    // password.
    fault.mKind = Palace::DevServer::RestFault::Kind::FAIL;
    fault.mText = "ERROR_WRONG_PASSWORD";
    mServer.Control().SetFault("login", fault);
    std::optional<std::string> message;
    // A wrong success also fills message, which ends the wait at once and then fails the
    // comparison below.
    mGame->authenticationManager->MakeLoginRequest(
        "alice@palace.test", "nope", [&](const Json&) { message = "success?"; },
        [&](const HTTPValidateResult& verdict) { message = verdict.HTTPMessage(); });
    ASSERT_TRUE(StepUntil([&] { return message.has_value(); }));
    EXPECT_EQ(*message, "ERROR_WRONG_PASSWORD");
}

TEST_F(RemoteManagersTest, RewardsShopAndCardGroupManagersAgainstTheStandIn) {
    SignIn();
    // Acknowledge with no callback: clientKey then rewardIds as a JSON array.
    mGame->rewardManager->AcknowledgeRewards(nullptr, {3, 5});
    // With no callback nothing on the client side tells the test that the call is over, so the
    // wait watches the server's record instead.
    ASSERT_TRUE(StepUntil([&] { return !mServer.Control().RequestsNamed("acknowledgeRewards").empty(); }));
    const auto ack = mServer.Control().RequestsNamed("acknowledgeRewards");
    EXPECT_EQ(ack[0].FieldNames(), (std::vector<std::string>{"clientKey", "rewardIds"}));
    EXPECT_EQ(ack[0].Field("rewardIds").value_or(""), "[3,5]");

    auto rewards = std::make_shared<Counting<Remote::Rewards>>();
    mGame->rewardManager->GetUnacknowledgedRewards(rewards);
    // Waiting for either report lets a failure end the wait at once and show up in the success
    // count.
    ASSERT_TRUE(StepUntil([&] { return rewards->successes + rewards->failures > 0; }));
    EXPECT_EQ(rewards->successes, 1);

    auto items = std::make_shared<Counting<std::vector<Remote::Item>>>();
    mGame->shopManager->GetItemList(items);
    ASSERT_TRUE(StepUntil([&] { return items->successes + items->failures > 0; }));
    // Fatal, because last is dereferenced below and is empty unless a success was reported.
    ASSERT_EQ(items->successes, 1);
    ASSERT_FALSE(items->last->empty());
    EXPECT_GT(items->last->front().itemID, 0);
    EXPECT_FALSE(items->last->front().price.empty());

    // A failing item list is one failure call.
    Palace::DevServer::RestFault fault;
    fault.mKind = Palace::DevServer::RestFault::Kind::HTTP_500;
    fault.mText = "boom";
    // The fault is keyed by the request's name, so it affects only the item list, which has just
    // succeeded without it.
    mServer.Control().SetFault("marketplaceGetItemList", fault);
    auto failing = std::make_shared<Counting<std::vector<Remote::Item>>>();
    mGame->shopManager->GetItemList(failing);
    ASSERT_TRUE(StepUntil([&] { return failing->failures > 0; }));
    // The wait stops at the first failure; the extra frames give a second report time to appear
    // before the count is checked.
    StepFrames(5);
    EXPECT_EQ(failing->failures, 1);
    EXPECT_EQ(failing->successes, 0);

    // A card group save carries the group's UUID and its cards' text, after the client key.
    PalaceClient::StandardCardGroup group;
    group.UUID = "group-uuid-1";
    mGame->cardGroupManager->MakeUpdateCardGroupRequest(group);
    ASSERT_TRUE(StepUntil([&] { return !mServer.Control().RequestsNamed("updatecardgroup").empty(); }));
    const auto save = mServer.Control().RequestsNamed("updatecardgroup");
    EXPECT_EQ(save[0].FieldNames(), (std::vector<std::string>{"clientKey", "UUID", "cardGroup"}));
    EXPECT_EQ(save[0].Field("UUID").value_or(""), "group-uuid-1");
    // A save without the field reads as an empty string, while the expected text comes from the
    // same group that was sent.
    EXPECT_EQ(save[0].Field("cardGroup").value_or(""), group.Cards.SaveToString());
}

// The loading dialog's abort stops what callers wait for and spares the kept-alive managers' requests
// nobody waits for: a card-group save and a reward acknowledgement keep going and are taken.
TEST_F(RemoteManagersTest, AbortSparesTheRequestsNobodyWaitsFor) {
    SignIn();
    PalaceClient::HTTPRequestDoll& sender = PalaceClient::HTTPRequestDoll::Instance();
    Palace::DevServer::RestFault late;
    late.mKind = Palace::DevServer::RestFault::Kind::LATE;
    // The delay holds the four named requests open, so they are still under way when the abort
    // comes.
    late.mDelayMs = 300;
    for (const char* name : {"updatecardgroup", "acknowledgeRewards", "marketplaceGetItemList", "login"})
        mServer.Control().SetFault(name, late);
    // This request is complete before the abort and must keep its Finished state afterwards.
    auto finished = PalaceClient::HTTPRequestGenerator::GenerateGetCardListRequest();
    mGame->cardGroupManager->Run(mGame->cardGroupManager->PerformRemoteCall(finished, std::nullopt, {}, {}));
    ASSERT_TRUE(StepUntil([&] { return finished->IsDone(); }));

    PalaceClient::StandardCardGroup group;
    group.UUID = "group-uuid-2";
    mGame->cardGroupManager->MakeUpdateCardGroupRequest(group);
    // The reward dialog passes an empty callback; the acknowledgement is spared all the same.
    mGame->rewardManager->AcknowledgeRewards(std::make_shared<BaseRemoteManager::JsonCallback>(), {4});
    std::optional<std::string> loginMessage;
    mGame->authenticationManager->MakeLoginRequest(
        "alice@palace.test", "alice-pass", [&](const Json&) { loginMessage = "success"; },
        [&](const HTTPValidateResult& verdict) { loginMessage = verdict.HTTPMessage(); });
    auto items = std::make_shared<Counting<std::vector<Remote::Item>>>();
    mGame->shopManager->GetItemList(items);

    // Copied before the abort, which empties the sender's list. The four are the save, the
    // acknowledgement, the login and the item list; the finished card list request no longer
    // counts.
    const auto listed = sender.CurrentTaskList();
    ASSERT_EQ(listed.size(), 4u);
    // Waits until each request is being processed, so the abort is tested on running requests and
    // not on queued ones.
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& request : listed) {
            if (request->State() != Platform::Net::RequestState::Processing)
                return false;
        }
        return true;
    }));
    // Holds the detached requests, because after the abort the sender's list no longer leads to
    // them.
    std::vector<std::shared_ptr<Platform::Net::HttpRequest>> spared;
    for (const auto& request : listed) {
        if (sender.IsDetached(*request))
            spared.push_back(request);
    }
    ASSERT_EQ(spared.size(), 2u);

    sender.AbortCurrentTask();
    EXPECT_TRUE(sender.CurrentTaskList().empty());
    ASSERT_TRUE(
        StepUntil([&] { return loginMessage.has_value() && items->failures + items->successes > 0; }));
    // An aborted login still reports through its ordinary failure callback, with the
    // lost-connection message, so a waiting caller is released.
    EXPECT_EQ(*loginMessage, "ERROR_REST_LOSS_CONN");
    EXPECT_EQ(items->failures, 1);
    EXPECT_EQ(finished->State(), Platform::Net::RequestState::Finished);
    // The spared ones reach the server and get its answer (whatever it says of an unknown group).
    for (const auto& request : spared) {
        ASSERT_TRUE(StepUntil([&] { return request->IsDone(); })) << request->Url();
        EXPECT_EQ(request->State(), Platform::Net::RequestState::Finished) << request->Url();
    }
}

// The client data's calls into this layer reach the team-chat reporter and the managers once the
// wiring is in place; every other call goes on to the calls out installed before.
TEST_F(RemoteManagersTest, TheWiringRoutesTheClientDataCallsHere) {
    SignIn();
    // Emptied first, so that finding it still empty later proves the token went to Slackctr and
    // not to the earlier calls out.
    mCallsOut.mDiagnosticsToken.clear();
    PalaceClient::NetWiring::Install();
    PalaceClient::IClientCallsOut& calls = PalaceClient::CallsOut();
    EXPECT_NE(&calls, &mCallsOut);
    // Set after Install and read through the new object, which shows the call is forwarded when
    // made rather than answered from a stored value.
    mCallsOut.mActiveScene = "mainScene";
    EXPECT_EQ(calls.ActiveSceneName(), "mainScene");

    calls.SetDiagnosticsToken("chat-token-1");
    ASSERT_NE(PalaceClient::Slackctr::Instance(), nullptr);
    EXPECT_EQ(PalaceClient::Slackctr::Instance()->mLegacyKey, "chat-token-1");
    EXPECT_TRUE(mCallsOut.mDiagnosticsToken.empty());

    std::optional<std::vector<PalaceClient::Item>> items;
    calls.GetItemList([&](const std::vector<PalaceClient::Item>& list) { items = list; });
    ASSERT_TRUE(StepUntil([&] { return items.has_value(); }));
    ASSERT_FALSE(items->empty());
    EXPECT_GT(items->front().itemID, 0);

    calls.MakeUpdateCardGroupRequest("group-uuid-3", "[]");
    ASSERT_TRUE(StepUntil([&] { return !mServer.Control().RequestsNamed("updatecardgroup").empty(); }));
    EXPECT_EQ(mServer.Control().RequestsNamed("updatecardgroup")[0].Field("UUID").value_or(""),
              "group-uuid-3");
    // An empty list here means the save went out through the manager alone and was not forwarded
    // as well.
    EXPECT_TRUE(mCallsOut.mCardGroupUpdates.empty());

    // Uninstall must put back the very object that was installed before. Slackctr is reset here
    // because this fixture's own TearDown does not do it.
    PalaceClient::NetWiring::Uninstall();
    EXPECT_EQ(&PalaceClient::CallsOut(), &mCallsOut);
    PalaceClient::Slackctr::ResetInstance();
}

} // namespace
} // namespace PalaceClientTests
