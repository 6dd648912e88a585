#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {
class ActivityBridge;
class SettingsStore;
} // namespace Platform

namespace PalaceClient {

// What the first screens need from the device and the app around them. The app fills in the real
// ones at start-up; tests replace single members. Every member has a working default.
struct LoginServices {
    // Ends the app (the agreement refused, the hot patch refused, the update prompt's no).
    std::function<void()> mQuit;
    // Opens a page in the system browser.
    std::function<void(const std::string&)> mOpenUrl;
    // The device's unique identifier (the guest account is bound to it).
    std::function<std::string()> mDeviceId;
    // The platform game-services sign-in, its player id and display name.
    std::function<void(std::function<void()> onSuccess, std::function<void()> onFailure)> mPlatformSignIn;
    std::function<std::string()> mPlatformUserId;
    std::function<std::string()> mPlatformUserName;
    // The push service's registration id.
    std::function<std::string()> mPushRegistrationId;
    // The host activity (the chat-platform sign-in); null: calls go nowhere.
    Platform::ActivityBridge* mActivity = nullptr;
    // Now, in whole seconds since 1970-01-01 UTC.
    std::function<std::int64_t()> mNowSeconds;
    // A REST server address that replaces the server list's choice (the stand-ins the app brought up).
    std::string mServerAddressOverride;
    // The client download pages the update prompt opens.
    std::string mDownloadPageProduction = "https://palace-court.invalid/download";
    std::string mDownloadPageDevelopment = "https://palace-court.invalid/download/dev";

    static LoginServices& Current();
    // Back to the defaults (tests).
    static void Reset();
};

// The stored settings of the signed-in player (null-safe: without a store, reads give defaults).
namespace Stored {
Platform::SettingsStore* Store();
std::string GetString(const std::string& key, const std::string& fallback);
int GetInt(const std::string& key, int fallback);
void SetString(const std::string& key, const std::string& value);
void SetInt(const std::string& key, int value);
} // namespace Stored

} // namespace PalaceClient
