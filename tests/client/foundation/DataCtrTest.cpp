#include "client/foundation/DataCtr.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ILoadCtr.h"
#include "engine/foundation/QVLogger.h"
#include "platform/crypto/Crypto.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::RoomDataContent;
using PalaceClient::StandardCardGroup;
using PalaceClient::UserDataContent;
using Json = nlohmann::ordered_json;

class DataCtrTest : public ClientFixture {};

// A reply is taken only when it has a client key and a verified field; otherwise VIP score and
// progress keep their starting values of 0 and -1. In a reply that is taken, an absent vipscore or
// progress counts as 0. A reply that is an array is refused instead of throwing.
TEST_F(DataCtrTest, SignInReplies) {
    struct Case {
        const char* mReply;
        bool mStored;
        const char* mVerified; // the stored "ifverified" afterwards
        int mVip;
        int mProgress;
    } cases[] = {
        {R"({"result":"success","clientkey":"k1","data":{"uid":"7","name":"Ann","verified":1,"vipscore":3,"progress":1}})",
         true, "YES", 3, 1},
        {R"({"result":"success","clientkey":"k2","data":{"uid":"8","name":"Ben","verified":0}})", true, "", 0,
         0},
        {R"({"result":"success","clientkey":"k3","data":{"uid":"9","name":"Cid"}})", false, "", 0, -1},
        {R"({"result":"success","data":{"uid":"9","verified":0}})", false, "", 0, -1},
        {R"([1,2])", false, "", 0, -1},
    };
    for (const Case& c : cases) {
        // A new object for each reply, so that a refused one can't seem to have values left by the
        // reply before it.
        DataCtr::ResetInstance();
        // The stored setting outlives the object, and the YES from the first case would otherwise
        // still be there for the second.
        mStored->DeleteKey("ifverified");
        DataCtr& data = DataCtr::Instance();
        EXPECT_EQ(data.RecordUserInformation(Json::parse(c.mReply)), c.mStored) << c.mReply;
        EXPECT_EQ(mStored->GetString("ifverified"), c.mVerified) << c.mReply;
        EXPECT_EQ(data.VipScore, c.mVip) << c.mReply;
        EXPECT_EQ(data.GetUserProgress(), c.mProgress) << c.mReply;
    }
    // The first progress after start sends nothing: no request went out at all.
    EXPECT_TRUE(PalaceClient::HTTPRequestDoll::Instance().CurrentTaskList().empty());
}

TEST_F(DataCtrTest, AutomationNamesAndTheChatToken) {
    DataCtr& data = DataCtr::Instance();
    // The name alone turns the automation flag on, and the slackKey field is handed on as the
    // diagnostics token. This reply also has no result field and is still accepted.
    ASSERT_TRUE(data.RecordUserInformation(Json::parse(
        R"({"clientkey":"k","slackKey":"chat-token","data":{"uid":"1","name":"palaceautobt2","verified":0}})")));
    EXPECT_TRUE(data.AutoMataInRoom);
    EXPECT_EQ(mCallsOut.mDiagnosticsToken, "chat-token");
    EXPECT_EQ(data.ClientKey, "k");
    // An ordinary name must switch the flag off again; it is not kept from the earlier sign-in.
    ASSERT_TRUE(data.RecordUserInformation(
        Json::parse(R"({"clientkey":"k","data":{"uid":"1","name":"Ann","verified":0}})")));
    EXPECT_FALSE(data.AutoMataInRoom);
    for (const std::string& name : DataCtr::AUTOMATION_USER_NAMES)
        EXPECT_EQ(name.size(), 13u);
}

// Absent fields get defaults: the name becomes the text null and jade the text 0. A record made
// from an ID alone has NoneUser as its name instead. Jade sent as the number 17 is kept as text.
TEST_F(DataCtrTest, UserRecordDefaultsAndTheGuideModeUid) {
    const UserDataContent empty = UserDataContent::FromJson(Json::object());
    EXPECT_EQ(empty.UserName, "null");
    EXPECT_EQ(empty.Jade, "0");
    EXPECT_EQ(empty.Points, 0);
    EXPECT_EQ(empty.IfInit, 1);
    const UserDataContent byId("42");
    EXPECT_EQ(byId.UserName, "NoneUser");
    UserDataContent user = UserDataContent::FromJson(Json::parse(R"({"uid":"42","jade":17,"name":"Ann"})"));
    EXPECT_EQ(user.Jade, "17");
    DataCtr::Instance().isGuideMode = true;
    // In guide mode UID() gives a substitute, 100 unless HUMAN_ID names another, while RealUID
    // keeps 42. The choice is made at each call, so leaving guide mode brings 42 back on the same
    // record.
    EXPECT_EQ(user.UID(), "100");
    EXPECT_EQ(user.RealUID, "42");
    mSettings["HUMAN_ID"] = "555";
    Reinstall();
    EXPECT_EQ(user.UID(), "555");
    DataCtr::Instance().isGuideMode = false;
    EXPECT_EQ(user.UID(), "42");
}

TEST_F(DataCtrTest, SeatsItemsAndTheComposition) {
    DataCtr& data = DataCtr::Instance();
    data.RoomData.PlayerState = {RoomDataContent::HOST, RoomDataContent::READY, RoomDataContent::DISCONNECTED,
                                 RoomDataContent::INVALID};
    // The disconnected seat makes the difference: host and ready give 2 in the room, and the
    // player number still includes the third.
    EXPECT_EQ(RoomDataContent::GetInRoomPlayerCount(), 2);
    EXPECT_EQ(data.RoomData.PlayerNumber(), 3);
    UserDataContent seat =
        UserDataContent::FromJson(Json::parse(R"({"uid":"5","name":"Eve","userIcon":"3"})"));
    data.RoomData.RefreshUserData(1, seat);
    EXPECT_EQ(data.GetPlayerNameByUID("5"), "Eve");
    EXPECT_EQ(data.GetPlayerIconByUID("5"), "3");
    // An unknown ID serves as its own name, but its icon is an empty text.
    EXPECT_EQ(data.GetPlayerNameByUID("77"), "77");
    EXPECT_EQ(data.GetPlayerIconByUID("77"), "");
    // A price of -1 means that the item isn't in the table, so callers can tell it from an item
    // that costs 0.
    EXPECT_EQ(data.GetItemPrice(9), -1);
    mCallsOut.mItems = {{9, {{"point", 120}}}, {10, {{"gold", 5}}}};
    data.pullData();
    EXPECT_EQ(data.GetItemPrice(9), 120);
    EXPECT_TRUE(data.hasItem(10));
    mCallsOut.mItemListFails = true;
    data.pullData();
    EXPECT_TRUE(data.hasItem(9)); // a failure keeps the table
    EXPECT_EQ(data.GetCardCount("EunuchCard"), 9);
    EXPECT_EQ(data.GetCardCount("PhysicianCard"), 0);
    // The activity call is kept as one text, the method name and its arguments joined by spaces.
    data.MainActivityJOCall("setReceiver", {"QVWeChatManager01", "OnGettingLoginResp"});
    EXPECT_EQ(data.ActivityCalls().back(), "setReceiver QVWeChatManager01 OnGettingLoginResp");
}

TEST_F(DataCtrTest, DefaultGroupFirstGroupAndTheDeckSummary) {
    DataCtr& data = DataCtr::Instance();
    // With no groups cached the lookup gives a null pointer, and the set type turns that into -1.
    EXPECT_EQ(DataCtr::GetDefaultCardGroup(), nullptr);
    EXPECT_EQ(DataCtr::GetDefaultCardSetType(), -1);
    // Without a cached group the follow-up stops after its assertion.
    EXPECT_FALSE(data.UpdateFirstCardGroup(StandardCardGroup{}));
    EXPECT_TRUE(mCallsOut.mCardGroupUpdates.empty());

    // A default group: two leaders of one class at two levels, three other cards of another class.
    PalaceClient::WordParser::Instance().LoadGamePlayStringResources();
    // Looks for a card type that exists at both level 1 and level 2, so the test doesn't depend on
    // a particular name in the card table.
    const GameplayEngine::ClassicCardBaseInfo* low = nullptr;
    const GameplayEngine::ClassicCardBaseInfo* high = nullptr;
    for (const auto* record : GameplayEngine::ClassicCardInfoReader::GetAllCardInfo()) {
        if (!GameplayEngine::ClassicCardBaseInfo::IsRealTypeCard(record) || record->mLevel != 2)
            continue;
        low = GameplayEngine::ClassicCardInfoReader::GetCardInfo(record->mCardType, 1);
        // This is set before the level 1 record is known to exist. If that one is missing the
        // search goes on, and both pointers are replaced together at the next candidate.
        high = record;
        if (low)
            break;
    }
    ASSERT_TRUE(low && high);
    const auto* maid = GameplayEngine::ClassicCardInfoReader::GetCardInfo("MaidCard", 1);
    ASSERT_TRUE(maid);
    PalaceClient::CardListInformation list;
    list.data = {{low->mTypeID, "l1", false, false},
                 {high->mTypeID, "l2", false, false},
                 {maid->mTypeID, "m1", false, false},
                 {maid->mTypeID, "m2", false, false},
                 {maid->mTypeID, "m3", false, false}};
    data.CurrentCardListInformation = list;
    StandardCardGroup other;
    other.UUID = "g0";
    StandardCardGroup group;
    group.UUID = "g1";
    group.Cards.isDefaultSet = true;
    group.Cards.mandatoryCards.mLeaderCards = {"l1", "l2"};
    // The empty ID and the unknown one match no card in the list; they must add nothing to the
    // summary, which therefore counts three maids and not five.
    group.Cards.otherCards = {"m1", "m2", "m3", "", "missing"};
    // The copy is a default group too, but with set type 0. Getting g1 and type 1 below shows that
    // the first default group in the list wins.
    StandardCardGroup second = group;
    second.UUID = "g2";
    second.Cards.cardSetType = 0;
    data.CurrentStandardGroupList = std::vector<StandardCardGroup>{other, group, second};
    ASSERT_NE(DataCtr::GetDefaultCardGroup(), nullptr);
    EXPECT_EQ(DataCtr::GetDefaultCardGroup()->UUID, "g1");
    EXPECT_EQ(DataCtr::GetDefaultCardSetType(), 1);
    // The result holds positions in the group list counted from zero: m2 is in g1 and g2, at 1 and
    // 2, and not in g0.
    EXPECT_EQ(data.GetCardUsedGroups("m2"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(DataCtr::ContructPlayersCardCollectionList(true).has_value());
    const std::optional<Json> summary = DataCtr::ContructPlayersCardCollectionList(false);
    ASSERT_TRUE(summary.has_value());
    // Takes the part after the last dot. Without a dot rfind gives npos, and adding 1 wraps to 0,
    // so the whole name is kept.
    const std::string lowClass = low->mCardType.substr(low->mCardType.rfind('.') + 1);
    // The two leaders are of levels 1 and 2 but share a class, so they become one entry with count
    // 2 and the lower level. Leaders come before the other cards.
    const Json expected = Json::parse("[{\"Type\":\"" + lowClass +
                                      "\",\"Level\":1,\"Count\":2},"
                                      "{\"Type\":\"MaidCard\",\"Level\":1,\"Count\":3}]");
    EXPECT_EQ(*summary, expected);
    // With exactly one cached group the first group takes its UUID and is sent.
    data.CurrentStandardGroupList = std::vector<StandardCardGroup>{other};
    // The group passed in is g1, but it goes out as g0, the UUID of the one cached group, so the
    // server updates that group.
    EXPECT_TRUE(data.UpdateFirstCardGroup(group));
    EXPECT_EQ(data.CurrentStandardGroupList->front().UUID, "g0");
    ASSERT_EQ(mCallsOut.mCardGroupUpdates.size(), 1u);
    EXPECT_EQ(mCallsOut.mCardGroupUpdates[0].first, "g0");
}

TEST_F(DataCtrTest, IconAddressesAndPictures) {
    // A final size of 132 is changed to 0, and an address ending in 64 stays as it is.
    EXPECT_EQ(DataCtr::IconAddressOf("https://x/a/132"), "https://x/a/0");
    EXPECT_EQ(DataCtr::IconAddressOf("https://x/a/64"), "https://x/a/64");
    DataCtr& data = DataCtr::Instance();
    EXPECT_FALSE(data.StoreIcon("u", "not a picture"));
    // One byte above the limit. Both this and the text that is no picture must leave the icon
    // table empty.
    EXPECT_FALSE(data.StoreIcon("u", std::string(DataCtr::MAX_ICON_BYTES + 1, 'x')));
    EXPECT_TRUE(data.urlIconTexture.empty());
}

// The card and group reloads against the REST stand-in, signed in as a seeded account.
class DataCtrReloadTest : public ClientFixture {
protected:
    // The order matters: the server's address is known only after it has started, the texts must
    // be loaded before getUrl can build the login address, and the reloads need the signed-in
    // user.
    void SetUp() override {
        ClientFixture::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        words.SetServerAddressParams(mWhere.mRestHttp);
        // Sign in through the stand-in's own answer.
        auto login = Platform::Net::HttpRequest::Post(words.getUrl("login"));
        login->AddField("email", "alice@palace.test");
        // The password travels as the hex text of its MD5 digest, not as typed.
        login->AddField("password", Platform::Crypto::HexEncode(Platform::Crypto::Md5("alice-pass"), true));
        login->AddField("device", "android");
        login->AddField("clientVersion", words.VersionString());
        mHost.Start(PalaceClient::HTTPRequestDoll::Instance().CallVioletToExecute(login));
        ASSERT_TRUE(StepUntil([&] { return login->IsDone(); }));
        // Stops the set-up when the login was refused, because a reply without a client key isn't
        // recorded.
        ASSERT_TRUE(DataCtr::Instance().RecordUserInformation(Json::parse(login->Response().Body)));
    }
    // The sender is dropped while the server still runs, so no request is left to a server that
    // has stopped.
    void TearDown() override {
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    PalaceClient::KeptObject mHost{"ReloadHost"};
};

// Follows the caches through a first load, a repeated load and a failed load, and then checks
// which progress changes reach the server. Each part relies on the state left by the one before.
TEST_F(DataCtrReloadTest, CardAndGroupReloadsFillAndKeepTheCaches) {
    DataCtr& data = DataCtr::Instance();
    int successes = 0;
    auto first = data.Start(data.ReloadingCardDetails([&] { ++successes; }));
    ASSERT_TRUE(StepUntil([&] { return !first.Running(); }));
    ASSERT_TRUE(data.CurrentCardListInformation.has_value());
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(data.CurrentCachedCardIdList.empty());
    EXPECT_TRUE(std::is_sorted(data.CurrentCachedCardIdList.begin(), data.CurrentCachedCardIdList.end()));
    const auto counts = data.CardTypeCountDict;
    EXPECT_FALSE(counts.empty());
    // The second load must rebuild the counts per card type instead of adding to them, or each
    // count would double. An empty callback is accepted.
    auto again = data.Start(data.ReloadingCardDetails({}));
    ASSERT_TRUE(StepUntil([&] { return !again.Running(); }));
    EXPECT_EQ(data.CardTypeCountDict, counts);

    auto groups = data.Start(data.ReloadingCardGroups({}, {}));
    ASSERT_TRUE(StepUntil([&] { return !groups.Running(); }));
    EXPECT_TRUE(data.IsCurrentStandardGroupCached);
    ASSERT_TRUE(data.CurrentStandardGroupList.has_value());
    const std::size_t groupCount = data.CurrentStandardGroupList->size();

    // A failing reload keeps the old caches and leaves the group flag cleared.
    Palace::DevServer::RestFault fault;
    fault.mKind = Palace::DevServer::RestFault::Kind::HTTP_500;
    fault.mText = "boom";
    mServer.Control().SetFault("getcardinfo", fault);
    mServer.Control().SetFault("getcardgroups", fault);
    // Both reloads are started before either is waited for, so they overlap and the wait has to
    // cover both.
    auto failedCards = data.Start(data.ReloadingCardDetails([&] { ++successes; }));
    auto failedGroups = data.Start(data.ReloadingCardGroups({}, {}));
    ASSERT_TRUE(StepUntil([&] { return !failedCards.Running() && !failedGroups.Running(); }));
    // Still 1 from the first load: the success callback isn't run for a failed reload.
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(data.CardTypeCountDict, counts);
    // The flag goes false while the old list stays, so the presence of a list doesn't show that it
    // is up to date.
    EXPECT_FALSE(data.IsCurrentStandardGroupCached);
    EXPECT_EQ(data.CurrentStandardGroupList->size(), groupCount);

    // Progress: from 0 to 1 sends one request with 1; 1 again sends nothing.
    mServer.Control().ClearFaults();
    mServer.Control().ClearRequests();
    // The sign-in may have stored another progress, which makes the step to 0 a request of its own; the
    // two requests run at once, so they are compared as a set.
    const bool toZeroSends = data.GetUserProgress() > 0;
    data.SetUserProgress(0);
    data.SetUserProgress(1);
    data.SetUserProgress(1);
    // The step to 0 counts only if the progress was above 0 before; the step to 1 sends one
    // request, and the repeated 1 adds none.
    const std::size_t expected = toZeroSends ? 2u : 1u;
    ASSERT_TRUE(
        StepUntil([&] { return mServer.Control().RequestsNamed("setUserProgress").size() >= expected; }));
    // The wait above ends as soon as enough requests have arrived. These extra frames give an
    // unwanted further one time to show up.
    StepFrames(20);
    // A multiset keeps equal values, so a progress of 1 sent twice is counted as 2 and not merged
    // into one.
    std::multiset<std::string> values;
    for (const auto& request : mServer.Control().RequestsNamed("setUserProgress"))
        values.insert(request.Field("newProgress").value_or(""));
    EXPECT_EQ(values.count("1"), 1u);
    EXPECT_EQ(values.count("0"), toZeroSends ? 1u : 0u);
    EXPECT_EQ(values.size(), expected);
    // The progress is sent without waiting; let it end before the sender goes away.
    EXPECT_TRUE(StepUntil([] {
        for (const auto& request : PalaceClient::HTTPRequestDoll::Instance().CurrentTaskList()) {
            if (!request->IsDone())
                return false;
        }
        return true;
    }));
}

} // namespace
} // namespace PalaceClientTests
