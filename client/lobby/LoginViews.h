#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UITweener;
}

namespace PalaceClient {

// The login scene's background: four views with one tween each. While a sign-in window is open the
// big logo and the card fan move away, the small logo and the dialog plate come in; the start window
// plays the same four back.
class LoginBgCtr : public Platform::Component {
public:
    Platform::SceneObject* BackgroundCard = nullptr;
    Platform::SceneObject* BackgroundLogo = nullptr;
    Platform::SceneObject* BackgroundSmallLogo = nullptr;
    Platform::SceneObject* DialogBg = nullptr;

    void HideBackgroundElement() { Play(true); }
    void ShowBackgroundElement() { Play(false); }

    // The one tween of each view, in field order (null where a view or its tween is missing).
    std::vector<Platform::UI::UITweener*> Tweens() const;

private:
    void Play(bool forward);
};

// On the server popup: when the popup opens, its drop-down list is moved to (targetX, targetY) on the
// next frame it exists, keeping its depth. The start-up sets targetY from the number of servers.
class LoginSelectorInput : public Platform::Component, public Platform::UI::UIEventHandler {
public:
    // The child the popup opens its list as.
    static constexpr const char* DROP_DOWN_LIST = "PopupList";
    float targetX = 0;
    float targetY = 0;
    bool IsStartToUpdate = false;

    void ChangePosition() { IsStartToUpdate = true; }
    static float TargetYFor(int serverCount) { return static_cast<float>(serverCount) * 44.0f - 365.0f; }

    void OnClick() override { ChangePosition(); }

protected:
    void Update() override;
};

// The opening tween every login window carries: a short pop from a smaller scale.
Platform::UI::UITweener* AddOpeningTween(Platform::SceneObject& window);
// The opening tween of a view, or null.
Platform::UI::UITweener* OpeningTween(Platform::SceneObject* view);

} // namespace PalaceClient
