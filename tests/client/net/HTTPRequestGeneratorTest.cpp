/*
 * Runs the request builders against a local server and checks what they put into a request, what
 * arrives, and what the log keeps of the answers. The fixture starts the server, points WordParser
 * at it and signs in, because most builders take the client key or user id from DataCtr. One
 * catalogue of builders with their expected names and fields drives both the delivery test and the
 * secret-leak test; two further tests look at single field values and at digests. WordParser,
 * DataCtr, the sender and the log sink are shared by the whole process, so a test that switches
 * the build or the server address sets it back afterwards.
 */
#include "client/net/HTTPRequestGenerator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

#include "client/foundation/DataCtr.h"
#include "client/foundation/KeptObject.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::HTTPRequestDoll;
using PalaceClient::HTTPRequestGenerator;
using PalaceClient::HTTPRequestValidator;
using Platform::Net::HttpRequest;
using Request = HTTPRequestGenerator::Request;

// Keeps order and duplicates, so comparing the result with an expected list also catches a field
// that is sent twice or in another place.
std::vector<std::string> Names(const HttpRequest& request) {
    std::vector<std::string> names;
    for (const auto& field : request.Fields())
        names.push_back(field.Name);
    return names;
}

// Returns the first field of that name. The marker for a missing field differs from an empty
// string, so a field that was left out is not mistaken for one sent empty.
std::string FieldOf(const HttpRequest& request, const std::string& name) {
    for (const auto& field : request.Fields())
        if (field.Name == name)
            return field.Value;
    return "<absent>";
}

// Sets the type id alone; the rest of the card keeps its default values, which is enough for the
// chat builders used here.
GameplayEngine::ClassicCardBaseInfo CardOfType(int typeId) {
    GameplayEngine::ClassicCardBaseInfo card;
    card.mTypeID = typeId;
    return card;
}

// The builders against the REST stand-in, signed in as a seeded account so that every answer the
// validator logs may carry the account's secrets.
class HTTPRequestGeneratorTest : public ClientFixture {
protected:
    // The order matters: the sink goes in before the first request, the server must be running
    // before its address is known, and the address must be set before the login is built. A failed
    // ASSERT here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override {
        ClientFixture::SetUp();
        // The lambda holds this fixture's address, so TearDown has to remove the sink before the
        // fixture is destroyed. Each line gets a newline so that two neighbouring lines cannot
        // join into one match.
        GameplayEngine::QVLogger::SetConsoleSink([this](const std::string& line) { mLog += line + "\n"; });
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        words.SetServerAddressParams(mWhere.mRestHttp);
        Request login = HTTPRequestGenerator::GenerateLoginRequest("alice@palace.test", "alice-pass");
        ASSERT_TRUE(SendAndValidate(login));
        // The parsed answer is kept for the log test, which takes the user's token from it.
        // RecordUserInformation then fills DataCtr, from where later builders read the key and the
        // uid.
        mSignIn = nlohmann::ordered_json::parse(login->Response().Body);
        ASSERT_TRUE(DataCtr::Instance().RecordUserInformation(mSignIn));
        // An empty key would spoil the log check later: searching for an empty string succeeds at
        // position 0 of any log, so the test would report a leak that is not there.
        ASSERT_FALSE(DataCtr::Instance().ClientKey.empty());
    }
    void TearDown() override {
        // The sender is reset while the server still runs, and the sink goes last before the base
        // class, so lines written while the two shut down still find a live mLog.
        HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        GameplayEngine::QVLogger::SetConsoleSink(nullptr);
        ClientFixture::TearDown();
    }
    // Sends through the sender, waits over frames and runs the validator (which logs the answer).
    bool SendAndValidate(const Request& request) {
        // Returns false only when StepUntil gives up before the request is done. A finished
        // request gives true even if the server refused it, so callers that care about the content
        // must look at the response themselves.
        mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(request));
        if (!StepUntil([&] { return request->IsDone(); }))
            return false;
        // The verdict itself is not the point here; judging the answer is what writes it to the log.
        (void)HTTPRequestValidator::IsHTTPRequestValidate(*request);
        return true;
    }

    // Members are destroyed in reverse order of declaration, so the folder that holds the server's
    // output outlives the server. Keep it declared above mServer.
    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    PalaceClient::KeptObject mHost{"GeneratorHost"};
    nlohmann::ordered_json mSignIn;
    // Collects the log from SetUp onwards, the sign-in included, until a test clears it.
    std::string mLog;
};

// One builder call with what is expected of it. mBuild is a function and not a finished request,
// so the request is made inside the loop, with the build flag, room seats and sign-in of that
// moment. The two time-outs are in seconds and hold for rows that do not name their own.
struct BuilderCase {
    std::string mLabel;
    std::function<Request()> mBuild;
    std::string mName;
    std::vector<std::string> mFields;
    int mConnect = 5;
    int mTotal = 30;
};

// A new builder needs a row here to be covered by the delivery and leak tests. mFields is compared
// in order, so a row must list the fields as the builder adds them. The WeChat login appears
// twice, because an empty open id leads to another request name, other fields and a connect
// time-out of 20 instead of 5 seconds. The preset chat also appears twice: without an answer it
// changes its name and drops the "answer" field, even though "yes" is passed.
std::vector<BuilderCase> Catalogue() {
    using G = HTTPRequestGenerator;
    // The lambdas capture this list and the card below by value, since they run after this
    // function has returned and its locals are gone.
    const std::vector<std::string> ids{"c1", "c2"};
    const auto chatCard = CardOfType(10203);
    return {
        {"version", [] { return G::GenerateVersionCheckRequest(); }, "versioncheck", {"clientVersion"}},
        {"login",
         [] { return G::GenerateLoginRequest("bob@palace.test", "pw"); },
         "login",
         {"email", "password", "device", "clientVersion"}},
        {"register",
         [] { return G::GenerateRegisterRequest("bob@palace.test", "pw", ""); },
         "register",
         {"email", "password", "username"}},
        {"uuidcheck",
         [] { return G::GenerateQuickLoginCheckUUIDrequest("dev-1"); },
         "quicklogincheckuuid",
         {"uuid"}},
        {"quickregister",
         [] { return G::GenerateQuickLoginRegisterRequst("dev-1", "Bob", "1700000000"); },
         "quickloginregister",
         {"uuid", "name", "timestamp", "password"}},
        {"quicklogin",
         [] { return G::GenerateQuickLoginRequest("dev-1", "1700000000"); },
         "quicklogin",
         {"uuid", "timestamp", "device", "clientVersion", "password"}},
        {"guestfill",
         [] { return G::GenerateQuickLoginFillInformationRequest("g@palace.test", "pw"); },
         "guestfillinfo",
         {"clientKey", "uid", "email", "password"}},
        {"emailcheck",
         [] { return G::GenerateUserEmailCheckRequest("g@palace.test"); },
         "userEmailCheck",
         {"userEmail"}},
        {"google", [] { return G::GenerateGoogleLoginRequest("p1"); }, "googleLogin", {"userId", "device"}},
        {"googlereg",
         [] { return G::GenerateGoogleRegisterRequest("p1", "Bob"); },
         "googleRegister",
         {"userId", "name"}},
        {"steam", [] { return G::GenerateSteamLoginRequest("p1"); }, "steamLogin", {"userId", "device"}},
        {"steamreg",
         [] { return G::GenerateSteamRegisterRequest("p1", "Bob"); },
         "steamRegister",
         {"userId", "name"}},
        {"gamecenter",
         [] { return G::GenerateGameCenterLoginRequest("p1"); },
         "gameCenterLogin",
         {"userId", "device"}},
        {"gamecenterreg",
         [] { return G::GenerateGameCenterRegisterRequest("p1", "Bob"); },
         "gameCenterRegister",
         {"userId", "name"}},
        {"wechatsearch", [] { return G::GenerateWeChatSearchRequest("o1"); }, "wechatsearch", {"openId"}},
        {"wechatinfo",
         [] { return G::GenerateWeChatGetUserInfoRequest("code"); },
         "wechatgetuserinfo",
         {"authCode"}},
        {"wechatreg",
         [] { return G::GenerateWeChatLoginRegisterRequst("o1", "rt", "Bob"); },
         "wechatregister",
         {"name", "openId", "refresh_token"}},
        {"wechatopenid",
         [] { return G::GenerateWeChatLoginRequest("o1", "code"); },
         "wechatloginopenid",
         {"openId", "device", "clientVersion", "timestamp"}},
        {"wechatauth",
         [] { return G::GenerateWeChatLoginRequest("", "code"); },
         "wechatloginauth",
         {"authCode", "device", "clientVersion", "timestamp"},
         20,
         30},
        {"wechaticon",
         [] { return G::GenerateRestoreWeChatIconRequest(); },
         "restorewechaticon",
         {"clientKey"}},
        {"disconnect",
         [] { return G::GenerateCheckDisconnectRequest(); },
         "ifdisconnected",
         {"clientKey", "UID"}},
        {"resend", [] { return G::GenerateReSendEmailRequest(); }, "resendemailverify", {"clientKey"}},
        {"quickmatch", [] { return G::GenerateFindQuickMatchRequest(); }, "quickmatch", {"clientKey", "UID"}},
        {"createroom", [] { return G::GenerateCreateRoomRequest(); }, "createroom", {"clientKey", "UID"}},
        {"joinroom",
         [] { return G::GenerateJoinSpecificRoomRequest("12"); },
         "joinroom",
         {"clientKey", "UID", "roomID"}},
        {"reconnect", [] { return G::GenerateReconnectRequest(); }, "reconnect", {"clientKey", "UID"}},
        {"waitforroom",
         [] { return G::GenerateWaitForRoomRequest("7"); },
         "waitforroom",
         {"clientKey", "UID", "djangoRequestID"}},
        {"roominfo",
         [] { return G::GenerateRoomListRequest(2, 10); },
         "roominfo",
         {"clientKey", "page", "pageSize"}},
        {"roomdata", [] { return G::GenerateGetRoomDataRequest(); }, "roomuserdata", {"clientKey", "UIDs"}},
        {"getinfo", [] { return G::GenerateGetUserInfoRequest("1"); }, "getinfo", {"clientKey", "uid"}},
        {"refreshinfo", [] { return G::GenerateGetSelfInfoRequest(); }, "refreshinfo", {"clientKey", "UID"}},
        {"icon",
         [] { return G::GenerateChangeUserIconRequest("3"); },
         "postuserstaticinfo",
         {"clientKey", "imagenum"}},
        {"staticinfo",
         [] { return G::GenerateGetUserStaticDataRequest(); },
         "getuserstaticinfo",
         {"clientKey"}},
        {"coupon",
         [] { return G::GenerateCouponRedeemRequest("CODE"); },
         "couponRedeem",
         {"clientKey", "UID", "couponCode"}},
        {"progress",
         [] { return G::GenerateSetUserProgressRequest(4); },
         "setUserProgress",
         {"clientKey", "newProgress"}},
        {"story",
         [] { return G::GenerateUpdateStoryProgressRequest(4); },
         "updatestoryprogress",
         {"clientKey", "UID", "storyCurrentProgress"}},
        {"storyrecord", [] { return G::GenerateGetStoryModeRecord(); }, "getStoryModeRecord", {"clientKey"}},
        {"history", [] { return G::GenerateMatchHistoryRequest(); }, "matchhistory", {"clientKey", "UID"}},
        {"matchinfo",
         [] { return G::GenerateMatchInfoRequest("r1"); },
         "matchinfo",
         {"clientKey", "UID", "recordName"}},
        {"stats",
         [] { return G::UpdateUserStatsWithVSGameResult(true); },
         "updateUserStatsWithGameResult",
         {"clientKey", "UID", "userWin"}},
        {"reward",
         [] { return G::UpdateUserRewardWithVSGameResult(-3, "SMALL"); },
         "updateBattleRewardWithResult",
         {"clientKey", "UID", "hpDiff", "cardSetType"}},
        {"metrics",
         [] { return G::GenerateMetricsSyncRequest(R"({"a":1})"); },
         "metricsSync",
         {"clientKey", "metrics"}},
        {"cardlist", [] { return G::GenerateGetCardListRequest(); }, "getcardlist", {"clientKey"}},
        {"cardinfo",
         [ids] { return G::GenerateGetCardInfoByIdListRequest(ids); },
         "getcardinfo",
         {"clientKey", "cardList"}},
        {"layoff",
         [ids] { return G::GenerateLayoffCardRequest(ids); },
         "layoffcard",
         {"clientKey", "cardList"}},
        {"upgrade",
         [ids] { return G::GenerateUpgradeCardRequest(ids); },
         "upgradecard",
         {"clientKey", "cardList"}},
        {"update",
         [ids] { return G::GenerateUpdateCardRequest(ids); },
         "updatecard",
         {"clientKey", "cardList"}},
        {"groups", [] { return G::GenerateGetCardGroupsRequest(); }, "getcardgroups", {"clientKey"}},
        {"activate",
         [] { return G::GenerateActivateCardGroupRequest(); },
         "activatecardgroup",
         {"clientKey"}},
        {"levelup", [] { return G::CardLevelUpRequest("u1"); }, "cardlevelup", {"clientKey", "cardUUID"}},
        {"retire", [] { return G::CardRetireRequest("u1"); }, "cardretire", {"clientKey", "cardUUID"}},
        {"aiuser", [] { return G::GenerateGetAIUserInfoRequest(); }, "getaiuserinfo", {"clientKey"}},
        {"items",
         [] { return G::GenerateMarketPlaceGetItemListRequest(); },
         "marketplacegetitemlist",
         {"clientKey"}},
        {"buy",
         [] { return G::GenerateMarketPlaceBuyItemRequest(5, 2, 1); },
         "marketplacebuyitem",
         {"clientKey", "targetUID", "itemID", "itemQuantity", "consumedCurrency", "currencyID"}},
        {"balance", [] { return G::GenerateGetUserBalanceRequest(); }, "getuserbalance", {"clientKey"}},
        {"package", [] { return G::GenerateGetUserPackgeRequest(); }, "getuserpackage", {"clientKey", "UID"}},
        {"itembalance",
         [] { return G::GenerateGetItemBalanceRequest(5); },
         "getitembalance",
         {"clientKey", "UID", "itemID"}},
        {"consume",
         [] { return G::GenerateConsumePackgeItemRequest(); },
         "consumepackgeitem",
         {"clientKey", "UID"}},
        {"chatlog",
         [chatCard] { return G::AIChatGetLog(chatCard); },
         "aichatGetLog",
         {"clientKey", "clientVersion", "typeID"}},
        {"chat",
         [chatCard] { return G::AIChatChat(chatCard, "hello"); },
         "aichat",
         {"clientKey", "clientVersion", "typeID", "message"}},
        {"presetanswer",
         [chatCard] { return G::AIChatPreset(chatCard, "q", 3, true, "yes"); },
         "aichatPreset",
         {"clientKey", "clientVersion", "typeID", "message", "questionID", "answer"}},
        {"presetnoanswer",
         [chatCard] { return G::AIChatPreset(chatCard, "q", 3, false, "yes"); },
         "aichatPresetNoAnswer",
         {"clientKey", "clientVersion", "typeID", "message", "questionID"}},
        {"recharge", [] { return G::ChatRechargeRequest("u1"); }, "chatrecharge", {"clientKey"}},
    };
}

// Every builder: the stand-in knows the request by its address and received exactly the fields, in
// order; the time-outs are the request's own; and no log line written while sending, answering and
// judging all of them holds the client key, the team-chat token or the user's token.
TEST_F(HTTPRequestGeneratorTest, EveryBuilderReachesTheStandInWithItsFieldsInOrder) {
    // Seats for the room data request: 17 and 42 taken, seat 1 valid without a user id, seat 3 empty.
    auto& room = DataCtr::Instance().RoomData;
    // The room data builder reads these seats from DataCtr, so they must be filled before the
    // catalogue runs. The values it sends are compared in the field value test; here only the
    // field names count.
    room.RefreshUserData(0, PalaceClient::UserDataContent("17"));
    room.RefreshUserState(0, PalaceClient::RoomDataContent::HOST);
    room.RefreshUserData(1, PalaceClient::UserDataContent("-1"));
    room.RefreshUserState(1, PalaceClient::RoomDataContent::NOT_READY);
    room.RefreshUserData(2, PalaceClient::UserDataContent("42"));
    room.RefreshUserState(2, PalaceClient::RoomDataContent::READY);

    // Both builds log answers, each in its own form.
    for (const bool production : {false, true}) {
        // Set before the catalogue is walked, so that building, sending and logging of a whole
        // round happen under the same flag.
        PalaceClient::WordParser::Instance().SetProductionBuild(production);
        for (const BuilderCase& entry : Catalogue()) {
            // Adds the row's label and the build to any failure below, since the checks are the
            // same lines for each builder.
            SCOPED_TRACE(entry.mLabel + (production ? " (production)" : " (development)"));
            // The sign-in and the previous builder have left their requests in the record. Without
            // clearing it, the count of one below would fail and the first entry would belong to
            // another request.
            mServer.Control().ClearRequests();
            Request request = entry.mBuild();
            EXPECT_EQ(request->Method(), Platform::Net::HttpMethod::Post);
            // These checks read the request before it is sent, so a wrong address or field shows
            // up here as the builder's doing, apart from anything that happens on the way to the
            // server.
            EXPECT_EQ(request->Url(), PalaceClient::WordParser::Instance().getUrl(entry.mName));
            EXPECT_EQ(Names(*request), entry.mFields);
            EXPECT_EQ(request->ConnectTimeout(), std::chrono::seconds(entry.mConnect));
            EXPECT_EQ(request->RequestTimeout(), std::chrono::seconds(entry.mTotal));
            ASSERT_TRUE(SendAndValidate(request));
            const auto recorded = mServer.Control().Requests();
            // Fatal on purpose of the lines below: they read the first entry, which does not exist
            // if nothing arrived. More than one entry would mean that the request was sent twice.
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_EQ(recorded[0].mName, entry.mName);
            // Compares the names as the server received them, so a field lost or moved during
            // encoding is noticed although the request itself looked right.
            EXPECT_EQ(recorded[0].FieldNames(), entry.mFields);
        }
    }
    // WordParser is a single shared object, so the flag would otherwise carry over into later
    // tests.
    PalaceClient::WordParser::Instance().SetProductionBuild(false);

    // The answers were logged (so the checks below look at real lines).
    ASSERT_NE(mLog.find("Gate returns"), std::string::npos);

    const std::string clientKey = DataCtr::Instance().ClientKey;
    EXPECT_EQ(mLog.find(clientKey), std::string::npos);
    EXPECT_EQ(mLog.find("devserver-chat-token"), std::string::npos);
    // The token is optional in the sign-in answer. Asking with contains first matters because the
    // index operator on a non-const JSON object would insert a null under a missing key.
    if (mSignIn.contains("data") && mSignIn["data"].contains("token")) {
        // A token may be a string or another JSON value such as a number. A string is taken with
        // get, because dump would wrap it in quotes and the search could then miss the bare value.
        const std::string token = mSignIn["data"]["token"].is_string()
                                      ? mSignIn["data"]["token"].get<std::string>()
                                      : mSignIn["data"]["token"].dump();
        // A token of three characters or fewer, such as "12", could turn up by chance in a port, a
        // count or an id, so it is not searched for.
        if (token.size() > 3) {
            EXPECT_EQ(mLog.find(token), std::string::npos);
        }
    }
}

// A server whose every answer carries secrets where real answers may: the client key and the
// team-chat token at the top, a user's token in "data", in a list of user records and under "result".
// Every builder's answer goes through the validator's log path in both builds; no secret value may
// reach the log.
TEST_F(HTTPRequestGeneratorTest, NoLoggedAnswerOfAnyBuilderHoldsASecretValue) {
    // The answers take turns, one per request, so every builder meets each form in one build or the other.
    static const char* const answers[] = {
        R"({"result":"success","clientkey":"SECRET-A","slackKey":"SECRET-B",)"
        R"("data":{"uid":7,"token":"SECRET-C","friends":[{"uid":8,"Token":"SECRET-D"}]}})",
        R"({"result":{"state":"fail","clientKey":"SECRET-E"},"message":"ERROR_INFO_FAIL",)"
        R"("data":[{"token":"SECRET-F","name":"x"}]})",
        R"([{"clientkey":"SECRET-G"}])",
    };
    // The handler runs on the server's own threads, hence the atomic counter. Taken modulo 3 it
    // gives answers 0, 1, 2 and then 0 again for the fourth request.
    std::atomic<int> turn{0};
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Post(".*", [&turn](const httplib::Request&, httplib::Response& res) {
        res.set_content(answers[turn++ % 3], "application/json");
    });
    // Binding comes first and on this thread, because it yields the free port that the address
    // below needs. Listening blocks until the server is stopped, so it gets a thread of its own.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // The first request must not go out before the server accepts connections, or it could fail
    // for a reason that has nothing to do with the log.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PalaceClient::WordParser::Instance().SetServerAddressParams("http://127.0.0.1:" + std::to_string(port));
    // Drops the sign-in lines, so that the search for "Gate returns" below can only be satisfied
    // by answers of this server.
    mLog.clear();
    for (const bool production : {false, true}) {
        PalaceClient::WordParser::Instance().SetProductionBuild(production);
        for (const BuilderCase& entry : Catalogue())
            ASSERT_TRUE(SendAndValidate(entry.mBuild())) << entry.mLabel;
    }
    PalaceClient::WordParser::Instance().SetProductionBuild(false);
    // Leads later requests back to the fixture's server, as the local one is about to stop.
    PalaceClient::WordParser::Instance().SetServerAddressParams(mWhere.mRestHttp);
    // Stopping makes the blocked listen call return; joining first would wait forever. The thread
    // uses server, and the handler uses turn, by reference, so both have to end before this
    // function does.
    server.stop();
    thread.join();
    ASSERT_NE(mLog.find("Gate returns"), std::string::npos);
    // All planted values share this prefix, so one search covers them, whatever key or nesting
    // level they came from.
    const std::size_t leak = mLog.find("SECRET-");
    // On failure the message shows up to 200 characters before the hit and 300 in all: a hit at
    // 950 prints from 750 on, one at 120 from the start. GoogleTest evaluates the message only
    // when the check fails, so the subtraction is not done on npos.
    EXPECT_EQ(leak, std::string::npos) << mLog.substr(leak < 200 ? 0 : leak - 200, 300);
}

TEST_F(HTTPRequestGeneratorTest, FieldValuesFollowTheirSources) {
    using G = HTTPRequestGenerator;
    DataCtr& data = DataCtr::Instance();
    // A copy, taken before guide mode is switched on. If it were empty, the UID comparisons below
    // could pass without proving that the uid was filled in.
    const std::string realUid = data.UserData.RealUID;
    ASSERT_FALSE(realUid.empty());

    // An empty name is replaced by the word "random", while a given name goes through unchanged.
    EXPECT_EQ(FieldOf(*G::GenerateRegisterRequest("a@b", "pw", ""), "username"), "random");
    EXPECT_EQ(FieldOf(*G::GenerateRegisterRequest("a@b", "pw", "Nick"), "username"), "Nick");
    // Card lists travel as the text of a JSON array; an empty list is still sent, as "[]", and not
    // left out.
    EXPECT_EQ(FieldOf(*G::GenerateGetCardInfoByIdListRequest({}), "cardList"), "[]");
    EXPECT_EQ(FieldOf(*G::GenerateGetCardInfoByIdListRequest({"a1", "b2"}), "cardList"), R"(["a1","b2"])");
    // Type id 10203 is sent as "102", so the last two digits do not reach the server.
    EXPECT_EQ(FieldOf(*G::AIChatGetLog(CardOfType(10203)), "typeID"), "102");
    // The builder adds the suffix itself, so callers pass the bare record name.
    EXPECT_EQ(FieldOf(*G::GenerateMatchInfoRequest("r9"), "recordName"), "r9-matchRecord");
    // The flag is sent as a digit and not as the word "false".
    EXPECT_EQ(FieldOf(*G::UpdateUserStatsWithVSGameResult(false), "userWin"), "0");
    EXPECT_EQ(FieldOf(*G::GenerateMarketPlaceBuyItemRequest(5, 2, 1), "consumedCurrency"), "point");
    EXPECT_EQ(FieldOf(*G::GenerateLoginRequest("a@b", "pw"), "clientVersion"),
              PalaceClient::WordParser::Instance().VersionString());
    EXPECT_EQ(FieldOf(*G::GenerateSetUserProgressRequest(12), "newProgress"), "12");
    EXPECT_EQ(FieldOf(*G::GenerateGetCardListRequest(), "clientKey"), data.ClientKey);

    auto& room = data.RoomData;
    room.RefreshUserData(0, PalaceClient::UserDataContent("17"));
    room.RefreshUserState(0, PalaceClient::RoomDataContent::HOST);
    room.RefreshUserData(1, PalaceClient::UserDataContent("-1"));
    room.RefreshUserState(1, PalaceClient::RoomDataContent::NOT_READY);
    room.RefreshUserData(2, PalaceClient::UserDataContent("42"));
    room.RefreshUserState(2, PalaceClient::RoomDataContent::READY);
    // The seat holding "-1" is left out, and so are the seats that were not filled. The remaining
    // ids keep seat order and stand as numbers, without quotes.
    EXPECT_EQ(FieldOf(*G::GenerateGetRoomDataRequest(), "UIDs"), "[17,42]");
    // Assigning a fresh object empties all the seats at once. A room without users still gives a
    // valid empty array.
    data.RoomData = PalaceClient::RoomDataContent();
    EXPECT_EQ(FieldOf(*G::GenerateGetRoomDataRequest(), "UIDs"), "[]");

    // Guide mode: the rooms use HUMAN_ID, the profile requests the real uid.
    data.isGuideMode = true;
    EXPECT_EQ(FieldOf(*G::GenerateFindQuickMatchRequest(), "UID"), "100");
    EXPECT_EQ(FieldOf(*G::GenerateGetSelfInfoRequest(), "UID"), realUid);
    // Switched off again because DataCtr is shared. The next check shows that the flag is read
    // each time a request is built: the same builder returns to the real uid.
    data.isGuideMode = false;
    EXPECT_EQ(FieldOf(*G::GenerateFindQuickMatchRequest(), "UID"), realUid);

    // The UTC-time request is a GET outside the request-path table with its own time-outs.
    mSettings["UTC_TIME_URL"] = mWhere.mTimeBase;
    // The changed setting has to be installed before the builder runs, since the address expected
    // below starts with it.
    Reinstall();
    Request time = G::GenerateUTCTimestampRequest();
    EXPECT_EQ(time->Method(), Platform::Net::HttpMethod::Get);
    EXPECT_EQ(time->Url(), mWhere.mTimeBase + "/api/json/utc/now");
    EXPECT_TRUE(time->Fields().empty());
    // Shorter than the catalogue's usual 5 and 30 seconds. The request is only built and inspected
    // here, not sent.
    EXPECT_EQ(time->ConnectTimeout(), std::chrono::seconds(3));
    EXPECT_EQ(time->RequestTimeout(), std::chrono::seconds(5));
}

TEST_F(HTTPRequestGeneratorTest, DigestsHaveTheirFormsAndSecretsStayOutOfTheLog) {
    using G = HTTPRequestGenerator;
    // The two digests differ in case as well as in length: 32 upper-case hex digits for the
    // password, 64 lower-case ones for the device secret. The anchors reject anything before or
    // after them.
    const std::regex md5("^[0-9A-F]{32}$");
    const std::regex sha("^[0-9a-f]{64}$");
    EXPECT_TRUE(std::regex_match(G::GetMD5("alice-pass"), md5));
    // The typed password is never sent: the field is its digest.
    EXPECT_EQ(FieldOf(*G::GenerateLoginRequest("a@b", "alice-pass"), "password"), G::GetMD5("alice-pass"));
    // Non-ASCII characters are one question mark each, whatever they are.
    EXPECT_EQ(G::GetMD5("p\xC3\xA9w"), G::GetMD5("p\xE2\x82\xACw"));
    // The first character takes two bytes in UTF-8 and the one it was compared with takes three,
    // yet both count as a single question mark; the next line rules out one mark per byte. The
    // letter w also ends the hex escape: a letter from a to f in its place would be read as part
    // of it.
    EXPECT_EQ(G::GetMD5("p\xC3\xA9w"), G::GetMD5("p?w"));
    EXPECT_NE(G::GetMD5("p\xC3\xA9w"), G::GetMD5("p??w"));
    // The secret depends on the device id and the timestamp together. The quick login must send
    // the same value for the same pair, and a timestamp one second later must give another.
    const std::string secret = G::CalculateDeivceSecret("dev-1", "1700000000");
    EXPECT_TRUE(std::regex_match(secret, sha));
    EXPECT_EQ(FieldOf(*G::GenerateQuickLoginRequest("dev-1", "1700000000"), "password"), secret);
    EXPECT_NE(secret, G::CalculateDeivceSecret("dev-1", "1700000001"));

    // From here on the log holds only what the two builders write while building, as neither
    // request is sent.
    mLog.clear();
    // The empty open id takes the path that sends the code as a field, the next call the one that
    // sends the open id. The code must stay out of the log on both.
    G::GenerateWeChatLoginRequest("", "AUTH-CODE-XYZ");
    G::GenerateWeChatLoginRequest("OPEN-ID-1", "AUTH-CODE-XYZ");
    EXPECT_EQ(mLog.find("AUTH-CODE-XYZ"), std::string::npos);
    // Also proves that the sink was receiving lines; otherwise an empty log would satisfy the
    // check above.
    EXPECT_NE(mLog.find("Start to generate wechat login request with openId: OPEN-ID-1"), std::string::npos);
}

} // namespace
} // namespace PalaceClientTests
