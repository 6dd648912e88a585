#include "client/lobby/LoginViews.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UITweener.h"

namespace PalaceClient {

using Platform::SceneObject;
using Platform::UI::UITweener;

namespace {

UITweener* TweenOf(SceneObject* view) {
    return view ? view->GetComponent<UITweener>() : nullptr;
}

} // namespace

std::vector<UITweener*> LoginBgCtr::Tweens() const {
    return {TweenOf(BackgroundCard), TweenOf(BackgroundLogo), TweenOf(BackgroundSmallLogo),
            TweenOf(DialogBg)};
}

void LoginBgCtr::Play(bool forward) {
    for (UITweener* tween : Tweens()) {
        if (tween)
            tween->Play(forward);
    }
}

void LoginSelectorInput::Update() {
    if (!IsStartToUpdate)
        return;
    SceneObject* list = Object().FindChild(DROP_DOWN_LIST);
    if (list == nullptr)
        return;
    // Only the place changes: the list keeps its own panel and depth.
    const Platform::Vec3 at = list->LocalPosition();
    list->SetLocalPosition({targetX, targetY, at.z});
    IsStartToUpdate = false;
}

UITweener* AddOpeningTween(SceneObject& window) {
    auto* pop = window.AddComponent<Platform::UI::TweenScale>();
    pop->mFrom = {0.86f, 0.86f, 1};
    pop->mTo = {1, 1, 1};
    pop->mDuration = 0.18f;
    pop->mEase = Platform::UI::UIEase::EaseOut;
    // Built at its end (a window shown before any switch is shown whole), and still until played.
    pop->Sample(1, true);
    pop->SetEnabled(false);
    return pop;
}

UITweener* OpeningTween(SceneObject* view) {
    return TweenOf(view);
}

PALACE_REGISTER_COMPONENT(LoginBgCtr, "LoginBgCtr")
PALACE_REGISTER_COMPONENT(LoginSelectorInput, "LoginSelectorInput")

} // namespace PalaceClient
