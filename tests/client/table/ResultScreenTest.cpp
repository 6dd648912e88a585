#include "client/table/ResultScreen.h"

#include <gtest/gtest.h>

namespace PalaceClientTests {
namespace {

using PalaceClient::ScoreAnimation;

// The shown score after each frame until the animation stops.
std::vector<int> RunToEnd(ScoreAnimation& animation) {
    std::vector<int> shown;
    for (int frame = 0; frame < 1000 && animation.Running(); ++frame) {
        const int before = animation.Shown();
        const int after = animation.Step();
        if (after != before)
            shown.push_back(after);
    }
    return shown;
}

TEST(ScoreAnimationTest, CountsOnePointEveryThirdFrameTowardsTheNewScore) {
    ScoreAnimation up;
    ASSERT_TRUE(up.Start("100", "5"));
    EXPECT_EQ(up.Target(), 105);
    EXPECT_EQ(up.Step(), 100);
    EXPECT_EQ(up.Step(), 100);
    EXPECT_EQ(up.Step(), 101);
    EXPECT_EQ(RunToEnd(up), (std::vector<int>{102, 103, 104, 105}));

    ScoreAnimation down;
    ASSERT_TRUE(down.Start("100", "-3"));
    EXPECT_EQ(RunToEnd(down), (std::vector<int>{99, 98, 97}));

    ScoreAnimation none;
    ASSERT_TRUE(none.Start("100", "0"));
    EXPECT_FALSE(none.Running());
    EXPECT_EQ(none.Shown(), 100);
}

TEST(ScoreAnimationTest, RefusesATextThatIsNotANumber) {
    ScoreAnimation animation;
    EXPECT_FALSE(animation.Start("100", "5 points"));
    EXPECT_FALSE(animation.Running());
    EXPECT_FALSE(animation.Start("a lot", "5"));
}

TEST(ResultCountdownTest, WaitsThirtyRealSecondsAtAnyFrameRate) {
    PalaceClient::RealSecondsCountdown countdown;
    countdown.Start(30);
    int endings = 0;
    for (int frame = 0; frame < 120 * 29; ++frame)
        endings += countdown.Advance(1.0 / 120) ? 1 : 0;
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(countdown.SecondsLeft(), 1);
    for (int frame = 0; frame < 121; ++frame)
        endings += countdown.Advance(1.0 / 120) ? 1 : 0;
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(countdown.Running());
}

TEST(ResultExitTest, ChoosesTheExitByTheMatchKind) {
    using PalaceClient::ResultExit;
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(false, false), ResultExit::BackToRoom);
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(false, true), ResultExit::BackToStory);
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(true, true), ResultExit::NextVSAIBattle);
    EXPECT_EQ(PalaceClient::ExitForBackToMain(false, true), ResultExit::BackToStory);
    EXPECT_EQ(PalaceClient::ExitForBackToMain(true, true), ResultExit::MainMenu);
    EXPECT_EQ(PalaceClient::ExitForBackToMain(false, false), ResultExit::MainMenu);
    EXPECT_EQ(PalaceClient::BackButtonKey(true, false, true), "BACK_TO_GUIDE");
    EXPECT_EQ(PalaceClient::BackButtonKey(true, false, false), "GUIDE_MODE_REMATCH");
    EXPECT_EQ(PalaceClient::BackButtonKey(false, true, false), "REPLAY_BACK_TO_MAIN");
    EXPECT_EQ(PalaceClient::BackButtonKey(false, false, true), "");
}

TEST(ResultExitTest, TheStoryRewindNeverGoesBelowTheFirstPart) {
    EXPECT_EQ(PalaceClient::RewindPlayCount(10), 4);
    EXPECT_EQ(PalaceClient::RewindPlayCount(6), 0);
    EXPECT_EQ(PalaceClient::RewindPlayCount(3), 0);
}

} // namespace
} // namespace PalaceClientTests
