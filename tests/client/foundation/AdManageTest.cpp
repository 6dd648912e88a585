#include "client/foundation/AdManage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/WordParser.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/AdService.h"
#include "platform/services/GameServices.h"

namespace {

using namespace PalaceClient;

// The map is captured by value, so the lookup stays usable after the argument is gone. A key that
// is not listed gives nullopt, which differs from a key listed with an empty text.
Platform::SettingLookup Lookup(std::map<std::string, std::string> values) {
    return [values](std::string_view key) -> std::optional<std::string> {
        auto found = values.find(std::string(key));
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
}

class AdManageTest : public ::testing::Test {
protected:
    void TearDown() override {
        AdManage::SetService(nullptr);
        AdManage::ResetForTests();
        DataCtr::ResetInstance();
    }

    // A story scene's ads manager over the stand-in service, started and initialised.
    AdManage* StartManager(Platform::StandInAdService& service) {
        // The service and the restorer are in place before the component is added, so its first
        // frames already find both.
        AdManage::SetService(&service);
        AdManage::StoryButtonRestorer() = [this] { ++mRestored; };
        auto* manager = mRuntime.CreateObject("AdsManager")->AddComponent<AdManage>();
        mRuntime.StepFrames(3, 1.0 / 60);
        return manager;
    }

    Platform::Runtime mRuntime;
    int mRestored = 0;
};

TEST_F(AdManageTest, EveryWayARequestEndsGivesTheStoryItsButtonBack) {
    struct Case {
        const char* mWhat;
        int mVipScore;
        bool mRewarded;
        const char* mReady;
        std::size_t mShown;
    };
    // Three cases end without an advert and one shows it, yet each must restore the button exactly
    // once: a missing restore would leave the story stuck, a second one would count 2.
    for (const Case& c :
         {Case{"VIP player", 5, false, "1", 0}, Case{"rewarded request", 0, true, "1", 0},
          Case{"nothing ready", 0, false, "0", 0}, Case{"shown and closed", 0, false, "1", 1}}) {
        mRestored = 0;
        // The initialised state is static and would carry over from the previous case, which would
        // make the IsInited check below meaningless for the new service.
        AdManage::ResetForTests();
        DataCtr::Instance().VipScore = c.mVipScore;
        Platform::StandInAdService service(mRuntime, Lookup({{"ADS_STANDIN_READY", c.mReady}}));
        AdManage* manager = StartManager(service);
        ASSERT_TRUE(AdManage::IsInited()) << c.mWhat;
        if (c.mRewarded) {
            manager->playAd_RewardAd();
        } else {
            manager->playAd_InterstitialAd();
        }
        // The count is still 0 straight after the call, even for the VIP player who gets no
        // advert; the restorer runs in the frames stepped next.
        EXPECT_EQ(mRestored, 0) << c.mWhat << ": the request waits for the next frame";
        mRuntime.StepFrames(5, 1.0 / 60);
        EXPECT_EQ(service.ShownPlacements().size(), c.mShown) << c.mWhat;
        if (c.mShown > 0) {
            EXPECT_EQ(service.ShownPlacements()[0], "Quorvane Ads");
        }
        EXPECT_EQ(mRestored, 1) << c.mWhat;
        // The manager is destroyed and one more frame is run while this round's service is still
        // alive, since the service goes out of scope at the end of the loop body.
        manager->Object().Destroy();
        mRuntime.Step(1.0 / 60);
    }
}

// A failed start leaves the state uninitialised, so the second manager tries again with the
// working service. The third manager finds the state initialised, which is why that service counts
// 1 call and not 2.
TEST_F(AdManageTest, TheServiceIsInitialisedOncePerProcessAndAFailedStartIsRetried) {
    Platform::StandInAdService failing(mRuntime, Lookup({{"ADS_STANDIN_INIT", "fail"}}));
    StartManager(failing);
    EXPECT_FALSE(AdManage::IsInited());
    Platform::StandInAdService service(mRuntime, Lookup({}));
    StartManager(service);
    StartManager(service);
    EXPECT_TRUE(AdManage::IsInited());
    EXPECT_EQ(service.InitializeCalls(), 1);
}

class PlatformServiceManagerTest : public ::testing::Test {
protected:
    // Services, environment, build flavour and the parser's production switch are shared by the
    // whole process, so each one is put back to its neutral value.
    void TearDown() override {
        PlatformServiceManager::SetServices(nullptr);
        ClientEnvironment::Install(ClientEnvironment{});
        BuildFlavour::SetForTests(std::nullopt);
        WordParser::Instance().SetProductionBuild(false);
    }
    // Installs a fresh environment instead of adding to the present one: a key from an earlier
    // call that is not repeated here reads as unset.
    void UseSettings(std::map<std::string, std::string> values) {
        ClientEnvironment environment;
        environment.mSetting = [values](const std::string& key) -> std::optional<std::string> {
            auto found = values.find(key);
            return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
        };
        ClientEnvironment::Install(std::move(environment));
    }

    Platform::Runtime mRuntime;
};

// A sign-in that is pending or cancelled runs neither callback, so a caller can't count on hearing
// back from one of the two.
TEST_F(PlatformServiceManagerTest, SignInOutcomesRunTheStoredCallbacks) {
    struct Case {
        const char* mSignIn;
        int mCompleted;
        int mFailed;
    };
    for (const Case& c :
         {Case{"ok", 1, 0}, Case{"fail", 0, 1}, Case{"pending", 0, 0}, Case{"cancel", 0, 0}}) {
        Platform::StandInGameServices services(mRuntime,
                                               Lookup({{"GAMESERVICES_STANDIN_SIGNIN", c.mSignIn}}));
        PlatformServiceManager::SetServices(&services);
        auto* manager =
            mRuntime.CreateObject("PlatformServiceManager")->AddComponent<PlatformServiceManager>();
        // The callbacks hold references to these counters, so the manager is destroyed before the
        // round ends and the counters with it.
        int completed = 0;
        int failed = 0;
        manager->GPGSAuthentication([&completed] { ++completed; }, [&failed] { ++failed; });
        mRuntime.StepFrames(5, 1.0 / 60);
        EXPECT_EQ(completed, c.mCompleted) << c.mSignIn;
        EXPECT_EQ(failed, c.mFailed) << c.mSignIn;
        manager->Object().Destroy();
        mRuntime.Step(1.0 / 60);
    }
}

// Goes through three states in order: no service gives the built-in test name, a signed-in player
// gives the platform's own values, and the debug switch then overrides that same player.
TEST_F(PlatformServiceManagerTest, TheDebugIdentityStandsInForAMissingOrOverriddenPlayer) {
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), "googleTest0");
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserName(), "googleTest0");

    Platform::StandInGameServices services(mRuntime, Lookup({{"GAMESERVICES_STANDIN_PLAYER_ID", "p-7"},
                                                             {"GAMESERVICES_STANDIN_PLAYER_NAME", "Queen"}}));
    PlatformServiceManager::SetServices(&services);
    PlatformServiceManager::Instance().GPGSAuthentication({}, {});
    mRuntime.StepFrames(5, 1.0 / 60);
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), "p-7");
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserName(), "Queen");

    UseSettings({{"DEBUG_PLATFORM_USER_LOGIN_TEST", "1"},
                 {"DEBUG_PLATFORM_USER_ID", "dev-1"},
                 {"DEBUG_PLATFORM_USER_NAME", "Dev"}});
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), "dev-1");
    EXPECT_EQ(PlatformServiceManager::GetPlatformUserName(), "Dev");
}

// The same settings in both kinds of build: only a development build lets them name the player.
TEST_F(PlatformServiceManagerTest, AProductionBuildHasNoDebugIdentity) {
    struct Case {
        bool mProduction;
        const char* mWithoutPlayer; // no platform player signed in
        const char* mWithSwitchOn;  // a player signed in, the debug switch on
    };
    for (const Case& c : {Case{false, "dev-1", "dev-1"}, Case{true, "", "p-7"}}) {
        BuildFlavour::SetForTests(c.mProduction);
        // Only the ID is set, not the override switch. Without a platform player a development
        // build still answers dev-1, while a production build answers an empty text.
        UseSettings({{"DEBUG_PLATFORM_USER_ID", "dev-1"}});
        PlatformServiceManager::SetServices(nullptr);
        EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), c.mWithoutPlayer) << c.mProduction;

        Platform::StandInGameServices services(mRuntime, Lookup({{"GAMESERVICES_STANDIN_PLAYER_ID", "p-7"}}));
        PlatformServiceManager::SetServices(&services);
        // Having a service is not enough: until the sign-in completes the answer is the same as
        // with no service.
        EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), c.mWithoutPlayer) << "before sign-in";
        PlatformServiceManager::Instance().GPGSAuthentication({}, {});
        mRuntime.StepFrames(5, 1.0 / 60);
        // Both keys are given again because the call replaces the earlier settings. With the
        // switch on, development changes p-7 into dev-1 and production keeps p-7.
        UseSettings({{"DEBUG_PLATFORM_USER_LOGIN_TEST", "1"}, {"DEBUG_PLATFORM_USER_ID", "dev-1"}});
        EXPECT_EQ(PlatformServiceManager::GetPlatformUserId(), c.mWithSwitchOn) << c.mProduction;
        // The service ends with this round, so the static pointer is cleared first.
        PlatformServiceManager::SetServices(nullptr);
    }
}

// The same report is made before and after the sign-in. The first leaves the service's table
// empty, and the second is stored as 100 under its own ID.
TEST_F(PlatformServiceManagerTest, AchievementsAreReportedOnlyForASignedInPlayer) {
    Platform::StandInGameServices services(mRuntime, Lookup({}));
    PlatformServiceManager::SetServices(&services);
    PlatformServiceManager::ReportAchievementProgress("Achieve_01", 100);
    mRuntime.StepFrames(3, 1.0 / 60);
    EXPECT_TRUE(services.Achievements().empty());
    PlatformServiceManager::Instance().GPGSAuthentication({}, {});
    mRuntime.StepFrames(5, 1.0 / 60);
    PlatformServiceManager::ReportAchievementProgress("Achieve_01", 100);
    mRuntime.StepFrames(3, 1.0 / 60);
    ASSERT_EQ(services.Achievements().count("Achieve_01"), 1u);
    EXPECT_DOUBLE_EQ(services.Achievements().at("Achieve_01"), 100.0);
}

} // namespace
