/*
 * Scrolls by moving the object that holds the content while shifting its panel's clip the opposite
 * way. Bounds and ViewRegion are both in the object's local space, so comparing them gives the
 * scroll position, and MoveRelative is the one place that changes it. Drag and SetDragAmount move
 * first and then pull the view back with RestrictWithinBounds. Scroll bars are linked both ways,
 * and mIgnoreBarChange keeps one direction from setting off the other. UIDragScrollView passes
 * drags and wheel turns from content objects on to a view.
 */
#include "platform/ui/UIScrollView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIProgressBar.h"

namespace Platform::UI {

UIRect UIScrollView::Bounds() const {
    bool any = false;
    UIRect bounds;
    for (SceneObject* child : Object().Children()) {
        for (UIWidget* w : child->GetComponentsInChildren<UIWidget>()) {
            const UIRect world = w->WorldRect();
            // Both corners are converted and sorted again by min and max, so a flipped axis still
            // gives a proper rectangle.
            const Vec3 a = Object().WorldToLocal({world.mLeft, world.mBottom, 0});
            const Vec3 b = Object().WorldToLocal({world.mRight, world.mTop, 0});
            const UIRect local{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            // The first widget replaces the default rectangle instead of being joined to it;
            // otherwise the origin would be counted as content.
            bounds = any ? bounds.Union(local) : local;
            any = true;
        }
    }
    return bounds;
}

// Without a clipping panel the view equals the content, so the drag amounts are 0 and
// RestrictWithinBounds finds nothing to correct.
UIRect UIScrollView::ViewRegion() const {
    if (const auto* panel = Object().GetComponent<UIPanel>(); panel != nullptr && panel->mClipping) {
        return panel->LocalClipRect();
    }
    return Bounds();
}

void UIScrollView::MoveRelative(Vec3 delta) {
    delta.z = 0;
    Object().SetLocalPosition(Object().LocalPosition() + delta);
    if (auto* panel = Object().GetComponent<UIPanel>()) {
        // Moving the content up by 30 lowers the clip by 30 in local space. The two cancel out
        // only while the object is unscaled.
        panel->mClipOffsetX -= delta.x;
        panel->mClipOffsetY -= delta.y;
    }
    UpdateScrollBars();
}

// In local space the content stays still and the view moves, so sx and sy say how far the view
// must shift. With the content's top at 0 and the view's top at 20, sy is -20 and the content
// moves up by 20.
void UIScrollView::RestrictWithinBounds() {
    const UIRect b = Bounds();
    const UIRect v = ViewRegion();
    float sx = 0;
    float sy = 0;
    if (mMovement != Movement::Vertical) {
        // Content smaller than the view cannot meet both edges, so this case comes first and
        // settles on the start edge alone.
        if (b.Width() <= v.Width()) {
            sx = b.mLeft - v.mLeft;
        } else if (v.mLeft < b.mLeft) {
            sx = b.mLeft - v.mLeft;
        } else if (v.mRight > b.mRight) {
            sx = b.mRight - v.mRight;
        }
    }
    if (mMovement != Movement::Horizontal) {
        if (b.Height() <= v.Height()) {
            sy = b.mTop - v.mTop;
        } else if (v.mTop > b.mTop) {
            sy = b.mTop - v.mTop;
        } else if (v.mBottom < b.mBottom) {
            sy = b.mBottom - v.mBottom;
        }
    }
    if (sx != 0 || sy != 0) {
        MoveRelative(Vec3{-sx, -sy, 0}); // the view moves by s when the content moves by -s
    }
}

void UIScrollView::Drag(Vec3 worldDelta) {
    if (!mDragEnabled) {
        return;
    }
    if (mMovement == Movement::Horizontal) {
        worldDelta.y = 0;
    } else if (mMovement == Movement::Vertical) {
        worldDelta.x = 0;
    }
    // A local position is measured in the parent's space, so the world delta is divided by the
    // parent's scale. An axis with scale zero does not move.
    const Vec3 scale = Object().Parent() != nullptr ? Object().Parent()->WorldScale() : Vec3{1, 1, 1};
    MoveRelative(Vec3{scale.x != 0 ? worldDelta.x / scale.x : 0, scale.y != 0 ? worldDelta.y / scale.y : 0, 0});
    RestrictWithinBounds();
}

void UIScrollView::ResetPosition() { SetDragAmount(0, 0); }

// An amount is a share of the hidden length: with content 500 high and a view of 200, y = 0.5 puts
// the view's top 150 below the content's top.
void UIScrollView::SetDragAmount(float x, float y) {
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
    const UIRect b = Bounds();
    const UIRect v = ViewRegion();
    float sx = 0;
    float sy = 0;
    if (mMovement != Movement::Vertical) {
        const float left = b.mLeft + x * std::max(0.0f, b.Width() - v.Width());
        sx = left - v.mLeft;
    }
    if (mMovement != Movement::Horizontal) {
        const float top = b.mTop - y * std::max(0.0f, b.Height() - v.Height());
        sy = top - v.mTop;
    }
    if (sx != 0 || sy != 0) {
        MoveRelative(Vec3{-sx, -sy, 0});
    }
    RestrictWithinBounds();
    // MoveRelative is skipped when no shift is needed, so the bars are updated here as well.
    UpdateScrollBars();
}

float UIScrollView::DragAmountX() const {
    const UIRect b = Bounds();
    const UIRect v = ViewRegion();
    const float range = b.Width() - v.Width();
    // Content that fits has no range and reports 0, which also avoids a division by zero.
    return range > 0 ? std::clamp((v.mLeft - b.mLeft) / range, 0.0f, 1.0f) : 0.0f;
}

float UIScrollView::DragAmountY() const {
    const UIRect b = Bounds();
    const UIRect v = ViewRegion();
    const float range = b.Height() - v.Height();
    return range > 0 ? std::clamp((b.mTop - v.mTop) / range, 0.0f, 1.0f) : 0.0f;
}

// Setting a bar's value runs its change list, whose listener from Start would scroll the view
// again. The flag makes that listener return at once.
void UIScrollView::UpdateScrollBars() {
    if (mIgnoreBarChange) {
        return;
    }
    mIgnoreBarChange = true;
    const UIRect b = Bounds();
    const UIRect v = ViewRegion();
    if (auto bar = mVerticalScrollBar.lock()) {
        if (auto* sb = bar->GetComponent<UIScrollBar>()) {
            // The thumb shows the visible share, so a view of 200 over content of 500 gives 0.4.
            // Empty content fills the bar.
            sb->SetBarSize(b.Height() > 0 ? std::min(1.0f, v.Height() / b.Height()) : 1.0f);
            sb->SetValue(DragAmountY());
        }
    }
    if (auto bar = mHorizontalScrollBar.lock()) {
        if (auto* sb = bar->GetComponent<UIScrollBar>()) {
            sb->SetBarSize(b.Width() > 0 ? std::min(1.0f, v.Width() / b.Width()) : 1.0f);
            sb->SetValue(DragAmountX());
        }
    }
    mIgnoreBarChange = false;
}

void UIScrollView::Start() {
    if (mBarsBound) {
        return;
    }
    mBarsBound = true;
    // The listener lives in the bar's change list, so it holds weak pointers: it neither keeps the
    // view alive nor touches one that is gone.
    std::weak_ptr<Component> self = weak_from_this();
    auto bind = [&](const std::weak_ptr<SceneObject>& barObject, bool vertical) {
        auto bar = barObject.lock();
        auto* sb = bar ? bar->GetComponent<UIScrollBar>() : nullptr;
        if (sb == nullptr) {
            return;
        }
        sb->mOnChange.Add([self, vertical, barObject] {
            auto view = self.lock();
            auto barNow = barObject.lock();
            if (!view || !barNow) {
                return;
            }
            auto* sv = static_cast<UIScrollView*>(view.get());
            auto* b = barNow->GetComponent<UIScrollBar>();
            if (sv->mIgnoreBarChange || b == nullptr) {
                return;
            }
            // While the bar drives the view, UpdateScrollBars must not write back to it. The other
            // axis is passed its present amount and so stays where it is.
            sv->mIgnoreBarChange = true;
            if (vertical) {
                sv->SetDragAmount(sv->DragAmountX(), b->Value());
            } else {
                sv->SetDragAmount(b->Value(), sv->DragAmountY());
            }
            sv->mIgnoreBarChange = false;
        });
    };
    bind(mVerticalScrollBar, true);
    bind(mHorizontalScrollBar, false);
    UpdateScrollBars();
}

// Content can grow, shrink or move without telling the view, so the bars are refreshed every
// frame.
void UIScrollView::LateUpdate() { UpdateScrollBars(); }

void UIScrollView::OnDrag(Vec3 delta) { Drag(delta); }

// A positive turn moves the content towards its start, right or down. It goes through Drag, so
// mDragEnabled and the bounds apply to the wheel too.
void UIScrollView::OnScroll(float delta) {
    if (mMovement == Movement::Horizontal) {
        Drag(Vec3{delta * mScrollWheelFactor, 0, 0});
    } else {
        Drag(Vec3{0, -delta * mScrollWheelFactor, 0});
    }
}

void UIScrollView::Configure(const nlohmann::ordered_json& props) {
    mMovement = static_cast<Movement>(props.value("movement", static_cast<int>(mMovement)));
    mDragEnabled = props.value("dragEnabled", mDragEnabled);
}

void UIDragScrollView::Awake() { EnsureCollider(Object()); }

void UIDragScrollView::SetScrollView(UIScrollView* view) {
    // Set even for a null view: this is what tells a cut link from one never chosen, which
    // searches the parents instead.
    mExplicit = true;
    mScrollView = view != nullptr ? view->weak_from_this() : std::weak_ptr<Component>();
}

UIScrollView* UIDragScrollView::ScrollView() const {
    if (mExplicit) {
        auto view = mScrollView.lock();
        return view ? static_cast<UIScrollView*>(view.get()) : nullptr;
    }
    // The search runs on each call, so an object moved under another parent finds its new scroll
    // view.
    return Object().Parent() != nullptr ? Object().Parent()->GetComponentInParent<UIScrollView>() : nullptr;
}

void UIDragScrollView::OnDrag(Vec3 delta) {
    if (UIScrollView* view = ScrollView(); view != nullptr && view->Enabled()) {
        view->Drag(delta);
    }
}

void UIDragScrollView::OnScroll(float delta) {
    if (UIScrollView* view = ScrollView(); view != nullptr && view->Enabled()) {
        view->OnScroll(delta);
    }
}

PALACE_REGISTER_COMPONENT(UIScrollView, "UIScrollView")
PALACE_REGISTER_COMPONENT(UIDragScrollView, "UIDragScrollView")

} // namespace Platform::UI
