/*
 * Checks the positions that a grid and a table give to their children. The grid test is
 * parameterised: each case names one child of nine and the place it must take in cells of fixed
 * size. A second test covers sorting by name and layout deferred to the next update. The table
 * test uses boxes of different sizes, because its columns and rows take their size from the
 * largest member.
 */
#include "platform/ui/UIGrid.h"

#include <ostream>

#include <gtest/gtest.h>

#include "platform/ui/UILabel.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

struct GridCase {
    UIGrid::Arrangement mArrangement;
    // 0 sets no limit, so child 8 of a horizontal grid stays on the first line at 8 * 380 = 3040.
    int mMaxPerLine;
    int mIndex;
    Vec3 mExpected;
};

// Test listings name the case, not its bytes.
void PrintTo(const GridCase& c, std::ostream* out) {
    *out << "arrangement " << static_cast<int>(c.mArrangement) << ", " << c.mMaxPerLine << " a line, child "
         << c.mIndex;
}

class UIGridPositions : public UITest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(UIGridPositions, ChildGoesToItsCell) {
    const GridCase& c = GetParam();
    SceneObject* root = mRuntime.CreateObject("Grid");
    auto* grid = root->AddComponent<UIGrid>();
    grid->mArrangement = c.mArrangement;
    grid->mMaxPerLine = c.mMaxPerLine;
    // Width and height differ so that swapped axes would give a wrong position.
    grid->mCellWidth = 380;
    grid->mCellHeight = 150;
    for (int i = 0; i < 9; ++i) {
        // Children start at (7, 7), so one that is never moved fails even in the case that expects
        // (0, 0, 0).
        Box("Cell" + std::to_string(i), 7, 7, 10, 10, 0, root);
    }
    // An inactive child takes no cell.
    Box("Hidden", 0, 0, 10, 10, 0, root)->SetActive(false);
    // The hidden child goes between Cell1 and Cell2. If it took a cell, Cell2 and those after it
    // would shift by one.
    root->FindChild("Hidden")->SetSiblingIndex(2);
    grid->Reposition();
    EXPECT_EQ(root->FindChild("Cell" + std::to_string(c.mIndex))->LocalPosition(), c.mExpected);
}

// Child i is at i % max along the line, on line i / max. With 4 across, child 8 is on row 2,
// column 0: y = -300. With 3 down, child 4 is in column 1, row 1: (380, -150).
INSTANTIATE_TEST_SUITE_P(Cells, UIGridPositions,
                         ::testing::Values(GridCase{UIGrid::Arrangement::Horizontal, 4, 0, {0, 0, 0}},
                                           GridCase{UIGrid::Arrangement::Horizontal, 4, 3, {1140, 0, 0}},
                                           GridCase{UIGrid::Arrangement::Horizontal, 4, 4, {0, -150, 0}},
                                           GridCase{UIGrid::Arrangement::Horizontal, 4, 8, {0, -300, 0}},
                                           GridCase{UIGrid::Arrangement::Horizontal, 0, 8, {3040, 0, 0}},
                                           GridCase{UIGrid::Arrangement::Vertical, 3, 2, {0, -300, 0}},
                                           GridCase{UIGrid::Arrangement::Vertical, 3, 4, {380, -150, 0}},
                                           GridCase{UIGrid::Arrangement::Vertical, 0, 5, {0, -750, 0}}));

class UIGridTest : public UITest {};

TEST_F(UIGridTest, AlphabeticSortingAndRepositionAtTheNextUpdate) {
    SceneObject* root = mRuntime.CreateObject("Grid");
    auto* grid = root->AddComponent<UIGrid>();
    grid->mSorting = UIGrid::Sorting::Alphabetic;
    grid->mCellWidth = 100;
    // Created before "a", so creation order would give the opposite result.
    Box("b", 0, 0, 10, 10, 0, root);
    Box("a", 0, 0, 10, 10, 0, root);
    // Reposition is not called here; the flag makes the next update do the layout.
    grid->mRepositionNow = true;
    Frames(1);
    EXPECT_EQ(root->FindChild("a")->LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(root->FindChild("b")->LocalPosition(), (Vec3{100, 0, 0}));
}

TEST_F(UIGridTest, TableCellsTakeTheirColumnsWidthAndRowsHeight) {
    SceneObject* root = mRuntime.CreateObject("Table");
    auto* table = root->AddComponent<UITable>();
    // With two columns, A and B fill row 0 and C starts row 1.
    table->mColumns = 2;
    table->mPaddingX = 5;
    table->mPaddingY = 10;
    Box("A", 0, 0, 100, 40, 0, root);
    Box("B", 0, 0, 60, 80, 0, root);
    Box("C", 0, 0, 200, 20, 0, root);
    table->Reposition();
    // Compares corners, since boxes of different sizes in one row or column share edges, not
    // centres.
    auto topLeft = [&](const char* name) {
        const UIRect r = root->FindChild(name)->GetComponent<UISprite>()->WorldRect();
        return Vec3{r.mLeft, r.mTop, 0};
    };
    EXPECT_EQ(topLeft("A"), (Vec3{5, -10, 0}));
    // The 10 is the padding right of column 0 plus the padding left of column 1, which gives 215.
    EXPECT_EQ(topLeft("B"), (Vec3{5 + 200 + 10, -10, 0})); // column 0 is as wide as C
    EXPECT_EQ(topLeft("C"), (Vec3{5, -10 - 80 - 20, 0}));  // row 0 is as high as B
}
