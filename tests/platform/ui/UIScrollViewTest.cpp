/*
 * Scrolls a clipped column of rows by finger, by scroll bar and from code, and checks that all
 * three agree. The fixture builds the view, rows, bar and scroll view and lays the rows out before
 * resetting the position. Drags start on a row, whose drag component passes them to the scroll
 * view. The view then moves the content within its travel and updates the bar. The tests follow
 * the movement through the top edge of the first row.
 */
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UIProgressBar.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

// A view 400 high over a column of 10 rows of 100: 1000 of content, 600 of travel.
class UIScrollViewTest : public UITest {
protected:
    void SetUp() override {
        mView = mRuntime.CreateObject("View");
        auto* panel = mView->AddComponent<UIPanel>();
        // Centred on the origin, so the visible part runs from 200 at the top to -200 at the
        // bottom.
        panel->SetClipRegion(0, 0, 300, 400);
        SceneObject* grid = mView->CreateChild("Grid");
        // Row 0 is centred at 150 and 100 high, so its top edge meets the view's top at 200.
        grid->SetLocalPosition(Vec3{0, 150, 0});
        auto* layout = grid->AddComponent<UIGrid>();
        layout->mArrangement = UIGrid::Arrangement::Vertical;
        layout->mCellHeight = 100;
        for (int i = 0; i < 10; ++i) {
            SceneObject* row = Box("Row" + std::to_string(i), 0, 0, 280, 100, 1, grid);
            row->AddComponent<UIDragScrollView>();
            // Keeps the index of the clicked row, so a drag wrongly taken as a click shows up as a
            // value other than -1.
            row->AddComponent<UIButton>()->mOnClick.Add([this, i] { mClicked = i; });
        }
        // The rows must be in their places before ResetPosition below, since the content's extent
        // comes from them.
        layout->Reposition();
        mScroll = mView->AddComponent<UIScrollView>();
        mScroll->mMovement = UIScrollView::Movement::Vertical;
        SceneObject* bar = Box("Bar", 200, 0, 20, 400, 1);
        SceneObject* thumb = Box("Thumb", 0, 0, 20, 50, 2, bar);
        auto* scrollBar = bar->AddComponent<UIScrollBar>();
        scrollBar->mForeground = thumb->Weak();
        scrollBar->mDirection = UIProgressBar::Direction::TopToBottom;
        mBar = scrollBar;
        mScroll->mVerticalScrollBar = bar->Weak();
        mScroll->ResetPosition();
        Frames(1);
    }
    // 200 when scrolled to the top and 800 at the end of the 600 of travel.
    float ContentTopOnScreen() { return mRuntime.Find("View/Grid/Row0")->GetComponent<UISprite>()->WorldRect().mTop; }

    SceneObject* mView = nullptr;
    UIScrollView* mScroll = nullptr;
    UIScrollBar* mBar = nullptr;
    int mClicked = -1;
};

TEST_F(UIScrollViewTest, StartsAtTheTopAndStopsAtBothEnds) {
    EXPECT_FLOAT_EQ(ContentTopOnScreen(), 200.0f);
    EXPECT_FLOAT_EQ(mScroll->DragAmountY(), 0.0f);
    // Pulling down at the top moves nothing.
    mDriver.Drag("View/Grid/Row0", Vec3{0, -150, 0});
    EXPECT_FLOAT_EQ(ContentTopOnScreen(), 200.0f);
    // Up by 250: the content follows the finger.
    mDriver.Drag("View/Grid/Row0", Vec3{0, 250, 0});
    EXPECT_NEAR(ContentTopOnScreen(), 450.0f, 0.01f);
    EXPECT_NEAR(mScroll->DragAmountY(), 250.0f / 600.0f, 1e-4f);
    EXPECT_NEAR(mBar->Value(), 250.0f / 600.0f, 1e-4f);
    // The thumb shows the visible share of the content: 400 of 1000.
    EXPECT_NEAR(mBar->BarSize(), 0.4f, 1e-4f);
    // Far beyond the end: the last row's bottom meets the view's bottom.
    mDriver.Drag("View/Grid/Row3", Vec3{0, 2000, 0}, 4);
    // Row 3 was grabbed because row 0 had left the clip by then, while row 3 was centred at -150 +
    // 250 = 100. Of the 2000 asked for, only the remaining 350 are travelled.
    EXPECT_NEAR(ContentTopOnScreen(), 800.0f, 0.01f);
    // The last row's bottom starts at -800 and rises by the full 600.
    EXPECT_NEAR(mRuntime.Find("View/Grid/Row9")->GetComponent<UISprite>()->WorldRect().mBottom, -200.0f, 0.01f);
    EXPECT_FLOAT_EQ(mScroll->DragAmountY(), 1.0f);
    // The clip did not move on the screen.
    EXPECT_NEAR(mView->GetComponent<UIPanel>()->WorldClipRect().mTop, 200.0f, 0.01f);
    EXPECT_EQ(mClicked, -1); // drags are not clicks
}

TEST_F(UIScrollViewTest, RowsOutsideTheClipCannotBeTappedAndDragCanBeSwitchedOff) {
    // Row 5 lies below the view at the start: its centre (-350) is outside the clip.
    EXPECT_FALSE(mDriver.Click("View/Grid/Row5"));
    EXPECT_EQ(mClicked, -1);
    EXPECT_TRUE(mDriver.Click("View/Grid/Row1"));
    EXPECT_EQ(mClicked, 1);
    mScroll->mDragEnabled = false;
    mDriver.Drag("View/Grid/Row1", Vec3{0, 200, 0});
    EXPECT_FLOAT_EQ(ContentTopOnScreen(), 200.0f);
    // Switched on again, so that in the next drag only the missing scroll view can keep the
    // content still.
    mScroll->mDragEnabled = true;
    // A row cut off from its scroll view no longer scrolls it.
    mRuntime.Find("View/Grid/Row1")->GetComponent<UIDragScrollView>()->SetScrollView(nullptr);
    mDriver.Drag("View/Grid/Row1", Vec3{0, 200, 0});
    EXPECT_FLOAT_EQ(ContentTopOnScreen(), 200.0f);
}

TEST_F(UIScrollViewTest, TheScrollBarAndDragAmountMoveTheContent) {
    mScroll->SetDragAmount(0, 0.5f);
    // Half of the 600 of travel added to 200.
    EXPECT_NEAR(ContentTopOnScreen(), 500.0f, 0.01f);
    // The link works both ways: setting the bar moves the content, and ResetPosition moves the bar
    // back.
    mBar->SetValue(1.0f);
    EXPECT_NEAR(ContentTopOnScreen(), 800.0f, 0.01f);
    mScroll->ResetPosition();
    EXPECT_NEAR(ContentTopOnScreen(), 200.0f, 0.01f);
    EXPECT_NEAR(mBar->Value(), 0.0f, 1e-5f);
}

TEST_F(UIScrollViewTest, ContentShorterThanTheViewStaysAtTheTop) {
    // Leaves three rows, 300 of content in a view of 400.
    for (int i = 3; i < 10; ++i) {
        mRuntime.Find("View/Grid/Row" + std::to_string(i))->SetActive(false);
    }
    // Called after the rows are hidden, so that the position is reset for the shorter content.
    mScroll->ResetPosition();
    mDriver.Drag("View/Grid/Row0", Vec3{0, 120, 0});
    EXPECT_NEAR(ContentTopOnScreen(), 200.0f, 0.01f);
    // With no travel at all, the amount reads 0.
    EXPECT_FLOAT_EQ(mScroll->DragAmountY(), 0.0f);
}
