#include "apps/palace/StoryWiring.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/palace/TableLaunch.h"
#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/story/InGamePlotMgr.h"
#include "client/story/StoryScenes.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTablePointerPlayer.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace PalaceApp {

namespace {

// 0 for a Classic battle folder, 1 for a VS one (the set-up's "VSMode"), 0 when it cannot be read.
int GameModeOfFolder(Platform::Runtime& runtime, const std::string& folder) {
    if (folder.find("..") != std::string::npos)
        return 0;
    std::ifstream in(runtime.Assets().DataFolder() / folder / "ASMatchInit.txt");
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json setUp = nlohmann::json::parse(text.str(), nullptr, false);
    if (!setUp.is_object() || !setUp.contains("Content") || !setUp["Content"].is_object())
        return 0;
    const nlohmann::json& content = setUp["Content"];
    return content.contains("VSMode") && content["VSMode"].is_number_integer() &&
                   content["VSMode"].get<int>() == 1
               ? 1
               : 0;
}

void AttachPointer(Platform::Runtime& runtime, const Platform::SceneInfo& scene) {
    const PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    if (!data.isGuideMode || PalaceClient::BuildFlavour::IsProduction() ||
        PalaceClient::ClientEnvironment::Current().SettingInt("STORY_TABLE_AUTOPLAY", 0) != 1)
        return;
    if (scene.mBuildIndex == PalaceClient::SceneControllerBase::CLASSIC_TABLE &&
        !runtime.FindComponent<PalaceClient::TablePointerPlayer>())
        runtime.CreateObject("TablePointerPlayer")->AddComponent<PalaceClient::TablePointerPlayer>();
    if (scene.mBuildIndex == PalaceClient::SceneControllerBase::VS_TABLE &&
        !runtime.FindComponent<PalaceClient::VS::VSTablePointerPlayer>())
        runtime.CreateObject("VSTablePointerPlayer")->AddComponent<PalaceClient::VS::VSTablePointerPlayer>();
}

} // namespace

void InstallStory(Platform::Runtime& runtime) {
    PalaceClient::StoryScenes::Register(runtime);
    PalaceClient::InGamePlotMgr::Install();
    PalaceClient::VS::VSSceneManager::Register(runtime);
    PalaceClient::TableServices& table = PalaceClient::TableServices::Current();
    if (!table.mOfflineHost)
        table.mOfflineHost = MakeOfflineBattleHost();
    Platform::Runtime* rt = &runtime;
    PalaceClient::SceneServices::Current().mGameModeOf = [rt](const std::string& folder) {
        return GameModeOfFolder(*rt, folder);
    };
    runtime.Scenes().AddLoadedHook([rt](const Platform::SceneInfo& scene) { AttachPointer(*rt, scene); });
}

} // namespace PalaceApp
