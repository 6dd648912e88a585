/*
 * Turns presses, hovers and taps into button looks, toggle values and click sounds. A button
 * changes its look only through SetState, which picks the picture and tint from the stored
 * pictures and base colour. A toggle sends taps and changes from code through Set, which turns off
 * the rest of its group, updates the checkmark and runs the change list. The click sound looks for
 * a button on its own object and stays quiet while that button is disabled.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

void UIButton::Awake() {
    EnsureCollider(Object());
    if (UISprite* sprite = TargetSprite()) {
        if (mNormalPicture.empty()) {
            mNormalPicture = sprite->mPicture;
        }
        mBaseColor = sprite->mColor;
        mHaveBaseColor = true;
    }
    SetState(mIsEnabled ? State::Normal : State::Disabled);
}

void UIButton::OnEnable() {
    // Configure sets only the mIsEnabled flag, so the tap area is brought in line with it here.
    if (auto* c = Object().GetComponent<UICollider>()) {
        c->SetEnabled(mIsEnabled);
    }
}

UISprite* UIButton::TargetSprite() const {
    if (auto target = mTarget.lock()) {
        return target->GetComponent<UISprite>();
    }
    return Object().GetComponent<UISprite>();
}

void UIButton::SetIsEnabled(bool enabled) {
    mIsEnabled = enabled;
    if (auto* c = Object().GetComponent<UICollider>()) {
        c->SetEnabled(enabled);
    }
    SetState(enabled ? State::Normal : State::Disabled);
}

void UIButton::SetState(State state) {
    mState = state;
    UISprite* sprite = TargetSprite();
    if (sprite == nullptr) {
        return;
    }
    if (!mHaveBaseColor) {
        mBaseColor = sprite->mColor;
        mHaveBaseColor = true;
    }
    const std::string* picture = &mNormalPicture;
    Gfx::Color tint = mBaseColor;
    switch (state) {
    case State::Normal: break;
    case State::Hover:
        if (!mHoverPicture.empty()) {
            picture = &mHoverPicture;
        }
        break;
    case State::Pressed:
        if (!mPressedPicture.empty()) {
            picture = &mPressedPicture;
        } else {
            // Tints start from mBaseColor, not from the sprite's current colour, so repeated
            // presses do not darken it further.
            tint = mBaseColor * mPressedTint;
        }
        break;
    case State::Disabled:
        if (!mDisabledPicture.empty()) {
            picture = &mDisabledPicture;
        } else {
            tint = mBaseColor * mDisabledTint;
        }
        break;
    }
    // Hover without a picture keeps the normal one; if that is empty too, the sprite's picture
    // stays as it is.
    if (!picture->empty()) {
        sprite->mPicture = *picture;
    }
    tint.a = sprite->mColor.a; // fades (tweens of alpha) keep their own alpha
    sprite->mColor = tint;
}

void UIButton::OnPress(bool pressed) {
    if (!mIsEnabled) {
        return;
    }
    SetState(pressed ? State::Pressed : State::Normal);
}

void UIButton::OnHover(bool over) {
    // A press outranks hover: a hover change during a press must not replace the pressed look.
    if (mIsEnabled && mState != State::Pressed) {
        SetState(over ? State::Hover : State::Normal);
    }
}

void UIButton::OnClick() {
    if (mIsEnabled) {
        mOnClick.Invoke();
    }
}

// Runs this component's OnClick only: no pressed look, no UIClickSound, and nothing at all on a
// disabled button.
void UIButton::Click() { OnClick(); }

void UIButton::Configure(const nlohmann::ordered_json& props) {
    // A missing key keeps the current value, while a value of the wrong type throws. The sprite
    // and tap area are not touched here.
    mNormalPicture = props.value("normal", mNormalPicture);
    mHoverPicture = props.value("hover", mHoverPicture);
    mPressedPicture = props.value("pressed", mPressedPicture);
    mDisabledPicture = props.value("disabled", mDisabledPicture);
    mIsEnabled = props.value("enabled", mIsEnabled);
}

void UIToggle::Awake() {
    EnsureCollider(Object());
    // A value given by Set before Awake wins over mStartsActive. The change list does not run for
    // the starting value.
    if (!mInitialised) {
        mValue = mStartsActive;
        mInitialised = true;
    }
    Apply();
}

void UIToggle::OnEnable() { Apply(); }

namespace {

// The active toggles of a group, in tree order.
std::vector<UIToggle*> GroupMembers(Runtime& runtime, int group) {
    std::vector<UIToggle*> members;
    for (SceneObject* root : runtime.Roots()) {
        for (UIToggle* t : root->GetComponentsInChildren<UIToggle>()) {
            if (t->mGroup == group && t->Enabled()) {
                members.push_back(t);
            }
        }
    }
    return members;
}

} // namespace

UIToggle* UIToggle::GetActiveToggle(UISystem& ui, int group) {
    for (UIToggle* t : GroupMembers(ui.GetRuntime(), group)) {
        if (t->Value()) {
            return t;
        }
    }
    return nullptr;
}

void UIToggle::Set(bool value) {
    mInitialised = true;
    if (value == mValue) {
        Apply();
        return;
    }
    if (value && mGroup != 0) {
        // The others go off first, and their change lists run while this toggle still reads off.
        // With A on and B tapped, A turns off and reports, then B turns on and reports. Set(false)
        // skips this block, so the calls go only one level deep.
        for (UIToggle* other : GroupMembers(GetRuntime(), mGroup)) {
            if (other != this) {
                other->Set(false);
            }
        }
    }
    mValue = value;
    Apply();
    mOnChange.Invoke();
}

void UIToggle::Apply() {
    if (auto mark = mCheckmark.lock()) {
        mark->SetActive(mValue);
    }
}

void UIToggle::OnClick() {
    // Only taps are held back; Set(false) from code can still leave the group with none on.
    if (mGroup != 0 && mValue && !mOptionCanBeNone) {
        return; // the one that is on stays on
    }
    Set(!mValue);
}

void UIToggle::Configure(const nlohmann::ordered_json& props) {
    mGroup = props.value("group", mGroup);
    mOptionCanBeNone = props.value("optionCanBeNone", mOptionCanBeNone);
    mStartsActive = props.value("startsActive", mStartsActive);
}

void UIClickSound::SetVolume(float volume) { mVolume = std::clamp(volume, 0.0f, 1.0f); }

void UIClickSound::SetAllVolumes(Runtime& runtime, float volume) {
    for (SceneObject* root : runtime.Roots()) {
        for (UIClickSound* sound : root->GetComponentsInChildren<UIClickSound>(true)) {
            sound->SetVolume(volume);
        }
    }
}

bool UIClickSound::Play() {
    // mClip is public and may change between taps, so it is compared here and handed over only
    // when it differs.
    if (mClip != mLoadedClip) {
        mLoadedClip = mClip;
        mSound.SetClip(mClip);
    }
    mSound.SetVolume(mVolume);
    return mSound.Play();
}

void UIClickSound::OnClick() {
    if (auto* button = Object().GetComponent<UIButton>(); button != nullptr && !button->IsEnabled()) {
        return;
    }
    Play();
}

void UIClickSound::Configure(const nlohmann::ordered_json& props) {
    mClip = props.value("clip", mClip);
    mVolume = props.value("volume", mVolume);
}

PALACE_REGISTER_COMPONENT(UIButton, "UIButton")
PALACE_REGISTER_COMPONENT(UIToggle, "UIToggle")
PALACE_REGISTER_COMPONENT(UIClickSound, "UIClickSound")

} // namespace Platform::UI
