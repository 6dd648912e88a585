#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"

namespace Platform {
class AdService;
}

namespace PalaceClient {

// Interstitial ads through the ad-mediation service, only for players without a VIP score. A story
// step that asks for an ad hides its trigger button first; every way an ad request ends (closed,
// failed, not ready, not shown) gives the button back. The service is initialised once per process.
class AdManage : public Platform::Component {
public:
    static constexpr const char* PLACEMENT = "Quorvane Ads";

    // The ad service the managers use (the app installs the platform's; tests a stand-in).
    static void SetService(Platform::AdService* service);
    static Platform::AdService* Service();
    // What restores the story's trigger button (the story scene installs it while it asks for an ad).
    static std::function<void()>& StoryButtonRestorer();
    // Forgets the process-wide state (tests).
    static void ResetForTests();
    static bool IsInited();

    void InitializeAds();
    void playAd_InterstitialAd();
    void playAd_RewardAd();
    static void PlayInterstitialAd();
    static void PlayRewardAd() {}
    static void ResetSceneButtonsAfterAds();

    void OnNimboAdsReady(const std::string& placement);
    void OnNimboAdsDidError(const std::string& message);
    void OnNimboAdsDidStart(const std::string& placement);

    // The platform the keys are chosen for: "iOS", "Android" or any other.
    std::string mPlatformName = "Linux";
    std::string appStoreID = "palace-ios";
    std::string playStoreID = "palace-android";
    std::string iOSKey = "palace-ios-key";
    std::string androidKey = "palace-android-key";
    std::string gameID;
    bool isTargetPlayStore = false;
    bool isReady = false;

protected:
    void Start() override;
    void Update() override;

private:
    std::string mAppKey;
    bool displayAdInterstitialAd = false;
    bool displayAdRewardAd = false;
};

} // namespace PalaceClient
