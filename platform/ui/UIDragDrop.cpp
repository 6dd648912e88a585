/*
 * Carries an item from press to drop and, separately, times a press-and-hold. For a drag, OnPress
 * notes the time, OnDragStart saves the item's place and lifts it out of its parent, and OnDrag
 * moves it. Release and cancel share Finish, which undoes the panel change before
 * OnDragDropRelease decides where the item goes. mDragging guards the later steps, so a drag
 * refused at the start is ignored to its end.
 */
#include "platform/ui/UIDragDrop.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

SceneObject* UIDragDropContainer::Target() {
    if (auto target = mReparentTarget.lock()) {
        return target.get();
    }
    return &Object();
}

void UIDragDropItem::Awake() { EnsureCollider(Object()); }

void UIDragDropItem::OnPress(bool pressed) {
    mPressed = pressed;
    if (pressed) {
        mPressTime = GetRuntime().Clock().RealTime();
    }
}

void UIDragDropItem::OnDragStart() {
    if (!mInteractable || mDragging) {
        return;
    }
    // With a delay of 0.5, a drag that begins 0.2 seconds after the press is refused.
    if (mPressAndHoldDelay > 0 && GetRuntime().Clock().RealTime() - mPressTime < mPressAndHoldDelay) {
        return; // held too briefly: this drag is not ours (a scroll view may take it)
    }
    UISystem* ui = UISystem::Of(GetRuntime());
    SceneObject* dragged = &Object();
    mDragged = dragged->Weak();
    // Parent, position and index must be read before SetParent(nullptr) below moves the item;
    // ReturnToStart needs the old ones.
    mStartParent = Object().Parent() != nullptr ? Object().Parent()->Weak() : std::weak_ptr<SceneObject>();
    mStartPosition = Object().LocalPosition();
    mStartSibling = Object().SiblingIndex();
    // Lifted out of its list to the top of the tree, so no list's clip hides it while it moves.
    Object().SetParent(nullptr, true);
    // Drawn above everything else while it moves: a panel of its own, far deeper than the rest.
    auto* panel = dragged->GetComponent<UIPanel>();
    // Finish removes a panel added here but only restores the depth of one the item already had:
    // with the default boost, 5 becomes 1005, then 5 again.
    mAddedPanel = panel == nullptr;
    if (panel == nullptr) {
        panel = dragged->AddComponent<UIPanel>();
    }
    mStartPanelDepth = panel->mDepth;
    panel->mDepth += mDragDepthBoost;
    mDragging = true;
    if (ui != nullptr) {
        ui->SetDragIgnore(dragged);
    }
    OnDragDropStart();
}

void UIDragDropItem::OnDrag(Vec3 delta) {
    if (!mDragging) {
        return;
    }
    if (auto dragged = mDragged.lock()) {
        dragged->SetWorldPosition(dragged->WorldPosition() + Vec3{delta.x, delta.y, 0});
    }
    OnDragDropMove(delta);
}

UIDragDropContainer* UIDragDropItem::HoveredContainer() const {
    UISystem* ui = UISystem::Of(GetRuntime());
    if (ui == nullptr) {
        return nullptr;
    }
    const Vec3 p = ui->PointerPosition();
    SceneObject* under = ui->HitTest(p.x, p.y, mDragged.lock().get());
    return under != nullptr ? under->GetComponentInParent<UIDragDropContainer>() : nullptr;
}

void UIDragDropItem::OnDragEnd() {
    if (mDragging) {
        Finish(false);
    }
}

void UIDragDropItem::CancelDrag() {
    if (mDragging) {
        Finish(true);
    }
}

void UIDragDropItem::Finish(bool cancelled) {
    // Cleared first, so a hook that calls CancelDrag cannot enter Finish again.
    mDragging = false;
    UISystem* ui = UISystem::Of(GetRuntime());
    SceneObject* surface = nullptr;
    UIDragDropContainer* container = nullptr;
    if (!cancelled && ui != nullptr) {
        const Vec3 p = ui->PointerPosition();
        surface = ui->HitTest(p.x, p.y, mDragged.lock().get());
        container = surface != nullptr ? surface->GetComponentInParent<UIDragDropContainer>() : nullptr;
    }
    if (auto dragged = mDragged.lock()) {
        if (auto* panel = dragged->GetComponent<UIPanel>()) {
            if (mAddedPanel) {
                panel->Destroy();
                panel->SetEnabled(false);
            } else {
                panel->mDepth = mStartPanelDepth;
            }
        }
    }
    if (ui != nullptr) {
        ui->SetDragIgnore(nullptr);
    }
    // The item is still at the top of the tree, so an override must place it or call the base.
    // mDragged is cleared only after both hooks, which keeps DraggedObject() usable in them.
    OnDragDropRelease(surface, container);
    OnDragDropEnd();
    mDragged.reset();
}

void UIDragDropItem::ReturnToStart() {
    auto parent = mStartParent.lock();
    // The parent comes first, because the index and local position are relative to it. An item
    // that started at the top of the tree has no parent and goes back there.
    Object().SetParent(parent.get(), false);
    Object().SetSiblingIndex(mStartSibling);
    Object().SetLocalPosition(mStartPosition);
}

void UIDragDropItem::OnDragDropRelease(SceneObject*, UIDragDropContainer* container) {
    if (container == nullptr) {
        ReturnToStart();
        return;
    }
    // Into the container, keeping where it was let go.
    Object().SetParent(container->Target(), true);
    // Set before the drop list runs, so its entries can read LastDropped().
    container->mLastDropped = Object().Weak();
    container->mOnDrop.Invoke();
}

void UIPressHold::Awake() { EnsureCollider(Object()); }

UITweener* UIPressHold::Tween() const {
    auto tween = mTween.lock();
    // A component that is not a UITweener counts as no tween, and the hold falls back to its own
    // timer.
    return tween ? dynamic_cast<UITweener*>(tween.get()) : nullptr;
}

float UIPressHold::Progress() const {
    if (UITweener* tween = Tween()) {
        return tween->Factor();
    }
    return mProgress;
}

void UIPressHold::OnPress(bool pressed) {
    mPressed = pressed;
    mFired = false;
    mProgress = 0;
    if (UITweener* tween = Tween()) {
        tween->PlayForward();
        tween->ResetToBeginning();
        tween->SetEnabled(pressed);
    }
}

void UIPressHold::OnDragStart() {
    // A hold that turns into a drag is no longer a hold.
    OnPress(false);
}

void UIPressHold::Update() {
    if (!mPressed) {
        return;
    }
    if (Tween() == nullptr) {
        const double dt = GetRuntime().Clock().UnscaledDeltaTime();
        // With mDuration 2 and frames of 0.5 seconds, progress goes 0.25, 0.5, 0.75, 1, and the
        // held list runs on the fourth frame. A duration of 0 or less fills it in one frame.
        mProgress = std::min(1.0f, mProgress + static_cast<float>(mDuration > 0 ? dt / mDuration : 1.0));
    }
    mOnProgress.Invoke();
    if (!mFired && Progress() >= 1.0f) {
        mFired = true;
        mOnHeld.Invoke();
    }
}

PALACE_REGISTER_COMPONENT(UIDragDropContainer, "UIDragDropContainer")
PALACE_REGISTER_COMPONENT(UIDragDropItem, "UIDragDropItem")
PALACE_REGISTER_COMPONENT(UIPressHold, "UIPressHold")

} // namespace Platform::UI
