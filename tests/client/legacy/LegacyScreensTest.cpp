#include "client/legacy/LegacyMainScreens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/legacy/DeveloperComponents.h"
#include "client/legacy/RoomReadyCtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/lobby/RoomSceneFixture.h"

namespace {

using namespace PalaceClient;
using nlohmann::ordered_json;

class LegacyScreensTest : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        BuildFlavour::SetForTests(false);
    }
    void TearDown() override {
        BuildFlavour::SetForTests(std::nullopt);
        ClientFixture::TearDown();
    }
    static ordered_json Rooms(int count, int testIndex) {
        ordered_json answer;
        answer["data"] = ordered_json::array();
        for (int i = 0; i < count; ++i) {
            ordered_json room{{"roomID", 300 + i}, {"typeList", ordered_json::array({"classic"})}};
            if (i == testIndex)
                room["typeList"].push_back("test");
            answer["data"].push_back(room);
        }
        return answer;
    }
    static std::vector<bool> Shown(const MainSceneCtr& menu) {
        std::vector<bool> shown;
        for (auto* slot : menu.displayItems)
            shown.push_back(slot->ActiveSelf());
        return shown;
    }
};

TEST_F(LegacyScreensTest, ATestRoomLeavesItsSlotEmptyExceptForTesters) {
    MainSceneCtr* menu = MainSceneCtr::Build(*mRuntime);
    ASSERT_NE(menu, nullptr);
    menu->Initialize();
    struct Row {
        std::optional<std::string> mUserType;
        std::vector<bool> mShown;
    };
    const std::vector<bool> gap{true, false, true, false, false, false, false, false, false, false};
    const std::vector<bool> all{true, true, true, false, false, false, false, false, false, false};
    const Row rows[] = {{std::nullopt, gap}, {std::string("normal"), gap}, {std::string("tester"), all}};
    for (const Row& row : rows) {
        DataCtr::Instance().UserType = row.mUserType;
        menu->DisplayRoomList(Rooms(3, 1));
        EXPECT_EQ(Shown(*menu), row.mShown) << row.mUserType.value_or("none");
    }
    EXPECT_EQ(menu->displayItems[2]->FindChild("Number")->GetComponent<Platform::UI::UILabel>()->Text(),
              "302");
    // Twelve rooms fill the ten slots; the rest are not shown.
    DataCtr::Instance().UserType.reset();
    menu->DisplayRoomList(Rooms(12, -1));
    EXPECT_EQ(menu->roomListIDs[9], "309");
    EXPECT_EQ(Shown(*menu), std::vector<bool>(10, true));
}

TEST_F(LegacyScreensTest, TheRoomPanelWorksOneStepEveryElevenFrames) {
    RoomReadyCtr* panel = RoomReadyCtr::Build(*mRuntime);
    ASSERT_NE(panel, nullptr);
    DataCtr::Instance().RoomData.RoomState = 0;
    StepFrames(1); // the panel starts
    const int before = panel->mSteps;
    StepFrames(33);
    EXPECT_EQ(panel->mSteps - before, 3);
    // In a match the panel rests.
    DataCtr::Instance().RoomData.RoomState = 2;
    StepFrames(33);
    EXPECT_EQ(panel->mSteps - before, 3);
}

TEST_F(LegacyScreensTest, TheRoomPanelRefusesSeatsOutsideTheRoom) {
    RoomReadyCtr* panel = RoomReadyCtr::Build(*mRuntime);
    StepFrames(1);
    RoomDataContent& room = DataCtr::Instance().RoomData;
    room.PlayerState = {RoomDataContent::HOST, RoomDataContent::NOT_READY, RoomDataContent::INVALID,
                        RoomDataContent::INVALID};
    const auto before = room.PlayerState;
    for (const char* bad : {R"({"clientActionID":2,"data":{"initUser":[7]}})",
                            R"({"clientActionID":2,"data":{"initUser":[-1]}})",
                            R"({"clientActionID":6,"data":{"initUser":[1],"content":9}})",
                            R"({"clientActionID":1,"data":{"initUser":[4],"content":"3"}})"}) {
        EXPECT_THROW(panel->Handle(nlohmann::json::parse(bad)), std::exception) << bad;
        EXPECT_EQ(room.PlayerState, before) << bad;
    }
    // A ready of seat 1 and its cancel toggle the seat.
    panel->Handle(nlohmann::json::parse(R"({"clientActionID":2,"data":{"initUser":[1]}})"));
    EXPECT_EQ(room.PlayerState[1], RoomDataContent::READY);
    EXPECT_TRUE(panel->readyIcons[1]->ActiveSelf());
    panel->Handle(nlohmann::json::parse(R"({"clientActionID":3,"data":{"initUser":[1]}})"));
    EXPECT_EQ(room.PlayerState[1], RoomDataContent::NOT_READY);
    EXPECT_FALSE(panel->readyIcons[1]->ActiveSelf());
}

TEST_F(LegacyScreensTest, DeveloperScreensAreLeftOutOfAProductionBuild) {
    BuildFlavour::SetForTests(true);
    EXPECT_EQ(MainSceneCtr::Build(*mRuntime), nullptr);
    EXPECT_EQ(RoomReadyCtr::Build(*mRuntime), nullptr);
    EXPECT_EQ(ABLoad::instance(), nullptr);
    BuildFlavour::SetForTests(false);
    ASSERT_NE(ABLoad::instance(), nullptr);
    EXPECT_EQ(ABLoad::instance()->status, "Waiting for user interaction");
    ABLoad::ResetInstance();
}

TEST_F(LegacyScreensTest, TheInterpretersFactorialOfFiveIs120) {
    EXPECT_EQ(ManualTest::Factorial(), 120);
}

TEST_F(LegacyScreensTest, TheExtraTestReportsEvery300Frames) {
    auto* extra = mRuntime->CreateObject("ExtraTest")->AddComponent<ExtraTest>();
    StepFrames(601);
    EXPECT_EQ(extra->mReports, 2);
}

class LegacyRoomRequestTest : public PalaceClientTests::RoomSceneFixture {};

TEST_F(LegacyRoomRequestTest, TheTenthSlotJoinsTheTenthRoom) {
    SignInToMenu();
    MainSceneCtr* menu = MainSceneCtr::Build(*mRuntime);
    menu->Initialize();
    ordered_json answer;
    answer["data"] = ordered_json::array();
    for (int i = 0; i < 10; ++i)
        answer["data"].push_back({{"roomID", 400 + i}, {"typeList", ordered_json::array()}});
    menu->DisplayRoomList(answer);
    mServer.Control().ClearRequests();
    menu->JoinRoom(*menu->displayItems[9]);
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("joinroom").empty(); }, 600));
    const auto joins = mServer.Control().RequestsNamed("joinroom");
    std::string roomID;
    for (const auto& [field, value] : joins.front().mFields)
        roomID = field == "roomID" ? value : roomID;
    EXPECT_EQ(roomID, "409");
}

} // namespace
