#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Bytes.h"
#include "platform/scene/Component.h"

namespace Platform {
class GameServices;
enum class AuthStatus;
} // namespace Platform

namespace PalaceClient {

// The platform's game services: signs the platform player in, gives the login scene the player's id,
// name and picture, and reports achievement progress. Lives on "PlatformServiceManager", kept
// across scene loads. The debug settings stand in for a platform player on desktops and in tests.
class PlatformServiceManager : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "PlatformServiceManager";

    // The game services used (the app installs the platform's; tests a stand-in).
    static void SetServices(Platform::GameServices* services);
    static PlatformServiceManager& Instance();

    void GPGSAuthentication(std::function<void()> onComplete, std::function<void()> onFailed);
    void OnAuthStatusChange(Platform::AuthStatus status, const std::optional<std::string>& error);

    static std::string GetPlatformUserId();
    static std::string GetPlatformUserName();
    static std::optional<Platform::Bytes> GetPlatformUserIcon();
    static void ReportAchievementProgress(const std::string& achievementId, double percent);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void DoAuthenticate();
    std::function<void()> mLoginCompleteCallback;
    std::function<void()> mLoginFailedCallback;
};

// Always off: the client has no Steam build.
class SteamManager : public Platform::Component {
public:
    static constexpr bool Initialized = false;
};

} // namespace PalaceClient
