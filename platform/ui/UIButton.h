#pragma once

#include <memory>
#include <string>

#include "platform/audio/MusicSource.h"
#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {

class UISprite;
class UISystem;

// A button: a tap area that runs its click list. It swaps the picture of the sprite on its object
// (or of mTarget) between its normal, pressed and disabled pictures. A disabled button's tap area is
// switched off, so touches reach what lies under it; a hidden button (inactive object) takes none.
class UIButton : public Component, public UIEventHandler {
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    std::string mNormalPicture;
    std::string mHoverPicture;
    std::string mPressedPicture;
    std::string mDisabledPicture;
    // Tints used when a state has no picture of its own.
    Gfx::Color mPressedTint = Gfx::Color{0.8f, 0.8f, 0.8f, 1};
    Gfx::Color mDisabledTint = Gfx::Color{0.55f, 0.55f, 0.55f, 1};
    std::weak_ptr<SceneObject> mTarget; // the object whose sprite shows the state; empty: this one
    UIEventList mOnClick;

    bool IsEnabled() const { return mIsEnabled; }
    void SetIsEnabled(bool enabled);
    State CurrentState() const { return mState; }
    // Runs the click list as a tap would (used by code that "clicks" a button).
    void Click();

    void OnPress(bool pressed) override;
    void OnClick() override;
    void OnHover(bool over) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void SetState(State state);
    UISprite* TargetSprite() const;
    bool mIsEnabled = true;
    State mState = State::Normal;
    bool mHaveBaseColor = false;
    Gfx::Color mBaseColor;
};

// A toggle: a tap flips it, and among the toggles of one group (mGroup above 0) exactly one is on:
// turning one on turns the others off, and tapping the one that is on keeps it on unless the group
// may have none. mCheckmark is shown while it is on.
class UIToggle : public Component, public UIEventHandler {
public:
    int mGroup = 0;
    bool mOptionCanBeNone = false;
    bool mStartsActive = false;
    std::weak_ptr<SceneObject> mCheckmark;
    UIEventList mOnChange;

    bool Value() const { return mValue; }
    // Sets the state; in a group, turning on turns the others off. Runs the change list on a change.
    void Set(bool value);
    // The toggle of a group that is on, or nullptr.
    static UIToggle* GetActiveToggle(UISystem& ui, int group);

    void OnClick() override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Apply();
    bool mValue = false;
    bool mInitialised = false;
};

// Plays a click sound when its object is tapped. The music settings set every click sound's volume
// to 0 (muted) or 1.
class UIClickSound : public Component, public UIEventHandler {
public:
    std::string mClip = "Sound/click";
    float mVolume = 1.0f;

    void SetVolume(float volume);
    // Sets the volume of every click sound in the runtime's scenes (active or not).
    static void SetAllVolumes(Runtime& runtime, float volume);
    bool Play();

    void OnClick() override;
    void Configure(const nlohmann::ordered_json& props) override;

private:
    Audio::ClickSound mSound;
    std::string mLoadedClip;
};

} // namespace Platform::UI
