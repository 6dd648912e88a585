/*
 * Starts the ad service and shows interstitial ads on request, giving the story its button back
 * when an ad ends or cannot be shown. A play call only sets a flag; the next Update clears it and
 * decides. The service, the started flag and the button restorer are shared by all instances, so a
 * later ads manager finds the service already started. The service must be set before Start, or
 * nothing is initialised.
 */
#include "client/foundation/AdManage.h"

#include <exception>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdService.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;

namespace {

// Held but not owned: whoever sets the service must keep it alive while ads may play.
Platform::AdService* sService = nullptr;
bool sIsInited = false;

std::string SceneName() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    return runtime != nullptr ? runtime->Scenes().ActiveScene().mName : std::string();
}

} // namespace

void AdManage::SetService(Platform::AdService* service) {
    sService = service;
}

Platform::AdService* AdManage::Service() {
    return sService;
}

// Returned by reference so that a scene can assign its own handler. While it is empty, restoring
// the button does nothing.
std::function<void()>& AdManage::StoryButtonRestorer() {
    static std::function<void()> restorer;
    return restorer;
}

void AdManage::ResetForTests() {
    sIsInited = false;
    StoryButtonRestorer() = nullptr;
}

bool AdManage::IsInited() {
    return sIsInited;
}

// The key is chosen before InitializeAds, which hands it to the service. Another platform name
// leaves the ids and key as they were.
void AdManage::Start() {
    if (mPlatformName == "iOS") {
        gameID = appStoreID;
        mAppKey = iOSKey;
        isTargetPlayStore = false;
        QVLogger::Info("ADs: Start Ads On IPhonePlayer");
    } else if (mPlatformName == "Android") {
        gameID = playStoreID;
        mAppKey = androidKey;
        isTargetPlayStore = true;
        QVLogger::Info("ADs: Start Ads On Android");
    }
    InitializeAds();
}

void AdManage::InitializeAds() {
    if (sIsInited || sService == nullptr) {
        return;
    }
    QVLogger::Info("ADs: InitializeAds");
    Platform::AdEvents events;
    // The started flag is set only when the service reports success, not when Initialize returns.
    // The handlers capture nothing, so they do not depend on this component still existing.
    events.mInitialized = [](bool ok, const std::string& error) {
        if (ok) {
            sIsInited = true;
            QVLogger::Info("ADs: the ad service started");
        } else {
            // Left uninitialised: the next ads manager to start tries again.
            QVLogger::Error("ADs: initialising the ad service failed");
            QVLogger::Error(error);
            QVLogger::Error(QVException::CurrentStackTrace());
        }
    };
    events.mInterstitialReady = [](bool ready) {
        QVLogger::Info(std::string("ADs: I got InterstitialAdReadyEvent: ") + (ready ? "True" : "False"));
    };
    events.mInterstitialOpened = [](const std::string&) {
        QVLogger::Info("ADs: I got InterstitialAdOpenedEvent: " + SceneName());
    };
    events.mInterstitialClicked = [](const std::string&) {
        QVLogger::Info("ADs: I got InterstitialAdClickedEvent: " + SceneName());
    };
    events.mInterstitialClosed = [](const std::string&) {
        QVLogger::Info("ADs: I got InterstitialAdClosedEvent: " + SceneName());
        ResetSceneButtonsAfterAds();
    };
    events.mInterstitialShowFailed = [](const std::string&, const std::string& code) {
        QVLogger::Info("ADs: I got InterstitialAdShowFailedEvent, code: " + code);
        ResetSceneButtonsAfterAds();
    };
    // Handlers are set before Initialize, so an event raised during that call is not missed.
    sService->SetEvents(std::move(events));
    try {
        sService->Initialize(mAppKey);
    } catch (const std::exception& failure) {
        QVLogger::Error("ADs: initialising the ad service failed");
        QVLogger::Error(failure.what());
        QVLogger::Error(QVException::CurrentStackTrace());
    }
}

void AdManage::playAd_InterstitialAd() {
    // The flag is picked up by Update, so the component is enabled here to make sure that it runs.
    displayAdInterstitialAd = true;
    SetEnabled(true);
}

void AdManage::playAd_RewardAd() {
    displayAdRewardAd = true;
    SetEnabled(true);
}

// Flags are cleared before acting, so one request leads to one attempt. If both are set in the
// same frame, the restorer can run for each, so it must bear repeated calls.
void AdManage::Update() {
    const int vipScore = DataCtr::Instance().VipScore;
    if (displayAdRewardAd) {
        // Rewarded ads are never shown: the story gets its button back.
        displayAdRewardAd = false;
        ResetSceneButtonsAfterAds();
    }
    if (displayAdInterstitialAd) {
        displayAdInterstitialAd = false;
        // Only players with a VIP score of exactly 0 see the ad; for the others the button comes
        // back at once.
        if (vipScore == 0) {
            PlayInterstitialAd();
        } else {
            ResetSceneButtonsAfterAds();
        }
    }
}

void AdManage::PlayInterstitialAd() {
    QVLogger::Info("ADs: Start PlayInterstitialAd");
    // Once the ad is handed over, the button waits for the closed or show-failed event. When no ad
    // is ready neither event will come, so it is restored here directly.
    if (sService != nullptr && sService->InterstitialReady()) {
        sService->ShowInterstitial(PLACEMENT);
        return;
    }
    QVLogger::Info("ADs: Start PlayInterstitialAd Not READY");
    ResetSceneButtonsAfterAds();
}

void AdManage::ResetSceneButtonsAfterAds() {
    if (std::function<void()>& restorer = StoryButtonRestorer()) {
        restorer();
    }
}

void AdManage::OnNimboAdsReady(const std::string& placement) {
    QVLogger::InfoFormat("ADs: OnNimboAdsReady {0}", placement);
    isReady = true;
}

void AdManage::OnNimboAdsDidError(const std::string& message) {
    QVLogger::InfoFormat("ADs: OnNimboAdsDidError {0}", message);
}

void AdManage::OnNimboAdsDidStart(const std::string& placement) {
    QVLogger::InfoFormat("ADs: OnNimboAdsDidStart {0}", placement);
}

} // namespace PalaceClient
