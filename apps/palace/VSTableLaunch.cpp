/*
 * Starts a two-seat VS battle for the developer launch and reports its progress.
 * StartVSTableLaunch checks the folder, loads the engine's tables, sets the guide and VS flags,
 * installs the offline host and socket, registers the scene and hands OpenVSTable to the shared
 * sign-in. OpenVSTable runs on a later frame, loads the scene and, when asked for, adds a pointer
 * player whose milestones drive the printed lines, the pictures and the quit. The shared state
 * must be complete before the sign-in starts, because OpenVSTable adds nothing to it.
 */
#include "apps/palace/VSTableLaunch.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "apps/palace/TableLaunch.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTablePointerPlayer.h"
#include "engine/foundation/SettingsReader.h"
#include "platform/core/Runtime.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace PalaceApp {

namespace {

// Opening the stream empties an existing file, so a milestone that occurs again replaces its
// earlier picture.
void WritePicture(const std::filesystem::path& file, const Platform::Gfx::PixelImage& image) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<uint8_t> png = image.EncodePng();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Opens the VS table once signed in, with the scripted pointer when asked for.
void OpenVSTable(Platform::Runtime& runtime, const TableLaunchOptions& options);

} // namespace

// StartTableLaunch calls this after its production-build check, which is not repeated here;
// another caller would have to make that check itself. `error` must point to a string, since
// failures write to it directly.
bool StartVSTableLaunch(Platform::Runtime& runtime, const TableLaunchOptions& options, std::string* error) {
    const std::string battle = options.mBattle.empty() ? "play/table/vs-2" : options.mBattle;
    const std::filesystem::path data = runtime.Assets().DataFolder();
    // The folder is tested before anything is loaded or changed, so a mistyped name leaves the
    // shared data as it was.
    if (battle.find("..") != std::string::npos || !std::filesystem::is_directory(data / battle)) {
        *error = "no battle folder " + battle + " in " + data.string();
        return false;
    }
    // A missing table is reported by exception; it is turned into the false result and message
    // that the caller expects.
    try {
        LoadEngineTables(data.string());
    } catch (const std::exception& failure) {
        *error = failure.what();
        return false;
    }
    PalaceClient::DataCtr& ctr = PalaceClient::DataCtr::Instance();
    ctr.isGuideMode = true;
    // VS needs this flag as well as the guide flag; the Classic launch sets only the latter. Both
    // are set again in mLeaveTo, so a replay starts from the same state.
    ctr.isVSAIMode = true;
    ctr.GuideBattleMode = PalaceClient::DataCtr::GameMode::VS;
    ctr.GuideBattleScriptFolder = battle;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ctr.matchId = PalaceClient::SceneControllerBase::GuideMatchId(local);
    GameplayEngine::SettingsReader::AddExtraSettings("REPLAY_SPEED," + std::to_string(options.mGameSpeed),
                                                     "table launch");

    PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
    services.mOfflineHost = MakeOfflineBattleHost();
    services.mSocket = PalaceClient::MakeAppTableSocket();
    services.mSocket->SetDryRun(true);
    services.mSocket->SetIfConnected(true);
    Platform::Runtime* rt = &runtime;
    // Going to the main menu ends the run, and any other target loads the VS table again. The
    // folder is captured by value because this function is used long after the launch has
    // returned.
    services.mLeaveTo = [rt, battle](int buildIndex) {
        PalaceClient::DataCtr::Instance().isGuideMode = true;
        PalaceClient::DataCtr::Instance().isVSAIMode = true;
        PalaceClient::DataCtr::Instance().GuideBattleScriptFolder = battle;
        if (buildIndex == PalaceClient::SceneControllerBase::MAIN_MENU)
            rt->Quit();
        else
            rt->Scenes().LoadScene(PalaceClient::VS::VSSceneManager::BUILD_INDEX);
    };
    // Registration comes before the sign-in, because OpenVSTable loads the scene by its index
    // alone.
    PalaceClient::VS::VSSceneManager::Register(runtime);
    runtime.Scenes().RegisterScene(
        PalaceClient::VS::VSSceneManager::BUILD_INDEX, PalaceClient::VS::VSSceneManager::SCENE_NAME,
        [](Platform::Runtime& rt2) { PalaceClient::VS::VSSceneManager::Build(rt2, true); });
    SignInThenOpen(runtime, [rt, options] { OpenVSTable(*rt, options); });
    return true;
}

namespace {

void OpenVSTable(Platform::Runtime& runtime, const TableLaunchOptions& options) {
    Platform::Runtime* rt = &runtime;
    runtime.Scenes().LoadScene(PalaceClient::VS::VSSceneManager::BUILD_INDEX);

    const bool quitAtResult = options.mQuitAtResult;
    // Pictures or a timed quit need the player's milestones even when a person plays, so it is
    // added in those cases too.
    if (options.mAutoplay || !options.mScreenshots.empty() || quitAtResult) {
        Platform::SceneObject* driver = runtime.CreateObject("VSTablePointerPlayer");
        driver->DontDestroyOnLoad();
        auto* player = driver->AddComponent<PalaceClient::VS::VSTablePointerPlayer>();
        // With 1 << 30 frames between actions the player stays idle and only reports, leaving the
        // seat to the person.
        if (!options.mAutoplay)
            player->mFramesPerAction = 1 << 30;
        const std::filesystem::path folder = options.mScreenshots;
        using Milestone = PalaceClient::VS::VSTablePointerPlayer::Milestone;
        player->mOnMilestone = [rt, folder, quitAtResult](Milestone milestone) {
            // The last name is the fallback: a milestone added to the enum without a branch here
            // would be printed and saved as "vs-result".
            const char* name = milestone == Milestone::Registered         ? "vs-registered"
                               : milestone == Milestone::DragOverLocation ? "vs-drag"
                               : milestone == Milestone::Effect           ? "vs-effect"
                               : milestone == Milestone::Stalled          ? "vs-stalled"
                               : milestone == Milestone::Rob              ? "vs-rob"
                                                                          : "vs-result";
            std::printf("table: %s\n", name);
            std::fflush(stdout);
            if (!folder.empty()) {
                const std::filesystem::path file = folder / (std::string(name) + ".png");
                // The UI system is looked up when the capture runs, not when it is posted, and the
                // file path is held by value, so the function can wait for many frames.
                const auto capture = [rt, file] {
                    if (auto* ui = Platform::UI::UISystem::Of(*rt))
                        ui->CaptureNextFrame(
                            [file](const Platform::Gfx::PixelImage& image) { WritePicture(file, image); });
                };
                // An effect fades in: the picture is taken once it stands. The result is taken once
                // the last effects (1.5 s each, gone 2 s later) have left the screen.
                if (milestone == Milestone::Effect)
                    rt->PostAfterFrames(20, capture);
                else if (milestone == Milestone::Result)
                    rt->PostAfterFrames(300, capture);
                else
                    capture();
            }
            // The quit must stay later than the result's picture: that is requested after 300
            // frames and taken on the next one, so quitting at 330 leaves about 29 frames to write
            // it. Raising one number means raising the other.
            if (milestone == Milestone::Result && quitAtResult)
                rt->PostAfterFrames(330, [rt] { rt->Quit(); });
        };
    }
}

} // namespace

} // namespace PalaceApp
