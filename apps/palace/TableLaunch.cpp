#include "apps/palace/TableLaunch.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/palace/VSTableLaunch.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/server/OfflineMatchHost.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace PalaceApp {

namespace {

std::string RequiredTable(const std::string& path) {
    std::optional<std::string> text = GameplayEngine::ClientServices::Get()->LoadTextFile(path, false);
    if (!text)
        throw GameplayEngine::QVException("The table " + path + " is missing");
    return *text;
}

// The seats of a battle folder: the human first, then AI_ID_0 .. AI_ID_<AI_COUNT - 1>.
std::vector<std::string> SeatIDs(const std::string& humanID) {
    std::vector<std::string> ids{humanID};
    const int count = GameplayEngine::SettingsReader::GetInt("AI_COUNT", 0);
    for (int i = 0; i < count; ++i)
        ids.push_back(GameplayEngine::SettingsReader::GetString("AI_ID_" + std::to_string(i), ""));
    return ids;
}

// The engine's offline-match host: the human's seat stays with the person (no computer support), the
// others are computer players.
class OfflineBattleHost final : public PalaceClient::IOfflineMatchHost {
public:
    std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) override {
        Stop();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        GameplayEngine::SettingsReader::AddExtraSettings(
            GameplayEngine::ClientServices::Get()->LoadTextFile(folder + "/ExtraSettings.csv", false),
            folder + "/ExtraSettings.csv");
        GameplayEngine::OfflineMatchHost::Options options;
        options.mGameSpeed = gameSpeed;
        options.mHumanOnAISupport = false;
        mMatch = std::make_unique<GameplayEngine::OfflineMatchHost>(options);
        const std::vector<std::string> ids = SeatIDs(humanID);
        for (const std::string& id : ids) {
            if (id.empty())
                throw GameplayEngine::QVException("The battle folder " + folder +
                                                  " names a computer seat without ID");
        }
        mMatch->StartFromScriptFolder(folder, ids);
        return mMatch->GetInstance(humanID);
    }

    void Stop() override {
        if (mMatch) {
            mMatch->Stop();
            mMatch.reset();
        }
    }

    ~OfflineBattleHost() override { Stop(); }

private:
    std::unique_ptr<GameplayEngine::OfflineMatchHost> mMatch;
};

void WritePicture(const std::filesystem::path& file, const Platform::Gfx::PixelImage& image) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<uint8_t> png = image.EncodePng();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

} // namespace

void AddTableOptions(CLI::App& cli, TableLaunchOptions& options) {
    cli.add_option("--table", options.mTable, "Open a table at once (classic, vs)")
        ->check(CLI::IsMember({"classic", "vs"}));
    cli.add_option("--battle", options.mBattle, "The table's battle folder, relative to the data folder");
    cli.add_flag("--autoplay", options.mAutoplay, "The scripted pointer plays the human seat");
    cli.add_option("--game-speed", options.mGameSpeed, "The engine's game speed for the table")
        ->check(CLI::Range(1, 5000));
    cli.add_flag("--quit-at-result", options.mQuitAtResult, "Quit a few seconds after the result shows");
}

void LoadEngineTables(const std::string& dataFolder) {
    GameplayEngine::ClientServices::Install(std::make_shared<GameplayEngine::LoaderClientServices>(
        std::make_shared<GameplayEngine::DataFolderLoadCtr>(dataFolder)));
    GameplayEngine::QVSettings::InitFromSettings();
    GameplayEngine::Cards::SkillFactory::InstallSkillTableHooks();
    GameplayEngine::Cards::CardRegistration::InstallCardClassExistsHook();
    GameplayEngine::ClassicSkillInfoReader::LoadFromText(RequiredTable("csv/ClassicSkillInfo.csv"),
                                                         "csv/ClassicSkillInfo.csv");
    GameplayEngine::ClassicCardInfoReader::InitStaticClassicCardInfo(
        RequiredTable("csv/ClassicCardInfo.csv"));
    GameplayEngine::MessageReader::InitStringResources(RequiredTable("csv/InGameStringResources.csv"));
    GameplayEngine::SceneInfoReader::InitStaticSceneInfo(
        RequiredTable(std::string(GameplayEngine::SceneInfoReader::SCENE_TABLE_PATH)));
}

std::shared_ptr<PalaceClient::IOfflineMatchHost> MakeOfflineBattleHost() {
    return std::make_shared<OfflineBattleHost>();
}

bool StartTableLaunch(Platform::Runtime& runtime, const TableLaunchOptions& options, std::string* error) {
    if (options.mTable.empty())
        return true;
    if (options.mTable == "vs")
        return StartVSTableLaunch(runtime, options, error);
    const std::string battle = options.mBattle.empty() ? "play/table/classic-4" : options.mBattle;
    const std::filesystem::path data = runtime.Assets().DataFolder();
    if (battle.find("..") != std::string::npos || !std::filesystem::is_directory(data / battle)) {
        *error = "no battle folder " + battle + " in " + data.string();
        return false;
    }
    try {
        LoadEngineTables(data.string());
    } catch (const std::exception& failure) {
        *error = failure.what();
        return false;
    }
    PalaceClient::DataCtr& ctr = PalaceClient::DataCtr::Instance();
    ctr.isGuideMode = true;
    ctr.GuideBattleMode = PalaceClient::DataCtr::GameMode::CLASSIC;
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
    // The developer table has no menu to go back to: leaving it plays the battle again, and the menu
    // (or a quit) ends the run.
    Platform::Runtime* rt = &runtime;
    const bool quitAtResult = options.mQuitAtResult;
    services.mLeaveTo = [rt, battle](int buildIndex) {
        PalaceClient::DataCtr::Instance().isGuideMode = true;
        PalaceClient::DataCtr::Instance().GuideBattleScriptFolder = battle;
        if (buildIndex == PalaceClient::SceneControllerBase::MAIN_MENU)
            rt->Quit();
        else
            rt->Scenes().LoadScene(PalaceClient::ClassicTableScene::BUILD_INDEX);
    };
    runtime.Templates();
    PalaceClient::ClassicTableScene::RegisterTemplates(runtime);
    runtime.Scenes().RegisterScene(
        PalaceClient::ClassicTableScene::BUILD_INDEX, PalaceClient::ClassicTableScene::SCENE_NAME,
        [](Platform::Runtime& rt2) { PalaceClient::ClassicTableScene::Build(rt2, true); });
    runtime.Scenes().LoadScene(PalaceClient::ClassicTableScene::BUILD_INDEX);

    if (options.mAutoplay || !options.mScreenshots.empty() || quitAtResult) {
        Platform::SceneObject* driver = runtime.CreateObject("TablePointerPlayer");
        driver->DontDestroyOnLoad();
        auto* player = driver->AddComponent<PalaceClient::TablePointerPlayer>();
        if (!options.mAutoplay)
            player->mFramesPerAction = 1 << 30;
        const std::filesystem::path folder = options.mScreenshots;
        player->mProgressEvery = 25;
        player->mSendEmoji = options.mAutoplay;
        player->mOnMilestone = [rt, folder,
                                quitAtResult](PalaceClient::TablePointerPlayer::Milestone milestone,
                                              const std::string& shot) {
            const std::string name = "table-" + shot;
            std::printf("table: %s\n", name.c_str());
            if (!folder.empty()) {
                if (auto* ui = Platform::UI::UISystem::Of(*rt)) {
                    const std::filesystem::path file = folder / (name + ".png");
                    ui->CaptureNextFrame(
                        [file](const Platform::Gfx::PixelImage& image) { WritePicture(file, image); });
                }
            }
            if (milestone == PalaceClient::TablePointerPlayer::Milestone::Result && quitAtResult)
                rt->PostAfterFrames(120, [rt] { rt->Quit(); });
        };
    }
    return true;
}

} // namespace PalaceApp
