#include "tools/devserver/RestApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/tools/devserver/StandInClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/RestControl.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace Palace::DevServer;
using PalaceTest::Fields;
using PalaceTest::PostRequest;
using Json = nlohmann::ordered_json;

const std::string DATA = PALACE_DATA_DIR;

class RestApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sOut = std::filesystem::temp_directory_path() / ("palace-rest-test-" + std::to_string(::getpid()));
        DevServerOptions options;
        options.mDataDir = DATA;
        options.mOutputDir = sOut.string();
        sServer = std::make_unique<DevServer>();
        sWhere = sServer->Start(options);
        sKey = PalaceTest::SignIn(sWhere, DATA, "alice@palace.test", "alice-pass");
        // The seeded cards are Classic ones, whose classes have one level; a drawn VS card can be raised.
        PostRequest(sWhere, DATA, "gacha",
                    {{"clientKey", sKey}, {"quantity", "1"}, {"poolId", "1"}, {"isVIP", "false"}});
        const Json cards = Post("getcardinfo", {{"clientKey", sKey}, {"cardList", "[]"}});
        for (const Json& card : cards["data"]) {
            if (card.value("typeId", 0) >= 100000) {
                sRaisableCard = card.value("UUID", "");
            }
        }
    }
    static void TearDownTestSuite() {
        sServer.reset();
        std::filesystem::remove_all(sOut);
    }
    void TearDown() override {
        sServer->Control().ClearFaults();
        sServer->Rest().SetRoomWaitFails(false);
        sServer->Rest().SetRoomWaitPolls(1);
    }

public:
    static const std::string& RaisableCard() { return sRaisableCard; }

protected:
    static Json Post(const std::string& name, const Fields& fields, bool multipart = false) {
        return PostRequest(sWhere, DATA, name, fields, multipart).Json();
    }

    static inline std::unique_ptr<DevServer> sServer;
    static inline DevServerAddresses sWhere;
    static inline std::string sKey;
    static inline std::string sRaisableCard;
    static inline std::filesystem::path sOut;
};

// One request of each group as its caller builds it: the fields in order ("KEY" stands for the
// signed-in client key, "RAISABLE" for a card of hers that can be levelled up) and the answer members
// that the caller reads.
struct Case {
    std::string mName;
    Fields mFields;
    std::vector<std::string> mMembers;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases{
        // account
        {"versioncheck", {{"clientVersion", "1.2.0"}}, {}},
        {"quicklogincheckuuid", {{"uuid", StandInData::GUEST_DEVICE_ID}}, {"exist"}},
        {"userEmailCheck", {{"userEmail", "bob@palace.test"}}, {"exist"}},
        {"wechatsearch", {{"openId", "nobody"}}, {"exist"}},
        {"wechatgetuserinfo", {{"authCode", "code-1"}}, {"openId", "refresh_token", "name"}},
        {"restorewechaticon", {{"clientKey", "KEY"}}, {}},
        {"ifdisconnected", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"ifDisconnected"}},
        {"resendemailverify", {{"clientKey", "KEY"}}, {}},
        // rooms
        {"createroom", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"djangoRequestID"}},
        {"roominfo", {{"clientKey", "KEY"}, {"page", "0"}, {"pageSize", "10"}}, {"data"}},
        {"roomuserdata", {{"clientKey", "KEY"}, {"UIDs", "[1001,1002]"}}, {"data"}},
        // profile, progress and results
        {"getinfo", {{"clientKey", "KEY"}, {"uid", "1002"}}, {"data"}},
        {"refreshinfo", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"postuserstaticinfo", {{"clientKey", "KEY"}, {"imagenum", "3"}}, {}},
        {"getuserstaticinfo", {{"clientKey", "KEY"}}, {"imagenum"}},
        {"setUserProgress", {{"clientKey", "KEY"}, {"newProgress", "2"}}, {}},
        {"updatestoryprogress", {{"clientKey", "KEY"}, {"UID", "1001"}, {"storyCurrentProgress", "4"}}, {}},
        {"getStoryModeRecord", {{"clientKey", "KEY"}}, {"data"}},
        {"updateStoryModeRecord", {{"clientKey", "KEY"}, {"StoryModeRecord", "{\"chapter\":2}"}}, {}},
        {"matchhistory", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"matchinfo",
         {{"clientKey", "KEY"}, {"UID", "1001"}, {"recordName", "seed-match-1001-matchRecord"}},
         {"matchInfo"}},
        {"updateUserStatsWithGameResult", {{"clientKey", "KEY"}, {"UID", "1001"}, {"userWin", "1"}}, {}},
        {"updateBattleRewardWithResult",
         {{"clientKey", "KEY"}, {"UID", "1001"}, {"hpDiff", "7"}, {"cardSetType", "STANDARD"}},
         {}},
        {"metricsSync", {{"clientKey", "KEY"}, {"metrics", "{\"battles\":3}"}}, {}},
        {"bindJPushRegistrationId",
         {{"clientKey", "KEY"}, {"UID", "1001"}, {"JPushRegistrationId", "push-1"}},
         {}},
        {"bindregister", {{"clientKey", "KEY"}, {"UID", "1001"}, {"JPushRegistrationId", "push-1"}}, {}},
        // cards and card groups
        {"getcardlist", {{"clientKey", "KEY"}}, {"data"}},
        {"getcardinfo", {{"clientKey", "KEY"}, {"cardList", "[]"}}, {"data"}},
        {"layoffcard", {{"clientKey", "KEY"}, {"cardList", "[\"card-1001-1\"]"}}, {}},
        {"upgradecard", {{"clientKey", "KEY"}, {"cardList", "[\"card-1001-1\"]"}}, {}},
        {"updatecard", {{"clientKey", "KEY"}, {"cardList", "[\"card-1001-1\"]"}}, {}},
        {"getcardgroups", {{"clientKey", "KEY"}}, {"data"}},
        {"activatecardgroup", {{"clientKey", "KEY"}}, {}},
        {"cardlevelup", {{"clientKey", "KEY"}, {"cardUUID", "RAISABLE"}}, {}},
        {"getaiuserinfo", {{"clientKey", "KEY"}}, {"data", "clientkey"}},
        {"gacha",
         {{"clientKey", "KEY"}, {"quantity", "1"}, {"poolId", "1"}, {"isVIP", "false"}},
         {"rewards"}},
        // shop and items
        {"marketplacegetitemlist", {{"clientKey", "KEY"}}, {"data"}},
        {"marketplaceGetItemList", {{"clientKey", "KEY"}}, {"array"}},
        {"marketplacebuyitem",
         {{"clientKey", "KEY"},
          {"targetUID", "1001"},
          {"itemID", "1"},
          {"itemQuantity", "1"},
          {"consumedCurrency", "point"},
          {"currencyID", "-2"}},
         {}},
        {"getuserbalance", {{"clientKey", "KEY"}}, {"data"}},
        {"getuserpackage", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"getitembalance", {{"clientKey", "KEY"}, {"UID", "1001"}, {"itemID", "1"}}, {"data"}},
        {"consumepackgeitem", {{"clientKey", "KEY"}, {"UID", "1001"}}, {}},
        // character chat
        {"aichatGetLog",
         {{"clientKey", "KEY"}, {"clientVersion", "1.0"}, {"typeID", "1"}},
         {"log", "aiChatRemaining", "presetChatRecord"}},
        {"aichat",
         {{"clientKey", "KEY"}, {"clientVersion", "1.0"}, {"typeID", "1"}, {"message", "Hello"}},
         {"reply", "remaining"}},
        {"aichatPreset",
         {{"clientKey", "KEY"},
          {"clientVersion", "1.0"},
          {"typeID", "1"},
          {"message", "Hi"},
          {"questionID", "2"},
          {"answer", "yes"}},
         {"reply", "aiChatRemaining"}},
        {"aichatPresetNoAnswer",
         {{"clientKey", "KEY"},
          {"clientVersion", "1.0"},
          {"typeID", "1"},
          {"message", "Hi"},
          {"questionID", "2"}},
         {"reply", "aiChatRemaining"}},
        {"chatrecharge", {{"clientKey", "KEY"}}, {"data"}},
        // rewards
        {"getUnacknowledgedRewards", {{"clientKey", "KEY"}}, {"payload"}},
        {"acknowledgeRewards", {{"clientKey", "KEY"}, {"rewardIds", "[1]"}}, {}},
        // friends and leaderboard
        {"statisticdata", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"getleadboard",
         {{"clientKey", "KEY"}, {"leaderboardName", "scoreLeaderboard"}, {"start", "0"}, {"end", "9"}},
         {"data"}},
        {"getleadboardposition",
         {{"clientKey", "KEY"}, {"leaderboardName", "scoreLeaderboard"}, {"term", "Score"}, {"end", "9"}},
         {"data"}},
        {"getfriendlist", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"getrequestlis", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"addfriend",
         {{"clientKey", "KEY"}, {"requestorUID", "1001"}, {"targetUID", "1004"}, {"message", "hi"}},
         {}},
        {"replyfriendrequest",
         {{"clientKey", "KEY"}, {"UID", "1001"}, {"requestorUID", "1004"}, {"ifAccept", "True"}},
         {}},
        {"deletefriend", {{"clientKey", "KEY"}, {"UID", "1001"}, {"targetUID", "1003"}}, {}},
        // replays
        {"getmatchreplay", {{"UID", "1001"}, {"clientKey", "KEY"}}, {"replayPairs"}},
        {"addmatchreplay",
         {{"UID", "1001"},
          {"clientKey", "KEY"},
          {"MID", "m-1"},
          {"gameType", "CLASSIC-Human"},
          {"gameResult", "Win"}},
         {"filePath"}},
        // daily tasks
        {"gettaskcompleterecords", {{"clientKey", "KEY"}, {"UID", "1001"}}, {"data"}},
        {"reporttaskcomplete",
         {{"clientKey", "KEY"}, {"UID", "1001"}, {"toCompleteTaskIdList", "[\"WinOne\",]"}},
         {"responseToReportedTaskId"}},
    };
    return cases;
}

Fields WithKey(const Fields& fields, const std::string& key) {
    Fields filled = fields;
    for (auto& [name, value] : filled) {
        if (value == "KEY") {
            value = key;
        } else if (value == "RAISABLE") {
            value = RestApiTest::RaisableCard();
        }
    }
    return filled;
}

TEST_F(RestApiTest, EveryRequestOfTheTableIsRoutedAndAnswered) {
    // The routes come from the shipped request-path table, so every name it lists reaches a handler.
    const RequestTable table = RequestTable::FromFile(DATA + "/csv/requestUrl.csv");
    const std::vector<std::string> handled = RestApi::HandledNames();
    for (const std::string& name : table.Names()) {
        EXPECT_NE(std::find(handled.begin(), handled.end(), name), handled.end()) << name;
        const PalaceTest::HttpAnswer answer = PostRequest(sWhere, DATA, name, {{"clientKey", sKey}});
        EXPECT_EQ(answer.mStatus, 200) << name;
        EXPECT_TRUE(answer.Json().is_object() && answer.Json().contains("result"))
            << name << ": " << answer.mBody;
    }
}

TEST_F(RestApiTest, EachGroupAnswersTheMembersItsCallersRead) {
    for (const Case& c : Cases()) {
        const Json answer = Post(c.mName, WithKey(c.mFields, sKey));
        ASSERT_TRUE(answer.is_object()) << c.mName;
        EXPECT_EQ(answer.value("result", ""), "success") << c.mName << ": " << answer.dump();
        for (const std::string& member : c.mMembers) {
            EXPECT_TRUE(answer.contains(member)) << c.mName << " lacks " << member << ": " << answer.dump();
        }
        // The record keeps the request under its name with the fields in the order they were sent.
        const std::vector<RecordedRequest> seen = sServer->Control().RequestsNamed(c.mName);
        ASSERT_FALSE(seen.empty()) << c.mName;
        std::vector<std::string> sent;
        for (const auto& field : c.mFields) {
            sent.push_back(field.first);
        }
        EXPECT_EQ(seen.back().FieldNames(), sent) << c.mName;
    }
}

TEST_F(RestApiTest, AWrongOrMissingClientKeyIsRefusedWhereverOneIsSent) {
    for (const Case& c : Cases()) {
        const bool sendsKey = std::any_of(c.mFields.begin(), c.mFields.end(),
                                          [](const auto& field) { return field.first == "clientKey"; });
        if (!sendsKey) {
            continue;
        }
        for (const std::string& wrong : {std::string("not-a-key"), std::string()}) {
            const Json answer = Post(c.mName, WithKey(c.mFields, wrong));
            EXPECT_EQ(answer.value("result", ""), "fail") << c.mName;
            EXPECT_EQ(answer.value("message", ""), "ERROR_INVALID_CLIENT_KEY") << c.mName;
        }
    }
}

TEST_F(RestApiTest, SignInChecksThePasswordDigestAndTheDeviceSecret) {
    const auto digest = StandInData::PasswordDigest;
    EXPECT_EQ(digest("alice-pass").size(), 32u);
    EXPECT_EQ(digest("abc"), "900150983CD24FB0D6963F7D28E17F72");
    struct SignInCase {
        std::string mEmail;
        std::string mDigest;
        bool mAccepted;
    } cases[] = {
        {"alice@palace.test", digest("alice-pass"), true},
        {"alice@palace.test", digest("wrong"), false},
        // The typed password itself is not what the server keeps.
        {"alice@palace.test", "alice-pass", false},
        {"' OR '1'='1", digest("alice-pass"), false},
        {"nobody@palace.test", digest("alice-pass"), false},
    };
    for (const SignInCase& c : cases) {
        const Json answer = Post(
            "login",
            {{"email", c.mEmail}, {"password", c.mDigest}, {"device", "android"}, {"clientVersion", "1"}});
        EXPECT_EQ(answer.value("result", "") == "success", c.mAccepted) << c.mEmail << " " << answer.dump();
        if (c.mAccepted) {
            EXPECT_TRUE(answer["data"].contains("verified"));
            EXPECT_TRUE(answer["data"].contains("vipscore"));
            EXPECT_TRUE(answer["data"].contains("progress"));
            EXPECT_EQ(answer.value("slackKey", ""), "devserver-chat-token");
        }
    }
    const std::string device = StandInData::GUEST_DEVICE_ID;
    const std::string stamp = "1766880000";
    Json guest = Post("quicklogin", {{"uuid", device},
                                     {"timestamp", stamp},
                                     {"device", "android"},
                                     {"clientVersion", "1"},
                                     {"password", StandInData::DeviceSecret(device, stamp)}});
    EXPECT_EQ(guest.value("result", ""), "success") << guest.dump();
    EXPECT_EQ(StandInData::DeviceSecret(device, stamp).size(), 64u);
    Json forged = Post("quicklogin", {{"uuid", device},
                                      {"timestamp", "1766880001"},
                                      {"device", "android"},
                                      {"clientVersion", "1"},
                                      {"password", StandInData::DeviceSecret(device, stamp)}});
    EXPECT_EQ(forged.value("message", ""), "ERROR_INVALID_DEVICE_SECRET");
    // A new device registers with its own secret and then signs in.
    Json registered =
        Post("quickloginregister", {{"uuid", "device-new"},
                                    {"name", "Newcomer"},
                                    {"timestamp", stamp},
                                    {"password", StandInData::DeviceSecret("device-new", stamp)}});
    EXPECT_EQ(registered.value("result", ""), "success") << registered.dump();
    EXPECT_EQ(Post("quicklogincheckuuid", {{"uuid", "device-new"}}).value("exist", ""), "true");
}

TEST_F(RestApiTest, NonAsciiPasswordCharactersEachCountAsOneQuestionMark) {
    EXPECT_EQ(StandInData::PasswordDigest("p\xC3\xA4ss"), StandInData::PasswordDigest("p\xC3\xB6ss"));
    EXPECT_EQ(StandInData::PasswordDigest("p\xC3\xA4ss"), StandInData::PasswordDigest("p?ss"));
    EXPECT_NE(StandInData::PasswordDigest("pass"), StandInData::PasswordDigest("p?ss"));
}

TEST_F(RestApiTest, FaultsAreSwitchedPerRequest) {
    const Fields fields{{"clientKey", sKey}};
    struct FaultCase {
        RestFault mFault;
        int mStatus;
        std::string mBodyPart;
    } cases[] = {
        {{RestFault::Kind::MAINTENANCE, "", 0}, 200, "ERROR_SERVER_IN_MAINTENANCE"},
        {{RestFault::Kind::FAIL, "ERROR_NOT_ENOUGH_POINT", 0}, 200, "ERROR_NOT_ENOUGH_POINT"},
        {{RestFault::Kind::HTTP_500, "Server exploded", 0}, 500, "Server exploded"},
        {{RestFault::Kind::HTTP_404, "Not here!", 0}, 404, "Not here!"},
        {{RestFault::Kind::NOT_MODIFIED, "", 0}, 304, ""},
        {{RestFault::Kind::LATE, "", 20}, 200, "\"result\":\"success\""},
    };
    for (const FaultCase& c : cases) {
        sServer->Control().SetFault("getuserbalance", c.mFault);
        const PalaceTest::HttpAnswer answer = PostRequest(sWhere, DATA, "getuserbalance", fields);
        EXPECT_EQ(answer.mStatus, c.mStatus) << static_cast<int>(c.mFault.mKind);
        EXPECT_NE(answer.mBody.find(c.mBodyPart), std::string::npos) << answer.mBody;
        // Other requests are not touched by the switch.
        EXPECT_EQ(Post("getuserstaticinfo", fields).value("result", ""), "success");
    }
    // A late answer outlasts a client that gives up first.
    sServer->Control().SetFault("getuserbalance", {RestFault::Kind::LATE, "", 3000});
    EXPECT_EQ(PostRequest(sWhere, DATA, "getuserbalance", fields, false, "client", 100).mStatus, 0);
    sServer->Control().ClearFaults();
    EXPECT_EQ(Post("getuserbalance", fields).value("result", ""), "success");
}

TEST_F(RestApiTest, TheRecordNeverHoldsKeysTokensOrPasswords) {
    sServer->Control().ClearRequests();
    Post("login", {{"email", "alice@palace.test"},
                   {"password", StandInData::PasswordDigest("alice-pass")},
                   {"device", "android"},
                   {"clientVersion", "1"}});
    Post("getuserbalance", {{"clientKey", sKey}});
    Post("wechatloginauth", {{"authCode", "secret-code"}, {"device", "android"}});
    for (const RecordedRequest& record : sServer->Control().Requests()) {
        for (const auto& [name, value] : record.mFields) {
            EXPECT_EQ(value.find(sKey), std::string::npos) << record.mName << "." << name;
            EXPECT_EQ(value.find(StandInData::PasswordDigest("alice-pass")), std::string::npos);
            EXPECT_EQ(value.find("secret-code"), std::string::npos);
        }
    }
    const auto login = sServer->Control().RequestsNamed("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].Field("password"), std::string(RestControl::HIDDEN));
    EXPECT_EQ(login[0].Field("email"), std::string("alice@palace.test"));
}

TEST_F(RestApiTest, MultipartAndBothApiPrefixesReachTheSameRequest) {
    const Json multipart = Post("getinfo", {{"clientKey", sKey}, {"uid", "1003"}}, true);
    EXPECT_EQ(multipart["data"].value("name", ""), "Carol") << multipart.dump();
    const Json other =
        PostRequest(sWhere, DATA, "quickmatch", {{"clientKey", sKey}, {"UID", "1001"}}, false, "tambrisk")
            .Json();
    EXPECT_EQ(other.value("result", ""), "success") << other.dump();
}

TEST_F(RestApiTest, TheRoomWaitNamesTheRoomServerAfterTheSetPollsOrFails) {
    sServer->Rest().SetRoomWaitPolls(3);
    const std::string key = PalaceTest::SignIn(sWhere, DATA, "bob@palace.test", "bob-pass");
    const Json room = Post("createroom", {{"clientKey", key}, {"UID", "1002"}});
    ASSERT_TRUE(room.contains("djangoRequestID"));
    const Fields poll{{"clientKey", key},
                      {"UID", "1002"},
                      {"djangoRequestID", std::to_string(room["djangoRequestID"].get<int64_t>())}};
    for (int i = 0; i < 2; ++i) {
        const Json waiting = Post("waitforroom", poll);
        EXPECT_NE(waiting.value("result", ""), "success");
        EXPECT_NE(waiting.value("result", ""), "fail");
    }
    const Json named = Post("waitforroom", poll);
    EXPECT_EQ(named.value("result", ""), "success");
    EXPECT_EQ(named.value("agentIP", ""), "127.0.0.1");
    EXPECT_EQ(named.value("agentPort", 0), sWhere.mRoomPort);
    EXPECT_EQ(named.value("playerKey", "").size(), 32u);
    // Another user's ticket is not theirs to poll.
    const Json stolen = Post("waitforroom", {{"clientKey", sKey}, {"UID", "1001"}, poll[2]});
    EXPECT_EQ(stolen.value("result", ""), "fail");
    sServer->Rest().SetRoomWaitFails(true);
    EXPECT_EQ(Post("waitforroom", poll).value("result", ""), "fail");
}

TEST_F(RestApiTest, ALevelUpChargesThePriceTheClientAskedAndMovesTheCardToItsNextLevel) {
    const std::string key = PalaceTest::SignIn(sWhere, DATA, "dave@palace.test", "dave-pass");
    // A first draw of ten starts with the VS king: an SSR leader, so level 1 costs 1 x 4 x 50 x 1.5.
    ASSERT_EQ(Post("gacha", {{"clientKey", key}, {"quantity", "10"}, {"poolId", "1"}, {"isVIP", "false"}})
                  .value("result", ""),
              "success");
    std::string king;
    const Json cards = Post("getcardinfo", {{"clientKey", key}, {"cardList", "[]"}});
    for (const Json& card : cards["data"]) {
        if (card.value("typeId", 0) == 100100) {
            king = card.value("UUID", "");
        }
    }
    ASSERT_FALSE(king.empty());
    const Fields raise{{"clientKey", key}, {"cardUUID", king}};
    // Dave holds 500 silver: 300 pays for level 2, the 200 left do not pay the 600 of level 3.
    EXPECT_EQ(Post("cardlevelup", raise).value("result", ""), "success");
    const Json after = Post("getcardinfo", {{"clientKey", key}, {"cardList", Json::array({king}).dump()}});
    ASSERT_EQ(after["data"].size(), 1u);
    EXPECT_EQ(after["data"][0].value("typeId", 0), 100101);
    EXPECT_EQ(Post("cardlevelup", raise).value("message", ""), "ERROR_NOT_ENOUGH_SILVER");
}

TEST_F(RestApiTest, RefusalsTellTheCallersMessagesApart) {
    const std::string key = PalaceTest::SignIn(sWhere, DATA, "carol@palace.test", "carol-pass");
    struct RefusalCase {
        std::string mName;
        Fields mFields;
        std::string mMessage;
    } cases[] = {
        {"cardretire", {{"clientKey", key}, {"cardUUID", "card-1003-1"}}, "ERROR_CARD_IN_GROUP"},
        {"cardretire", {{"clientKey", key}, {"cardUUID", "card-1001-1"}}, "ERROR_CARD_NOT_EXIST"},
        {"cardlevelup", {{"clientKey", key}, {"cardUUID", "no-such-card"}}, "ERROR_CARD_NOT_EXIST"},
        // Carol's seeded Classic king: its class has one level only.
        {"cardlevelup", {{"clientKey", key}, {"cardUUID", "card-1003-1"}}, "ERROR_CARD_LEVEL_MAX"},
        // Carol's starter tickets pay for two draws of ten, not for a third.
        {"gacha", {{"clientKey", key}, {"quantity", "10"}, {"poolId", "1"}, {"isVIP", "false"}}, ""},
        {"gacha", {{"clientKey", key}, {"quantity", "10"}, {"poolId", "1"}, {"isVIP", "false"}}, ""},
        {"gacha",
         {{"clientKey", key}, {"quantity", "10"}, {"poolId", "1"}, {"isVIP", "false"}},
         "ERROR_NOT_ENOUGH_ITEM"},
        {"versioncheck", {{"clientVersion", "0.0.0"}}, ""},
        // A guest's password arrives as its digest; the password itself is refused, whatever its length.
        {"guestfillinfo",
         {{"clientKey", key}, {"email", "new@palace.test"}, {"password", "jade-hall-99"}},
         "ERROR_INVALID_PARAMETER"},
        {"guestfillinfo",
         {{"clientKey", key}, {"email", "new@palace.test"}, {"password", "a-plain-password-of-32-letters!!"}},
         "ERROR_INVALID_PARAMETER"},
        {"wechatloginopenid",
         {{"openId", "nobody"}, {"device", "android"}},
         "NO_SUCH_WECHAT_USER_WITH_OPENID"},
        {"wechatloginauth",
         {{"authCode", "unknown"}, {"device", "android"}},
         "NO_SUCH_WECHAT_USER_WITH_AUTHCODE"},
        {"addmatchreplay",
         {{"UID", "1003"},
          {"clientKey", key},
          {"MID", "../../etc"},
          {"gameType", "X"},
          {"gameResult", "Win"}},
         "ERROR_INVALID_MATCH_ID"},
        {"updatecardgroup",
         {{"clientKey", key}, {"UUID", "group-1001-1"}, {"cardGroup", "{}"}},
         "ERROR_CARD_GROUP_NOT_EXIST"},
        {"getcardinfo", {{"clientKey", key}, {"cardList", "not json"}}, "ERROR_INVALID_PARAMETER"},
        {"reconnect", {{"clientKey", key}, {"UID", "1003"}}, "ERROR_NO_RUNNING_GAME"},
    };
    for (const RefusalCase& c : cases) {
        const Json answer = Post(c.mName, c.mFields);
        if (c.mMessage.empty()) {
            EXPECT_EQ(answer.value("result", ""), "success") << c.mName;
            continue;
        }
        EXPECT_EQ(answer.value("result", ""), "fail") << c.mName;
        EXPECT_EQ(answer.value("message", ""), c.mMessage) << c.mName << ": " << answer.dump();
    }
}

} // namespace
