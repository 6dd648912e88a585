/*
 * Exercises the room list scene: how listed rooms are split into pages, which layout a room's
 * entry gets, and how a room request leads to the room scene or to an error notice. The listing
 * tests sign in, fill the server's list, open the scene and wait for its "roominfo" request before
 * they read the controller and the scene objects. Other tests steer the scene through the DataCtr
 * singleton, whose flags and room state it reads, and count the joins that reach the server. The
 * order matters there: a flag must be set before the scene or the click that reads it.
 */
#include "client/lobby/RoomListSceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/QVSocketCtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/client/lobby/RoomSceneFixture.h"

namespace {

using namespace PalaceClient;
using Palace::DevServer::RoomSummary;
using PalaceClientTests::RoomSceneFixture;

// PageMax is the index of the last page, not a count of pages, so an empty list and a list of four
// rooms both give 0 and the fifth room opens page 1.
TEST(RoomListRulesTest, PagesHoldFourRoomsAndEntriesSpanThePage) {
    const std::pair<int, int> pages[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}};
    for (const auto& [rooms, pageMax] : pages)
        EXPECT_EQ(RoomListRules::PageMax(rooms), pageMax) << rooms;
    // The x position depends on the place within a page: entry 4 is the first of the second page
    // and starts again at -600.
    const float xs[] = {-600, -200, 200, 600, -600};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(RoomListRules::EntryX(i), xs[i]) << i;
}

class RoomListTest : public RoomSceneFixture {
protected:
    RoomListSceneManager* List() const { return Controller<RoomListSceneManager>(); }
    // The ids count up from 500, so the entry with index 8 must show room number 508. The paging
    // test relies on this to tell which room an entry stands for.
    void ListRooms(int count) {
        for (int i = 0; i < count; ++i) {
            RoomSummary room;
            room.mRoomID = 500 + i;
            room.mPlayers = 1;
            mServer.Rooms().AddListedRoom(room);
        }
    }
    // The last request has to be "roominfo", because requests made while signing in are in the
    // same record. The controller is checked for null first, since the scene may not have come up
    // yet. A failed ASSERT in here leaves this helper and not the calling test.
    void OpenAndWait() {
        OpenRoomList();
        ASSERT_TRUE(StepUntil([this] {
            return List() && !List()->LoadingVisible() && !Requests().empty() &&
                   Requests().back() == "roominfo";
        }));
        StepFrames(2);
    }
    // An entry that is being destroyed can still hang under its parent, so children with a pending
    // destroy are skipped along with inactive ones. Without that, entries of the page just left
    // could be counted.
    std::vector<Platform::SceneObject*> Entries() const {
        std::vector<Platform::SceneObject*> shown;
        for (Platform::SceneObject* child : mRuntime->Find("Canvas/RoomList")->Children()) {
            if (child->ActiveSelf() && !child->DestroyPending())
                shown.push_back(child);
        }
        return shown;
    }
    std::string Label(Platform::SceneObject* object, const std::string& path) const {
        return object->FindChild(path)->GetComponent<Platform::UI::UILabel>()->Text();
    }
};

TEST_F(RoomListTest, PagesOfTheListAndTheArrowsStayInsideThem) {
    SignInToMenu();
    struct Row {
        int mRooms;
        int mPageMax;
        int mLastPageEntries;
    };
    // For nine rooms the last page is 2 and holds 9 - 2 * 4 = 1 entry. Eight rooms fill page 1
    // exactly and must not open an empty page 2.
    const Row rows[] = {{0, 0, 0}, {4, 0, 4}, {5, 1, 1}, {8, 1, 4}, {9, 2, 1}};
    for (const Row& row : rows) {
        mServer.Rooms().ClearListedRooms();
        ListRooms(row.mRooms);
        OpenAndWait();
        ASSERT_EQ(static_cast<int>(List()->RoomList.size()), row.mRooms);
        EXPECT_EQ(List()->pageMax, row.mPageMax) << row.mRooms;
        EXPECT_EQ(static_cast<int>(Entries().size()), std::min(row.mRooms, 4)) << row.mRooms;
        // Three clicks more than there are pages to turn: with nine rooms the arrow is pressed
        // five times and the page must stop at 2. The left arrow is tried in the same way against
        // page 0.
        for (int i = 0; i < row.mPageMax + 3; ++i) {
            Click("Canvas/RightArrow");
            StepFrames(1);
        }
        EXPECT_EQ(List()->currentPage, row.mPageMax) << row.mRooms;
        const auto last = Entries();
        ASSERT_EQ(static_cast<int>(last.size()), row.mLastPageEntries) << row.mRooms;
        if (!last.empty()) {
            // Entries are named by their index in the whole list and not by their place on the
            // page: on page 2 the first one is 2 * 4 = 8, so "RoomItem8" with number 508.
            const int first = row.mPageMax * 4;
            EXPECT_EQ(last.front()->Name(), "RoomItem" + std::to_string(first));
            EXPECT_FLOAT_EQ(last.front()->LocalPosition().x, -600);
            EXPECT_FLOAT_EQ(last.front()->LocalPosition().y, 40);
            EXPECT_EQ(Label(last.front(), "RoomNumber"), std::to_string(500 + first));
        }
        for (int i = 0; i < row.mPageMax + 3; ++i) {
            Click("Canvas/LeftArrow");
            StepFrames(1);
        }
        EXPECT_EQ(List()->currentPage, 0);
    }
}

TEST_F(RoomListTest, EntriesShowTheirLayoutAndTakenSeatsInRed) {
    SignInToMenu();
    struct Row {
        std::vector<std::string> mTypes;
        bool mInGame;
        int mSeats;
        int mTaken;
        const char* mLayout;
        const char* mStatusKey;
    };
    mServer.Rooms().ClearListedRooms();
    // The rows also fix which rule wins. A room with the type "test" is forbidden even when it is
    // in game and full, and one such type among others is enough. The last row has two seats, so
    // the icons of seats 2 and 3 must be hidden.
    const Row rows[] = {
        {{"test"}, true, 4, 4, "LayoutForbidden", "ROOM_FORBIDDEN"},
        {{"classic", "test"}, false, 4, 1, "LayoutForbidden", "ROOM_FORBIDDEN"},
        {{"classic"}, true, 4, 4, "LayoutInGame", "ROOM_IN_GAME"},
        {{}, false, 4, 3, "LayoutAvailable", "ROOM_AVAILABLE"},
        {{}, false, 2, 1, "LayoutAvailable", "ROOM_AVAILABLE"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        RoomSummary room;
        room.mRoomID = 700 + static_cast<int>(i);
        room.mTypeList = rows[i].mTypes;
        room.mInGame = rows[i].mInGame;
        room.mMaxSeats = rows[i].mSeats;
        room.mPlayers = rows[i].mTaken;
        mServer.Rooms().AddListedRoom(room);
    }
    OpenAndWait();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Index 4 is the first entry of the second page, so the page is turned before that entry
        // is looked up.
        if (i == 4) {
            Click("Canvas/RightArrow");
            StepFrames(1);
        }
        Platform::SceneObject* entry = mRuntime->Find("Canvas/RoomList/RoomItem" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << i;
        // Exactly one of the four layouts may be active for a row; LayoutLocked is expected for
        // none of them.
        for (const char* layout : {"LayoutAvailable", "LayoutForbidden", "LayoutLocked", "LayoutInGame"})
            EXPECT_EQ(entry->FindChild(layout)->ActiveSelf(), std::string(layout) == rows[i].mLayout)
                << i << " " << layout;
        EXPECT_EQ(Label(entry, "RoomStatus"), WordParser::Instance().getText(rows[i].mStatusKey)) << i;
        for (int seat = 0; seat < 4; ++seat) {
            Platform::SceneObject* icon = entry->FindChild("PlayerIcons/Seat" + std::to_string(seat));
            EXPECT_EQ(icon->ActiveSelf(), seat < rows[i].mSeats) << i << " seat " << seat;
            // The colour is checked on hidden icons too. With two seats and one taken, seat 0 is
            // red, seat 1 is shown in another colour, and seats 2 and 3 are hidden and not red.
            const auto colour = icon->GetComponent<Platform::UI::UISprite>()->mColor;
            const bool red = colour.r == 1 && colour.g == 0 && colour.b == 0;
            EXPECT_EQ(red, seat < rows[i].mTaken) << i << " seat " << seat;
        }
    }
}

TEST_F(RoomListTest, WatchingAndPasswordsAreNotOffered) {
    SignInToMenu();
    mServer.Rooms().ClearListedRooms();
    RoomSummary room;
    room.mRoomID = 801;
    room.mInGame = true;
    mServer.Rooms().AddListedRoom(room);
    OpenAndWait();
    // Set to true beforehand, so that finding it false afterwards shows that the click on Watch
    // cleared it.
    DataCtr::Instance().QuickMatch = true;
    Click("Canvas/RoomList/RoomItem0/LayoutInGame/Watch");
    EXPECT_FALSE(DataCtr::Instance().QuickMatch);
    EXPECT_TRUE(List()->ErrorNoticeShown());
    EXPECT_EQ(List()->ErrorNoticeText(), WordParser::Instance().getErrorMessage("NOT_AVAILABLE"));
    Click("Canvas/ErrorNoticeDialog/Dismiss");
    EXPECT_FALSE(List()->ErrorNoticeShown());
}

TEST_F(RoomListTest, AQuickMatchFromTheMenuSkipsTheListAndJoinsOncePerVisit) {
    SignInToMenu();
    DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene = true;
    // The requests of the sign-in are dropped, so the counts below cover this visit alone.
    mServer.Control().ClearRequests();
    OpenRoomList();
    ASSERT_TRUE(StepUntil([this] { return Scene() == "roomScene"; }));
    // The extra frames give a second quick match or a second join time to show up before the
    // counts are read.
    StepFrames(20);
    const auto names = Requests();
    EXPECT_EQ(std::count(names.begin(), names.end(), "roominfo"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "quickmatch"), 1);
    // The trigger is used up by the visit, while QuickMatch stays set for the room that follows.
    EXPECT_FALSE(DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene);
    EXPECT_TRUE(DataCtr::Instance().QuickMatch);
    EXPECT_EQ(mServer.Rooms().JoinTextsFrom(ALICE), 1);
}

TEST_F(RoomListTest, NothingIsSentWhileTheRoomIsNotFound) {
    SignInToMenu();
    OpenAndWait();
    // The socket is up, but the room wait poll has not named a room yet.
    DataCtr::Instance().RoomData.RoomState = -1;
    QVSocketCtr::Instance().buildCon("127.0.0.1", mWhere.mRoomPort);
    ASSERT_TRUE(StepUntil([] { return QVSocketCtr::Instance().IfConnected(); }));
    // The connection is open during these frames, so it is the room state alone that holds the
    // join back.
    StepFrames(30);
    EXPECT_EQ(mServer.Rooms().JoinTextsFrom(ALICE), 0);
    EXPECT_EQ(Scene(), "roomListScene");
    // State 0 stands in for the poll naming a room. The connection opened above is then used, and
    // one join must come of it.
    DataCtr::Instance().RoomData.RoomState = 0;
    ASSERT_TRUE(StepUntil([this] { return Scene() == "roomScene"; }));
    StepFrames(10);
    EXPECT_EQ(mServer.Rooms().JoinTextsFrom(ALICE), 1);
}

TEST_F(RoomListTest, RefusedRoomRequestsShowTheServersMessageWithTheState) {
    SignInToMenu();
    OpenAndWait();
    // Joining a room that does not exist: the stand-in refuses it.
    List()->JoinRoom("999");
    ASSERT_TRUE(StepUntil([this] { return List()->ErrorNoticeShown(); }));
    const std::string text = List()->ErrorNoticeText();
    EXPECT_NE(text.find("Unable to join room with id: 999\nServer Message: "), std::string::npos) << text;
    // The status part of the notice carries the word "Finished" and not a number, so the text is
    // matched in that form.
    EXPECT_NE(text.find("\nWith HTTP status code: Finished"), std::string::npos) << text;
    EXPECT_FALSE(List()->LoadingVisible());
    EXPECT_EQ(Scene(), "roomListScene");
}

} // namespace
