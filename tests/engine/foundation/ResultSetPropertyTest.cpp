/*
 * Checks how a result's hit points are merged from another copy and split into an own part and
 * scene rewards, including what is logged on the way.
 */
#include "engine/foundation/ResultSetProperty.h"

#include <gtest/gtest.h>

#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::LogLineCapture;

TEST(ResultSetPropertyTest, UpdateValuesTakesHitPointsAndWinnerButNotTP) {
    ResultSetProperty mine(10, 4, false);
    const ResultSetProperty server(12, 9, true);
    // The argument's TP of 9 must not replace the local 4.
    mine.UpdateValues(server);
    EXPECT_EQ(mine.mResultHP, 12);
    EXPECT_TRUE(mine.mIsWinner);
    EXPECT_EQ(mine.mResultTP, 4);
}

TEST(ResultSetPropertyTest, OwnPartIsTheResultLessTheSceneRewards) {
    LogLineCapture log;
    ResultSetProperty result(30, 0, true);
    // The rewards add up to 8 + 5 = 13, which leaves 30 - 13 = 17 as the own part.
    result.SetSelfHPFromSceneReward({{"Palace", 8}, {"Market", 5}});
    EXPECT_EQ(result.mSelfHP, 17);
    EXPECT_EQ(result.GetSettlementBonusHP(), 13);
    EXPECT_EQ(result.mSceneRewardHP.size(), 2u);
    const auto lines = log.Matching("Set mSelfHP 17");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[DEFAULT][INFO]"), std::string::npos) << lines[0];
    EXPECT_FALSE(log.Has("Invalid mResultHP"));
}

TEST(ResultSetPropertyTest, RewardsAboveTheResultAssertAndLeaveANegativeOwnPart) {
    LogLineCapture log;
    ResultSetProperty result(5, 0, false);
    // The difference is not clamped: 5 - 8 is stored as -3, and the call still returns normally
    // after logging the assertion.
    result.SetSelfHPFromSceneReward({{"Palace", 8}});
    EXPECT_EQ(result.mSelfHP, -3);
    EXPECT_TRUE(log.Has("Invalid mResultHP 5 vs totalSceneRewardHP 8"));
}

} // namespace
