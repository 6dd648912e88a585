#pragma once

// The platform's game services: sign-in of the platform player (id, name, picture) and achievement
// progress. Contract: Authenticate() reports through the status handler on the main thread on later
// frames (first Authenticating, then the outcome), never inside the call; the achievement callback
// likewise. The status handler stays set, so a later sign-in reports to it again.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/services/ServiceSettings.h"

namespace Platform {

class Runtime;

enum class AuthStatus { Unknown, Authenticating, Authenticated, Unauthenticated };
const char* AuthStatusName(AuthStatus status);  // "Unknown", "Authenticating", ...

struct PlatformPlayer {
    std::string mId;
    std::string mName;
    bool mSignedIn = false;
};

class GameServices {
public:
    using StatusHandler = std::function<void(AuthStatus status, const std::optional<std::string>& error)>;
    using ReportCallback = std::function<void(bool ok, const std::string& error)>;

    virtual ~GameServices() = default;
    virtual void SetStatusHandler(StatusHandler handler) = 0;
    virtual void Authenticate() = 0;
    // The local platform player, when there is one (signed in or not).
    virtual std::optional<PlatformPlayer> LocalPlayer() const = 0;
    virtual std::optional<Bytes> PlayerPicture() const = 0;
    virtual void ReportAchievementProgress(const std::string& id, double percent, ReportCallback done) = 0;
};

// Settings (defaults in brackets):
//   GAMESERVICES_STANDIN_SIGNIN        [ok]  ok | fail (error) | cancel (Unauthenticated) | pending
//   GAMESERVICES_STANDIN_ERROR         [stand-in sign-in failure]
//   GAMESERVICES_STANDIN_PLAYER_ID     [standin-player-1]
//   GAMESERVICES_STANDIN_PLAYER_NAME   [Stand-in Player]
//   GAMESERVICES_STANDIN_ACHIEVEMENT   [ok]  ok | fail
//   GAMESERVICES_STANDIN_DELAY_FRAMES  [1]
class StandInGameServices : public GameServices {
public:
    StandInGameServices(Runtime& runtime, SettingLookup settings);
    ~StandInGameServices() override;

    void SetStatusHandler(StatusHandler handler) override;
    void Authenticate() override;
    std::optional<PlatformPlayer> LocalPlayer() const override;
    std::optional<Bytes> PlayerPicture() const override;
    void ReportAchievementProgress(const std::string& id, double percent, ReportCallback done) override;

    // Highest progress accepted per achievement id, for tests.
    const std::map<std::string, double>& Achievements() const { return mAchievements; }

private:
    void Later(int extraFrames, std::function<void()> work);
    Runtime& mRuntime;
    SettingLookup mSettings;
    StatusHandler mHandler;
    std::optional<PlatformPlayer> mPlayer;
    std::map<std::string, double> mAchievements;
    std::shared_ptr<bool> mAlive;
};

} // namespace Platform
