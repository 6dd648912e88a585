/*
 * Runs the VS table scene: it connects a match instance to the screen, binds scene objects to
 * engine IDs and redraws them on a slowed-down tick. StartInternal leads through Initialize to
 * InitGameplayEngine; after that OnUpdateInternal lets AdvanceTickTimer decide when TableTick
 * runs. TableTick waits until the engine has players and an owner, has the dictionary register the
 * views once, and from then on renders engine updates. The dictionary takes fixed objects from the
 * scene's holder and creates the rest from templates, remembering those so that a failed
 * registration can be undone and tried again. Quitting cleans up the match data and leaves for the
 * story or the main menu.
 */
#include "client/table/vs/VSSceneManager.h"

#include <algorithm>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/table/ClassicViews.h"
#include "client/table/DialogViews.h"
#include "client/table/ReplayTable.h"
#include "client/table/ResultScreen.h"
#include "client/table/vs/SkillEffectManager.h"
#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSDialogViews.h"
#include "client/table/vs/VSEffectViews.h"
#include "client/table/vs/VSPanelViews.h"
#include "client/table/vs/VSTableSeams.h"
#include "client/table/vs/VSTemplates.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/StreamUpdate.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreenFit.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using Platform::Vec3;

namespace PalaceClient::VS {

namespace {

// The logged-in user's ID. RegisterButtons uses it because the dictionary's own mOwnerID is filled
// only in the later players step.
std::string OwnerUID() {
    return DataCtr::Instance().UserData.UID();
}

// One starter shared by all scene managers, created on first use. It stays empty until
// SetReplayStarter is called, which StartReplay checks before calling it.
VSSceneManager::ReplayStarter& ReplayStarterSlot() {
    static VSSceneManager::ReplayStarter starter;
    return starter;
}

UIDictionary* MakeVSDictionary(SceneObject& object) {
    return object.AddComponent<VSSceneUIDictionary>();
}

} // namespace

// ---- holder ------------------------------------------------------------------------------------------

const std::vector<std::string>& VSSceneUIComponentHolder::FieldNames() {
    // These names have to match the strings the Register methods pass to Get. A name that differs
    // there yields null, and Add turns that into an exception.
    static const std::vector<std::string> names = {"TurnEndButton",
                                                   "SeizePowerButton",
                                                   "GameSpeedButton",
                                                   "PlayerMyself",
                                                   "HandPileMyself",
                                                   "CardDeckMyself",
                                                   "PlayerEnemy",
                                                   "HandPileEnemy",
                                                   "CardDeckEnemy",
                                                   "VSLocationParentObject",
                                                   "VSSceneSettlementConfirmBtn",
                                                   "VSSeizePowerDialog",
                                                   "VSSeizePowerDialogYesButton",
                                                   "VSSeizePowerDialogDismissButton",
                                                   "VSAuditSkipButton",
                                                   "VSAuditOkButton",
                                                   "VSRobReturnCardButton",
                                                   "VSGameManagerComp",
                                                   "VSHoldSkillEffectComp",
                                                   "VSSceneManagerComp"};
    return names;
}

// Holds the object weakly, so the holder does not keep scene objects alive. A null object is
// stored as an empty reference and reads back as null.
void VSSceneUIComponentHolder::Set(const std::string& field, SceneObject* object) {
    mFields[field] = object != nullptr ? object->Weak() : std::weak_ptr<SceneObject>();
}

// Gives null for an unknown field, an empty one and an object already destroyed alike. The
// returned pointer does not keep the object alive.
SceneObject* VSSceneUIComponentHolder::Get(const std::string& field) const {
    auto found = mFields.find(field);
    return found == mFields.end() ? nullptr : found->second.lock().get();
}

// ---- dictionary --------------------------------------------------------------------------------------

void VSSceneUIDictionary::InstallFactory() {
    // Hands the base dictionary the function that creates this class, so the base needs no
    // knowledge of the VS type.
    UIDictionary::SetVSFactory(&MakeVSDictionary);
}

std::string VSSceneUIDictionary::UIGetOwnerPlayerID() const {
    return mOwnerID;
}

std::string VSSceneUIDictionary::UIGetEnemyPlayerID() const {
    return mEnemyID;
}

// Refuses a null view with an exception instead of storing it. That ends the whole registration,
// and TableTick then undoes what was done so far.
void VSSceneUIDictionary::Add(const std::string& key, SceneObject* object) {
    if (object == nullptr)
        throw GameplayEngine::QVException("No view for " + key);
    AddFixed(key, object->Weak());
}

// Lets a chosen registration step fail on purpose. The name is cleared before the throw, so the
// step fails once and the next attempt gets past it.
void VSSceneUIDictionary::Step(const std::string& name) {
    if (mFailAtStep == name) {
        mFailAtStep.clear();
        throw GameplayEngine::QVException("Registration step " + name + " failed");
    }
}

// Creates a template's object under the dictionary's own object and makes sure it has a panel to
// carry the depth. A missing template throws.
SceneObject* VSSceneUIDictionary::CreateObjectFromPrefab(const std::string& templatePath, int panelDepth) {
    RegisterVSTemplates(GetRuntime());
    SceneObject* object = GetRuntime().Templates().Instantiate(templatePath, &Object());
    if (object == nullptr)
        throw GameplayEngine::QVException("No template " + templatePath);
    object->SetLocalScale({1, 1, 1});
    auto* panel = object->GetComponent<Platform::UI::UIPanel>();
    if (panel == nullptr)
        panel = object->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = panelDepth;
    // Recorded before the caller registers the object, so OnUIComponentUnregister can remove it
    // even if a later step throws.
    mCreated.push_back(object->Weak());
    return object;
}

// Creates a dialog at depth 1000 and files it under its key. If the template carries a view
// component, that component also receives the child keys, to set up its inner buttons in this
// dictionary; a template without one is only filed.
SceneObject* VSSceneUIDictionary::RegisterUIFromPrefab(const std::string& key,
                                                       const std::string& templatePath,
                                                       const std::vector<std::string>& childKeys) {
    SceneObject* object = CreateObjectFromPrefab(templatePath, 1000);
    Add(key, object);
    if (auto* view = object->GetComponent<GameObjectComponentBase>())
        view->InitChildComponents(*this, key, childKeys);
    return object;
}

void VSSceneUIDictionary::RegisterButtons(VSSceneUIComponentHolder& holder) {
    Add(OwnerUID() + "_TurnEndButton", holder.Get("TurnEndButton"));
    Add("SeizePowerButton", holder.Get("SeizePowerButton"));
    Add("GameSpeedButton", holder.Get("GameSpeedButton"));
}

// Rebuilds the board's location views, one for each pile in the table reader's order. Without a
// parent object or without piles it returns quietly and SceneLocationsInitialized is not set.
void VSSceneUIDictionary::RegisterLocations(VSSceneUIComponentHolder& holder) {
    SceneObject* parent = holder.Get("VSLocationParentObject");
    const std::vector<std::string> piles = TableReader().ScenePileIDs();
    if (parent == nullptr || piles.empty())
        return;
    // Any location view of an earlier attempt goes, and each pile gets one view again: a retry after a
    // failure must not leave the board empty.
    for (SceneObject* child : std::vector<SceneObject*>(parent->Children())) {
        // Detached before being destroyed, so the grid below no longer counts the old view even
        // while its destruction is pending.
        child->SetParent(nullptr, false);
        child->Destroy();
    }
    int n = 0;
    for (const std::string& id : piles) {
        QVLogger::Info(QVString::Format("Register VS Scene location {0}", {id}));
        RegisterVSTemplates(GetRuntime());
        SceneObject* view =
            GetRuntime().Templates().Instantiate("Prefab/UIPrefab/VSScene/vs_location", parent);
        view->SetName("vs_location_" + std::to_string(++n));
        view->SetLocalScale({1, 1, 1});
        mCreated.push_back(view->Weak());
        Add(id, view);
    }
    if (auto* grid = parent->GetComponent<Platform::UI::UIGrid>()) {
        grid->Reposition();
        Vec3 position = parent->LocalPosition();
        // Shifts the parent left by half the span between the first and last cell, which centres a
        // row that grows to the right. With 5 piles and a cell width of 200 that is -200 * 4 / 2 =
        // -400; a single pile gives 0. The early return on an empty list keeps the unsigned size()
        // - 1 from wrapping round.
        position.x = -grid->mCellWidth * static_cast<float>(piles.size() - 1) / 2;
        parent->SetLocalPosition(position);
    }
    SceneLocationsInitialized = true;
}

// Reads both player IDs afresh and builds the view keys from them: owner p1 gets p1,
// HandCardPile_p1 and CardDeckPile_p1. An empty enemy ID skips the enemy's three entries, since
// there would be no ID to build keys from.
void VSSceneUIDictionary::RegisterPlayers(VSSceneUIComponentHolder& holder) {
    mOwnerID = TableReader().OwnerID();
    mEnemyID = TableReader().EnemyID();
    Add(mOwnerID, holder.Get("PlayerMyself"));
    Add("HandCardPile_" + mOwnerID, holder.Get("HandPileMyself"));
    Add("CardDeckPile_" + mOwnerID, holder.Get("CardDeckMyself"));
    if (!mEnemyID.empty()) {
        Add(mEnemyID, holder.Get("PlayerEnemy"));
        Add("HandCardPile_" + mEnemyID, holder.Get("HandPileEnemy"));
        Add("CardDeckPile_" + mEnemyID, holder.Get("CardDeckEnemy"));
    }
}

// Files dialogs of two kinds: objects that already stand in the scene, taken from the holder, and
// objects made from templates. One template may serve several keys, as with the two inspect
// dialogs, and each key then gets an object of its own.
void VSSceneUIDictionary::RegisterDialogs(VSSceneUIComponentHolder& holder) {
    Add("SeizePowerConfirmationDialog", holder.Get("VSSeizePowerDialog"));
    Add("SeizePowerConfirmationDialog_DialogOKButton", holder.Get("VSSeizePowerDialogYesButton"));
    Add("SeizePowerConfirmationDialog_DialogDismissButton", holder.Get("VSSeizePowerDialogDismissButton"));
    SceneObject* result = RegisterUIFromPrefab("VSGameResultDialog", "Prefab/UIPrefab/game_result_dialog");
    if (auto* view = result->GetComponent<ClassicGameResultDialogComponent>()) {
        SceneObject* sceneObject = holder.Get("VSSceneManagerComp");
        // The result dialog needs a way back to this scene's controller. It is set to null if the
        // holder has no such object.
        view->ParentGameplayScene =
            sceneObject != nullptr ? sceneObject->GetComponent<VSSceneManager>() : nullptr;
    }
    RegisterUIFromPrefab("VSAuditSkill_VSAuditDialog",
                         "Prefab/UIPrefab/VSScene/vs_select_character_card_dialog");
    Add("VSAuditSkill_DiscardCardButtonSet_DialogOKButton", holder.Get("VSAuditOkButton"));
    Add("VSAuditSkill_DiscardCardButtonSet_DialogDismissButton", holder.Get("VSAuditSkipButton"));
    RegisterUIFromPrefab("UIInstructor", "Prefab/UIPrefab/VSScene/vs_plot_ui");
    RegisterUIFromPrefab("VSInspectMaxSkill_InspectResultDialog",
                         "Prefab/UIPrefab/VSScene/vs_inspect_dialog");
    RegisterUIFromPrefab("VSInspectRandomSkill_InspectResultDialog",
                         "Prefab/UIPrefab/VSScene/vs_inspect_dialog");
    // The child keys begin with the dialog's own key, which keeps the buttons of dialogs built
    // from the same template apart.
    RegisterUIFromPrefab(
        "VSBeheadSkill_VSBeheadDialog", "Prefab/UIPrefab/VSScene/vs_scene_card_select_dialog",
        {"VSBeheadSkill_VSBeheadDialog_VSBeheadOKBtn", "VSBeheadSkill_VSBeheadDialog_DialogDismissButton",
         "VSBeheadSkill_VSBeheadDialog_SceneTargetSkipButton"});
    RegisterUIFromPrefab("CourtSettlementSkill_VSCourtSettlementCardDiscardDialog",
                         "Prefab/UIPrefab/VSScene/vs_scene_card_select_dialog",
                         {"CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_VSCourtCardSelectOKBtn",
                          "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_DialogDismissButton",
                          "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_SceneTargetSkipButton"});
    RegisterUIFromPrefab("VSRectifyDialog_VSRectifySkill",
                         "Prefab/UIPrefab/VSScene/vs_single_pile_target_confirm_dialog",
                         {"VSRectifyDialog_VSRectifySkill_VSRectifyOKBtn",
                          "VSRectifyDialog_VSRectifySkill_DialogDismissButton",
                          "VSRectifyDialog_VSRectifySkill_SceneTargetSkipButton"});
    RegisterUIFromPrefab(
        "VSSlutDialog_VSSlutSkill", "Prefab/UIPrefab/VSScene/vs_single_pile_target_confirm_dialog",
        {"VSSlutDialog_VSSlutSkill_VSSlutOKBtn", "VSSlutDialog_VSSlutSkill_DialogDismissButton",
         "VSSlutDialog_VSSlutSkill_SceneTargetSkipButton"});
    RegisterUIFromPrefab("VSRobSkill_RobDialog", "Prefab/UIPrefab/VSScene/vs_hand_card_select_dialog",
                         {"VSRobSkill_RobDialog_robOKBtn", "VSRobSkill_RobDialog_dismissBtn"});
    Add("VSRobSkill_RobDialog_returnBtn", holder.Get("VSRobReturnCardButton"));
    Add("SceneSettlementConfirmButton", holder.Get("VSSceneSettlementConfirmBtn"));
    Add("VSGameplayManager", holder.Get("VSGameManagerComp"));
    // The tip strip polls the tips itself and is not bound to a component.
    SceneObject* strip = CreateObjectFromPrefab("Prefab/UIPrefab/VSScene/vs_tipmessage", 998);
    if (auto* tips = strip->GetComponent<VSSceneTipMessageCollection>())
        tips->mIsUIReady = [this] { return IsGameplayUIInitFinish(); };
}

// The three skills share one effect object, so an update for any of these keys arrives at the same
// view.
void VSSceneUIDictionary::RegisterOthers(VSSceneUIComponentHolder& holder) {
    for (const char* key : {"VSProtectSkill", "VSScapegoatSkill", "VSSilentSkill"})
        Add(key, holder.Get("VSHoldSkillEffectComp"));
}

// Runs the registration steps in a fixed order and lets exceptions pass to the caller. The
// finished flag is set after the last step, so it stays unset when a step throws. A missing holder
// stops it before anything is registered.
void VSSceneUIDictionary::OnUIComponentRegister() {
    SceneObject* holderObject = GetRuntime().FindByName("VSUIComponentHolder", true);
    VSSceneUIComponentHolder* holder =
        holderObject != nullptr ? holderObject->GetComponent<VSSceneUIComponentHolder>() : nullptr;
    if (holder == nullptr)
        throw GameplayEngine::QVException("No VSUIComponentHolder in the scene");
    Step("buttons");
    RegisterButtons(*holder);
    Step("locations");
    RegisterLocations(*holder);
    Step("players");
    RegisterPlayers(*holder);
    Step("dialogs");
    RegisterDialogs(*holder);
    Step("others");
    RegisterOthers(*holder);
    QVLogger::Info("UI components registration has finished");
    mIsVSGameplayInitializationFinished = true;
}

// Undoes a complete or a partial registration. Only views listed in mCreated are destroyed; the
// holder's objects belong to the scene and merely lose their entries, so a later attempt can
// register them again.
void VSSceneUIDictionary::OnUIComponentUnregister() {
    PropertyIDToGameObjectDict.clear();
    for (const auto& weak : mCreated) {
        if (auto object = weak.lock()) {
            object->SetParent(nullptr, false);
            object->Destroy();
        }
    }
    mCreated.clear();
    SceneLocationsInitialized = false;
    mIsVSGameplayInitializationFinished = false;
}

// Leaves out views that are gone and those still present but already marked for destruction.
std::vector<SceneObject*> VSSceneUIDictionary::CreatedViews() const {
    std::vector<SceneObject*> views;
    for (const auto& weak : mCreated) {
        if (auto object = weak.lock(); object && !object->DestroyPending())
            views.push_back(object.get());
    }
    return views;
}

void VSSceneUIDictionary::ApplyChangesToView(const GameplayEngine::ComponentBase& component) {
    ++mViewUpdates;
    UIDictionary::ApplyChangesToView(component);
}

// ---- controller --------------------------------------------------------------------------------------

VSSceneManager::VSSceneManager() = default;
// Defaulted here, where StreamUpdate.h is included, so that the unique_ptr to the stream updater
// can delete a complete type.
VSSceneManager::~VSSceneManager() = default;

// Guide mode covers story battles and battles against the AI; only the former count as a rematch.
// The answer picks the exit texts and where quitting leads.
bool VSSceneManager::mIsStoryRematch() const {
    return DataCtr::Instance().isGuideMode && !DataCtr::Instance().isVSAIMode;
}

// AllowLaunchThrough skips the login check. The base set-up comes before Initialize, which does
// the VS table's own part.
void VSSceneManager::StartInternal() {
    if (!AllowLaunchThrough)
        CheckLoginStatus();
    InitializeBase();
    Initialize();
}

// Sets up the replay controls, the engine side and the labels, and ends the loading display last,
// when the rest is in place.
void VSSceneManager::Initialize() {
    DataCtr& data = DataCtr::Instance();
    if (ReplayShadow != nullptr)
        ReplayShadow->SetActive(data.isReplayMode);
    if (GameSpeedButton != nullptr)
        GameSpeedButton->SetActive(data.isReplayMode);
    InitGameplayEngine();
    if (ExitGameButtonLabel != nullptr) {
        const std::string key = mIsStoryRematch() ? "LABEL_EXIT_REMATCH" : "LABEL_EXIT_ROOM";
        const std::string text = WordParser::Instance().getText(key);
        // A text equal to its key is taken as not found, so the button reads "Exit" instead of
        // showing the raw key.
        ExitGameButtonLabel->SetText(text == key ? std::string("Exit") : text);
    }
    ShowMatchInfo();
    QVLogger::Info("Going to remove loading dialog after initialization");
    OnLoadingFinish();
}

// Needs an existing dictionary, which the stream updater is built on. Guide mode starts its match
// right here and throws if there is no offline host; a replay is started later, by the first
// TableTick.
void VSSceneManager::InitGameplayEngine() {
    QVLogger::Info("Begin to init component at Nimbo UI side");
    UIDictionary* binding = UIDictionary::Instance();
    localStreamUpdater = std::make_unique<GameplayEngine::StreamUpdateNimboUI>(*binding);
    DataCtr& data = DataCtr::Instance();
    if (data.isGuideMode) {
        auto host = TableServices::Current().mOfflineHost;
        if (host == nullptr)
            throw GameplayEngine::QVException("No offline match host for the guide battle " +
                                              data.GuideBattleScriptFolder);
        // Keeps the speed at 1 or more: an absent setting gives 1, and a stored 0 or -3 is raised
        // to 1.
        const int speed = std::max(1, GameplayEngine::SettingsReader::GetInt("REPLAY_SPEED", 1));
        mMainInstance = host->StartGuideBattle(data.GuideBattleScriptFolder, data.UserData.UID(), speed);
        binding->SetMainGameplayInstance(mMainInstance);
        isGameplayInitialized = mMainInstance != nullptr;
    }
    SkillEffectManager::Instance(GetRuntime()).mResolveTarget = &ResolveEffectTarget;
    QVLogger::Info("Initialization of UI side Gameplay instance has finished");
}

// Thins out the table ticks by comparing the time gathered with twice the current frame time. At a
// steady 0.02 s the timer grows through 0.02, 0.04 and 0.06 on three calls; 0.04 is not above the
// limit of 0.04, but 0.06 is, so the fourth call returns true and starts again from 0.
bool VSSceneManager::AdvanceTickTimer(double frameTime) {
    if (timer > 2 * frameTime) {
        timer = 0;
        return true;
    }
    timer += frameTime;
    return false;
}

void VSSceneManager::OnUpdateInternal() {
    if (AdvanceTickTimer(GetRuntime().Clock().DeltaTime()))
        TableTick();
}

void VSSceneManager::RegisterUIComponent() {
    QVLogger::Info("Begin UI Register");
    UIDictionary::Instance()->OnUIComponentRegister();
}

// Renders only when both the updater and a match exist; before that a call does nothing.
void VSSceneManager::UpdateUIComponent() {
    if (localStreamUpdater != nullptr && mMainInstance != nullptr)
        localStreamUpdater->RenderUpdate(mMainInstance.get());
}

void VSSceneManager::SetReplayStarter(ReplayStarter starter) {
    ReplayStarterSlot() = std::move(starter);
}

void VSSceneManager::StartReplay() {
    // Set before anything can go wrong, so that a missing starter or a failed start is not
    // repeated on each tick.
    isReplayStarted = true;
    const std::string replay = DataCtr::Instance().PlayerChooseToPlay;
    QVLogger::Info("Start the replay " + replay);
    if (!ReplayStarterSlot()) {
        QVLogger::Error("No replay can be played on this table: " + replay);
        return;
    }
    try {
        // On an exception the instance becomes null. That null is still passed to the dictionary,
        // and isGameplayInitialized turns out false.
        mMainInstance = ReplayStarterSlot()(replay);
    } catch (const std::exception& failure) {
        QVLogger::Error("Fail to start the replay " + replay + ": " + failure.what());
        mMainInstance = nullptr;
    }
    if (UIDictionary* binding = UIDictionary::Instance())
        binding->SetMainGameplayInstance(mMainInstance);
    isGameplayInitialized = mMainInstance != nullptr;
    ReplayTable::EnterReplayMode(*this, {"ExitButton", "GameSpeedButton"}, nullptr);
}

// One round of table work: start a pending replay, register the views if that has not been done,
// then render. Without a match or a dictionary it only resets the timer and waits for a later
// tick.
void VSSceneManager::TableTick() {
    if (!isReplayStarted && DataCtr::Instance().isReplayMode)
        StartReplay();
    UIDictionary* binding = UIDictionary::Instance();
    if (mMainInstance == nullptr || binding == nullptr) {
        timer = 0;
        return;
    }
    bool hasPlayers = false;
    {
        // The engine state stays locked while the player list is checked and the views are
        // registered, so both see the same state. The lock ends with this block, before
        // UpdateUIComponent runs; hasPlayers carries the result out.
        auto lock = binding->LockEngineState();
        GameplayEngine::GameplayManagerBase* manager = mMainInstance->GetGameplayManager();
        // An owner is required as well as a filled player list, because the registration builds
        // keys from the owner's ID.
        hasPlayers =
            manager != nullptr && !manager->GetPlayerList().empty() && manager->GetOwner() != nullptr;
        if (hasPlayers && !isInitFinish) {
            try {
                RegisterUIComponent();
                // Reached only if no step threw. Otherwise the flag stays false, and the next tick
                // that finds players tries again.
                isInitFinish = true;
            } catch (const std::exception& failure) {
                ++mRegistrationFailures;
                // Clears the half-made registration first, so the next attempt does not add to
                // leftover views.
                binding->OnUIComponentUnregister();
                QVLogger::Error("Fail to register the UI components");
                const std::string text =
                    std::string(failure.what()) + ":" + GameplayEngine::QVException::CurrentStackTrace();
                QVLogger::Error(text);
                GameplayEngine::QVExceptionWorker::SetException(text);
                timer = 0;
                return;
            }
        }
    }
    if (hasPlayers) {
        UpdateUIComponent();
        ShowEffectsUnlessResult();
    }
    timer = 0;
}

// Hides the effect camera while the result window is open and shows it again once the window is
// closed. It runs after each render, so it follows the state that was just drawn.
void VSSceneManager::ShowEffectsUnlessResult() {
    // The match result goes over everything: the effects still queued for the match's end play on
    // unseen instead of covering the result window for several seconds.
    UIDictionary* binding = UIDictionary::Instance();
    SceneObject* result =
        binding != nullptr ? binding->GetGameObjectByPropertyId("VSGameResultDialog") : nullptr;
    SceneObject* window = result != nullptr ? result->FindChild("Window") : nullptr;
    SceneObject* effects = UICamera != nullptr ? UICamera->FindChild("EffectCamera") : nullptr;
    if (window == nullptr || effects == nullptr)
        return;
    // The window counts as open only if its parents are active too. The effect camera's own flag
    // is compared with that, so SetActive is called only on a change.
    const bool resultOpen = window->ActiveInHierarchy();
    if (effects->ActiveSelf() == resultOpen)
        effects->SetActive(!resultOpen);
}

// Ignored until registration is done, as the owner's panel is not bound before then. The emoji is
// shown for the owner.
void VSSceneManager::OnSendEmojiMessage(int emojiId) {
    if (!isInitFinish)
        return;
    OnDisplayEmoji(TableReader().OwnerID(), emojiId);
}

// Asks for confirmation in guide and replay mode. With a live connection, meaning a socket that is
// not in dry run, it returns at once and shows nothing. A battle against the AI gets the online
// game's question, a story battle the guide's question with the rematch label on its button.
void VSSceneManager::OnPlayerTryToQuitGame() {
    auto socket = Socket();
    if (socket != nullptr && !socket->DryRun())
        return;
    DataCtr& data = DataCtr::Instance();
    if (data.isGuideMode) {
        OnDisplayingNotice(
            data.isVSAIMode ? "ENSURE_QUIT_ONLINE_GAME" : "ENSURE_QUIT_GUIDE_GAME",
            mIsStoryRematch() ? "LABEL_EXIT_REMATCH" : "CONFIRM_EXIT", [this] { OnPlayerChoosesToQuit(); },
            "CANCEL_LOGOUT", nullptr);
    } else if (data.isReplayMode) {
        OnDisplayingNotice(
            "GUIDE_ENSURE_REPLAY", "CONFIRM_EXIT", [this] { OnPlayerChoosesToQuit(); }, "REPLAY_CONTINUE",
            nullptr);
    }
}

// Cleans up and leaves the scene. Without a live connection a failed cleanup is logged and the
// player still gets away; a story battle then leads back to the story, and the other cases end at
// the main menu.
void VSSceneManager::OnPlayerChoosesToQuit() {
    auto socket = Socket();
    if (socket != nullptr)
        socket->SetPlayerChoosesToCloseConnection(true);
    GameplayEngine::QVExceptionWorker::RestException();
    OnLoadingStart(false, true);
    DataCtr& data = DataCtr::Instance();
    if (socket == nullptr || socket->DryRun()) {
        // Read before the cleanup, since the answer depends on the mode flags. isGuideMode is set
        // again below for the way back into the story.
        const bool rematch = mIsStoryRematch();
        try {
            data.RoomData.RoomState = -1;
            CleanGameplayData(true);
            if (socket != nullptr)
                socket->Disconnect(false);
        } catch (const std::exception& failure) {
            QVLogger::Error("Unknown things happen when trying to clean game play data in dry run mode");
            QVLogger::Error(failure.what());
            QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace());
        }
        if (rematch) {
            // The story rewinds six steps unless the user's own play count is stored; it never goes
            // below the first step.
            const int fallback = std::max(0, data.GuideModePlayCount - 6);
            Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings;
            const std::string key = data.UserData.RealUID + "GuidePlayCount";
            // The fallback serves as the default for the lookup, so a count stored under the
            // user's key takes precedence over it.
            data.GuideModePlayCount =
                stored != nullptr ? static_cast<int32_t>(stored->GetInt(key, fallback)) : fallback;
            data.isGuideMode = true;
            QVLogger::Info(QVString::Format("Player Chooses Rematch. GuideModePlayCount: {0}",
                                            {data.GuideModePlayCount}));
            LeaveTo(SceneControllerBase::STORY);
            // Returns here so that the move to the main menu below does not override the story.
            return;
        }
    } else {
        QVLogger::Info("Player chooses to quit the game");
        data.RoomData.RoomState = -1;
        CleanGameplayData(true);
    }
    LeaveTo(SceneControllerBase::MAIN_MENU);
}

// Takes back the selection of the owner's hand cards and of the cards at each location. It does so
// by clicking a selected card once more, so it depends on that click working as a toggle.
void VSSceneManager::OnResetCardDisplayStatus() {
    if (!isInitFinish)
        return;
    QVLogger::Info("OnResetCardDisplayStatus");
    UIDictionary* binding = UIDictionary::Instance();
    const auto unselect = [binding](const std::string& id) {
        SceneObject* object = binding != nullptr ? binding->GetGameObjectByPropertyId(id) : nullptr;
        // IDs without a view, or with a view of another type, are passed over. The IsCardClicked
        // test matters because a click on an unselected card would select it.
        auto* view = object != nullptr ? object->GetComponent<VSSceneCardComponent>() : nullptr;
        if (view != nullptr && view->IsCardClicked())
            view->OnUIClickCard();
    };
    for (const std::string& id : TableReader().OwnerHandCards()) {
        QVLogger::Info(QVString::Format("Reset Hand {0}", {id}));
        unselect(id);
    }
    for (const std::string& scene : TableReader().ScenePileIDs()) {
        for (const std::string& id : TableReader().LocationCards(scene)) {
            QVLogger::Info(QVString::Format("Reset Scene {0}", {id}));
            unselect(id);
        }
    }
}

void VSSceneManager::OnDestroyInternal() {
    OnDestroyBase();
}

PALACE_REGISTER_COMPONENT(VSSceneUIComponentHolder, "VSSceneUIComponentHolder")
PALACE_REGISTER_COMPONENT(VSSceneUIDictionary, "VSSceneUIDictionary")
PALACE_REGISTER_COMPONENT(VSSceneManager, "VSSceneManager")

} // namespace PalaceClient::VS
