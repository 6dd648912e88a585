/*
 * Simulates platform sign-in and achievement reports, with results chosen by settings and
 * delivered on later frames. Authenticate sets the player that LocalPlayer returns and that
 * achievement reports depend on. The shared flag mAlive stops queued work once the object is
 * destroyed.
 */
#include "platform/services/GameServices.h"

#include <algorithm>

#include "platform/core/Runtime.h"

namespace Platform {

const char* AuthStatusName(AuthStatus status) {
    switch (status) {
    case AuthStatus::Unknown: return "Unknown";
    case AuthStatus::Authenticating: return "Authenticating";
    case AuthStatus::Authenticated: return "Authenticated";
    case AuthStatus::Unauthenticated: return "Unauthenticated";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

StandInGameServices::StandInGameServices(Runtime& runtime, SettingLookup settings)
    : mRuntime(runtime), mSettings(std::move(settings)), mAlive(std::make_shared<bool>(true)) {}

StandInGameServices::~StandInGameServices() { *mAlive = false; }

void StandInGameServices::Later(int extraFrames, std::function<void()> work) {
    const int delay = std::max(1, Detail::SettingInt(mSettings, "GAMESERVICES_STANDIN_DELAY_FRAMES", 1)) + extraFrames;
    mRuntime.PostAfterFrames(delay, [alive = mAlive, work = std::move(work)] {
        if (*alive) work();
    });
}

void StandInGameServices::SetStatusHandler(StatusHandler handler) { mHandler = std::move(handler); }

void StandInGameServices::Authenticate() {
    const std::string outcome = Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_SIGNIN", "ok");
    Later(0, [this, outcome] {
        if (mHandler) mHandler(AuthStatus::Authenticating, std::nullopt);
        // A pending sign-in stops after the Authenticating report, leaving any earlier player in
        // place.
        if (outcome == "pending") return;
        Later(0, [this, outcome] {
            PlatformPlayer player;
            player.mId = Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_PLAYER_ID", "standin-player-1");
            player.mName = Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_PLAYER_NAME", "Stand-in Player");
            if (outcome == "ok") {
                player.mSignedIn = true;
                // The player is stored before the handler runs, so a handler that calls
                // LocalPlayer() sees the new state.
                mPlayer = player;
                if (mHandler) mHandler(AuthStatus::Authenticated, std::nullopt);
            } else if (outcome == "cancel") {
                // A cancelled sign-in still leaves a player with id and name, but mSignedIn stays
                // false, so achievement reports are refused. The failure branch below removes the
                // player altogether.
                mPlayer = player;
                if (mHandler) mHandler(AuthStatus::Unauthenticated, std::nullopt);
            } else {
                mPlayer.reset();
                const std::string error =
                    Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_ERROR", "stand-in sign-in failure");
                if (mHandler) mHandler(AuthStatus::Unauthenticated, error);
            }
        });
    });
}

std::optional<PlatformPlayer> StandInGameServices::LocalPlayer() const { return mPlayer; }

std::optional<Bytes> StandInGameServices::PlayerPicture() const {
    if (!mPlayer || !mPlayer->mSignedIn) return std::nullopt;
    // No picture service stands behind the stand-in; the client shows its own default icon.
    return std::nullopt;
}

void StandInGameServices::ReportAchievementProgress(const std::string& id, double percent, ReportCallback done) {
    // Sign-in state and outcome are fixed at the time of the call; a sign-in that completes before
    // the callback runs does not rescue this report.
    const bool signedIn = mPlayer && mPlayer->mSignedIn;
    const std::string outcome = Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_ACHIEVEMENT", "ok");
    Later(0, [this, id, percent, done = std::move(done), signedIn, outcome] {
        if (!signedIn) {
            if (done) done(false, "the local player is not signed in");
            return;
        }
        if (outcome != "ok") {
            if (done) done(false, Detail::SettingText(mSettings, "GAMESERVICES_STANDIN_ERROR", "stand-in achievement failure"));
            return;
        }
        // A new id starts at 0. Progress is limited to 0..100 and never falls: 40 followed by 25
        // stays 40, and 150 is stored as 100. A lower report still counts as a success.
        double& best = mAchievements[id];
        best = std::max(best, std::clamp(percent, 0.0, 100.0));
        if (done) done(true, "");
    });
}

} // namespace Platform
