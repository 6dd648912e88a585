/*
 * Tests the leaderboard screen from the server's answer to the labels on it. AliceToBoard is the
 * common way in: it signs in, may replace the answer to the board request, clears the recorded
 * requests and then switches scene, and this order matters because opening the scene is what sends
 * the request. The small helpers look objects up by path on each call and hold no state, so they
 * stay valid after the rows are redrawn. Answers arrive while frames are stepped, which is why the
 * cases poll before they compare.
 */
#include "client/social/LeaderBoardCtr.h"

#include <string>

#include <gtest/gtest.h>

#include "client/foundation/SceneControllerBase.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "tests/client/lobby/LobbySceneFixture.h"

namespace {

using namespace PalaceClient;
using Palace::DevServer::RestFault;
using PalaceClientTests::LobbySceneFixture;

// The leaderboard against the stand-ins, signed in as alice (1001). Board answers are written by the
// test, so that ranks and scores are known.
class LeaderBoardSceneTest : public LobbySceneFixture {
protected:
    static constexpr const char* GRID = "Canvas/BoardPanel/ScrollView/Grid";

    // A board answer of `entries` entries; alice (1001) at `alicePosition` (1-based, 0: not on it).
    static std::string Board(int entries, int alicePosition) {
        // Entry i has uid 2000 + i and score 5000 - 10 * i, so entry 7 is [2007,4930], or
        // [1001,4930] when alicePosition is 7. The loop starts at 1, so position 0 matches no
        // entry and leaves alice off. Zero entries give an empty content array, which is still a
        // successful answer.
        std::string content;
        for (int i = 1; i <= entries; ++i) {
            const int uid = i == alicePosition ? 1001 : 2000 + i;
            content += (i > 1 ? "," : "") + std::string("[") + std::to_string(uid) + "," +
                       std::to_string(5000 - i * 10) + "]";
        }
        return R"({"result":"success","message":"","content":[)" + content + "]}";
    }
    void AliceToBoard(const std::string& board) {
        SignInToMenu();
        // A fatal assertion inside SignInToMenu returns from that function alone; without this
        // check the steps below would go on without a signed-in menu.
        if (HasFatalFailure())
            return;
        if (!board.empty())
            Fault("getleadboard", RestFault::Kind::BODY, board);
        mServer.Control().ClearRequests();
        SceneControllerBase::SwitchToLeaderBoardScene();
        ASSERT_TRUE(StepUntil([this] { return Scene() == LeadBoardCtr::SCENE_NAME && Screen() != nullptr; }));
    }
    LeadBoardCtr* Screen() const { return LeadBoardCtr::Find(*mRuntime); }
    Platform::SceneObject* Row(const std::string& name) const {
        return mRuntime->Find(std::string(GRID) + "/" + name);
    }
    std::string LabelAt(const std::string& path) const {
        Platform::SceneObject* object = mRuntime->Find(path);
        auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
        return label ? label->Text() : std::string("<none>");
    }
    std::size_t Sent(const std::string& name) { return mServer.Control().RequestsNamed(name).size(); }
    int Rows(const std::string& prefix) const {
        int count = 0;
        // A row marked for destruction can still be among the grid's children, so it is left out;
        // otherwise a redraw would count old and new rows together. The rfind from position 0 is a
        // test for the prefix.
        for (Platform::SceneObject* child : mRuntime->Find(GRID)->Children())
            count += child->Name().rfind(prefix, 0) == 0 && !child->DestroyPending() ? 1 : 0;
        return count;
    }
};

TEST_F(LeaderBoardSceneTest, TheBoardDrawsItsEntriesAndPadsToFiveRows) {
    // The order of the cases also tests redrawing: the 100 rows replace three rows and two empty
    // ones, and the last case has to remove all 100 before its five empty rows are right.
    const struct {
        int mEntries;
        int mDrawn;
        int mEmpty;
    } cases[] = {{3, 3, 2}, {100, 100, 0}, {0, 0, 5}};
    AliceToBoard(Board(cases[0].mEntries, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mEntries);
        // The first case's answer was already served when the scene opened, so the later ones
        // alone install a new answer and reload. Comparing addresses works because c is a
        // reference into the array.
        if (&c != &cases[0]) {
            Fault("getleadboard", RestFault::Kind::BODY, Board(c.mEntries, 0));
            mServer.Control().ClearRequests();
            Screen()->RegularLeadBoard();
        }
        ASSERT_TRUE(StepUntil(
            [&] { return Rows("LeadBoardItem") == c.mDrawn && Rows("ScrollEmptyItem") == c.mEmpty; }));
        EXPECT_EQ(Rows("LeadBoardItem"), c.mDrawn);
        EXPECT_EQ(Rows("ScrollEmptyItem"), c.mEmpty);
        const auto request = mServer.Control().RequestsNamed("getleadboard").at(0);
        EXPECT_EQ(request.FieldNames(),
                  (std::vector<std::string>{"clientKey", "leaderboardName", "start", "end"}));
        EXPECT_EQ(request.Field("start"), "1");
        EXPECT_EQ(request.Field("end"), "100");
        // Three rows are enough to show the pattern: row 3 has rank 3, score 4970 and y = -300.
        for (int i = 1; i <= c.mDrawn && i <= 3; ++i) {
            const std::string row = std::string(GRID) + "/LeadBoardItem" + std::to_string(i);
            EXPECT_EQ(LabelAt(row + "/UserRank"), std::to_string(i));
            EXPECT_EQ(LabelAt(row + "/UserMMR"), std::to_string(5000 - i * 10));
            EXPECT_FLOAT_EQ(mRuntime->Find(row)->LocalPosition().y, -150.0f * static_cast<float>(i - 1));
        }
        // Empty rows go on with the numbering of the drawn ones, so with 3 entries they are 4 and
        // 5, and with none they are 1 to 5. Either way the last one is number 5, at -150 * 4 =
        // -600.
        if (c.mEmpty > 0) {
            const std::string last = "ScrollEmptyItem5";
            ASSERT_NE(Row(last), nullptr);
            EXPECT_FLOAT_EQ(Row(last)->LocalPosition().y, -600.0f);
        }
    }
}

TEST_F(LeaderBoardSceneTest, TheOwnPositionComesFromTheBoardLastRead) {
    // Alice at position 7 of the board: one row with her rank and score, then three empty rows, after
    // the position request for her score.
    AliceToBoard(Board(10, 7));
    ASSERT_TRUE(StepUntil([&] { return Rows("LeadBoardItem") == 10; }));
    Click("Canvas/Tabs/MyPositionTab");
    ASSERT_TRUE(StepUntil([&] { return Sent("getleadboardposition") == 1 && Rows("ScrollEmptyItem") == 3; }));
    EXPECT_EQ(Rows("LeadBoardItem"), 1);
    // The object is named after its place in this list, which is 1, while its rank label keeps the
    // place on the whole board, which is 7.
    const std::string row = std::string(GRID) + "/LeadBoardItem1";
    EXPECT_EQ(LabelAt(row + "/UserRank"), "7");
    EXPECT_EQ(LabelAt(row + "/UserMMR"), "4930");
    EXPECT_EQ(Row("LeadBoardItem1")->GetComponent<LeadBoardItemCtr>()->UserID, "1001");
    const auto request = mServer.Control().RequestsNamed("getleadboardposition").at(0);
    EXPECT_EQ(request.FieldNames(),
              (std::vector<std::string>{"clientKey", "leaderboardName", "term", "end"}));
    EXPECT_EQ(request.Field("term"), "Score");
    // Here "end" carries the score and not a rank: 5000 - 7 * 10 = 4930.
    EXPECT_EQ(request.Field("end"), "4930");
    for (const char* empty : {"ScrollEmptyItem2", "ScrollEmptyItem3", "ScrollEmptyItem4"})
        EXPECT_NE(Row(empty), nullptr) << empty;
}

TEST_F(LeaderBoardSceneTest, APlayerOutsideTheBoardIsUnknownAndNothingIsAsked) {
    AliceToBoard(Board(4, 0));
    ASSERT_TRUE(StepUntil([&] { return Rows("LeadBoardItem") == 4; }));
    Screen()->ShowMyMMRRankPosition();
    ASSERT_TRUE(StepUntil([&] { return Rows("LeadBoardItem") == 1; }));
    // The extra frames give a position request time to be sent, so that the zero count below means
    // something.
    StepFrames(20);
    const std::string row = std::string(GRID) + "/LeadBoardItem1";
    EXPECT_EQ(LabelAt(row + "/UserMMR"), "Unknown");
    EXPECT_EQ(LabelAt(row + "/UserRank"), "N/A");
    EXPECT_EQ(Rows("ScrollEmptyItem"), 0);
    EXPECT_EQ(Sent("getleadboardposition"), 0u);
}

TEST_F(LeaderBoardSceneTest, TheDetailShowsTheWinRate) {
    // 7 of 9 is 77.8 percent and shows as 78%. No games played and a failed answer both end in the
    // same dash.
    const struct {
        const char* mStatistics;
        const char* mShown;
    } cases[] = {
        {R"({"result":"success","message":"","userStatisticData":{"totalGame":9,"totalWin":7}})", "78%"},
        {R"({"result":"success","message":"","userStatisticData":{"totalGame":0,"totalWin":0}})", " - "},
        {R"({"result":"fail","message":"ERROR_NO_SUCH_USER"})", " - "},
    };
    AliceToBoard("");
    // The board is the server's own here, so nothing is assumed about it but a first row to tap.
    ASSERT_TRUE(StepUntil([&] { return Rows("LeadBoardItem") >= 1; }));
    const std::string label = "Canvas/UserDetailInfo/UserInfoDetailPre/UserWinRate/UserWinRate";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mShown);
        Fault("statisticdata", RestFault::Kind::BODY, c.mStatistics);
        mServer.Control().ClearRequests();
        // The window may still be open from the case before. Closing it and blanking the label
        // make sure that the text awaited below was written for this case.
        Screen()->CloseUserDetailWindow();
        Platform::SceneObject* object = mRuntime->Find(label);
        object->GetComponent<Platform::UI::UILabel>()->SetText("");
        // A tap on the first row opens its user's details.
        Click(std::string(GRID) + "/LeadBoardItem1");
        ASSERT_TRUE(StepUntil([&] { return LabelAt(label) != ""; }));
        EXPECT_EQ(LabelAt(label), c.mShown);
        EXPECT_TRUE(Shown("Canvas/UserDetailInfo"));
        EXPECT_EQ(mServer.Control().RequestsNamed("statisticdata").at(0).FieldNames(),
                  (std::vector<std::string>{"clientKey", "UID"}));
    }
    EXPECT_NE(LabelAt("Canvas/UserDetailInfo/UserInfoDetailPre/UserNameDisplay"), "");
}

TEST_F(LeaderBoardSceneTest, AFailedBoardLeavesAnEmptyListAndBackGoesToTheMenu) {
    AliceToBoard(R"({"result":"fail","message":"ERROR_SYSTEM_EXCEPT"})");
    ASSERT_TRUE(StepUntil([&] { return Sent("getleadboard") == 1; }));
    // The request has been sent at this point, but its failed answer still has to be handled; an
    // empty grid checked at once would prove little.
    StepFrames(30);
    EXPECT_EQ(mRuntime->Find(GRID)->ChildCount(), 0u);
    Click("Canvas/TopLeft/Back");
    EXPECT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
}

// The menu opens the board; its friends button stays "not available" (the friends screen is reached only
// from the older menu screens).
TEST_F(LeaderBoardSceneTest, TheMenuOpensTheBoardButNotTheFriends) {
    AliceToBoard("");
    Click("Canvas/TopLeft/Back");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
    StepFrames(5);
    Click("Canvas/BottomMenuFirstPage/Turn");
    Click("Canvas/BottomMenuSecondPage/Friends");
    // Staying in the menu can be shown only by waiting, so a scene change is given thirty frames
    // to happen.
    StepFrames(30);
    EXPECT_EQ(Scene(), "mainScene");
    Click("Canvas/BottomMenuSecondPage/LeaderBoard");
    EXPECT_TRUE(StepUntil([this] { return Scene() == LeadBoardCtr::SCENE_NAME; }));
}

} // namespace
