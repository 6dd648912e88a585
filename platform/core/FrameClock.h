#pragma once

// Frame timing. Game time is scaled by the time scale; real time is not. The frame loop moves the
// clock once at the start of every frame, either by a measured interval (the real loop) or by the
// interval a test gives (the stepped clock), so tests never sleep.

#include <atomic>
#include <cstdint>

namespace Platform {

class FrameClock {
public:
    // Seconds of game time of the current frame (unscaled interval x time scale).
    double DeltaTime() const { return mDeltaTime; }
    // Seconds of real time of the current frame.
    double UnscaledDeltaTime() const { return mUnscaledDeltaTime; }
    // Game time since the loop began: the sum of DeltaTime().
    double Time() const { return mTime; }
    // Real time since the loop began: the sum of UnscaledDeltaTime().
    double RealTime() const { return mRealTime; }
    // Frames begun so far: 0 before the first frame, 1 during the first. Readable from any thread.
    std::int64_t FrameCount() const { return mFrameCount.load(std::memory_order_acquire); }

    double TimeScale() const { return mTimeScale; }
    // Negative and non-finite scales count as 0 (game time stands still, real time goes on).
    void SetTimeScale(double scale);

    // Frames per second the real loop paces itself to; 0 or less runs unpaced. Default 60.
    int TargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond);

    // A measured interval longer than this (a debugger stop, a slow load) counts as this much, so a
    // single long frame does not make every game-time wait end at once. Default 1/3 s. The stepped
    // clock is not clamped: a test gets exactly the interval it asks for.
    double MaxDeltaTime() const { return mMaxDeltaTime; }
    void SetMaxDeltaTime(double seconds);

    // Called by the frame loop only: begins the next frame with the given real interval.
    void BeginFrame(double unscaledDelta, bool clamp);

private:
    double mDeltaTime = 0.0;
    double mUnscaledDeltaTime = 0.0;
    double mTime = 0.0;
    double mRealTime = 0.0;
    double mTimeScale = 1.0;
    double mMaxDeltaTime = 1.0 / 3.0;
    int mTargetFrameRate = 60;
    std::atomic<std::int64_t> mFrameCount{0};
};

} // namespace Platform
