/*
 * Checks the VS table's layout arithmetic with literal numbers and needs no scene, runtime or
 * fixture. Each test calls free functions and compares the returned colours, positions, widths or
 * timings. The tests share no state and can run in any order. Most cases sit on or right beside a
 * boundary, so a changed comparison or constant shows up as a failure.
 */
#include "client/table/vs/VSTableLayout.h"

#include <gtest/gtest.h>

#include "client/foundation/SharedPopups.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;
using PalaceClient::ColorConstants;

// The total turns gold strictly above 0.7 of the threshold and red at the threshold: with 20, 14
// stays grey, 15 is gold and 20 is red. The leading side is gold only once the total is coloured,
// so 10:4 at a total of 14 leaves both sides grey.
TEST(VSTableLayoutTest, LocationScoreColours) {
    const auto grey = ColorConstants::sGreyColor;
    const auto gold = ColorConstants::sGoldColor;
    const auto red = ColorConstants::sRedColor;
    struct Case {
        int total, threshold, mine, theirs;
        Platform::Gfx::Color totalColour, mineColour, theirsColour;
    };
    const Case cases[] = {
        // 14 is not above 0.7 x 20.
        {14, 20, 10, 4, grey, grey, grey},
        {15, 20, 10, 5, gold, gold, grey},
        {15, 20, 5, 10, gold, grey, gold},
        {20, 20, 12, 8, red, gold, grey},
        // A tie is grey on both, whatever the total.
        {16, 20, 8, 8, gold, grey, grey},
        {0, 20, 0, 0, grey, grey, grey},
    };
    for (const Case& c : cases) {
        const LocationScoreColours colours = ScoreColours(c.total, c.threshold, c.mine, c.theirs);
        EXPECT_EQ(colours.mTotal, c.totalColour) << c.total << "/" << c.threshold;
        EXPECT_EQ(colours.mMine, c.mineColour) << c.total << " " << c.mine << ":" << c.theirs;
        EXPECT_EQ(colours.mTheirs, c.theirsColour) << c.total << " " << c.mine << ":" << c.theirs;
    }
}

// The rectangle reaches 250 to either side of the centre, but 360 up and only 220 down. A point
// exactly on an edge counts as outside, which is why each edge is tried with the exact value and
// with one 0.1 further in.
TEST(VSTableLayoutTest, DropRectangleIsStrict) {
    struct Case {
        float x, y;
        bool inside;
    };
    // A location centred at (100, 50): across (−150, 350), up (−170, 410).
    const Case cases[] = {
        {100, 50, true},   {349.9f, 50, true},  {350, 50, false},
        {-150, 50, false}, {-149.9f, 50, true}, {100, 409.9f, true},
        {100, 410, false}, {100, -170, false},  {100, -169.9f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPosInLocation(100, 50, c.x, c.y), c.inside) << c.x << "," << c.y;
}

// The cell width is 390 divided by the number of columns, so 3 gives 130. Zero columns gives the
// same full width as one.
TEST(VSTableLayoutTest, GridCellWidths) {
    EXPECT_FLOAT_EQ(LocationGridCellWidth(0), 390);
    EXPECT_FLOAT_EQ(LocationGridCellWidth(1), 390);
    EXPECT_FLOAT_EQ(LocationGridCellWidth(3), 130);
    EXPECT_FALSE(IsGridCrowded(3));
    EXPECT_TRUE(IsGridCrowded(4));
}

// The unfolded x of a card is (index − count / 2) × step. Eight cards with step 125 start at −500,
// four with step 220 at −440, and a single card at −110.
TEST(VSTableLayoutTest, HandFanForEightFourAndOneCards) {
    struct Case {
        int count;
        int step;
        std::vector<float> unfoldedX;
    };
    const Case cases[] = {
        {8, 125, {-500, -375, -250, -125, 0, 125, 250, 375}},
        {4, 220, {-440, -220, 0, 220}},
        {1, 220, {-110}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.count; ++i) {
            const HandFanSlot slot = HandFan(i, c.count, 1920);
            EXPECT_EQ(slot.mStep, c.step) << c.count;
            EXPECT_FLOAT_EQ(slot.mUnFoldedPos.x, c.unfoldedX[i]) << c.count << " card " << i;
            EXPECT_FLOAT_EQ(slot.mUnFoldedPos.y, -360);
        }
    }
    // The rightmost folded card sits at (W / 2 − 205, −360) with no tilt; each card to its left is 57
    // further left, 5 higher and 5 degrees more tilted.
    const HandFanSlot right = HandFan(3, 4, 1920);
    EXPECT_FLOAT_EQ(right.mFoldedPos.x, 755);
    EXPECT_FLOAT_EQ(right.mFoldedPos.y, -360);
    EXPECT_FLOAT_EQ(right.mFoldedAngle, 0);
    // Index 0 of four lies three places left of the rightmost card: x is 755 − 171 = 584, y is
    // −360 + 15 = −345 and the tilt is 3 × 5 = 15.
    const HandFanSlot left = HandFan(0, 4, 1920);
    EXPECT_FLOAT_EQ(left.mFoldedPos.x, 755 - 3 * 57);
    EXPECT_FLOAT_EQ(left.mFoldedPos.y, -345);
    EXPECT_FLOAT_EQ(left.mFoldedAngle, 15);
    // An empty hand is accepted and gives step 0.
    EXPECT_EQ(HandFan(0, 0, 1920).mStep, 0);
}

// The width is 1080 × width / height with a floor of 1920. 800 × 600 would come to 1440 and is
// raised to 1920, while 2400 × 1080 keeps its 2400.
TEST(VSTableLayoutTest, ScreenWidthNeverBelow1920) {
    EXPECT_FLOAT_EQ(ScreenWidthInUnits(1280, 720), 1920);
    EXPECT_FLOAT_EQ(ScreenWidthInUnits(2400, 1080), 2400);
    EXPECT_FLOAT_EQ(ScreenWidthInUnits(800, 600), 1920);
}

TEST(VSTableLayoutTest, TipStripScrollsOnlyAbove510) {
    EXPECT_FALSE(TipScrollFor(510).mScrolls);
    const TipScroll scroll = TipScrollFor(511);
    ASSERT_TRUE(scroll.mScrolls);
    EXPECT_FLOAT_EQ(scroll.mFrom, 0);
    EXPECT_FLOAT_EQ(scroll.mTo, -521);
    // Both labels move at 255 units per second. The first covers 511 + 10 = 521 units; its
    // duplicate starts 521 to the right and covers 1042, so it takes twice as long and the gap
    // between them stays constant.
    EXPECT_FLOAT_EQ(scroll.mDuration, 521.0f / 255);
    EXPECT_FLOAT_EQ(scroll.mDupFrom, 521);
    EXPECT_FLOAT_EQ(scroll.mDupTo, -521);
    EXPECT_FLOAT_EQ(scroll.mDupDuration, 2 * 521.0f / 255);

    // A label whose scroll ended starts again behind the other one (at the other's x + w + 20).
    const TipScroll again = TipRestartBehind(600, -100);
    EXPECT_FLOAT_EQ(again.mFrom, -100 + 610 + 10);
    EXPECT_FLOAT_EQ(again.mTo, -610);
    // The label travels from 520 to −610, which is 1130 units at the same 255 per second.
    EXPECT_FLOAT_EQ(again.mDuration, (520.0f + 610) / 255);
}

TEST(VSTableLayoutTest, TipHistoryText) {
    EXPECT_EQ(TipHistoryText({}), "");
    EXPECT_EQ(TipHistoryText({"new", "old"}), "- new\n- old");
}

// The x values fit a spacing of 174 per card: −200 + 2 × 174 = 148. The flag selects the row, y =
// 150 for true and −150 for false.
TEST(VSTableLayoutTest, DialogCardRows) {
    EXPECT_EQ(DialogCardPosition(0, true), (Platform::Vec3{-200, 150, 0}));
    EXPECT_EQ(DialogCardPosition(2, false), (Platform::Vec3{148, -150, 0}));
}

} // namespace
} // namespace PalaceClientTests
