#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/ClientEnvironment.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClientTests {

// A temporary folder removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return mPath; }
    // Writes a file under the folder (creating its folders).
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path mPath;
};

// Collects the lines every log prints to the console while it lives (engine threads log too), and
// silences the console again afterwards.
class ConsoleLines {
public:
    ConsoleLines();
    ~ConsoleLines();
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    // The lines holding the piece, in the order they were logged.
    std::vector<std::string> Matching(const std::string& piece) const;
    int Count(const std::string& piece) const { return static_cast<int>(Matching(piece).size()); }

private:
    struct Shared;
    std::shared_ptr<Shared> mShared;
};

// Every client test: a runtime, a temporary persistent folder with stored settings, a data folder
// (the shipped one, or a temporary one the test fills), configuration settings from a map, a
// recording stand-in for the calls out, and fresh client singletons.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Points the built-in assets at a temporary data folder instead of the shipped one.
    void UseOwnDataFolder();
    // Installs the environment again after a change of mSettings or mDeviceLanguage.
    void Reinstall();
    void WriteData(const std::string& relative, const std::string& text) { mData.Write(relative, text); }
    // Steps frames until the condition holds; true when it held. Network answers arrive on other
    // threads, so between frames the test thread gives them a moment; the bound only stops a hung test.
    template <class Condition>
    bool StepUntil(Condition condition, int frames = 5000) {
        for (int i = 0; i < frames; ++i) {
            if (condition())
                return true;
            mRuntime->Step(mFrameTime);
            if (!condition())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }
    // Steps a number of frames, giving other threads a moment between them.
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            mRuntime->Step(mFrameTime);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The stepped clock's frame: 60 frames a second unless a fixture runs at the game's 120.
    double mFrameTime = 1.0 / 60;
    TempFolder mPersistent;
    TempFolder mData;
    std::unique_ptr<Platform::Runtime> mRuntime;
    std::unique_ptr<Platform::SettingsStore> mStored;
    Platform::AssetStore* mAssets = nullptr;
    std::map<std::string, std::string> mSettings;
    int mDeviceLanguage = 0;
    PalaceClient::RecordingCallsOut mCallsOut;
};

} // namespace PalaceClientTests
