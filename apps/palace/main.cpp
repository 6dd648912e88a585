// palace: the game's executable. It sets up the platform (data folder, persistent data folder,
// stored settings, device), registers the scenes, loads the first one and runs the frame loop.
//
//   palace --headless --frames 120 --dump-tree
//
// Options live in AppOptions; a window back end plugs in at MakeFrontEnd() below.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "apps/palace/PlaceholderScene.h"
#include "apps/palace/StoryWiring.h"
#include "apps/palace/TableLaunch.h"
#include "apps/palace/WalkRunner.h"
#include "client/collection/AIChatSceneManager.h"
#include "client/collection/CardDrawingViewController.h"
#include "client/collection/CardGroupSceneManager.h"
#include "client/lobby/ClientStartUp.h"
#include "client/lobby/ClientWiring.h"
#include "client/lobby/LobbyScenes.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/device/DeviceInfo.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/WidgetGallery.h"
#include "platform/ui/WindowFrontEnd.h"
#include "tools/devserver/DevServer.h"

namespace {

struct AppOptions {
    bool mHeadless = false;
    long mFrames = -1;          // frames to run; -1 runs until quit
    bool mDumpTree = false;     // print the object tree after the last frame
    int mFrameRate = 60;        // target frames per second; 0 runs unpaced
    std::string mDataDir;       // empty: beside the executable, else the source tree's data/
    std::string mPersistentDir; // empty: the user's data folder
    std::string mLanguage;      // empty: the device language
    std::string mScene;         // empty: the first scene; else a scene by name ("gallery")
    std::string mScreenshot;    // empty: none; else the PNG file of the last frame (frame 3 without --frames)
    std::string mServerAddresses; // empty: $PALACE_SERVER_ADDRESSES; else palace-devserver's addresses.json
    bool mNoClient = false;       // skip the client's start-up (tables, hot patch)
    std::pair<int, int> mWindowSize{1280, 720}; // the window's first size in pixels; it may be resized
    std::string mWalk;            // empty: play; else a walk file to play through the screens, then quit
    std::string mWalkScreenshots; // where a walk's screenshots go (default: walk-screenshots)
    int mWalkResume = 0;          // a walk restarted at this line goes on after it
    // Further options go here and in AddOptions.
};

void AddOptions(CLI::App& cli, AppOptions& options) {
    cli.add_flag("--headless", options.mHeadless, "Run without a window");
    cli.add_option("--frames", options.mFrames, "Run this many frames, then quit")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--dump-tree", options.mDumpTree, "Print the scene object tree after the last frame");
    cli.add_option("--fps", options.mFrameRate, "Target frame rate (0: unpaced)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", options.mDataDir, "Folder of the built-in assets");
    cli.add_option("--persistent-dir", options.mPersistentDir, "Folder for stored settings and logs");
    cli.add_option("--language", options.mLanguage,
                   "Language tag overriding the device's (en, zh-CN, zh-TW)");
    cli.add_option("--scene", options.mScene, "Start in this scene (by name, e.g. gallery)");
    cli.add_option("--screenshot", options.mScreenshot, "Write the last frame as a PNG file, then quit");
    cli.add_option(
        "--server-addresses", options.mServerAddresses,
        "The stand-ins' addresses.json (palace-devserver --out); the hot patch is checked against them");
    cli.add_flag("--no-client", options.mNoClient, "Skip the client's start-up (text tables and hot patch)");
    cli.add_option("--window-size", options.mWindowSize,
                   "The window's first size in pixels (default 1280 720)")
        ->check(CLI::Range(160, 8192));
    cli.add_option("--walk", options.mWalk, "Play a walk file (data/walks/) through the screens, then quit");
    cli.add_option("--screenshots", options.mWalkScreenshots, "Folder for the walk's screenshots");
    cli.add_option("--walk-resume", options.mWalkResume,
                   "Go on with the walk after this line (the walk's own restart step passes it)")
        ->check(CLI::NonNegativeNumber);
}

// What shows the frames: a window, or nothing when headless. Installed as frame hooks.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Opens the window and adds its BeginFrame (input) and Render (drawing) hooks; false on failure.
    virtual bool Open(Platform::Runtime& runtime, const AppOptions& options) = 0;
    virtual void Close() = 0;
};

// The SDL window with the widget toolkit on it.
class WindowFrontEnd final : public FrontEnd {
public:
    bool Open(Platform::Runtime& runtime, const AppOptions& options) override {
        Platform::UI::WindowFrontEnd::Options window;
        window.mScreenshotPath = options.mScreenshot;
        window.mWidth = options.mWindowSize.first;
        window.mHeight = options.mWindowSize.second;
        window.mScreenshotFrame = options.mFrames > 0 ? options.mFrames : 3;
        std::string error;
        if (!mWindow.Open(runtime, window, &error)) {
            std::fprintf(stderr, "palace: %s\n", error.c_str());
            return false;
        }
        return true;
    }
    void Close() override {
        if (!mWindow.ScreenshotError().empty())
            std::fprintf(stderr, "palace: %s\n", mWindow.ScreenshotError().c_str());
        mWindow.Close();
    }

private:
    Platform::UI::WindowFrontEnd mWindow;
};

std::unique_ptr<FrontEnd> MakeFrontEnd(const AppOptions& options) {
    // A screenshot needs the renderer even without a window a person sees (the dummy video driver).
    if (options.mHeadless && options.mScreenshot.empty() && options.mWalk.empty())
        return nullptr;
    return std::make_unique<WindowFrontEnd>();
}

// A walk's restart step: the app starts again as a new process with the same command line, the walk's
// data and screenshot folders, and the line to go on after. Only returns when the start failed.
int RestartForWalk(int argc, char** argv, const AppOptions& options, int line) {
    std::vector<std::string> words;
    const std::vector<std::string> replaced{"--persistent-dir", "--screenshots", "--walk-resume"};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        bool skip = false;
        for (const std::string& option : replaced) {
            if (word == option) {
                skip = true;
                ++i; // and its value
            } else if (word.rfind(option + "=", 0) == 0) {
                skip = true;
            }
        }
        if (!skip)
            words.push_back(word);
    }
    words.insert(words.end(), {"--persistent-dir", options.mPersistentDir, "--screenshots",
                               options.mWalkScreenshots, "--walk-resume", std::to_string(line)});
    std::vector<char*> arguments{argv[0]};
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    execv("/proc/self/exe", arguments.data());
    std::perror("palace: the walk could not restart the app");
    return 1;
}

std::atomic<bool> gInterrupted{false};

void OnSignal(int) {
    gInterrupted.store(true);
}

} // namespace

int main(int argc, char** argv) {
    AppOptions options;
    CLI::App cli{"Palace Court"};
    AddOptions(cli, options);
    PalaceApp::TableLaunchOptions tableLaunch; // --table: the developer launch of a table
    PalaceApp::AddTableOptions(cli, tableLaunch);
    CLI11_PARSE(cli, argc, argv);

    // A walk reads its steps first: its settings apply from the first scene on, and it starts from a
    // fresh data folder unless one is named.
    std::vector<PalaceApp::WalkRunner::Step> walk;
    if (!options.mWalk.empty()) {
        std::ifstream in(options.mWalk);
        std::stringstream text;
        text << in.rdbuf();
        std::string walkError;
        if (!in || !PalaceApp::WalkRunner::Parse(text.str(), walk, &walkError)) {
            std::fprintf(stderr, "palace: the walk %s cannot be read%s%s\n", options.mWalk.c_str(),
                         walkError.empty() ? "" : ": ", walkError.c_str());
            return 2;
        }
        if (options.mPersistentDir.empty()) {
            char folder[] = "/tmp/palace-walk-XXXXXX";
            if (mkdtemp(folder) == nullptr) {
                std::fprintf(stderr, "palace: no fresh data folder for the walk\n");
                return 2;
            }
            options.mPersistentDir = folder;
        }
        if (options.mWalkScreenshots.empty())
            options.mWalkScreenshots = "walk-screenshots";
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Platform::DeviceInfo::Options deviceOptions;
    if (!options.mPersistentDir.empty())
        deviceOptions.mPersistentDataFolder = options.mPersistentDir;
    if (!options.mLanguage.empty())
        deviceOptions.mLanguageOverride = options.mLanguage;
    Platform::DeviceInfo device(deviceOptions);
    Platform::SettingsStore settings(device.PersistentDataFolder() /
                                     Platform::SettingsStore::DEFAULT_FILE_NAME);

    Platform::Runtime runtime;
    runtime.Errors().SetHook([](const Platform::ErrorReport& report) {
        std::fprintf(stderr, "error: %s\n", report.Describe().c_str());
    });
    runtime.Assets().SetDataFolder(options.mDataDir.empty()
                                       ? Platform::AssetStore::ResolveDataFolder(PALACE_DATA_DIR)
                                       : std::filesystem::path(options.mDataDir));
    runtime.Clock().SetTargetFrameRate(options.mFrameRate);
    runtime.AddFrameHook(Platform::FramePhase::BeginFrame, [&runtime] {
        if (gInterrupted.load())
            runtime.Quit();
    });
    runtime.AddFrameHook(Platform::FramePhase::EndFrame, [&settings] {
        std::string error;
        if (settings.Dirty() && !settings.Save(&error))
            Platform::PlatformLog(Platform::LogLevel::Error, error);
    });

    // A headless run with nothing else to show has no player to answer the login scene, so it runs the
    // client's start-up on its own and prints it: the hot-patch plan (every download accepted), the
    // progress, the full table load and a few texts in the stored language, then quits.
    const bool printedStartUp = options.mHeadless && !options.mNoClient && options.mScene.empty() &&
                                walk.empty() && options.mScreenshot.empty() && tableLaunch.mTable.empty();

    std::unique_ptr<FrontEnd> frontEnd = MakeFrontEnd(options);
    if (frontEnd && !frontEnd->Open(runtime, options)) {
        std::fprintf(stderr, "palace: the window could not be opened\n");
        return 1;
    }
    if (!frontEnd && !options.mHeadless) {
        std::fprintf(stderr, "palace: no window back end is built in yet; running headless\n");
    }

    PalaceApp::CreateKeptObjects(runtime);
    PalaceApp::RegisterPlaceholderScene(runtime);
    Platform::UI::WidgetGallery::Register(runtime);
    if (!options.mNoClient) {
        // Built screens register before the lobby, whose placeholders fill only the indices left.
        PalaceClient::CardGroupSceneManager::Register(runtime);
        PalaceClient::CardDrawingViewController::Register(runtime);
        PalaceClient::AIChatSceneManager::Register(runtime);
        PalaceApp::InstallStory(runtime);
        PalaceClient::LobbyScenes::Register(runtime);
    }
    if (options.mScene.empty()) {
        // The game starts in its login scene; without the client or for the printed start-up, in the
        // frame-loop placeholder.
        runtime.Scenes().LoadScene(options.mNoClient || printedStartUp ? PalaceApp::PLACEHOLDER_SCENE_INDEX
                                                                       : 0);
    } else if (!runtime.Scenes().LoadScene(options.mScene)) {
        std::fprintf(stderr, "palace: no scene named %s\n", options.mScene.c_str());
        return 1;
    }

    // The client's start-up: the first table stage, the hot-patch check and the full table load, printed.
    // The stand-ins, when the game runs them itself; they stop when main returns.
    Palace::DevServer::DevServer embeddedServers;
    if (!options.mNoClient) {
        PalaceClient::ClientStartUp::Options startUp;
        startUp.mServerAddresses = options.mServerAddresses;
        if (startUp.mServerAddresses.empty()) {
            if (const char* fromEnvironment = std::getenv("PALACE_SERVER_ADDRESSES"))
                startUp.mServerAddresses = fromEnvironment;
        }
        // No server configured: the game brings up the local stand-ins on loopback itself, so it runs on
        // one machine with nothing else set up. Their accounts and state live in the persistent folder.
        if (startUp.mServerAddresses.empty()) {
            Palace::DevServer::DevServerOptions standIns;
            standIns.mDataDir = runtime.Assets().DataFolder().string();
            standIns.mOutputDir = (device.PersistentDataFolder() / "standins").string();
            std::filesystem::create_directories(standIns.mOutputDir);
            standIns.mDatabasePath =
                (device.PersistentDataFolder() / "standins" / "standins.sqlite").string();
            try {
                startUp.mServerAddresses = embeddedServers.Start(standIns).mAddressesFile;
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "palace: the local stand-in servers did not start: %s\n",
                             failure.what());
            }
        }
        if (printedStartUp) {
            startUp.mPrint = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
            std::unique_ptr<PalaceClient::ClientFoundation> foundation;
            startUp.mBeforeCheck = [&] { foundation = PalaceClient::InstallClientFoundation(runtime); };
            if (!PalaceClient::ClientStartUp::Begin(runtime, device, settings, startUp))
                return 1;
            const std::int64_t ran = runtime.Run(options.mFrames);
            std::string error;
            if (!settings.Save(&error))
                std::fprintf(stderr, "palace: stored settings not saved: %s\n", error.c_str());
            if (!PalaceClient::ClientStartUp::Finished()) {
                std::fprintf(stderr, "palace: the start-up had not ended after %lld frames\n",
                             static_cast<long long>(ran));
                return 1;
            }
            return 0;
        }
        PalaceClient::LobbyScenes::StartUp lobby;
        lobby.mServerAddresses = startUp.mServerAddresses;
        lobby.mSettings = PalaceApp::WalkRunner::Settings(walk, options.mWalkResume);
        std::string lobbyError;
        if (!PalaceClient::LobbyScenes::Install(runtime, device, settings, lobby, &lobbyError)) {
            std::fprintf(stderr, "palace: %s\n", lobbyError.c_str());
            return 1;
        }
    }

    // The client foundation's services, shared dialogs and the placeholder scenes of unbuilt screens.
    const auto clientFoundation = PalaceClient::InstallClientFoundation(runtime);

    std::string tableError;
    tableLaunch.mScreenshots = options.mWalkScreenshots;
    if (!PalaceApp::StartTableLaunch(runtime, tableLaunch, &tableError)) {
        std::fprintf(stderr, "palace: %s\n", tableError.c_str());
        return 1;
    }

    if (!walk.empty()) {
        PalaceApp::WalkRunner runner(runtime, options.mWalkScreenshots,
                                     [](const std::string& line) { std::printf("%s\n", line.c_str()); });
        const int result = runner.Run(walk, options.mWalkResume);
        if (frontEnd)
            frontEnd->Close();
        std::string saveError;
        settings.Save(&saveError);
        if (result == PalaceApp::WalkRunner::RESTART) {
            // Everything this process kept ends here, as when a person closes the app: the stand-ins
            // keep their accounts in the data folder and come up again in the new process.
            embeddedServers.Stop();
            return RestartForWalk(argc, argv, options, runner.RestartLine());
        }
        return result;
    }

    const std::int64_t ran = runtime.Run(options.mFrames);

    if (options.mDumpTree) {
        const auto& scene = runtime.Scenes().ActiveScene();
        std::cout << "scene " << scene.mBuildIndex << " \"" << scene.mName << "\" after " << ran
                  << " frames (" << runtime.Clock().RealTime() << " s real, " << runtime.Clock().Time()
                  << " s game)\n"
                  << runtime.DumpTree();
    }
    if (frontEnd)
        frontEnd->Close();
    std::string error;
    if (!settings.Save(&error))
        std::fprintf(stderr, "palace: stored settings not saved: %s\n", error.c_str());
    return 0;
}
