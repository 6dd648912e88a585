#pragma once

// The ad-mediation service: initialise once with an app key, learn when an interstitial is ready,
// show it under a placement name, hear when it opened, was clicked, closed or failed to show.
// Contract (real service and stand-in alike): every event arrives on the main thread on a later
// frame, never inside the call that caused it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ServiceSettings.h"

namespace Platform {

class Runtime;

struct AdEvents {
    std::function<void(bool ok, const std::string& error)> mInitialized;
    std::function<void(bool ready)> mInterstitialReady;
    std::function<void(const std::string& placement)> mInterstitialOpened;
    std::function<void(const std::string& placement)> mInterstitialClicked;
    std::function<void(const std::string& placement)> mInterstitialClosed;
    std::function<void(const std::string& placement, const std::string& errorCode)> mInterstitialShowFailed;
};

class AdService {
public:
    virtual ~AdService() = default;
    virtual void SetEvents(AdEvents events) = 0;
    virtual void Initialize(const std::string& appKey) = 0;
    virtual bool Initialized() const = 0;
    virtual bool InterstitialReady() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
};

// Settings (defaults in brackets):
//   ADS_STANDIN_INIT               [ok]     ok | fail
//   ADS_STANDIN_ERROR              [stand-in ad failure]  error text of a failure
//   ADS_STANDIN_READY              [1]      1: an interstitial is ready one frame after initialising
//   ADS_STANDIN_SHOW               [close]  close | click (opened, clicked, closed) | fail
//   ADS_STANDIN_DELAY_FRAMES       [1]      frames before each event (at least 1)
class StandInAdService : public AdService {
public:
    StandInAdService(Runtime& runtime, SettingLookup settings);
    ~StandInAdService() override;

    void SetEvents(AdEvents events) override;
    void Initialize(const std::string& appKey) override;
    bool Initialized() const override { return mInitialized; }
    bool InterstitialReady() const override { return mReady; }
    void ShowInterstitial(const std::string& placement) override;

    // What the stand-in was asked, for tests.
    int InitializeCalls() const { return mInitializeCalls; }
    const std::vector<std::string>& ShownPlacements() const { return mShown; }
    const std::string& AppKey() const { return mAppKey; }

private:
    void Later(int extraFrames, std::function<void()> work);
    Runtime& mRuntime;
    SettingLookup mSettings;
    AdEvents mEvents;
    bool mInitialized = false;
    bool mReady = false;
    int mInitializeCalls = 0;
    std::string mAppKey;
    std::vector<std::string> mShown;
    std::shared_ptr<bool> mAlive;
};

} // namespace Platform
