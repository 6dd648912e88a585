#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Platform {
class Runtime;
class SettingsStore;
class DeviceInfo;
} // namespace Platform

namespace PalaceClient {

// The client's start-up as far as this layer goes, for the app until the login scene lands: the first
// table stage, the hot-patch check against the configured host (every download accepted), the full
// table load, and a few texts in the stored language, each step printed through `print`.
class ClientStartUp {
public:
    struct Options {
        // The stand-ins' addresses.json (palace-devserver writes it); empty: the shipped configuration.
        std::filesystem::path mServerAddresses;
        // Quit the runtime when the start-up has ended.
        bool mQuitWhenDone = true;
        std::function<void(const std::string&)> mPrint;
        // Called once the environment and the start-up's calls out are installed, right before the
        // hot-patch check sends its first request: where the app connects the transport the check uses.
        std::function<void()> mBeforeCheck;
    };

    // Installs the environment and starts the start-up in the runtime's frames. The objects given must
    // outlive the runtime's run. Returns false (with the reason printed) when the configuration cannot be
    // read.
    // Installs the client environment over the device, its stored settings and the given settings.
    static void InstallEnvironment(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                                   Platform::SettingsStore& stored,
                                   const std::map<std::string, std::string>& overrides);
    static bool Begin(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                      Platform::SettingsStore& stored, const Options& options);
    // Whether the start-up has ended (tables loaded).
    static bool Finished();
};

} // namespace PalaceClient
