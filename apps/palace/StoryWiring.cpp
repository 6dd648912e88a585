/*
 * Connects the story to the running app. InstallStory registers the scenes and leaves callbacks in
 * shared services; the other functions run later through these, to tell a battle folder's rule
 * set, to build the first card draw, or to add an automatic pointer once a table scene has loaded.
 * Two callbacks keep a plain pointer to the runtime, so it must outlive the services that hold
 * them.
 */
#include "apps/palace/StoryWiring.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/palace/TableLaunch.h"
#include "client/collection/CardDrawingViewController.h"
#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/story/GalUICtr.h"
#include "client/story/InGamePlotMgr.h"
#include "client/story/StoryBattleHost.h"
#include "client/story/StoryScenes.h"
#include "client/story/StoryViews.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTablePointerPlayer.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace PalaceApp {

namespace {

// 0 for a Classic battle folder, 1 for a VS one (the set-up's "VSMode"), 0 when it cannot be read.
int GameModeOfFolder(Platform::Runtime& runtime, const std::string& folder) {
    // Keeps ".." from climbing out of the data folder. The test is on text, so a name like "a..b"
    // also gives 0.
    if (folder.find("..") != std::string::npos)
        return 0;
    std::ifstream in(runtime.Assets().DataFolder() / folder / "ASMatchInit.txt");
    std::stringstream text;
    text << in.rdbuf();
    // With false as third argument a parse error gives a discarded value instead of an exception.
    // A missing file leaves the text empty and ends the same way; neither is an object, so the
    // answer is 0.
    const nlohmann::json setUp = nlohmann::json::parse(text.str(), nullptr, false);
    if (!setUp.is_object() || !setUp.contains("Content") || !setUp["Content"].is_object())
        return 0;
    const nlohmann::json& content = setUp["Content"];
    // The type is tested before get, which would throw on a text value. Only the integer 1 gives
    // 1; "1", true and 2 give 0.
    return content.contains("VSMode") && content["VSMode"].is_number_integer() &&
                   content["VSMode"].get<int>() == 1
               ? 1
               : 0;
}

void AttachPointer(Platform::Runtime& runtime, const Platform::SceneInfo& scene) {
    const PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    // Three conditions must hold together: guide mode, a build that is not production, and
    // STORY_TABLE_AUTOPLAY set to 1. The setting counts as 0 when absent, so the pointer is off by
    // default.
    if (!data.isGuideMode || PalaceClient::BuildFlavour::IsProduction() ||
        PalaceClient::ClientEnvironment::Current().SettingInt("STORY_TABLE_AUTOPLAY", 0) != 1)
        return;
    // The search comes before the creation so that a second load of the table does not add a
    // second player beside one that is still there.
    if (scene.mBuildIndex == PalaceClient::SceneControllerBase::CLASSIC_TABLE &&
        !runtime.FindComponent<PalaceClient::TablePointerPlayer>())
        runtime.CreateObject("TablePointerPlayer")->AddComponent<PalaceClient::TablePointerPlayer>();
    if (scene.mBuildIndex == PalaceClient::SceneControllerBase::VS_TABLE &&
        !runtime.FindComponent<PalaceClient::VS::VSTablePointerPlayer>())
        runtime.CreateObject("VSTablePointerPlayer")->AddComponent<PalaceClient::VS::VSTablePointerPlayer>();
}

// The story's first card draw: the collection's draw view over the first pool of the first-draw list.
Platform::SceneObject* PrepareFirstDraw(PalaceClient::GalUICtr& player, Platform::SceneObject* parent) {
    const std::optional<std::string> text =
        PalaceClient::LoadCtr::Instance()->LoadTextFile(PalaceClient::GalUICtr::FIRST_DRAW_POOL_LIST, true);
    PalaceClient::CardDrawingSetList pools;
    try {
        // A missing file skips the parse and a broken one is logged; both leave the list empty and
        // lead to the null return below.
        if (text)
            pools = PalaceClient::CardDrawingSetList::CreateFromJSON(*text);
    } catch (const std::exception& failure) {
        GameplayEngine::QVLogger::Error(std::string("The first-draw pools cannot be read: ") +
                                        failure.what());
    }
    // Returns before a child object is made, so a failed draw leaves nothing under the parent.
    if (pools.SetList.empty())
        return nullptr;
    Platform::SceneObject* view = parent->CreateChild("CardDrawingSetInfo");
    PalaceClient::CardDrawingSetInfoContainer* draw = PalaceClient::CardDrawingSetInfoContainer::Build(*view);
    PalaceClient::StoryViews::PlaceDrawView(view);
    // The callbacks below hold this plain pointer, so the story player must outlive the draw view.
    PalaceClient::GalUICtr* story = &player;
    draw->Initialize(
        pools.SetList.front(), player.sceneMgr,
        [story](const std::vector<PalaceClient::CardDrawingResultManager::CardInfoContainer>& cards) {
            std::vector<int> drawn;
            for (const auto& card : cards) {
                // Cards without card info are left out, so the story may receive fewer IDs than
                // cards were drawn: three cards with one lacking info give two IDs.
                if (card.mCardInfo)
                    drawn.push_back(card.mCardInfo->mTypeID);
            }
            story->OnDismissDrawCard(drawn);
        },
        [story] { story->OnCardsDrawingSuccess(); });
    return view;
}

} // namespace

void InstallStory(Platform::Runtime& runtime) {
    PalaceClient::StoryScenes::Register(runtime);
    PalaceClient::InGamePlotMgr::Install();
    // The hook takes a plain function, so PrepareFirstDraw gets what it needs through its
    // parameters.
    PalaceClient::GalUICtr::CardDrawPreparerHook() = PrepareFirstDraw;
    PalaceClient::VS::VSSceneManager::Register(runtime);
    PalaceClient::TableServices& table = PalaceClient::TableServices::Current();
    // Story battles load their seats' triggers: the lessons and the scripted computer turns.
    if (!table.mOfflineHost)
        table.mOfflineHost = std::make_shared<PalaceClient::StoryBattleHost>();
    // The lambdas copy this pointer; capturing the parameter by reference would read less clearly
    // about what must stay alive.
    Platform::Runtime* rt = &runtime;
    PalaceClient::SceneServices::Current().mGameModeOf = [rt](const std::string& folder) {
        return GameModeOfFolder(*rt, folder);
    };
    runtime.Scenes().AddLoadedHook([rt](const Platform::SceneInfo& scene) { AttachPointer(*rt, scene); });
}

} // namespace PalaceApp
