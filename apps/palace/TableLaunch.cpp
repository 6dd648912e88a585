/*
 * Opens a Classic table straight from the command line, and holds the sign-in, table loading and
 * offline host that the VS launch shares. StartTableLaunch checks the options, loads the engine's
 * tables, fills the shared DataCtr and TableServices, registers the scene and passes a callback to
 * SignInThenOpen. It returns before any table is open: the TableSignIn component runs that
 * callback once the login answer has been stored. The guide data, host and socket must therefore
 * be set before the callback loads the scene, because nothing sets them again at that point.
 */
#include "apps/palace/TableLaunch.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/palace/PlaceholderScene.h"
#include "apps/palace/VSTableLaunch.h"
#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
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
#include "tools/devserver/StandInData.h"

namespace PalaceApp {

namespace {

// A missing table becomes an exception here, so LoadEngineTables stops at the first gap and
// StartTableLaunch can return the text as its error.
std::string RequiredTable(const std::string& path) {
    std::optional<std::string> text = GameplayEngine::ClientServices::Get()->LoadTextFile(path, false);
    if (!text)
        throw GameplayEngine::QVException("The table " + path + " is missing");
    return *text;
}

// The seats of a battle folder: the human first, then AI_ID_0 .. AI_ID_<AI_COUNT - 1>.
std::vector<std::string> SeatIDs(const std::string& humanID) {
    std::vector<std::string> ids{humanID};
    // The count and the IDs come from the extra settings, so the folder's settings must be added
    // before this runs. An AI_COUNT of 3 gives four entries: the human, then AI_ID_0, AI_ID_1 and
    // AI_ID_2. Without AI_COUNT only the human is left, and a missing ID becomes an empty string
    // that StartGuideBattle rejects.
    const int count = GameplayEngine::SettingsReader::GetInt("AI_COUNT", 0);
    for (int i = 0; i < count; ++i)
        ids.push_back(GameplayEngine::SettingsReader::GetString("AI_ID_" + std::to_string(i), ""));
    return ids;
}

// The engine's offline-match host: the human's seat stays with the person (no computer support), the
// others are computer players.
class OfflineBattleHost final : public PalaceClient::IOfflineMatchHost {
public:
    // One host runs one match at a time: starting a battle ends the one before it. The result is
    // the match's instance for the human's ID, while the host keeps ownership of the match itself.
    std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) override {
        // The old match is stopped first, so it is no longer running when the extra settings are
        // cleared and replaced by those of the new folder.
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
        // The seats are checked before the match starts: with AI_COUNT 3 and no AI_ID_2, the last
        // entry is empty and the battle is refused instead of starting with a nameless player.
        for (const std::string& id : ids) {
            if (id.empty())
                throw GameplayEngine::QVException("The battle folder " + folder +
                                                  " names a computer seat without ID");
        }
        mMatch->StartFromScriptFolder(folder, ids);
        return mMatch->GetInstance(humanID);
    }

    // Does nothing when no match is held, so StartGuideBattle and the destructor can call it
    // without asking first.
    void Stop() override {
        if (mMatch) {
            mMatch->Stop();
            mMatch.reset();
        }
    }

    ~OfflineBattleHost() override { Stop(); }

private:
    // Null before the first battle and again after Stop.
    std::unique_ptr<GameplayEngine::OfflineMatchHost> mMatch;
};

// The battle folders name the human seat by the story's name for it; the developer launch has signed an
// account in, so the seat shows that account's name and icon instead.
void ShowAccountAtHumanSeat() {
    PalaceClient::ClientEnvironment& environment = PalaceClient::ClientEnvironment::Current();
    // A copy of the present lookup, not a reference: the next statement replaces that same member,
    // and a reference would make the new function call itself without end. Each call of
    // ShowAccountAtHumanSeat wraps the lookup once more.
    auto configured = environment.mSetting;
    environment.mSetting = [configured](const std::string& key) -> std::optional<std::string> {
        if (key == "USE_REAL_PLAYER_INFO")
            return std::string("1");
        // Every other key goes to the earlier lookup. It may be unset, and calling an empty
        // std::function would throw, so such a key counts as not configured.
        return configured ? configured(key) : std::nullopt;
    };
}

// Signs the developer account in once the frame loop runs (the answer comes on a later frame), then
// opens the table.
class TableSignIn final : public Platform::Component {
public:
    // Set by SignInThenOpen just after the component is added, and moved out once the sign-in
    // succeeds. It may be empty, in which case the sign-in simply ends.
    std::function<void()> mOpen;

protected:
    void Start() override {
        const PalaceClient::ClientEnvironment& environment = PalaceClient::ClientEnvironment::Current();
        std::string email = environment.Setting("DEV_TEST_ACCOUNT_EMAIL", "");
        std::string password = environment.Setting("DEV_TEST_ACCOUNT_PASSWORD", "");
        // Both values are replaced when either is missing, so a configured address is never paired
        // with a seeded password. The fallback needs at least one seeded account, since front() on
        // an empty list is undefined.
        if (email.empty() || password.empty()) {
            const auto& seeded = Palace::DevServer::StandInData::Accounts().front();
            email = seeded.mEmail;
            password = seeded.mPassword;
        }
        // The texts and request addresses the login scene's start-up would have loaded, then the app's own
        // stand-ins as the only server there is (as the login scene does it).
        PalaceClient::WordParser::Instance().loadString();
        const std::string& address = PalaceClient::LoginServices::Current().mServerAddressOverride;
        if (!address.empty())
            PalaceClient::WordParser::Instance().SetServerAddressParams(address);
        PalaceClient::GameManager* managers = PalaceClient::GameManager::Instance();
        if (managers == nullptr || managers->authenticationManager == nullptr) {
            Fail("no REST managers");
            return;
        }
        // The answer arrives on a later frame, when this component may be gone. Both callbacks
        // hold a plain `this`, so they test the weak pointer before they touch any member.
        std::weak_ptr<Platform::Component> alive = weak_from_this();
        managers->authenticationManager->MakeLoginRequest(
            email, password,
            [this, alive](const nlohmann::ordered_json& answer) {
                if (alive.lock() == nullptr)
                    return;
                PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
                if (!data.RecordUserInformation(answer)) {
                    Fail("the sign-in answer could not be stored");
                    return;
                }
                std::printf("table: signed in as %s (%s)\n", data.UserData.UserName.c_str(),
                            data.UserData.RealUID.c_str());
                std::fflush(stdout);
                // The lookup is wrapped before the table opens, so the table already finds the
                // account setting when its scene is built.
                ShowAccountAtHumanSeat();
                // The callback is moved into a local before the object is destroyed, so opening
                // the table does not depend on a member of a component that is on its way out. The
                // object has to be destroyed by hand, because it was marked to survive scene
                // loads.
                std::function<void()> open = std::move(mOpen);
                Object().Destroy();
                if (open)
                    open();
            },
            [this, alive](const PalaceClient::HTTPValidateResult& verdict) {
                if (alive.lock() != nullptr)
                    Fail(verdict.HTTPMessage());
            });
    }

private:
    // Quit only asks the runtime to end and control comes back here, so callers with more code
    // after it return at once.
    void Fail(const std::string& why) {
        std::fprintf(stderr, "palace: the table launch could not sign in: %s\n", why.c_str());
        std::fflush(stderr);
        GetRuntime().Quit();
    }
};

// Missing parent folders are created first, because an ofstream does not create them. Binary mode
// keeps the PNG bytes unchanged on platforms that translate line ends.
void WritePicture(const std::filesystem::path& file, const Platform::Gfx::PixelImage& image) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<uint8_t> png = image.EncodePng();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

} // namespace

// The parser writes into `options` through references, so that object must outlive the parse. A
// table name other than the two listed, or a speed outside 1 to 5000, is refused during parsing
// and never reaches StartTableLaunch.
void AddTableOptions(CLI::App& cli, TableLaunchOptions& options) {
    cli.add_option("--table", options.mTable, "Open a table at once (classic, vs)")
        ->check(CLI::IsMember({"classic", "vs"}));
    cli.add_option("--battle", options.mBattle, "The table's battle folder, relative to the data folder");
    cli.add_flag("--autoplay", options.mAutoplay, "The scripted pointer plays the human seat");
    cli.add_option("--game-speed", options.mGameSpeed, "The engine's game speed for the table")
        ->check(CLI::Range(1, 5000));
    cli.add_flag("--quit-at-result", options.mQuitAtResult, "Quit a few seconds after the result shows");
}

// The services must be installed first, since RequiredTable reads every file through them. The
// hooks are then set before the skill and card tables are read. An exception part-way leaves the
// earlier tables loaded, so a caller should treat it as a failed start.
void LoadEngineTables(const std::string& dataFolder) {
    // The client's own services (the app installs them with the client foundation) answer the guide flag,
    // the players' names and the signed-in player's collection; only without them does the data folder
    // serve the tables alone.
    if (!GameplayEngine::ClientServices::IsInstalled())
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

void SignInThenOpen(Platform::Runtime& runtime, std::function<void()> open) {
    // The sign-in waits in the frame-loop placeholder, not in the login scene, whose start-up would run.
    runtime.Scenes().LoadScene(PLACEHOLDER_SCENE_INDEX);
    Platform::SceneObject* object = runtime.CreateObject("TableLaunchSignIn");
    // Keeps the waiting sign-in alive across scene loads; TableSignIn removes the object itself
    // when it succeeds.
    object->DontDestroyOnLoad();
    object->AddComponent<TableSignIn>()->mOpen = std::move(open);
}

namespace {

// Opens the Classic table once signed in, with the scripted pointer when asked for.
void OpenClassicTable(Platform::Runtime& runtime, const TableLaunchOptions& options);

} // namespace

// `error` must not be null, as each failure writes to it without a check. An empty table name is a
// success that changes nothing, so the app can call this on a normal start too.
bool StartTableLaunch(Platform::Runtime& runtime, const TableLaunchOptions& options, std::string* error) {
    if (options.mTable.empty())
        return true;
    if (PalaceClient::BuildFlavour::IsProduction()) {
        *error = "the developer table launch is left out of production builds";
        return false;
    }
    // Branches off before the Classic default folder is chosen, because the VS launch has its own
    // default and does its own folder check.
    if (options.mTable == "vs")
        return StartVSTableLaunch(runtime, options, error);
    const std::string battle = options.mBattle.empty() ? "play/table/classic-4" : options.mBattle;
    const std::filesystem::path data = runtime.Assets().DataFolder();
    // Two dots anywhere in the text are refused, so "play/../other" fails even if that folder
    // exists. Checking the folder here gives a clear message before any table is loaded or shared
    // state is changed.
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
    // The table is told what to play through this shared object, not through arguments, so these
    // fields have to be set before the scene opens.
    PalaceClient::DataCtr& ctr = PalaceClient::DataCtr::Instance();
    ctr.isGuideMode = true;
    ctr.GuideBattleMode = PalaceClient::DataCtr::GameMode::CLASSIC;
    ctr.GuideBattleScriptFolder = battle;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ctr.matchId = PalaceClient::SceneControllerBase::GuideMatchId(local);
    // One line in the key,value form of a settings file: a speed of 40 gives "REPLAY_SPEED,40".
    GameplayEngine::SettingsReader::AddExtraSettings("REPLAY_SPEED," + std::to_string(options.mGameSpeed),
                                                     "table launch");

    PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
    services.mOfflineHost = MakeOfflineBattleHost();
    services.mSocket = PalaceClient::MakeAppTableSocket();
    // The battle runs on the offline host, so the socket is put in dry-run mode and marked as
    // connected instead of being opened to a server.
    services.mSocket->SetDryRun(true);
    services.mSocket->SetIfConnected(true);
    // The developer table has no menu to go back to: leaving it plays the battle again, and the menu
    // (or a quit) ends the run.
    Platform::Runtime* rt = &runtime;
    // The function outlives this call, so it holds the runtime pointer and its own copy of the
    // folder. The guide flag and folder are set again before the reload, so the next round does
    // not depend on what the finished battle left in the shared data.
    services.mLeaveTo = [rt, battle](int buildIndex) {
        PalaceClient::DataCtr::Instance().isGuideMode = true;
        PalaceClient::DataCtr::Instance().GuideBattleScriptFolder = battle;
        if (buildIndex == PalaceClient::SceneControllerBase::MAIN_MENU)
            rt->Quit();
        else
            rt->Scenes().LoadScene(PalaceClient::ClassicTableScene::BUILD_INDEX);
    };
    PalaceClient::ClassicTableScene::RegisterTemplates(runtime);
    runtime.Scenes().RegisterScene(
        PalaceClient::ClassicTableScene::BUILD_INDEX, PalaceClient::ClassicTableScene::SCENE_NAME,
        [](Platform::Runtime& rt2) { PalaceClient::ClassicTableScene::Build(rt2, true); });
    // The options are copied into the callback, because it runs on a later frame when the caller's
    // object may no longer exist.
    SignInThenOpen(runtime, [rt, options] { OpenClassicTable(*rt, options); });
    return true;
}

namespace {

void OpenClassicTable(Platform::Runtime& runtime, const TableLaunchOptions& options) {
    Platform::Runtime* rt = &runtime;
    const bool quitAtResult = options.mQuitAtResult;
    runtime.Scenes().LoadScene(PalaceClient::ClassicTableScene::BUILD_INDEX);

    // The driver is also needed without autoplay, since the milestones that trigger pictures and
    // the quit come from it.
    if (options.mAutoplay || !options.mScreenshots.empty() || quitAtResult) {
        Platform::SceneObject* driver = runtime.CreateObject("TablePointerPlayer");
        driver->DontDestroyOnLoad();
        auto* player = driver->AddComponent<PalaceClient::TablePointerPlayer>();
        // Here the player should only watch. 1 << 30 is 1,073,741,824 frames between actions,
        // about 103 days at 120 frames a second, so it makes no move during a run.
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
            std::fflush(stdout);
            if (!folder.empty()) {
                // Without a UI system there is nothing to capture; the milestone has been printed
                // by then, so a windowless run still reports its progress.
                if (auto* ui = Platform::UI::UISystem::Of(*rt)) {
                    const std::filesystem::path file = folder / (name + ".png");
                    ui->CaptureNextFrame(
                        [file](const Platform::Gfx::PixelImage& image) { WritePicture(file, image); });
                }
            }
            // The wait of 120 frames, two seconds at 60 frames a second, keeps the result on
            // screen and lets the picture requested for the next frame be written before the app
            // ends.
            if (milestone == PalaceClient::TablePointerPlayer::Milestone::Result && quitAtResult)
                rt->PostAfterFrames(120, [rt] { rt->Quit(); });
        };
    }
}

} // namespace

} // namespace PalaceApp
