/*
 * Takes the client from its configuration to loaded tables, first in one direct call and then
 * through callbacks. Begin installs the environment, reads the settings and start-up tables, then
 * starts the check of a HotPatchManager it creates. From there the work goes on in
 * PostResourcesCheck, which either starts the downloads and returns or loads the full tables and
 * ends the start-up. Both halves share one static StartUpCallsOut, which Begin must fill before
 * the check begins and which Finished reads.
 */
#include "client/lobby/ClientStartUp.h"

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/HotPatchManager.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SettingsReader.h"
#include "platform/core/Runtime.h"
#include "platform/device/DeviceInfo.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

namespace {

// The login scene's part of the start-up, until that scene lands: it prints the plan and the
// progress, accepts every download and loads the full set of tables when the resources are current.
class StartUpCallsOut : public RecordingCallsOut {
public:
    // Called without a test for empty, so it must be set before any callback arrives; Begin puts a
    // do-nothing function here when the options give none.
    std::function<void(const std::string&)> mPrint;
    // Not owned. Null until Begin has added the component, hence the null tests in
    // PostResourcesCheck.
    HotPatchManager* mManager = nullptr;
    Platform::Runtime* mRuntime = nullptr;
    bool mQuitWhenDone = true;
    // Set when the table load succeeds and also when it fails, so it means ended, not succeeded.
    bool mFinished = false;

    std::string ActiveSceneName() override { return "loginScene"; }
    void ShowErrorNotice(const std::string& text) override { mPrint("notice: " + text); }
    void SetHotPatchNotice(const std::string& text) override { mNotice = text; }
    void SetHotPatchProgress(const std::string& text, float fraction) override {
        RecordingCallsOut::SetHotPatchProgress(text, fraction);
        mPrint("hot patch progress: " + text);
    }
    // Decides the next step from the size to download. A positive size with downloading not yet
    // started prints the plan and starts it; a size of 0, or downloading already started, goes on
    // to the table load.
    void PostResourcesCheck(float megabytes) override {
        if (megabytes > 0 && mManager && !mManager->IsDownloadingStarted()) {
            WordParser& words = WordParser::Instance();
            // A size exactly at the threshold already gets the long-wait question.
            const std::string question = words.getMessage(megabytes < HotPatchManager::gLongWaitSizeThreshold
                                                              ? "TXT_HOTPATCH_CONFIRMATION"
                                                              : "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION");
            mPrint("hot patch plan: " + std::to_string(mManager->HotPatchDownloadTaskList().size()) +
                   " files, " +
                   GameplayEngine::QVString::Format("{0:0.0}", {static_cast<double>(megabytes)}) + " MB");
            for (const DownloadTask& task : mManager->HotPatchDownloadTaskList()) {
                mPrint("  download " + task.fileName + " -> " + task.path);
            }
            mPrint("  " + mNotice);
            // Nobody is asked: the question is printed with its answer, and the download follows
            // at once.
            mPrint("  " + GameplayEngine::QVString::Format(question, {static_cast<double>(megabytes)}) +
                   " yes");
            mManager->ExecuteDownloadTasks();
            // The tables must not load yet; a later call of this method has to do that.
            return;
        }
        // A repeated call after the end must not load the tables or quit a second time.
        if (mFinished)
            return;
        // Any recorded progress text means files were fetched in this run, so this line would be
        // untrue then.
        if (mManager && mManager->HotPatchDownloadTaskList().empty() && !mManager->IsDownloadingStarted() &&
            mProgressTexts.empty()) {
            mPrint("hot patch plan: nothing to download");
        }
        WordParser& words = WordParser::Instance();
        try {
            words.loadString();
        } catch (const std::exception& error) {
            mPrint(std::string("the tables could not be loaded: ") + error.what());
            if (mQuitWhenDone && mRuntime)
                mRuntime->Quit();
            mFinished = true;
            return;
        }
        const std::string language = words.GetCurrentLanguage();
        mPrint("tables loaded; language " + language + " (" + words.ConvertLanguageToDisplayName(language) +
               ")");
        for (const char* key : {"TXT_WELCOME", "ERROR_SERVER_IN_MAINTENANCE"}) {
            mPrint(std::string("  ") + key + ": " + words.getMessage(key));
        }
        StandardCardGroup group;
        group.Cards.isDefaultSet = true;
        mPrint("  card group 3: " + group.GetCardGroupName(3));
        mPrint("  level of 150 points: " + words.GetUserLevelDescriptionByScore(150, true));
        mFinished = true;
        if (mQuitWhenDone && mRuntime)
            mRuntime->Quit();
    }
};

// Created on first use and kept until the program exits, so the pointer given to InstallCallsOut
// stays valid after Begin returns, and Finished can be asked before Begin.
StartUpCallsOut& CallsOutSlot() {
    static StartUpCallsOut callsOut;
    return callsOut;
}

} // namespace

// The client's view of the device and its settings: stored settings, the data folder, the language and
// the device names, with the given settings taking precedence over the tables.
void ClientStartUp::InstallEnvironment(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                                       Platform::SettingsStore& stored,
                                       const std::map<std::string, std::string>& overrides) {
    ClientEnvironment environment;
    environment.mAssets = &runtime.Assets();
    environment.mStoredSettings = &stored;
    environment.mPersistentDataFolder = device.PersistentDataFolder();
    // The map is captured by copy because Begin's own map is gone when later lookups run. The
    // tables are consulted at each lookup, not now, so this can be installed before the settings
    // are read. With HOT_PATCH_URL in the map, its value wins; a key found in neither place gives
    // nullopt rather than an empty string.
    environment.mSetting = [overrides](const std::string& key) -> std::optional<std::string> {
        if (auto found = overrides.find(key); found != overrides.end())
            return found->second;
        if (!GameplayEngine::SettingsReader::GetTargetDict(key))
            return std::nullopt;
        return GameplayEngine::SettingsReader::GetString(key, "");
    };
    switch (device.Language()) {
    case Platform::DeviceLanguage::English:
        environment.mDeviceLanguage = 0;
        break;
    case Platform::DeviceLanguage::ChineseSimplified:
        environment.mDeviceLanguage = 1;
        break;
    case Platform::DeviceLanguage::ChineseTraditional:
        environment.mDeviceLanguage = 2;
        break;
    // Every language other than the three above shares 3.
    default:
        environment.mDeviceLanguage = 3;
        break;
    }
    environment.mDeviceLanguageName = device.LanguageName();
    environment.mOperatingSystem = device.OperatingSystemName();
    environment.mDeviceType = device.DeviceModel();
    ClientEnvironment::Install(std::move(environment));
}

// Returns false for unreadable addresses, settings or start-up tables, in each case before the
// manager exists, so no check is running then.
bool ClientStartUp::Begin(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                          Platform::SettingsStore& stored, const Options& options) {
    const auto print = options.mPrint ? options.mPrint : [](const std::string&) {};
    std::map<std::string, std::string> overrides;
    std::string caFile;
    if (!options.mServerAddresses.empty()) {
        std::ifstream in(options.mServerAddresses);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, bad JSON gives a discarded value that is not an object. A missing
        // file reads as empty text and ends in the same message.
        const nlohmann::ordered_json addresses = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        // The order matters: indexing a const object with an absent key is undefined, so contains
        // must be tested first.
        if (!addresses.is_object() || !addresses.contains("hotPatchUrl") ||
            !addresses["hotPatchUrl"].is_string()) {
            print("the server addresses in " + options.mServerAddresses.string() + " cannot be read");
            return false;
        }
        overrides["HOT_PATCH_URL"] = addresses["hotPatchUrl"].get<std::string>();
        // Optional: when absent it stays empty and the HTTP configuration below is skipped.
        caFile = addresses.value("caFile", "");
        print("hot patch host: " + overrides["HOT_PATCH_URL"]);
    }

    InstallEnvironment(runtime, device, stored, overrides);

    LoadCtr::InstallAsEngineLoader();
    try {
        GameplayEngine::QVSettings::InitFromSettings();
    } catch (const std::exception& error) {
        print(std::string("the settings could not be read: ") + error.what());
        return false;
    }
    LoadCtr::Instance()->InitSettings();
    QVEventDispatcher::Instance().EnsureFrameHost();
    if (!caFile.empty()) {
        Platform::Net::HttpClientOptions http;
        http.ExtraCaCertificateFile = caFile;
        HTTPRequestDoll::Instance().Configure(http);
    }

    WordParser& words = WordParser::Instance();
    try {
        // Only the first table stage; the full set waits until the resources are current.
        words.loadInitString();
    } catch (const std::exception& error) {
        print(std::string("the start-up tables could not be read: ") + error.what());
        return false;
    }
    const std::string language = words.GetCurrentLanguage();
    print("client " + words.VersionString() + ", language " + language + ": " +
          words.getMessage("LOGIN_HOT_PATCH_WARNING"));

    StartUpCallsOut& callsOut = CallsOutSlot();
    callsOut.mPrint = print;
    callsOut.mRuntime = &runtime;
    callsOut.mQuitWhenDone = options.mQuitWhenDone;
    InstallCallsOut(&callsOut);
    Platform::SceneObject* object = runtime.CreateObject("HotPatchManager");
    // Keeps the object through scene changes, since callsOut holds a plain pointer to its
    // component.
    object->DontDestroyOnLoad();
    callsOut.mManager = object->AddComponent<HotPatchManager>();
    if (options.mBeforeCheck)
        options.mBeforeCheck();
    print("hot patch check: " + HotPatchManager::HotPatchResourcesUrl());
    callsOut.mManager->CheckExternalResources();
    // True means the check was started, not that it ended; the caller learns that from Finished.
    return true;
}

// Stays false after a Begin that failed on a first run, so check Begin's result before waiting on
// this.
bool ClientStartUp::Finished() {
    return CallsOutSlot().mFinished;
}

} // namespace PalaceClient
