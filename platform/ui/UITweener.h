#pragma once

#include <vector>

#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/Vec3.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

enum class UIEase { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
enum class UITweenStyle { Once = 0, Loop = 1, PingPong = 2 };

// The base of the tweens: a value moved from its start to its end over mDuration seconds after
// mDelay, shaped by the easing. The progress factor runs from 0 to 1 forwards and from 1 to 0
// backwards; once a Once tween reaches its end it runs its finished list and switches itself off. A
// Loop starts over, a PingPong turns around. Tweens are grouped by number, so a view can play all of
// one kind at once. An enabled tween plays; game time by default, real time when mIgnoreTimeScale.
class UITweener : public Component {
public:
    float mDuration = 1.0f;
    float mDelay = 0.0f;
    UIEase mEase = UIEase::Linear;
    UITweenStyle mStyle = UITweenStyle::Once;
    int mGroup = 0;
    bool mIgnoreTimeScale = false;
    UIEventList mOnFinished;

    // The progress factor (0..1) and the eased value the last sample used.
    float Factor() const { return mFactor; }
    float EasedFactor() const;
    void SetFactor(float factor);
    bool Forwards() const { return mDirection > 0; }

    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    // Back to the start of the current direction (0 forwards, 1 backwards), sampled there; the
    // delay applies again on the next play.
    void ResetToBeginning();
    // Flips the direction and plays on from where it is.
    void Toggle();
    // Applies the value at a factor (0..1) without playing.
    void Sample(float factor, bool finished);

    // The tweens of an object (and, when asked, of its children) with a group number.
    static std::vector<UITweener*> TweensOf(const SceneObject& object, int group, bool includeChildren = false);
    // Plays every tween of a group forwards or backwards (resetting them first when asked).
    static void PlayGroup(const SceneObject& object, int group, bool forward, bool reset = false,
                          bool includeChildren = false);

    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Update() override;
    // Applies the eased factor (0 start, 1 end) to the object.
    virtual void OnUpdate(float eased, bool finished) = 0;

private:
    float mFactor = 0;
    float mDirection = 1; // +1 forwards, -1 backwards
    bool mStarted = false; // the delay is over
    double mElapsed = 0;   // seconds since play, while the delay runs
};

class TweenPosition : public UITweener {
public:
    Vec3 mFrom;
    Vec3 mTo;
    void SetStartToCurrentValue();
    void SetEndToCurrentValue();
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnUpdate(float eased, bool finished) override;
};

class TweenScale : public UITweener {
public:
    Vec3 mFrom{1, 1, 1};
    Vec3 mTo{1, 1, 1};
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnUpdate(float eased, bool finished) override;
};

// Turns about z, in degrees.
class TweenRotation : public UITweener {
public:
    float mFrom = 0;
    float mTo = 0;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnUpdate(float eased, bool finished) override;
};

// The alpha of the object's widget, or of its panel when it has no widget.
class TweenAlpha : public UITweener {
public:
    float mFrom = 1;
    float mTo = 1;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnUpdate(float eased, bool finished) override;
};

// The colour of the object's widget.
class TweenColor : public UITweener {
public:
    Gfx::Color mFrom = Gfx::Color::White();
    Gfx::Color mTo = Gfx::Color::White();
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnUpdate(float eased, bool finished) override;
};

float Ease(UIEase ease, float t);

} // namespace Platform::UI
