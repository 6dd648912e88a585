#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/services/ActivityBridge.h"
#include "platform/services/AdService.h"
#include "platform/services/GameServices.h"
#include "platform/services/PushService.h"

namespace {

using Platform::Runtime;

// Settings the stand-ins read, set per test.
class StandInServicesTest : public ::testing::Test {
protected:
    // The lookup reads the live map on each call, so a setting changed after a service was built
    // still counts, as the cancelled sign-in test needs. A missing key gives nullopt, which leaves
    // the service to its default.
    Platform::SettingLookup Lookup() {
        return [this](std::string_view key) -> std::optional<std::string> {
            auto it = settings.find(std::string(key));
            if (it == settings.end())
                return std::nullopt;
            return it->second;
        };
    }
    // Steps frames, noting in which frame each event arrived.
    void Note(const std::string& what) {
        // The frame count is read when the callback runs, not when the request was made: "3
        // reported" means the answer came during the third step. Stepping is left to the tests.
        events.push_back(std::to_string(rt.Clock().FrameCount()) + " " + what);
    }
    Runtime rt;
    std::map<std::string, std::string> settings;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(StandInServicesTest, AdEventsArriveOnLaterFramesNeverInsideTheCall) {
    Platform::StandInAdService ads(rt, Lookup());
    // The callbacks are matched by position, so their order here must follow the order of the
    // members in the events struct.
    ads.SetEvents({[&](bool ok, const std::string&) { Note(ok ? "initialized" : "init failed"); },
                   [&](bool ready) { Note(ready ? "ready" : "not ready"); },
                   [&](const std::string& p) { Note("opened " + p); },
                   [&](const std::string& p) { Note("clicked " + p); },
                   [&](const std::string& p) { Note("closed " + p); },
                   [&](const std::string& p, const std::string& code) { Note("failed " + p + " " + code); }});
    ads.Initialize("key");
    EXPECT_TRUE(events.empty());
    // One event per frame: initialization is answered on frame 1 and readiness on frame 2, so an
    // ad shown after this opens on frame 3 at the earliest.
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(events, (Events{"1 initialized", "2 ready"}));
    ads.ShowInterstitial("Quorvane Ads");
    EXPECT_EQ(events.size(), 2u);
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(events, (Events{"1 initialized", "2 ready", "3 opened Quorvane Ads", "4 closed Quorvane Ads"}));
    EXPECT_EQ(ads.ShownPlacements(), (std::vector<std::string>{"Quorvane Ads"}));
}

// The three texts are setting values handed to the service as they are; the list is the complete
// set of notes expected, so an extra event fails the case too.
struct AdCase {
    const char* mInit;
    const char* mReady;
    const char* mShow;
    Events mExpected;
};

// Test listings name the case, not its bytes.
void PrintTo(const AdCase& c, std::ostream* out) {
    *out << "init " << c.mInit << ", ready " << c.mReady << ", show " << c.mShow;
}

class StandInAdOutcomeTest : public StandInServicesTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(StandInAdOutcomeTest, SettingsScriptTheOutcome) {
    settings["ADS_STANDIN_INIT"] = GetParam().mInit;
    settings["ADS_STANDIN_READY"] = GetParam().mReady;
    settings["ADS_STANDIN_SHOW"] = GetParam().mShow;
    settings["ADS_STANDIN_ERROR"] = "no fill";
    Platform::StandInAdService ads(rt, Lookup());
    // The opened and ready callbacks stay unset, so the service has to cope with empty ones, and
    // those events leave gaps in the frame numbers below.
    Platform::AdEvents e;
    e.mInitialized = [&](bool ok, const std::string& error) {
        Note(ok ? "initialized" : "init failed: " + error);
    };
    e.mInterstitialClicked = [&](const std::string&) { Note("clicked"); };
    e.mInterstitialClosed = [&](const std::string&) { Note("closed"); };
    e.mInterstitialShowFailed = [&](const std::string&, const std::string& code) {
        Note("show failed: " + code);
    };
    ads.SetEvents(e);
    ads.Initialize("key");
    rt.StepFrames(2, 0.1);
    ads.ShowInterstitial("Quorvane Ads");
    // Four steps cover frames 3 to 6. The longest case ends on frame 5, which leaves one frame to
    // catch a stray late event.
    rt.StepFrames(4, 0.1);
    EXPECT_EQ(events, GetParam().mExpected);
}

// In the click case the ad opens unnoted on frame 3, is clicked on 4 and closes on 5. The text
// from the error setting appears where initialization or the show is scripted to fail; an ad that
// is not ready reports its own reason.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInAdOutcomeTest,
    ::testing::Values(AdCase{"fail", "1", "close", {"1 init failed: no fill", "3 show failed: not ready"}},
                      AdCase{"ok", "0", "close", {"1 initialized", "3 show failed: not ready"}},
                      AdCase{"ok", "1", "click", {"1 initialized", "4 clicked", "5 closed"}},
                      AdCase{"ok", "1", "fail", {"1 initialized", "3 show failed: no fill"}}));

TEST_F(StandInServicesTest, SignInReportsAuthenticatingThenTheOutcomeAndAchievementsNeedASignedInPlayer) {
    Platform::StandInGameServices services(rt, Lookup());
    services.SetStatusHandler([&](Platform::AuthStatus s, const std::optional<std::string>& error) {
        Note(std::string(Platform::AuthStatusName(s)) + (error ? " " + *error : ""));
    });
    // Asked for before signing in, so it is refused, but the refusal also waits for frame 1. It
    // comes before "Authenticating" there because it was requested first.
    services.ReportAchievementProgress("Achieve_01", 100,
                                       [&](bool ok, const std::string& e) { Note(ok ? "reported" : e); });
    services.Authenticate();
    EXPECT_TRUE(events.empty());
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(events, (Events{"1 the local player is not signed in", "1 Authenticating", "2 Authenticated"}));
    ASSERT_TRUE(services.LocalPlayer());
    EXPECT_EQ(services.LocalPlayer()->mId, "standin-player-1");
    services.ReportAchievementProgress("Achieve_01", 100,
                                       [&](bool ok, const std::string& e) { Note(ok ? "reported" : e); });
    rt.Step(0.1);
    EXPECT_EQ(events.back(), "3 reported");
    EXPECT_EQ(services.Achievements().at("Achieve_01"), 100.0);
}

TEST_F(StandInServicesTest, AFailedOrCancelledSignInIsReportedToTheSameHandler) {
    settings["GAMESERVICES_STANDIN_SIGNIN"] = "fail";
    settings["GAMESERVICES_STANDIN_ERROR"] = "network down";
    Platform::StandInGameServices services(rt, Lookup());
    services.SetStatusHandler([&](Platform::AuthStatus s, const std::optional<std::string>& error) {
        Note(std::string(Platform::AuthStatusName(s)) + (error ? " " + *error : ""));
    });
    services.Authenticate();
    rt.StepFrames(2, 0.1);
    // The error text is still set, yet a cancelled sign-in passes no error, so the fourth note has
    // nothing after the status.
    settings["GAMESERVICES_STANDIN_SIGNIN"] = "cancel";
    services.Authenticate();
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(events, (Events{"1 Authenticating", "2 Unauthenticated network down", "3 Authenticating",
                              "4 Unauthenticated"}));
    // The player can still be read after a failed sign-in; mSignedIn tells the difference, not a
    // missing player.
    EXPECT_FALSE(services.LocalPlayer()->mSignedIn);
}

TEST_F(StandInServicesTest, PushRegistrationAndDeliveryComeOnLaterFrames) {
    Platform::StandInPushService push(rt, Lookup());
    push.SetMessageHandler([&](const Platform::PushMessage& m) { Note("push " + m.mTitle); });
    // The second argument is the token on success and the error text on failure. Only the first 13
    // characters, "standin-push-", are compared, so the rest of the token is free to change.
    push.Register(
        [&](bool ok, const std::string& token) { Note(ok ? "token " + token.substr(0, 13) : token); });
    push.Deliver({"Daily", "Your tasks are ready", "{}"});
    EXPECT_TRUE(events.empty());
    rt.Step(0.1);
    EXPECT_EQ(events, (Events{"1 token standin-push-", "1 push Daily"}));
    settings["PUSH_STANDIN_REGISTER"] = "fail";
    push.Register([&](bool ok, const std::string& error) { Note(ok ? "token" : "failed: " + error); });
    rt.Step(0.1);
    // No error text was set for push, so this is the service's default message.
    EXPECT_EQ(events.back(), "2 failed: stand-in push failure");
}

// Receives the activity's answers by message, as the chat-platform manager does.
class Receiver : public Platform::Component {
public:
    std::vector<std::string> mGot;
    bool OnMessage(std::string_view method, std::string_view payload) override {
        // Both arguments are views that own nothing, so they are copied into a string that can
        // outlive the call.
        mGot.push_back(std::string(method) + "(" + std::string(payload) + ") frame " +
                       std::to_string(GetRuntime().Clock().FrameCount()));
        return true;
    }
};

TEST_F(StandInServicesTest, TheActivityBridgeAnswersTheReceiverObjectByMessage) {
    auto* receiver = rt.CreateObject("QVWeChatManager01")->AddComponent<Receiver>();
    Platform::StandInActivityBridge bridge(rt, Lookup());
    // Names the object and the method that later answers go to. The confirmation already travels
    // that way, so the object must exist by the time the frame is stepped.
    bridge.Call("setReceiver", {"QVWeChatManager01", "OnGettingLoginResp"});
    bridge.Call("weiLogin", {});
    EXPECT_TRUE(receiver->mGot.empty());
    rt.Step(0.1);
    EXPECT_EQ(receiver->mGot,
              (std::vector<std::string>{"OnGettingLoginResp(Successfully set receiver) frame 1",
                                        "OnGettingLoginResp(standin-auth-code) frame 1"}));
    // With "none" the call is still recorded but never answered: the receiver stays at 2 messages
    // over three frames, while the bridge counts 3 calls.
    settings["ACTIVITY_STANDIN_WEILOGIN"] = "none";
    bridge.Call("weiLogin", {});
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(receiver->mGot.size(), 2u);
    EXPECT_EQ(bridge.Calls().size(), 3u);
}

TEST_F(StandInServicesTest, AServiceGoneBeforeItsAnswerSendsNothing) {
    // Held by pointer so that the service can be destroyed while its answer is still waiting in
    // the runtime.
    auto push = std::make_unique<Platform::StandInPushService>(rt, Lookup());
    bool called = false;
    push->Register([&](bool, const std::string&) { called = true; });
    push.reset();
    // The runtime outlives the service, so a waiting answer has to notice that its owner is gone
    // before it touches it or calls back.
    rt.StepFrames(2, 0.1);
    EXPECT_FALSE(called);
}

} // namespace
