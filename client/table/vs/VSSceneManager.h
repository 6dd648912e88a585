#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/table/InGameSceneManager.h"
#include "client/table/UIBinding.h"

namespace GameplayEngine {
class GameplayInstance;
class StreamUpdateNimboUI;
} // namespace GameplayEngine

namespace Platform::UI {
class UILabel;
}

namespace PalaceClient::VS {

// The VS table's fixed objects, by field name ("TurnEndButton", "PlayerMyself", ...).
class VSSceneUIComponentHolder : public Platform::Component {
public:
    static const std::vector<std::string>& FieldNames();
    void Set(const std::string& field, Platform::SceneObject* object);
    Platform::SceneObject* Get(const std::string& field) const;

private:
    std::map<std::string, std::weak_ptr<Platform::SceneObject>> mFields;
};

// The VS table's binding: which view stands for which engine component.
class VSSceneUIDictionary : public UIDictionary {
public:
    bool mIsVSGameplayInitializationFinished = false;
    bool SceneLocationsInitialized = false;
    // Tests: a registration step that fails ("buttons", "locations", "players", "dialogs", "others").
    std::string mFailAtStep;

    bool IsGameplayUIInitFinish() const override { return mIsVSGameplayInitializationFinished; }
    void OnUIComponentRegister() override;
    // Empties the dictionary and destroys every view the registration made, so a retry starts clean.
    void OnUIComponentUnregister() override;

    std::string UIGetOwnerPlayerID() const;
    std::string UIGetEnemyPlayerID() const;

    // The views the registration made from templates (the location views and the dialog windows).
    std::vector<Platform::SceneObject*> CreatedViews() const;

    // Counts the engine components the render pass handed to the views: a scripted player tells a table
    // where nothing happens (a stall) from one where the other seat is still playing.
    void ApplyChangesToView(const GameplayEngine::ComponentBase& component) override;
    uint64_t ViewUpdates() const { return mViewUpdates; }

    // Makes the view from its template with drawing depth 1000, binds it under the key and lets it add
    // its own child views.
    Platform::SceneObject* RegisterUIFromPrefab(const std::string& key, const std::string& templatePath,
                                                const std::vector<std::string>& childKeys = {});
    Platform::SceneObject* CreateObjectFromPrefab(const std::string& templatePath, int panelDepth);

    static void InstallFactory();

private:
    void Add(const std::string& key, Platform::SceneObject* object);
    void Step(const std::string& name);
    void RegisterButtons(VSSceneUIComponentHolder& holder);
    void RegisterLocations(VSSceneUIComponentHolder& holder);
    void RegisterPlayers(VSSceneUIComponentHolder& holder);
    void RegisterDialogs(VSSceneUIComponentHolder& holder);
    void RegisterOthers(VSSceneUIComponentHolder& holder);

    std::vector<std::weak_ptr<Platform::SceneObject>> mCreated;
    std::string mOwnerID;
    std::string mEnemyID;
    uint64_t mViewUpdates = 0;
};

// The VS table's controller.
class VSSceneManager : public GameplaySceneBase {
public:
    static constexpr int BUILD_INDEX = 4;
    static constexpr const char* SCENE_NAME = "VSGameScene";

    Platform::UI::UILabel* ExitGameButtonLabel = nullptr;
    bool isInitFinish = false;
    bool isGameplayInitialized = false;
    double timer = 0;
    bool isReplayStarted = false;
    bool AllowLaunchThrough = false;

    VSSceneManager();
    ~VSSceneManager() override;

    // A story rematch: guide mode on, VS-AI mode off.
    bool mIsStoryRematch() const;
    bool AdvanceTickTimer(double frameTime);
    void TableTick();
    void RegisterUIComponent();
    void UpdateUIComponent();
    // Hides the effect layer while the result window is open.
    void ShowEffectsUnlessResult();
    void OnSendEmojiMessage(int emojiId);
    void OnPlayerTryToQuitGame();
    void OnPlayerChoosesToQuit() override;
    void OnResetCardDisplayStatus();
    void Initialize() override;
    void InitGameplayEngine();

    const std::shared_ptr<GameplayEngine::GameplayInstance>& MainInstance() const { return mMainInstance; }
    int RegistrationFailures() const { return mRegistrationFailures; }

    // A replay's match: the app starts the recorded match's instance from the replay the player chose
    // (DataCtr::PlayerChooseToPlay), together with whatever waits for its messages to be digested, and
    // hands back the instance (null when it cannot be started). The table has no replay of its own.
    using ReplayStarter =
        std::function<std::shared_ptr<GameplayEngine::GameplayInstance>(const std::string& replay)>;
    static void SetReplayStarter(ReplayStarter starter);
    // The first tick in replay mode starts the replay, once.
    void StartReplay();

    // Registers the scene (build index 4) and its templates.
    static void Register(Platform::Runtime& runtime);
    // Builds the table's tree into the runtime; returns the controller.
    static VSSceneManager* Build(Platform::Runtime& runtime, bool allowLaunchThrough = false);

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override;
    std::string ControllerName() const override { return "VSSceneManager"; }

private:
    std::shared_ptr<GameplayEngine::GameplayInstance> mMainInstance;
    std::unique_ptr<GameplayEngine::StreamUpdateNimboUI> localStreamUpdater;
    int mRegistrationFailures = 0;
};

} // namespace PalaceClient::VS
