/*
 * Plays a recorded match into a table and prepares the table's screen for it. Start creates an
 * offline host, lets it load the folder and keeps it in one static slot, which Stop empties and
 * the two queries read. The VS table reaches Start through an installed callback, while the
 * Classic table calls it from its own StartReplay. BuildShade has to run before EnterReplayMode,
 * because the latter moves controls into the layer that the former creates.
 */
#include "client/table/ReplayTable.h"

#include <algorithm>
#include <utility>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/UIBinding.h"
#include "client/table/vs/VSSceneManager.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/server/OfflineMatchHost.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

namespace {

using GameplayEngine::QVLogger;
using Platform::SceneObject;

// Sole owner of the running host. An empty pointer means no replay, and the functions below test
// for that before using it.
std::unique_ptr<GameplayEngine::OfflineMatchHost>& Host() {
    static std::unique_ptr<GameplayEngine::OfflineMatchHost> host;
    return host;
}

// A text of the tables, or the fallback while the key has no text.
std::string TextOr(const std::string& key, const std::string& fallback) {
    const std::string text = WordParser::Instance().getMessage(key);
    return text.empty() || text == key ? fallback : text;
}

// Searches depth first: a child is compared before its own subtree, and that subtree before the
// next sibling. The root's own name is not compared. A null root gives null, which lets callers
// pass an optional object.
SceneObject* FindDescendant(SceneObject* root, const std::string& name) {
    if (root == nullptr)
        return nullptr;
    for (SceneObject* child : root->Children()) {
        if (child->Name() == name)
            return child;
        if (SceneObject* found = FindDescendant(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<GameplayEngine::GameplayInstance> ReplayTable::Start(const std::string& folder) {
    // Clears the old host first, so a failed start leaves the slot empty instead of holding the
    // previous replay.
    Stop();
    GameplayEngine::OfflineMatchHost::Options options;
    // Keeps the setting within 1 to 5000: 0 becomes 1 and 9000 becomes 5000.
    options.mGameSpeed = std::clamp(GameplayEngine::SettingsReader::GetInt("REPLAY_SPEED", 1), 1, 5000);
    auto host = std::make_unique<GameplayEngine::OfflineMatchHost>(options);
    // A folder that cannot be played leaves no instance behind: the host checks the log first.
    host->StartReplay(folder);
    std::shared_ptr<GameplayEngine::GameplayInstance> instance = host->GetHuman();
    // Stored only once StartReplay has returned. If it throws, the local unique_ptr destroys the
    // host and the slot stays empty.
    Host() = std::move(host);
    return instance;
}

void ReplayTable::Stop() {
    if (Host()) {
        Host()->Stop();
        Host().reset();
    }
}

bool ReplayTable::IsPlaying() {
    return Host() && Host()->IsReplayRunning();
}

// Unlike IsPlaying, this does not ask whether the log still runs, so it can hold until Stop drops
// the host.
bool ReplayTable::HasReplay() {
    return Host() && Host()->GetHuman() != nullptr;
}

void ReplayTable::InstallOnTables() {
    VS::VSSceneManager::SetReplayStarter([](const std::string& folder) {
        try {
            return Start(folder);
        } catch (const std::exception& failure) {
            // The table shows the error dialog; its exit stays usable above the shade.
            GameplayEngine::QVExceptionWorker::SetException("Fail to start the replay " + folder + ": " +
                                                            failure.what());
            // Rethrows the same exception, so the VS table's caller also learns of the failure.
            // The Classic StartReplay below ends it in its own handler instead.
            throw;
        }
    });
}

// Inside the shade's panel the widgets stack by depth: the dim sprite at 0, the caption band at 1,
// the label at 2. The caller receives the shade and finds the control layer by its name under the
// camera.
SceneObject* ReplayTable::BuildShade(SceneObject* camera, int depth, float captionY) {
    SceneObject* shade = camera->CreateChild("ReplayShadow");
    shade->AddComponent<Platform::UI::UIPanel>()->mDepth = depth;
    auto* dim = shade->AddComponent<Platform::UI::UISprite>();
    dim->SetSize(4000, 3000);
    dim->mColor = Platform::Gfx::Color::Bytes(10, 10, 20, 70);
    dim->mDepth = 0;
    // The shade takes every touch, so nothing of the table under it can be pressed during a replay.
    Platform::UI::EnsureCollider(*shade);
    SceneObject* caption = shade->CreateChild("Caption");
    caption->SetLocalPosition({0, captionY, 0});
    auto* band = caption->AddComponent<Platform::UI::UISprite>();
    band->SetSize(520, 64);
    band->mColor = Platform::Gfx::Color::Bytes(20, 20, 30, 200);
    band->mDepth = 1;
    SceneObject* text = caption->CreateChild("Label");
    auto* label = text->AddComponent<Platform::UI::UILabel>();
    label->SetFontSize(34);
    label->mDepth = 2;
    label->mColor = Platform::Gfx::Color::Bytes(255, 215, 120);
    label->SetText(TextOr("REPLAY_MODE_DISPLAY", "Replay"));
    // A sibling of the shade, not a child, so hiding the shade does not hide the controls. Its
    // panel is one above: 16 for the Classic depth of 15, 1101 for the VS depth of 1100.
    SceneObject* controls = camera->CreateChild("ReplayControls");
    controls->AddComponent<Platform::UI::UIPanel>()->mDepth = depth + 1;
    shade->SetActive(false);
    return shade;
}

// Tolerates missing pieces: without a camera, layer, control, shade or dialogue, that step is
// skipped and the rest still runs.
void ReplayTable::EnterReplayMode(GameplaySceneBase& scene, const std::vector<std::string>& controls,
                                  SceneObject* ensureDialogue) {
    SceneObject* camera = scene.UICamera;
    SceneObject* layer = camera != nullptr ? camera->FindChild("ReplayControls") : nullptr;
    for (const std::string& name : controls) {
        SceneObject* control = camera != nullptr ? camera->FindChild(name) : nullptr;
        if (control != nullptr && layer != nullptr)
            control->SetParent(layer, true);
    }
    // Sets the caption again after BuildShade, so a text that has become available since then is
    // picked up.
    if (scene.ReplayShadow != nullptr) {
        if (auto* label = scene.ReplayShadow->FindChild("Caption/Label")) {
            if (auto* text = label->GetComponent<Platform::UI::UILabel>())
                text->SetText(TextOr("REPLAY_MODE_DISPLAY", "Replay"));
        }
    }
    if (SceneObject* found = FindDescendant(ensureDialogue, "UILabel")) {
        if (auto* text = found->GetComponent<Platform::UI::UILabel>())
            text->SetText(TextOr("GUIDE_ENSURE_REPLAY", "Leave the replay?"));
    }
}

// The Classic table's first tick in replay mode.
void InGameSceneManager::StartReplay() {
    QVLogger::Info("Start ClassicGame Replay");
    // Set before the attempt, so a replay that fails to load also counts as started.
    isReplayStarted = true;
    const std::string replay = DataCtr::Instance().PlayerChooseToPlay;
    try {
        mMainInstance = ReplayTable::Start(replay);
    } catch (const std::exception& failure) {
        const std::string text = "Fail to start the replay " + replay + ": " + failure.what();
        QVLogger::Error(text);
        mMainInstance = nullptr;
        GameplayEngine::QVExceptionWorker::SetException(text);
    }
    // Runs after a failure too and then passes null, so the binding does not keep an earlier
    // instance.
    if (UIDictionary* binding = UIDictionary::Instance())
        binding->SetMainGameplayInstance(mMainInstance);
    // Also done after a failure, so the quit button still ends up above the shade.
    ReplayTable::EnterReplayMode(*this, {"QuitButton", "GameSpeedButton"}, EnsureDialogue);
}

} // namespace PalaceClient
