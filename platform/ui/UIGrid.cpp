/*
 * Places an object's direct children in equal cells (UIGrid) or in rows and columns sized from the
 * widgets they hold (UITable). Both lay out in Start, and again from Update when mRepositionNow
 * was set; Reposition clears that flag first, so a direct call also settles a pending request.
 * Only local x and y are computed, and each child keeps its z. Rows go down, so y falls as the row
 * number grows.
 */
#include "platform/ui/UIGrid.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

// Children waiting to be destroyed are skipped even when inactive ones are kept, so a child on its
// way out leaves no gap. The sort is stable: children with equal names stay in child order.
std::vector<SceneObject*> UIGrid::LaidOutChildren() const {
    std::vector<SceneObject*> children;
    for (SceneObject* child : Object().Children()) {
        if (child->DestroyPending() || (mHideInactive && !child->ActiveSelf())) {
            continue;
        }
        children.push_back(child);
    }
    if (mSorting == Sorting::Alphabetic) {
        std::stable_sort(children.begin(), children.end(),
                         [](const SceneObject* a, const SceneObject* b) { return a->Name() < b->Name(); });
    }
    return children;
}

void UIGrid::Reposition() {
    mRepositionNow = false;
    // x and y count cells, not units. With cells of 200 by 200 and mMaxPerLine 3, the sixth child
    // lands at (400, -200) when horizontal and at (200, -400) when vertical.
    int x = 0;
    int y = 0;
    for (SceneObject* child : LaidOutChildren()) {
        const float z = child->LocalPosition().z;
        if (mArrangement == Arrangement::Horizontal) {
            child->SetLocalPosition(Vec3{mCellWidth * x, -mCellHeight * y, z});
            if (++x >= mMaxPerLine && mMaxPerLine > 0) {
                x = 0;
                ++y;
            }
        } else {
            child->SetLocalPosition(Vec3{mCellWidth * x, -mCellHeight * y, z});
            if (++y >= mMaxPerLine && mMaxPerLine > 0) {
                y = 0;
                ++x;
            }
        }
    }
}

void UIGrid::Start() { Reposition(); }

void UIGrid::Update() {
    if (mRepositionNow) {
        Reposition();
    }
}

void UIGrid::Configure(const nlohmann::ordered_json& props) {
    mArrangement = static_cast<Arrangement>(props.value("arrangement", static_cast<int>(mArrangement)));
    mSorting = static_cast<Sorting>(props.value("sorting", static_cast<int>(mSorting)));
    mCellWidth = props.value("cellWidth", mCellWidth);
    mCellHeight = props.value("cellHeight", mCellHeight);
    mMaxPerLine = props.value("maxPerLine", mMaxPerLine);
}

namespace {

// A child's extent in its own space, from every widget at or below it; a child without widgets is
// a point.
UIRect ChildBounds(SceneObject& child) {
    bool any = false;
    UIRect bounds;
    for (UIWidget* w : child.GetComponentsInChildren<UIWidget>()) {
        const UIRect world = w->WorldRect();
        // The change of space can swap the corners, for instance under a negative scale, so min
        // and max put them back in order.
        const Vec3 a = child.WorldToLocal({world.mLeft, world.mBottom, 0});
        const Vec3 b = child.WorldToLocal({world.mRight, world.mTop, 0});
        const UIRect local{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // The first widget replaces the default rectangle instead of joining it, which would pull
        // the default's corners into the bounds.
        bounds = any ? bounds.Union(local) : local;
        any = true;
    }
    return bounds;
}

} // namespace

void UITable::Reposition() {
    mRepositionNow = false;
    std::vector<SceneObject*> children;
    for (SceneObject* child : Object().Children()) {
        if (!child->DestroyPending() && (!mHideInactive || child->ActiveSelf())) {
            children.push_back(child);
        }
    }
    if (children.empty()) {
        return;
    }
    // There is at least one child here, so columns is at least 1 and the divisions below hold. The
    // row count rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    const int columns = mColumns > 0 ? mColumns : static_cast<int>(children.size());
    const int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
    std::vector<UIRect> bounds;
    for (SceneObject* child : children) {
        bounds.push_back(ChildBounds(*child));
    }
    // The whole table is measured before a child is moved, since a column's width also depends on
    // children in later rows.
    std::vector<float> widths(columns, 0);
    std::vector<float> heights(rows, 0);
    for (size_t i = 0; i < children.size(); ++i) {
        const int c = static_cast<int>(i) % columns;
        const int r = static_cast<int>(i) / columns;
        widths[c] = std::max(widths[c], bounds[i].Width());
        heights[r] = std::max(heights[r], bounds[i].Height());
    }
    float y = 0;
    for (int r = 0; r < rows; ++r) {
        float x = 0;
        for (int c = 0; c < columns; ++c) {
            const size_t i = static_cast<size_t>(r * columns + c);
            if (i >= children.size()) {
                break;
            }
            const Vec3 scale = children[i]->LocalScale();
            const float z = children[i]->LocalPosition().z;
            // Shifts the child so that its content's left and top edges, not its origin, meet the
            // padded cell corner. With x 0, padding 10, scale 1 and a left edge at -50, the origin
            // goes to 60.
            children[i]->SetLocalPosition(Vec3{x + mPaddingX - bounds[i].mLeft * scale.x,
                                               y - mPaddingY - bounds[i].mTop * scale.y, z});
            x += widths[c] + 2 * mPaddingX;
        }
        y -= heights[r] + 2 * mPaddingY;
    }
}

void UITable::Start() { Reposition(); }

void UITable::Update() {
    if (mRepositionNow) {
        Reposition();
    }
}

void UITable::Configure(const nlohmann::ordered_json& props) {
    mColumns = props.value("columns", mColumns);
    mPaddingX = props.value("paddingX", mPaddingX);
    mPaddingY = props.value("paddingY", mPaddingY);
}

PALACE_REGISTER_COMPONENT(UIGrid, "UIGrid")
PALACE_REGISTER_COMPONENT(UITable, "UITable")

} // namespace Platform::UI
