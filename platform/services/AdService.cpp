/*
 * Plays out an ad service's life as delayed events whose outcomes come from settings. Initialize
 * leads to the initialised event and then, one delay later, to readiness; ShowInterstitial needs
 * both before it opens anything. Handlers are looked up when an event fires, so ones set after the
 * call but before the event still hear it.
 */
#include "platform/services/AdService.h"

#include <algorithm>

#include "platform/core/Runtime.h"

namespace Platform {

StandInAdService::StandInAdService(Runtime& runtime, SettingLookup settings)
    : mRuntime(runtime), mSettings(std::move(settings)), mAlive(std::make_shared<bool>(true)) {}

StandInAdService::~StandInAdService() { *mAlive = false; }

void StandInAdService::Later(int extraFrames, std::function<void()> work) {
    // A setting of 0 or less is raised to 1, which keeps events out of the call that caused them.
    const int delay = std::max(1, Detail::SettingInt(mSettings, "ADS_STANDIN_DELAY_FRAMES", 1)) + extraFrames;
    // The service may be gone by then; the shared flag says so.
    mRuntime.PostAfterFrames(delay, [alive = mAlive, work = std::move(work)] {
        if (*alive) work();
    });
}

void StandInAdService::SetEvents(AdEvents events) { mEvents = std::move(events); }

void StandInAdService::Initialize(const std::string& appKey) {
    ++mInitializeCalls;
    mAppKey = appKey;
    const std::string outcome = Detail::SettingText(mSettings, "ADS_STANDIN_INIT", "ok");
    if (outcome != "ok") {
        const std::string error = Detail::SettingText(mSettings, "ADS_STANDIN_ERROR", "stand-in ad failure");
        Later(0, [this, error] {
            if (mEvents.mInitialized) mEvents.mInitialized(false, error);
        });
        return;
    }
    Later(0, [this] {
        mInitialized = true;
        if (mEvents.mInitialized) mEvents.mInitialized(true, "");
        const bool ready = Detail::SettingInt(mSettings, "ADS_STANDIN_READY", 1) == 1;
        // Readiness is a second wait after initialisation: with a delay of 3 frames the two events
        // come on frames 3 and 6.
        Later(0, [this, ready] {
            mReady = ready;
            if (mEvents.mInterstitialReady) mEvents.mInterstitialReady(ready);
        });
    });
}

void StandInAdService::ShowInterstitial(const std::string& placement) {
    if (!mInitialized || !mReady) {
        Later(0, [this, placement] {
            if (mEvents.mInterstitialShowFailed) mEvents.mInterstitialShowFailed(placement, "not ready");
        });
        return;
    }
    // Only requests that pass the ready check are listed, including those the settings then make
    // fail.
    mShown.push_back(placement);
    const std::string outcome = Detail::SettingText(mSettings, "ADS_STANDIN_SHOW", "close");
    if (outcome == "fail") {
        const std::string error = Detail::SettingText(mSettings, "ADS_STANDIN_ERROR", "stand-in ad failure");
        Later(0, [this, placement, error] {
            if (mEvents.mInterstitialShowFailed) mEvents.mInterstitialShowFailed(placement, error);
        });
        return;
    }
    Later(0, [this, placement, outcome] {
        if (mEvents.mInterstitialOpened) mEvents.mInterstitialOpened(placement);
        // Nesting keeps the order fixed: with a delay of 2, a click run opens on frame 2, is
        // clicked on frame 4 and closes on frame 6. Outcomes other than "fail" and "click" just
        // open and close.
        if (outcome == "click") {
            Later(0, [this, placement] {
                if (mEvents.mInterstitialClicked) mEvents.mInterstitialClicked(placement);
                Later(0, [this, placement] {
                    if (mEvents.mInterstitialClosed) mEvents.mInterstitialClosed(placement);
                });
            });
        } else {
            Later(0, [this, placement] {
                if (mEvents.mInterstitialClosed) mEvents.mInterstitialClosed(placement);
            });
        }
    });
}

} // namespace Platform
