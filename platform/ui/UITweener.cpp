/*
 * Animates an object's position, scale, rotation, alpha or colour over time. Update advances a
 * linear factor between 0 and 1, and Sample eases it and hands the result to the subclass's
 * OnUpdate, which writes the value. The stored factor is never the eased one, so a tween can turn
 * round midway without a jump. Play sets the direction and enables the component, while
 * ResetToBeginning also rearms the delay.
 */
#include "platform/ui/UITweener.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

namespace {

// Four parabolas that each meet the next at 1. The second, for example, dips to 0.75 at t = 1.5 /
// 2.75 and is back at 1 when t = 2 / 2.75.
float BounceOut(float t) {
    if (t < 1 / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// Two numbers are enough: [5, 7] gives z = 0, not the fallback's z. A missing key, a non-array or
// a shorter array gives the whole fallback.
Vec3 ReadVec3(const nlohmann::ordered_json& props, const char* key, Vec3 fallback) {
    auto it = props.find(key);
    if (it == props.end() || !it->is_array() || it->size() < 2) {
        return fallback;
    }
    return Vec3{(*it)[0].get<float>(), (*it)[1].get<float>(), it->size() > 2 ? (*it)[2].get<float>() : 0.0f};
}

} // namespace

float Ease(UIEase ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case UIEase::Linear: return t;
    case UIEase::EaseIn: return t * t;
    case UIEase::EaseOut: return 1 - (1 - t) * (1 - t);
    // The halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case UIEase::EaseInOut: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case UIEase::BounceIn: return 1 - BounceOut(1 - t);
    case UIEase::BounceOut: return BounceOut(t);
    }
    // Reached for a value outside the enum, which Configure's cast from int can produce; it then
    // runs linearly.
    return t;
}

float UITweener::EasedFactor() const { return Ease(mEase, mFactor); }

// Applies the value at once, but leaves direction, delay and enabled state alone.
void UITweener::SetFactor(float factor) {
    mFactor = std::clamp(factor, 0.0f, 1.0f);
    Sample(mFactor, false);
}

// Keeps the current factor, so reversing at 0.4 runs back from 0.4. A delay that has already
// passed is not waited for again.
void UITweener::Play(bool forward) {
    mDirection = forward ? 1.0f : -1.0f;
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    mStarted = false;
    mElapsed = 0;
    // The beginning depends on the direction: a backward tween starts at 1. Set mDirection before
    // calling this.
    mFactor = mDirection < 0 ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

void UITweener::Toggle() { Play(mDirection < 0); }

void UITweener::Sample(float factor, bool finished) { OnUpdate(Ease(mEase, factor), finished); }

void UITweener::Update() {
    const auto& clock = GetRuntime().Clock();
    double delta = mIgnoreTimeScale ? clock.UnscaledDeltaTime() : clock.DeltaTime();
    if (!mStarted) {
        // Only the part of this frame after the delay moves the tween.
        mElapsed += delta;
        if (mElapsed < mDelay) {
            return;
        }
        // With a delay of 0.5 s, an elapsed 0.48 s and a frame of 0.03 s, 0.01 s is left to move
        // the tween.
        delta = mElapsed - mDelay;
        mStarted = true;
    }
    // A zero or negative duration covers the whole range in one step instead of dividing by it.
    const double step = mDuration > 0 ? delta / mDuration : 1.0;
    float factor = static_cast<float>(mFactor + step * mDirection);
    bool done = false;
    switch (mStyle) {
    case UITweenStyle::Once:
        // The direction is checked too, so a backward tween still standing at 1 is not taken as
        // finished.
        if (factor >= 1.0f && mDirection > 0) {
            factor = 1.0f;
            done = true;
        } else if (factor <= 0.0f && mDirection < 0) {
            factor = 0.0f;
            done = true;
        }
        factor = std::clamp(factor, 0.0f, 1.0f);
        break;
    case UITweenStyle::Loop:
        // Wraps both ways: 1.3 becomes 0.3, and -0.2 becomes 0.8 when playing backward.
        factor -= std::floor(factor);
        break;
    case UITweenStyle::PingPong:
        // Reflect at either end as often as the step crosses one.
        while (factor > 1.0f || factor < 0.0f) {
            if (factor > 1.0f) {
                // Going forward, 1.25 becomes 0.75 and the tween now runs backward. A step to 2.3
                // reflects twice, through -0.3 to 0.3, and keeps its direction.
                factor = 2.0f - factor;
            } else {
                factor = -factor;
            }
            mDirection = -mDirection;
        }
        break;
    }
    mFactor = factor;
    // The final value is written before the finished list is invoked. Only the Once style sets
    // done, so the repeating styles never invoke that list.
    Sample(mFactor, done);
    if (done) {
        // Switched off before the finished list runs, so a handler may play it again.
        SetEnabled(false);
        mOnFinished.Invoke();
    }
}

std::vector<UITweener*> UITweener::TweensOf(const SceneObject& object, int group, bool includeChildren) {
    std::vector<UITweener*> all =
        includeChildren ? object.GetComponentsInChildren<UITweener>(true) : object.GetComponents<UITweener>();
    std::vector<UITweener*> out;
    for (UITweener* t : all) {
        if (t->mGroup == group) {
            out.push_back(t);
        }
    }
    return out;
}

void UITweener::PlayGroup(const SceneObject& object, int group, bool forward, bool reset, bool includeChildren) {
    for (UITweener* t : TweensOf(object, group, includeChildren)) {
        if (reset) {
            // Must come before the reset, which picks the starting end from mDirection.
            t->mDirection = forward ? 1.0f : -1.0f;
            t->ResetToBeginning();
        }
        t->Play(forward);
    }
}

// Absent keys keep their current values. Ease and style are stored as numbers, so reordering
// either enum changes what existing data means.
void UITweener::Configure(const nlohmann::ordered_json& props) {
    mDuration = props.value("duration", mDuration);
    mDelay = props.value("delay", mDelay);
    mEase = static_cast<UIEase>(props.value("ease", static_cast<int>(mEase)));
    mStyle = static_cast<UITweenStyle>(props.value("style", static_cast<int>(mStyle)));
    mGroup = props.value("group", mGroup);
    mIgnoreTimeScale = props.value("ignoreTimeScale", mIgnoreTimeScale);
}

void TweenPosition::OnUpdate(float eased, bool) { Object().SetLocalPosition(Lerp(mFrom, mTo, eased)); }
void TweenPosition::SetStartToCurrentValue() { mFrom = Object().LocalPosition(); }
void TweenPosition::SetEndToCurrentValue() { mTo = Object().LocalPosition(); }
void TweenPosition::Configure(const nlohmann::ordered_json& props) {
    UITweener::Configure(props);
    mFrom = ReadVec3(props, "from", mFrom);
    mTo = ReadVec3(props, "to", mTo);
}

void TweenScale::OnUpdate(float eased, bool) { Object().SetLocalScale(Lerp(mFrom, mTo, eased)); }
void TweenScale::Configure(const nlohmann::ordered_json& props) {
    UITweener::Configure(props);
    mFrom = ReadVec3(props, "from", mFrom);
    mTo = ReadVec3(props, "to", mTo);
}

// Interpolates the plain number without wrapping: from 350 to 10 passes through 180 at the middle.
void TweenRotation::OnUpdate(float eased, bool) { Object().SetLocalRotation(mFrom + (mTo - mFrom) * eased); }
void TweenRotation::Configure(const nlohmann::ordered_json& props) {
    UITweener::Configure(props);
    mFrom = props.value("from", mFrom);
    mTo = props.value("to", mTo);
}

// A widget takes precedence, and a panel on the same object is then left unchanged. Only the alpha
// channel of the widget's colour is written.
void TweenAlpha::OnUpdate(float eased, bool) {
    const float alpha = mFrom + (mTo - mFrom) * eased;
    if (auto* w = Object().GetComponent<UIWidget>()) {
        w->mColor.a = alpha;
    } else if (auto* p = Object().GetComponent<UIPanel>()) {
        p->mAlpha = alpha;
    }
}
void TweenAlpha::Configure(const nlohmann::ordered_json& props) {
    UITweener::Configure(props);
    mFrom = props.value("from", mFrom);
    mTo = props.value("to", mTo);
}

void TweenColor::OnUpdate(float eased, bool) {
    if (auto* w = Object().GetComponent<UIWidget>()) {
        // Replaces the whole colour including alpha, so with a TweenAlpha on the same widget the
        // later update decides the alpha.
        w->mColor = Gfx::Color::Lerp(mFrom, mTo, eased);
    }
}
void TweenColor::Configure(const nlohmann::ordered_json& props) {
    UITweener::Configure(props);
    // The colour changes only if the string parses; otherwise the earlier one stays.
    if (auto c = Gfx::Color::FromHex(props.value("from", std::string()))) {
        mFrom = *c;
    }
    if (auto c = Gfx::Color::FromHex(props.value("to", std::string()))) {
        mTo = *c;
    }
}

PALACE_REGISTER_COMPONENT(TweenPosition, "TweenPosition")
PALACE_REGISTER_COMPONENT(TweenScale, "TweenScale")
PALACE_REGISTER_COMPONENT(TweenRotation, "TweenRotation")
PALACE_REGISTER_COMPONENT(TweenAlpha, "TweenAlpha")
PALACE_REGISTER_COMPONENT(TweenColor, "TweenColor")

} // namespace Platform::UI
