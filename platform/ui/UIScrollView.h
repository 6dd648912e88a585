#pragma once

#include <memory>

#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"
#include "platform/ui/UIWidget.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class UIScrollBar;

// A scroll view on an object with a clipping panel: its children are the content, and dragging moves
// them inside the clip, never past the content's edges (content smaller than the view stays at its
// start, the top or the left). Scrolling moves the object and shifts the panel's clip the other way,
// so the visible window stays put on the screen. The scroll view must not be scaled.
class UIScrollView : public Component, public UIEventHandler {
public:
    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2 };

    Movement mMovement = Movement::Vertical;
    bool mDragEnabled = true; // "drag on and off"
    float mScrollWheelFactor = 60.0f;
    std::weak_ptr<SceneObject> mHorizontalScrollBar;
    std::weak_ptr<SceneObject> mVerticalScrollBar;

    // The content's bounds in the scroll view's own space (its children's widgets).
    UIRect Bounds() const;
    // The visible region in the same space.
    UIRect ViewRegion() const;
    // A drag of the pointer: the content follows it along the allowed axes, within its bounds.
    void Drag(Vec3 worldDelta);
    // Moves the content by a delta in the view's space, with no bounds applied.
    void MoveRelative(Vec3 delta);
    void RestrictWithinBounds();
    // Back to the start: the content's top left at the view's top left.
    void ResetPosition();
    // 0..1 along each axis (0 the start, 1 the end).
    void SetDragAmount(float x, float y);
    float DragAmountX() const;
    float DragAmountY() const;
    void UpdateScrollBars();

    void OnDrag(Vec3 delta) override;
    void OnScroll(float delta) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    bool mIgnoreBarChange = false;
    bool mBarsBound = false;
};

// Put on the content's tap areas (cards, rows, buttons): dragging them scrolls their scroll view.
// mScrollView empty means the nearest scroll view above; a screen can cut the link (SetScrollView
// with nothing), which a card does while it is dragged out of a list.
class UIDragScrollView : public Component, public UIEventHandler {
public:
    void SetScrollView(UIScrollView* view);
    UIScrollView* ScrollView() const;
    void OnDrag(Vec3 delta) override;
    void OnScroll(float delta) override;

protected:
    void Awake() override;

private:
    std::weak_ptr<Component> mScrollView;
    bool mExplicit = false;
};

} // namespace Platform::UI
