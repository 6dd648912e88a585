/*
 * Advances game time and real time together, one BeginFrame per frame, after replacing unusable
 * intervals with 0.
 */
#include "platform/core/FrameClock.h"

#include <cmath>

namespace Platform {

void FrameClock::SetTimeScale(double scale) {
    mTimeScale = (std::isfinite(scale) && scale > 0.0) ? scale : 0.0;
}

void FrameClock::SetTargetFrameRate(int framesPerSecond) {
    mTargetFrameRate = framesPerSecond > 0 ? framesPerSecond : 0;
}

void FrameClock::SetMaxDeltaTime(double seconds) {
    if (std::isfinite(seconds) && seconds > 0.0) mMaxDeltaTime = seconds;
}

void FrameClock::BeginFrame(double unscaledDelta, bool clamp) {
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0) unscaledDelta = 0.0;
    // Clamping comes before scaling: with a limit of 1/3 s and a scale of 2, a 0.5 s frame adds
    // 1/3 s real and 2/3 s game time.
    if (clamp && unscaledDelta > mMaxDeltaTime) unscaledDelta = mMaxDeltaTime;
    mUnscaledDeltaTime = unscaledDelta;
    mDeltaTime = unscaledDelta * mTimeScale;
    mRealTime += mUnscaledDeltaTime;
    mTime += mDeltaTime;
    mFrameCount.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace Platform
