#include "client/lobby/LobbyScenes.h"

#include "client/lobby/ClientStartUp.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/PlaceholderScenes.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/S3Ctr.h"
#include "client/foundation/TaskManager.h"
#include "client/lobby/LoginSceneManager.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/MainSceneManager.h"
#include "client/lobby/RoomListSceneManager.h"
#include "client/lobby/RoomSceneManager.h"
#include "client/lobby/TaskViewController.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/shop/PackgeSceneManeger.h"
#include "client/shop/ShopSceneManager.h"
#include "client/social/FriendCtr.h"
#include "client/social/LeaderBoardCtr.h"
#include "client/social/MatchHistory.h"
#include "client/social/SettingsSceneMgr.h"
#include "client/table/ClassicTableScene.h"
#include "engine/foundation/SettingsReader.h"
#include "platform/core/Runtime.h"
#include "platform/device/DeviceInfo.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/ActivityBridge.h"
#include "platform/services/GameServices.h"

namespace PalaceClient {

void LobbyScenes::Register(Platform::Runtime& runtime) {
    LoginSceneManager::Register(runtime);
    MainSceneManager::Register(runtime);
    TaskViewController::Register(runtime);
    SettingsSceneMgr::Register(runtime);
    FriendCtr::Register(runtime);
    LeadBoardCtr::Register(runtime);
    MatchHistoryMgr::Register(runtime);
    // The package scene, and the shop that the scene shell lays over any scene.
    PackgeSceneManeger::Register(runtime);
    ShopSceneManager::Install(runtime);
    RoomListSceneManager::Register(runtime);
    RoomSceneManager::Register(runtime);
    // The room hands over to the Classic table and gets it back after the result.
    ClassicTableScene::Register(runtime);
    PlaceholderScenes::Register(runtime);
}

bool LobbyScenes::Install(Platform::Runtime& runtime, Platform::DeviceInfo& device,
                          Platform::SettingsStore& stored, const StartUp& startUp, std::string* error) {
    std::map<std::string, std::string> overrides = startUp.mSettings;
    std::string caFile;
    std::string rest;
    if (!startUp.mServerAddresses.empty()) {
        std::ifstream in(startUp.mServerAddresses);
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json addresses = nlohmann::json::parse(text.str(), nullptr, false);
        if (!addresses.is_object() || !addresses.contains("restHttp") || !addresses["restHttp"].is_string()) {
            if (error)
                *error = "the server addresses in " + startUp.mServerAddresses.string() + " cannot be read";
            return false;
        }
        // Every HTTP client of the game (the REST transport, the task manager's, the replay storage's)
        // trusts the stand-ins' certificate authority below, so the REST road goes over TLS when the
        // stand-ins offer it.
        rest = addresses["restHttp"].get<std::string>();
        if (addresses.contains("restHttps") && addresses["restHttps"].is_string() &&
            !addresses.value("caFile", "").empty())
            rest = addresses["restHttps"].get<std::string>();
        const std::pair<const char*, const char*> settings[] = {
            {"hotPatchUrl", "HOT_PATCH_URL"}, {"timeBase", "UTC_TIME_URL"}, {"chatBase", "TEAM_CHAT_URL"}};
        for (const auto& [member, key] : settings) {
            if (addresses.contains(member) && addresses[member].is_string())
                overrides[key] = addresses[member].get<std::string>();
        }
        caFile = addresses.value("caFile", "");
        // The replay storage of the stand-ins: recorded matches go up there and come down from there.
        S3Ctr::Config().mOssBase = addresses.value("storageOssBase", S3Ctr::Config().mOssBase);
        S3Ctr::Config().mS3Base = addresses.value("storageS3Base", S3Ctr::Config().mS3Base);
    }

    ClientStartUp::InstallEnvironment(runtime, device, stored, overrides);
    LoadCtr::InstallAsEngineLoader();
    QVEventDispatcher::Instance().EnsureFrameHost();
    if (!caFile.empty()) {
        Platform::Net::HttpClientOptions http;
        http.ExtraCaCertificateFile = caFile;
        HTTPRequestDoll::Instance().Configure(http);
        TaskManager::SetExtraCaCertificateFile(caFile);
        S3Ctr::Config().mExtraCaFile = caFile;
    }

    // The platform's services: on a desktop the stand-ins, whose outcomes come from the settings.
    static std::unique_ptr<Platform::StandInGameServices> games;
    static std::unique_ptr<Platform::StandInActivityBridge> activity;
    const Platform::SettingLookup lookup = [](std::string_view key) -> std::optional<std::string> {
        const ClientEnvironment& current = ClientEnvironment::Current();
        const std::string name(key);
        // The chat platform answers an authorisation with a JSON object holding the code.
        if (name == "ACTIVITY_STANDIN_WEILOGIN_CODE" && !current.HasSetting(name))
            return std::string(R"({"code":"standin-auth-code"})");
        if (!current.HasSetting(name))
            return std::nullopt;
        return current.Setting(name, "");
    };
    games = std::make_unique<Platform::StandInGameServices>(runtime, lookup);
    activity = std::make_unique<Platform::StandInActivityBridge>(runtime, lookup);
    PlatformServiceManager::SetServices(games.get());

    LoginServices& services = LoginServices::Current();
    services.mServerAddressOverride = rest;
    services.mActivity = activity.get();
    const std::string deviceId = device.DeviceId();
    services.mDeviceId = [deviceId] { return deviceId; };
    return true;
}

} // namespace PalaceClient
