#pragma once

#include <memory>

#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class UIWidget;

// A bar that shows a value from 0 to 1: the foreground widget (mForeground) is sized to that part of
// the background widget on the bar's own object, from the start side given by mDirection.
class UIProgressBar : public Component, public UIEventHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    std::weak_ptr<SceneObject> mForeground;
    Direction mDirection = Direction::LeftToRight;
    UIEventList mOnChange;

    float Value() const { return mValue; }
    // Clamped to 0..1; runs the change list when the value changes.
    void SetValue(float value);
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    virtual void UpdateVisuals();
    UIWidget* Background() const;
    UIWidget* Foreground() const;
    float mValue = 0;
};

// A scroll bar: the thumb (mForeground) is mBarSize of the bar long and sits at mValue along it
// (0: top or left). Dragging the bar moves the thumb; a scroll view listens to the change list.
class UIScrollBar : public UIProgressBar {
public:
    float BarSize() const { return mBarSize; }
    void SetBarSize(float size);
    bool Vertical() const {
        return mDirection == Direction::TopToBottom || mDirection == Direction::BottomToTop;
    }

    void OnDrag(Vec3 delta) override;
    void OnPress(bool pressed) override;

protected:
    void Awake() override;
    void UpdateVisuals() override;

private:
    float mBarSize = 0.25f;
};

} // namespace Platform::UI
