#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Platform {
class AssetStore;
class SettingsStore;
enum class DeviceLanguage;
} // namespace Platform

namespace PalaceClient {

// What the client's process-wide holders (text tables, the resource loader, the hot patch, the client
// data) need from the world around them: the built-in assets, the persistent data folder, the stored
// settings, the configuration settings table and the device language. The app fills one at start-up;
// every test fills its own with a temporary folder, so no holder reaches into the user's real folders.
struct ClientEnvironment {
    // Built-in assets (the data folder shipped with the app); may be null, then nothing is built in.
    Platform::AssetStore* mAssets = nullptr;
    // The player's stored settings ("QVLanguage", the computer-match records); may be null in tests that
    // do not store anything, then stores are dropped and reads give their defaults.
    Platform::SettingsStore* mStoredSettings = nullptr;
    // Where downloaded resources and their manifest live.
    std::filesystem::path mPersistentDataFolder;
    // The client's configuration values by key (the engine's settings table in the app): none when unset.
    std::function<std::optional<std::string>(const std::string&)> mSetting;
    // The device's language: 0 English, 1 Chinese (Simplified), 2 Chinese (Traditional), 3 any other.
    int mDeviceLanguage = 0;
    std::string mDeviceLanguageName = "English";
    std::string mOperatingSystem = "Linux";
    std::string mDeviceType = "Desktop";
    std::string mBuildId = "dev";

    // A configuration value, or `fallback` when unset.
    std::string Setting(const std::string& key, const std::string& fallback) const;
    int SettingInt(const std::string& key, int fallback) const;
    bool HasSetting(const std::string& key) const;

    // The environment the holders use. Set once by the app (or a test) before first use; the default one
    // has no assets, no stored settings and the working directory as its data folder.
    static ClientEnvironment& Current();
    static void Install(ClientEnvironment environment);
};

} // namespace PalaceClient
