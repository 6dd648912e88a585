#pragma once

#include <memory>

#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class UITweener;

// A drop target. What is dropped on it goes under mReparentTarget (or under this object).
class UIDragDropContainer : public Component {
public:
    std::weak_ptr<SceneObject> mReparentTarget;
    UIEventList mOnDrop;
    // The item last dropped here (what the drop list works on).
    SceneObject* LastDropped() const { return mLastDropped.lock().get(); }
    SceneObject* Target();

private:
    friend class UIDragDropItem;
    std::weak_ptr<SceneObject> mLastDropped;
};

// A draggable item. A press that moves past the UI's drag threshold (after mPressAndHoldDelay
// seconds of holding, when set) starts the drag: the item follows the pointer, lifted to the top of
// the tree and drawn above everything, and touches pass through it to what lies under. On release over a
// container (found on the object under the touch or its parents) it moves into it; anywhere else,
// or when the drag is cancelled, it goes back to where it was. Subclasses hook the steps.
class UIDragDropItem : public Component, public UIEventHandler {
public:
    bool mInteractable = true;
    float mPressAndHoldDelay = 0;
    int mDragDepthBoost = 1000; // added to the panel depth while dragged, so the item is on top

    bool IsDragging() const { return mDragging; }
    // The container under the pointer right now (while dragging), or nullptr.
    UIDragDropContainer* HoveredContainer() const;
    // Ends a drag as if it had been released nowhere: the item returns.
    void CancelDrag();

    void OnPress(bool pressed) override;
    void OnDragStart() override;
    void OnDrag(Vec3 delta) override;
    void OnDragEnd() override;
    void OnDragCancel() override { CancelDrag(); }

protected:
    void Awake() override;
    virtual void OnDragDropStart() {}
    virtual void OnDragDropMove(Vec3 /*delta*/) {}
    // surface: the object under the touch at release (nullptr when nothing), container: its drop
    // target or nullptr. The base moves the item into the container or back to its start.
    virtual void OnDragDropRelease(SceneObject* surface, UIDragDropContainer* container);
    virtual void OnDragDropEnd() {}

    void ReturnToStart();
    SceneObject* DraggedObject() const { return mDragged.lock().get(); }

private:
    void Finish(bool cancelled);
    bool mDragging = false;
    bool mPressed = false;
    double mPressTime = 0;
    std::weak_ptr<SceneObject> mDragged;
    std::weak_ptr<SceneObject> mStartParent;
    Vec3 mStartPosition;
    size_t mStartSibling = 0;
    int mStartPanelDepth = 0;
    bool mAddedPanel = false;
};

// Press-and-hold: while the object is pressed, the progress factor grows from 0 to 1 over
// mDuration seconds of real time and the progress list runs every frame; at 1 the held list runs
// once. Releasing resets it to 0. With mTween set, that tween is played forwards on press and reset
// on release, so its progress factor is the one a screen reads.
class UIPressHold : public Component, public UIEventHandler {
public:
    float mDuration = 1.0f;
    std::weak_ptr<Component> mTween;
    UIEventList mOnProgress;
    UIEventList mOnHeld;

    float Progress() const;
    bool IsHeld() const { return mPressed; }

    void OnPress(bool pressed) override;
    void OnDragStart() override;

protected:
    void Awake() override;
    void Update() override;

private:
    UITweener* Tween() const;
    bool mPressed = false;
    bool mFired = false;
    float mProgress = 0;
};

} // namespace Platform::UI
