#include "client/table/ClassicViews.h"

#include <gtest/gtest.h>

#include "engine/foundation/QVException.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::HandSlot;
using PalaceClient::HandSlotFor;

struct HandCase {
    int mPosition;
    int mIndex;
    HandSlot mSlot;
};

TEST(HandLayoutTest, PlacesEachSeatsCardsAlongItsSide) {
    const std::vector<HandCase> cases = {
        // A four-card own hand at x = -200, 10, 220, 430, upright and full size.
        {0, 0, {-200, -300, 0, 0, 1}},
        {0, 1, {10, -300, 0, 0, 1}},
        {0, 3, {430, -300, 0, 0, 1}},
        // Across: three cards at x = -300, -170, -40, turned over and smaller.
        {1, 0, {-300, 340, 1, 180, 0.6f}},
        {1, 2, {-40, 340, 1, 180, 0.6f}},
        // The sides run downwards from y = 120.
        {2, 1, {-750, -10, 1, -90, 0.6f}},
        {3, 2, {750, -140, 1, 90, 0.6f}},
    };
    for (const HandCase& c : cases) {
        const HandSlot slot = HandSlotFor(c.mPosition, c.mIndex);
        SCOPED_TRACE("position " + std::to_string(c.mPosition) + " card " + std::to_string(c.mIndex));
        EXPECT_FLOAT_EQ(slot.x, c.mSlot.x);
        EXPECT_FLOAT_EQ(slot.y, c.mSlot.y);
        EXPECT_FLOAT_EQ(slot.z, c.mSlot.z);
        EXPECT_FLOAT_EQ(slot.rotation, c.mSlot.rotation);
        EXPECT_FLOAT_EQ(slot.scale, c.mSlot.scale);
    }
    EXPECT_THROW(HandSlotFor(4, 0), GameplayEngine::QVException);
}

TEST(HandLayoutTest, FindsTheSeatByItsViewName) {
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_1"), 0);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_2"), 1);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_3"), 2);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_4"), 3);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_5"), -1);
}

TEST(HitPointLabelTest, ShowsTheChangeOfEachRedraw) {
    EXPECT_EQ(PalaceClient::HitPointChangeText(-1, 20), "+20");
    EXPECT_EQ(PalaceClient::HitPointChangeText(10, 7), " -3");
    EXPECT_EQ(PalaceClient::HitPointChangeText(7, 9), "+2");
    EXPECT_EQ(PalaceClient::HitPointChangeText(9, 9), "");
}

TEST(CountdownBarTest, CountsRealSecondsWhateverTheFrameRate) {
    PalaceClient::TimeoutBarComponent bar;
    bar.TimeoutStart(15);
    // At 120 frames a second, 900 frames are 7.5 s: the bar is half full, not empty.
    for (int i = 0; i < 900; ++i)
        bar.Advance(1.0 / 120);
    EXPECT_TRUE(bar.isStarting);
    EXPECT_NEAR(bar.progress, 0.5f, 1e-3);
    for (int i = 0; i < 901; ++i)
        bar.Advance(1.0 / 120);
    EXPECT_FALSE(bar.isStarting);
    EXPECT_FLOAT_EQ(bar.progress, 0.0f);
}

TEST(CountdownBarTest, AHiddenTimerResetsTheBarEvenWhileRunning) {
    PalaceClient::TimeoutBarComponent bar;
    bar.TimeoutStart(30);
    bar.Advance(5);
    bar.TimeoutStop();
    EXPECT_FALSE(bar.isShow);
    EXPECT_FALSE(bar.isStarting);
    EXPECT_EQ(bar.timeoutAmount, 15);
}

} // namespace
} // namespace PalaceClientTests
