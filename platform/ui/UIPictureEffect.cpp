/*
 * Animates a sprite's alpha and size from one clock, mTime. Play resets it, Update advances it and
 * writes the alpha into mColor, and Draw takes the size from the same Progress value. Stop freezes
 * the picture where it is and does not run the finished list.
 */
#include "platform/ui/UIPictureEffect.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace Platform::UI {

void UIPictureEffect::Start() {
    if (mPlayOnStart) {
        Play();
    }
}

void UIPictureEffect::Play() {
    mTime = 0;
    mPlaying = true;
    mColor.a = mStartAlpha;
}

void UIPictureEffect::Stop() { mPlaying = false; }

float UIPictureEffect::Progress() const {
    // A duration of 0 counts as finished. With duration 2 and time 0.5 this gives 0.25, so a scale
    // from 1 to 3 stands at 1.5.
    return mDuration > 0 ? static_cast<float>(std::clamp(mTime / mDuration, 0.0, 1.0)) : 1.0f;
}

float UIPictureEffect::CurrentScale() const { return mStartScale + (mEndScale - mStartScale) * Progress(); }

void UIPictureEffect::Update() {
    if (!mPlaying) {
        return;
    }
    const auto& clock = GetRuntime().Clock();
    mTime += mIgnoreTimeScale ? clock.UnscaledDeltaTime() : clock.DeltaTime();
    if (mTime >= mDuration) {
        if (mLoop && mDuration > 0) {
            // Keeps the overshoot, so loops do not drift: 1.05 seconds into a 1 second effect goes
            // on from 0.05.
            mTime = std::fmod(mTime, static_cast<double>(mDuration));
        } else {
            mTime = mDuration;
            mPlaying = false;
            mColor.a = mEndAlpha;
            // Comes last, once the end state is set, so a handler can call Play and the new run
            // holds.
            mOnFinished.Invoke();
            return;
        }
    }
    mColor.a = mStartAlpha + (mEndAlpha - mStartAlpha) * Progress();
}

void UIPictureEffect::Draw(DrawContext& context) {
    // The size follows the effect's scale for this draw only; the widget keeps its own size.
    const float width = mWidth;
    const float height = mHeight;
    const UIFlip flip = mFlip;
    const float scale = CurrentScale();
    mWidth = width * scale;
    mHeight = height * scale;
    // Mirroring toggles the horizontal part of the sprite's own flip, so a picture already flipped
    // that way is drawn without it.
    if (mMirror) {
        mFlip = mFlip == UIFlip::Horizontally ? UIFlip::Nothing
                : mFlip == UIFlip::Both       ? UIFlip::Vertically
                : mFlip == UIFlip::Vertically ? UIFlip::Both
                                              : UIFlip::Horizontally;
    }
    UISprite::Draw(context);
    // Without this the scale would build up: a width of 100 at scale 1.5 would be drawn at 150,
    // then at 225.
    mWidth = width;
    mHeight = height;
    mFlip = flip;
}

void UIPictureEffect::Configure(const nlohmann::ordered_json& props) {
    UISprite::Configure(props);
    mDuration = props.value("duration", mDuration);
    mStartScale = props.value("startScale", mStartScale);
    mEndScale = props.value("endScale", mEndScale);
    mStartAlpha = props.value("startAlpha", mStartAlpha);
    mEndAlpha = props.value("endAlpha", mEndAlpha);
    mLoop = props.value("loop", mLoop);
    mMirror = props.value("mirror", mMirror);
}

PALACE_REGISTER_COMPONENT(UIPictureEffect, "UIPictureEffect")

} // namespace Platform::UI
