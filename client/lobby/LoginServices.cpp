/*
 * Fills the table of device and app services with working defaults and gives the login screens
 * null-tolerant access to the stored settings. The table is one shared object, built on the first
 * call to Current, and callers reach the device through its function members, so replacing a
 * member redirects later calls. The device id default itself goes through the settings helpers, so
 * it depends on the store the client environment holds at that moment.
 */
#include "client/lobby/LoginServices.h"

#include <chrono>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/PlatformServiceManager.h"
#include "platform/core/Runtime.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/DesktopServices.h"

namespace PalaceClient {

namespace {

LoginServices Defaults() {
    LoginServices services;
    services.mQuit = [] {
        if (Platform::Runtime* runtime = Platform::Runtime::Current())
            runtime->Quit();
    };
    services.mOpenUrl = [](const std::string& url) { Platform::UI::DesktopServices::OpenUrl(url); };
    services.mDeviceId = [] {
        // Without a device identity the app gives, one is made once and kept in the stored settings.
        std::string id = Stored::GetString("PALACE_DEVICE_ID", "");
        if (id.empty()) {
            // The id is the steady clock's tick count, so 1234567 ticks give "device-1234567". It
            // lasts only as long as the store: with no store, SetString does nothing and the next
            // call makes a different id.
            id = "device-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
            Stored::SetString("PALACE_DEVICE_ID", id);
        }
        return id;
    };
    services.mPlatformSignIn = [](std::function<void()> onSuccess, std::function<void()> onFailure) {
        PlatformServiceManager::Instance().GPGSAuthentication(std::move(onSuccess), std::move(onFailure));
    };
    services.mPlatformUserId = [] { return PlatformServiceManager::GetPlatformUserId(); };
    services.mPlatformUserName = [] { return PlatformServiceManager::GetPlatformUserName(); };
    services.mPushRegistrationId = [] { return std::string(); };
    services.mNowSeconds = [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    };
    return services;
}

} // namespace

LoginServices& LoginServices::Current() {
    static LoginServices services = Defaults();
    return services;
}

void LoginServices::Reset() {
    // Assigns over the same object, so references from Current stay valid, while replaced members,
    // the activity and the address override all return to their defaults.
    Current() = Defaults();
}

namespace Stored {

Platform::SettingsStore* Store() {
    return ClientEnvironment::Current().mStoredSettings;
}

std::string GetString(const std::string& key, const std::string& fallback) {
    Platform::SettingsStore* store = Store();
    return store ? store->GetString(key, fallback) : fallback;
}

int GetInt(const std::string& key, int fallback) {
    Platform::SettingsStore* store = Store();
    return store ? store->GetInt(key, fallback) : fallback;
}

void SetString(const std::string& key, const std::string& value) {
    if (Platform::SettingsStore* store = Store())
        store->SetString(key, value);
}

void SetInt(const std::string& key, int value) {
    if (Platform::SettingsStore* store = Store())
        store->SetInt(key, value);
}

} // namespace Stored

} // namespace PalaceClient
