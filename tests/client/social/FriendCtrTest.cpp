#include "client/social/FriendCtr.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "tests/client/lobby/LobbySceneFixture.h"

namespace {

using namespace PalaceClient;
using Palace::DevServer::RestFault;
using PalaceClientTests::LobbySceneFixture;

// The friends screen against the stand-ins, signed in as alice (1001), whose seeded friends are bob
// (1002) and 1003, with one request from 1004.
class FriendSceneTest : public LobbySceneFixture {
protected:
    static constexpr const char* GRID = "Canvas/FriendDialogue/ScrollView/Grid";

    void AliceToFriends() {
        SignInToMenu();
        if (HasFatalFailure())
            return;
        mServer.Control().ClearRequests();
        SceneControllerBase::SwitchToFriendScene();
        ASSERT_TRUE(StepUntil([this] { return Scene() == FriendCtr::SCENE_NAME && Screen() != nullptr; }));
        // The screen opens on the friend list.
        ASSERT_TRUE(StepUntil([this] { return Row("ScrollEmptyItem4") != nullptr; }));
    }
    FriendCtr* Screen() const { return FriendCtr::Find(*mRuntime); }
    Platform::SceneObject* Row(const std::string& name) const {
        return mRuntime->Find(std::string(GRID) + "/" + name);
    }
    std::string LabelAt(const std::string& path) const {
        Platform::SceneObject* object = mRuntime->Find(path);
        auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
        return label ? label->Text() : std::string("<none>");
    }
    std::size_t Sent(const std::string& name) { return mServer.Control().RequestsNamed(name).size(); }
};

TEST_F(FriendSceneTest, AListAlwaysShowsFourRowsOneHundredFiftyApart) {
    AliceToFriends();
    // The seeded list: two friends, then two empty rows.
    ASSERT_TRUE(StepUntil([this] { return Row("ScrollEmptyItem4") != nullptr; }));
    const struct {
        const char* mName;
        float mY;
    } rows[] = {
        {"FriendItem1", 0}, {"FriendItem2", -150}, {"ScrollEmptyItem3", -300}, {"ScrollEmptyItem4", -450}};
    for (const auto& row : rows) {
        Platform::SceneObject* object = Row(row.mName);
        ASSERT_NE(object, nullptr) << row.mName;
        EXPECT_FLOAT_EQ(object->LocalPosition().y, row.mY) << row.mName;
    }
    EXPECT_EQ(Row("FriendItem3"), nullptr);
    // Each friend row asks for its user's name.
    EXPECT_TRUE(StepUntil([this] { return LabelAt(std::string(GRID) + "/FriendItem1/UserName") == "Bob"; }));

    // An empty list: four empty rows and nothing else.
    Fault("getfriendlist", RestFault::Kind::BODY, R"({"result":"success","message":"","friendList":[]})");
    Screen()->ShowMyFriendList();
    ASSERT_TRUE(
        StepUntil([this] { return Row("FriendItem1") == nullptr && Row("ScrollEmptyItem1") != nullptr; }));
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(Row("ScrollEmptyItem" + std::to_string(n)), nullptr) << n;

    // A failed list draws nothing.
    Fault("getfriendlist", RestFault::Kind::FAIL, "ERROR_SYSTEM_EXCEPT");
    Screen()->ShowMyFriendList();
    StepFrames(30);
    EXPECT_EQ(mRuntime->Find(GRID)->ChildCount(), 0u);
}

TEST_F(FriendSceneTest, RequestRowsCarryTheRequestorAndTheMessage) {
    AliceToFriends();
    Screen()->ShowMyRequestList();
    ASSERT_TRUE(StepUntil([this] { return Row("FriendRequestItem1") != nullptr; }));
    auto* item = Row("FriendRequestItem1")->GetComponent<FriendItemCtr>();
    EXPECT_EQ(item->_uid, "1004");
    EXPECT_EQ(item->_add_message, "Shall we play?");
    for (int n = 2; n <= 4; ++n)
        EXPECT_NE(Row("ScrollEmptyItem" + std::to_string(n)), nullptr) << n;
}

TEST_F(FriendSceneTest, ARequestGoesToTheLastSearchedUidNeverToOneself) {
    AliceToFriends();
    Screen()->ShowSearchDialogue();
    StepFrames(2);
    auto* search = mRuntime->Find("Canvas/SearchDialogue")->GetComponent<FirendSearchCtr>();
    // The last search was alice herself; what the field holds since does not count.
    TypeInto("Canvas/SearchDialogue/UID", "1001");
    Click("Canvas/SearchDialogue/SearchButton");
    TypeInto("Canvas/SearchDialogue/UID", "1002");
    Click("Canvas/SearchDialogue/SendButton");
    EXPECT_TRUE(Screen()->MessageShown());
    EXPECT_EQ(Screen()->MessageText(), WordParser::Instance().getErrorMessage("ERROR_NOT_PLAY_YOURSELF"));
    StepFrames(20);
    EXPECT_EQ(Sent("addfriend"), 0u);

    // Searching 1003 and then typing alice's uid sends the request to 1003.
    Screen()->CloseMessageDialogue();
    TypeInto("Canvas/SearchDialogue/UID", "1003");
    Click("Canvas/SearchDialogue/SearchButton");
    ASSERT_TRUE(StepUntil([this] { return LabelAt("Canvas/SearchDialogue/UserInfoDetail/UserName") != ""; }));
    TypeInto("Canvas/SearchDialogue/UID", "1001");
    TypeInto("Canvas/SearchDialogue/Message", "Good game");
    search->SendFriendRequest();
    ASSERT_TRUE(StepUntil([this] { return Sent("addfriend") == 1 && Screen()->MessageShown(); }));
    const auto request = mServer.Control().RequestsNamed("addfriend").at(0);
    EXPECT_EQ(request.FieldNames(),
              (std::vector<std::string>{"clientKey", "requestorUID", "targetUID", "message"}));
    EXPECT_EQ(request.Field("targetUID"), "1003");
    EXPECT_EQ(request.Field("message"), "Good game");
    EXPECT_TRUE(StepUntil([this] {
        return Screen()->MessageText() == WordParser::Instance().getErrorMessage("ERROR_FRIEND_ADD_SUCCESS");
    }));
}

// Accepting reloads the requests after 5 s, refusing reloads the friends after 3 s, counted on the
// stepped frame clock (60 frames a second).
TEST_F(FriendSceneTest, AnAnswerToARequestReloadsAListAfterItsWait) {
    const struct {
        bool mAccept;
        int mWaitFrames;
        const char* mReloaded;
        const char* mIfAccept;
    } cases[] = {{true, 300, "getrequestlis", "True"}, {false, 180, "getfriendlist", "False"}};
    AliceToFriends();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mIfAccept);
        Screen()->ShowMyRequestList();
        ASSERT_TRUE(StepUntil([this] { return Row("FriendRequestItem1") != nullptr; }));
        StepFrames(5);
        Click(std::string(GRID) + "/FriendRequestItem1/ReplyButton");
        EXPECT_TRUE(Shown(std::string(GRID) + "/FriendRequestItem1/AddDialogue"));
        // The popup stands at the top of the list, whichever row asked.
        mServer.Control().ClearRequests();
        Click(std::string(GRID) + "/FriendRequestItem1/AddDialogue/Window/" + (c.mAccept ? "Yes" : "No"));
        StepFrames(c.mWaitFrames - 10);
        EXPECT_EQ(Sent(c.mReloaded), 0u);
        ASSERT_EQ(Sent("replyfriendrequest"), 1u);
        EXPECT_EQ(mServer.Control().RequestsNamed("replyfriendrequest")[0].Field("ifAccept"), c.mIfAccept);
        EXPECT_TRUE(StepUntil([&] { return Sent(c.mReloaded) == 1; }, 30));
        // The answer ends in a message either way (the seeded request is gone after the first answer).
        EXPECT_TRUE(Screen()->MessageShown());
        Screen()->CloseMessageDialogue();
        // Seed the request again for the next case.
        Fault(
            "getrequestlis", RestFault::Kind::BODY,
            R"({"result":"success","message":"","RequestList":[{"requestorUID":1004,"message":"Again?"}]})");
    }
}

TEST_F(FriendSceneTest, TheTwoDetailViewsShowAComputerPlayersType) {
    AliceToFriends();
    // The friends' own popup shows the type as the server wrote it.
    Screen()->ShowUserDetail("1900");
    const std::string pre = "Canvas/UserDetailInfo/UserInfoDetailPre/";
    ASSERT_TRUE(StepUntil([&] { return LabelAt(pre + "UserNameDisplay") == "Court Bot"; }));
    EXPECT_EQ(LabelAt(pre + "UserTypeDisplay"), "ai");
    EXPECT_EQ(LabelAt(pre + "UserScoreDisplay"), "1000");
    const auto detail = mServer.Control().RequestsNamed("getinfo").back();
    EXPECT_EQ(detail.FieldNames(), (std::vector<std::string>{"clientKey", "uid"}));

    // The shared view (the leaderboard's) reads "ai" as "ancient".
    EXPECT_EQ(DisplayUserInfo::TypeTextKey("ai"), "TXT_LB_USER_TYPE_ANCIENT");
    EXPECT_EQ(DisplayUserInfo::TypeTextKey("vip"), "TXT_LB_USER_TYPE_VIP");
    auto* display = mRuntime->Find(pre)->GetComponent<DisplayUserInfo>();
    UserDataContent bot("1900");
    bot.UserName = "Court Bot";
    bot.Type = "ai";
    bot.Score = 1000;
    display->DisplayData(bot);
    EXPECT_EQ(LabelAt(pre + "UserTypeDisplay"), WordParser::Instance().getText("TXT_LB_USER_TYPE_ANCIENT"));
    EXPECT_EQ(LabelAt(pre + "UserLevelDisplay"),
              WordParser::Instance().GetUserLevelDescriptionByScore(1000, true));
}

TEST_F(FriendSceneTest, BackGoesToTheMenu) {
    AliceToFriends();
    Click("Canvas/TopLeft/Back");
    EXPECT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
}

} // namespace
