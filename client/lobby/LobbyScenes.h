#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace Platform {
class ActivityBridge;
class DeviceInfo;
class Runtime;
class SettingsStore;
} // namespace Platform

namespace PalaceClient {

// The first screens: the login scene, the main menu and the task list; every other build index keeps
// its placeholder.
struct LobbyScenes {
    static void Register(Platform::Runtime& runtime);

    // What the app hands over before the login scene loads.
    struct StartUp {
        // The stand-ins' addresses.json; empty: the shipped configuration.
        std::filesystem::path mServerAddresses;
        // Configuration values that override the settings tables (a walk's "setting" lines).
        std::map<std::string, std::string> mSettings;
    };
    // Installs the client environment (assets, stored settings, persistent folder, configuration with
    // the stand-ins' addresses), the HTTP trust and the login services. False with `error` set when the
    // addresses cannot be read.
    static bool Install(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                        Platform::SettingsStore& stored, const StartUp& startUp, std::string* error);
};

} // namespace PalaceClient
