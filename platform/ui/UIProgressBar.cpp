/*
 * Turns a value between 0 and 1 into the size and position of a foreground widget laid over the
 * bar's own widget. SetValue clamps, redraws through the virtual UpdateVisuals and then notifies
 * listeners. UIScrollBar replaces only the drawing, with a thumb that travels along the bar, and
 * turns drags back into SetValue calls.
 */
#include "platform/ui/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

UIWidget* UIProgressBar::Background() const { return Object().GetComponent<UIWidget>(); }

UIWidget* UIProgressBar::Foreground() const {
    auto fg = mForeground.lock();
    return fg ? fg->GetComponent<UIWidget>() : nullptr;
}

void UIProgressBar::Start() { UpdateVisuals(); }

void UIProgressBar::SetValue(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    // An unchanged value still redraws, since the background may have been resized, but does not
    // notify. UIScrollView sets its bars every frame and relies on this to stay quiet.
    if (std::fabs(value - mValue) < 1e-6f) {
        UpdateVisuals();
        return;
    }
    mValue = value;
    UpdateVisuals();
    mOnChange.Invoke();
}

void UIProgressBar::UpdateVisuals() {
    UIWidget* bg = Background();
    UIWidget* fg = Foreground();
    if (bg == nullptr || fg == nullptr) {
        return;
    }
    const UIRect r = bg->LocalRect();
    SceneObject& fgObject = fg->Object();
    // The foreground lies in the bar's space, anchored at the side the bar fills from.
    switch (mDirection) {
    case Direction::LeftToRight:
        fg->mPivotX = 0;
        fg->mPivotY = 0.5f;
        // The pivot is put on the edge the bar fills from, so only the far edge moves. A bar from
        // -100 to 100 at 0.25 gets a foreground 50 wide, from -100 to -50; from the right it would
        // span 50 to 100.
        fg->SetSize(r.Width() * mValue, r.Height());
        fgObject.SetLocalPosition(Vec3{r.mLeft, r.mBottom + r.Height() * 0.5f, 0});
        break;
    case Direction::RightToLeft:
        fg->mPivotX = 1;
        fg->mPivotY = 0.5f;
        fg->SetSize(r.Width() * mValue, r.Height());
        fgObject.SetLocalPosition(Vec3{r.mRight, r.mBottom + r.Height() * 0.5f, 0});
        break;
    case Direction::BottomToTop:
        fg->mPivotX = 0.5f;
        fg->mPivotY = 0;
        fg->SetSize(r.Width(), r.Height() * mValue);
        fgObject.SetLocalPosition(Vec3{r.mLeft + r.Width() * 0.5f, r.mBottom, 0});
        break;
    case Direction::TopToBottom:
        fg->mPivotX = 0.5f;
        fg->mPivotY = 1;
        fg->SetSize(r.Width(), r.Height() * mValue);
        fgObject.SetLocalPosition(Vec3{r.mLeft + r.Width() * 0.5f, r.mTop, 0});
        break;
    }
}

void UIProgressBar::Configure(const nlohmann::ordered_json& props) {
    mValue = std::clamp(props.value("value", mValue), 0.0f, 1.0f);
    mDirection = static_cast<Direction>(props.value("direction", static_cast<int>(mDirection)));
}

void UIScrollBar::Awake() { EnsureCollider(Object()); }

void UIScrollBar::SetBarSize(float size) {
    mBarSize = std::clamp(size, 0.0f, 1.0f);
    UpdateVisuals();
}

void UIScrollBar::UpdateVisuals() {
    UIWidget* bg = Background();
    UIWidget* fg = Foreground();
    if (bg == nullptr || fg == nullptr) {
        return;
    }
    const UIRect r = bg->LocalRect();
    fg->mPivotX = 0.5f;
    fg->mPivotY = 0.5f;
    if (Vertical()) {
        // The thumb never gets shorter than 8 units, so it can still be seen when the content is
        // very long.
        const float thumb = std::max(8.0f, r.Height() * mBarSize);
        fg->SetSize(r.Width(), thumb);
        const float travel = r.Height() - thumb;
        // Here t is the distance from the top, so a bottom-to-top bar has its value 0 at the lower
        // end.
        const float t = mDirection == Direction::TopToBottom ? mValue : 1 - mValue;
        // For a bar 100 high with size 0.25 the thumb is 25 and the travel 75; at t = 0.2 its
        // centre lies 12.5 + 15 = 27.5 below the top.
        fg->Object().SetLocalPosition(Vec3{r.mLeft + r.Width() * 0.5f, r.mTop - thumb * 0.5f - travel * t, 0});
    } else {
        const float thumb = std::max(8.0f, r.Width() * mBarSize);
        fg->SetSize(thumb, r.Height());
        const float travel = r.Width() - thumb;
        const float t = mDirection == Direction::LeftToRight ? mValue : 1 - mValue;
        fg->Object().SetLocalPosition(Vec3{r.mLeft + thumb * 0.5f + travel * t, r.mBottom + r.Height() * 0.5f, 0});
    }
}

void UIScrollBar::OnPress(bool) {}

void UIScrollBar::OnDrag(Vec3 delta) {
    UIWidget* bg = Background();
    if (bg == nullptr) {
        return;
    }
    const UIRect r = bg->LocalRect();
    const Vec3 scale = Object().WorldScale();
    if (Vertical()) {
        // The drag arrives in world units, so the travel is scaled to match. A size of 1 leaves no
        // travel, and the check below then avoids dividing by zero.
        const float travel = r.Height() * (1 - mBarSize) * (scale.y != 0 ? scale.y : 1);
        if (travel > 0) {
            // Y grows upwards, so a downward drag has a negative delta: 30 down over a travel of
            // 150 gives a step of 0.2.
            const float step = -delta.y / travel;
            SetValue(mValue + (mDirection == Direction::TopToBottom ? step : -step));
        }
    } else {
        const float travel = r.Width() * (1 - mBarSize) * (scale.x != 0 ? scale.x : 1);
        if (travel > 0) {
            const float step = delta.x / travel;
            SetValue(mValue + (mDirection == Direction::LeftToRight ? step : -step));
        }
    }
}

PALACE_REGISTER_COMPONENT(UIProgressBar, "UIProgressBar")
PALACE_REGISTER_COMPONENT(UIScrollBar, "UIScrollBar")

} // namespace Platform::UI
