/*
 * Runs the common part of a scene controller: its life cycle, the pending engine exception, the
 * shared dialogs and the scene switches. Each update handles the pending exception first, which
 * may open a notice and upload a log, and then runs the subclass's own update. Dialogs are made on
 * demand and held through weak pointers, so one that has been destroyed is made again at its next
 * use. The switches are static, and those that pass data to the next scene write it to DataCtr
 * before asking for that scene. Calls to other subsystems go through the replaceable functions in
 * SceneServices::Current().
 */
#include "client/foundation/SceneControllerBase.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/AdManage.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/DevProdSwitch.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/SoundTrackMgr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/MatchFolder.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVExceptionWorker;
using GameplayEngine::QVLogger;

namespace {

// The recording lambdas look up Current() when they are called, not when they are made, so
// building the services does not re-enter the static that is still being set up.
// mGetUnacknowledgedRewards and mInitializeShop are left empty here, so their callers must test
// them first.
SceneServices MakeRecording() {
    SceneServices services;
    auto record = [](std::string call) { SceneServices::Current().mCalls.push_back(std::move(call)); };
    services.mInsertMetricsUpdate = [record](const std::string& counter) { record("metrics:" + counter); };
    services.mSendExceptionMsg = [record](const std::string& message) { record("exception:" + message); };
    services.mUploadLog = [record](const std::string& comment, bool screenshot) {
        record("upload:" + comment + (screenshot ? " +screenshot" : ""));
    };
    services.mSocketDryRun = [record] { record("socket:dry-run"); };
    services.mVSAIMatchPath = [] { return std::string("VSAI/match_1"); };
    services.mGameModeOf = [](const std::string& path) {
        try {
            return static_cast<int>(GameplayEngine::MatchFolder::GetGameMode(path));
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("Cannot tell the game mode of ") + path + ": " + failure.what());
            // A folder whose mode cannot be read counts as mode 0, so SwitchToTableScene opens the
            // classic table for it instead of the error reaching the caller.
            return 0;
        }
    };
    return services;
}

std::string Prefix(const std::string& text, std::size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

} // namespace

SceneServices& SceneServices::Current() {
    static SceneServices services = MakeRecording();
    return services;
}

// Assigns over the one static object, so references taken from Current() earlier stay valid, while
// installed functions are dropped and mCalls starts empty again.
void SceneServices::ResetToRecording() {
    Current() = MakeRecording();
}

// ---- life cycle ----

void SceneControllerBase::StartController() {
    QVLogger::Debug(ControllerName() + " Starts");
    StartInternal();
}

void SceneControllerBase::UpdateController() {
    QVExceptionChecker();
    OnUpdateInternal();
}

void SceneControllerBase::DestroyController() {
    OnDestroyInternal();
    QVLogger::Debug(ControllerName() + " is destroyed");
}

// There is no default behaviour: calling this on a controller that does not override it throws,
// with the controller's name in the text.
void SceneControllerBase::Initialize() {
    throw GameplayEngine::QVNotImplementedException(ControllerName() + ".Initialize is not implemented");
}

// ---- the pending engine exception ----

void SceneControllerBase::QVExceptionChecker() {
    if (!QVExceptionWorker::PeekException().mShowException) {
        return;
    }
    const QVExceptionWorker::PendingException pending = QVExceptionWorker::TakeException();
    // An exception raised again on every frame opens one dialog, not one per frame. Only the last
    // text is remembered, so the sequence A, A, B, A opens three dialogs. The full text is
    // compared, before the cut to EXCEPTION_TEXT_LIMIT, so two long messages that differ only near
    // the end count as different.
    if (pending.mQVExceptionMessage.empty() || pending.mQVExceptionMessage == mLastExceptionStr) {
        return;
    }
    // Must be lowered before the dialog call, because DisplayErrorMessageDialog reads the flag to
    // decide on the automatic upload and then raises it again.
    isExceptionUploaded = false;
    mLastExceptionStr = pending.mQVExceptionMessage;
    DisplayErrorMessageDialog(Prefix(pending.mQVExceptionMessage, EXCEPTION_TEXT_LIMIT));
}

void SceneControllerBase::DisplayErrorMessageDialog(const std::string& errorMessage) {
    // The player sees the WordParser text, while the upload below sends the message as it was
    // passed in, so the report keeps the engine's wording.
    const std::string shown = WordParser::Instance().getErrorMessage(errorMessage);
    // Both handlers capture this, and OnDisplayingNotice also keeps copies in mNotices, so they
    // may be called only while this controller exists.
    OnDisplayingNotice(
        shown, STR_OKAY_I_KNOW, [this] { HideExceptionDialog(); }, "INVESTIGATE",
        [this] { OnPlayerChoosesToUploadLog(); });
    // Only a dialog the checker opened for a new message uploads by itself.
    if (!isExceptionUploaded) {
        OnPlayerSendMessageViaSlack(errorMessage, true);
        isExceptionUploaded = true;
    }
}

void SceneControllerBase::HideExceptionDialog() {
    QVLogger::Info("HideExceptionDialog");
    QVExceptionWorker::RestException();
}

// The loading screen brackets the send. The service functions are called directly, so the screen
// closes as soon as they return, whether or not work they started has ended.
void SceneControllerBase::OnPlayerChoosesToUploadLog() {
    OnLoadingStart(true, false);
    OnPlayerSendMessageViaSlack(
        Prefix(QVExceptionWorker::PeekException().mQVExceptionMessage, EXCEPTION_TEXT_LIMIT), true);
    OnLoadingFinish();
    HideExceptionDialog();
}

// The message and the log go out as two separate calls, and each is skipped when its service is
// not installed.
void SceneControllerBase::OnPlayerSendMessageViaSlack(const std::string& message, bool sendScreenshot) {
    SceneServices& services = SceneServices::Current();
    if (services.mSendExceptionMsg) {
        services.mSendExceptionMsg(message);
    }
    if (services.mUploadLog) {
        services.mUploadLog("Upload log manually", sendScreenshot);
    }
}

// ---- shared dialogs ----

std::function<bool(const std::string&)>& SceneControllerBase::ScreenCapture() {
    static std::function<bool(const std::string&)> capture;
    return capture;
}

Platform::SceneObject* SceneControllerBase::MakeDialog(const char* templatePath,
                                                       const std::string& missingCameraError, bool placeNow) {
    Platform::Runtime& runtime = GetRuntime();
    // Registering on the first miss means no scene has to set up the shared templates beforehand.
    if (!runtime.Templates().Exists(templatePath)) {
        SharedDialogTemplates::Register(runtime);
    }
    Platform::SceneObject* dialog = LoadCtr::Instance()->LoadPrefabAsset(templatePath);
    // Null leaves the caller's weak pointer unset, so the next Ensure call tries to load the
    // dialog again.
    if (dialog == nullptr) {
        return nullptr;
    }
    auto place = [dialog](Platform::SceneObject* camera) {
        dialog->SetParent(camera, false);
        dialog->SetLocalPosition({0, 0, 0});
        dialog->SetLocalScale({1, 1, 1});
    };
    if (UI2DCamera != nullptr) {
        place(UI2DCamera);
        return dialog;
    }
    // Example: a loading dialog made first with no camera logs the error, finds "Camera" and stays
    // unparented because placeNow is false. A notice dialog made afterwards goes under that camera
    // with no error. If the search finds nothing, the next dialog logs and searches again.
    QVLogger::Error(missingCameraError);
    UI2DCamera = runtime.FindByName("Camera");
    if (placeNow && UI2DCamera != nullptr) {
        place(UI2DCamera);
    }
    return dialog;
}

void SceneControllerBase::EnsureLoadingDialog() {
    // The pointer is expired both before first use and after the dialog object is destroyed, so
    // one test covers making and remaking. The controller does not keep the dialog alive; the
    // other Ensure methods work the same way.
    if (!mLoadingDialog.expired()) {
        return;
    }
    if (Platform::SceneObject* dialog =
            MakeDialog(SharedDialogTemplates::LOADING, "Please assign the camera!!!!", false)) {
        mLoadingDialog = dialog->Weak();
    }
}

void SceneControllerBase::EnsureNoticeDialog() {
    if (!mNoticeDialog.expired()) {
        return;
    }
    if (Platform::SceneObject* dialog =
            MakeDialog(SharedDialogTemplates::NOTICE,
                       "Please assign the camera for " + Object().Name() + "!!!!", true)) {
        mNoticeDialog = dialog->Weak();
    }
}

void SceneControllerBase::EnsureRewardDialog() {
    if (!mRewardDialog.expired()) {
        return;
    }
    if (Platform::SceneObject* dialog =
            MakeDialog(SharedDialogTemplates::REWARD, "Please assign the camera!!!!", false)) {
        // Starts hidden, because ShowRewardDialog makes the dialog before the answer is known, and
        // an empty or failed answer must leave nothing on the screen.
        dialog->SetActive(false);
        mRewardDialog = dialog->Weak();
    }
}

// The lock ends on return, so the raw pointer is good only for immediate use and should not be
// stored. It is null when the dialog was not made, was destroyed or lacks the component.
NewLoadingDialogMgr* SceneControllerBase::LoadingDialog() const {
    auto dialog = mLoadingDialog.lock();
    return dialog ? dialog->GetComponent<NewLoadingDialogMgr>() : nullptr;
}

NewNoticeDialogManager* SceneControllerBase::NoticeDialog() const {
    auto dialog = mNoticeDialog.lock();
    return dialog ? dialog->GetComponent<NewNoticeDialogManager>() : nullptr;
}

RewardDialogManagr* SceneControllerBase::RewardDialog() const {
    auto dialog = mRewardDialog.lock();
    return dialog ? dialog->GetComponent<RewardDialogManagr>() : nullptr;
}

void SceneControllerBase::OnLoadingStart(bool isBackgroundClear, bool isDisplayingRandomTips) {
    QVLogger::Info("OnLoadingStart");
    // Counts starts and is not lowered by OnLoadingFinish, whereas mLoadingShown is a plain flag:
    // two starts and one finish leave a count of 2 and nothing shown. Both are set before the
    // dialog is made, so they hold even if its template cannot be loaded.
    ++mLoadingPhases;
    mLoadingShown = true;
    EnsureLoadingDialog();
    if (NewLoadingDialogMgr* dialog = LoadingDialog()) {
        dialog->OnLoadingStart(isBackgroundClear, isDisplayingRandomTips);
    }
}

void SceneControllerBase::OnLoadingFinish() {
    mLoadingShown = false;
    EnsureLoadingDialog();
    if (NewLoadingDialogMgr* dialog = LoadingDialog()) {
        dialog->OnLoadingFinish();
    }
    QVLogger::Info("OnLoadingFinish");
}

void SceneControllerBase::OnDisplayingNotice(const std::string& message, const std::string& leftText,
                                             std::function<void()> leftHandler, const std::string& rightText,
                                             std::function<void()> rightHandler) {
    // Recorded before the checks below, so Notices() also lists requests that no dialog showed.
    // The handlers are copied here because they are moved into the dialog further down; this step
    // must stay first.
    mNotices.push_back({message, leftText, leftHandler, rightText, rightHandler});
    // A controller that is being destroyed must not create a new dialog object.
    if (Object().DestroyPending()) {
        return;
    }
    EnsureNoticeDialog();
    if (NewNoticeDialogManager* dialog = NoticeDialog()) {
        dialog->SetMessageAndDelegate(message, leftText, std::move(leftHandler), rightText,
                                      std::move(rightHandler));
    }
}

void SceneControllerBase::OnGoToShop() {
    SceneServices& services = SceneServices::Current();
    if (services.mInsertMetricsUpdate) {
        services.mInsertMetricsUpdate("ShopSceneCnt");
    }
    // The shop object is built once and reused while it lives, but the metric above and the
    // initialization below run on every opening.
    if (mShop.expired()) {
        if (!GetRuntime().Templates().Exists(SharedDialogTemplates::SHOP)) {
            SharedDialogTemplates::Register(GetRuntime());
        }
        Platform::SceneObject* shop = LoadCtr::Instance()->LoadPrefabAsset(SharedDialogTemplates::SHOP);
        if (shop == nullptr) {
            return;
        }
        if (UI2DCamera == nullptr) {
            UI2DCamera = GetRuntime().FindByName("Camera");
        }
        if (UI2DCamera != nullptr) {
            shop->SetParent(UI2DCamera, false);
        }
        shop->SetLocalScale({1, 1, 1});
        mShop = shop->Weak();
    }
    auto shop = mShop.lock();
    // The shop screen's controller sits on the first child and fills the panel when it opens.
    if (services.mInitializeShop && shop->ChildCount() > 0) {
        // Runs before the shop is activated, so the panel is filled by the time it becomes
        // visible.
        services.mInitializeShop(*shop->Child(0));
    }
    shop->SetActive(true);
}

void SceneControllerBase::ShowRewardDialog() {
    EnsureRewardDialog();
    StartRoutine(RewardRequest());
}

Platform::Routine SceneControllerBase::RewardRequest() {
    SceneServices& services = SceneServices::Current();
    if (!services.mGetUnacknowledgedRewards) {
        QVLogger::Error("Failed to get rewards");
        co_return;
    }
    // The answer may come after this scene is gone, so it lands in state the routine shares.
    struct Pending {
        bool mFinished = false;
        std::optional<UnacknowledgedRewards> mAnswer;
    };
    auto pending = std::make_shared<Pending>();
    // The flag, not the answer, ends the wait, because a failed request also delivers an empty
    // optional. The service must call back exactly once for the routine to go on; a request that
    // is never answered leaves it waiting.
    services.mGetUnacknowledgedRewards([pending](std::optional<UnacknowledgedRewards> rewards) {
        pending->mAnswer = std::move(rewards);
        pending->mFinished = true;
    });
    // A named awaiter: g++ 12 destroys a temporary one holding a capture twice.
    Platform::WaitUntil answered{[pending] { return pending->mFinished; }};
    co_await answered;
    const std::optional<UnacknowledgedRewards>& answer = pending->mAnswer;
    if (!answer) {
        QVLogger::Error("Failed to get rewards");
        co_return;
    }
    // No rewards is a normal answer and ends quietly, unlike the missing answer above, which is
    // logged. The ids decide this, not the items.
    if (answer->mRewardIds.empty()) {
        co_return;
    }
    ShowRewardDialogWith(answer->mRewardIds, answer->mItems);
}

void SceneControllerBase::ShowRewardDialogWith(const std::vector<std::int64_t>& rewardIds,
                                               const std::vector<std::pair<std::string, int>>& items) {
    // Needed again even after ShowRewardDialog, since the dialog may have been destroyed while the
    // answer was awaited, and this method can also be called directly.
    EnsureRewardDialog();
    RewardDialogManagr* dialog = RewardDialog();
    if (dialog == nullptr) {
        return;
    }
    dialog->ShowDialog(rewardIds, items);
    Platform::SceneObject& root = dialog->Object();
    const std::pair<const char*, int> depths[] = {{"dialog_window", 2000},
                                                  {"dialog_window/dismiss_button", 2001},
                                                  {"dialog_window/scroll_window/scroll_view", 2002}};
    // A part or panel absent from the template is skipped, so the remaining depths are still
    // applied.
    for (const auto& [path, depth] : depths) {
        if (Platform::SceneObject* part = root.FindChild(path)) {
            if (auto* panel = part->GetComponent<Platform::UI::UIPanel>()) {
                panel->mDepth = depth;
            }
        }
    }
}

// Must run before PlayNimboAds, which does not create the manager itself. Unlike the dialogs, the
// manager is not placed under the UI camera.
void SceneControllerBase::InitializeAdsManagerDialog() {
    if (!mAdsManager.expired()) {
        return;
    }
    if (!GetRuntime().Templates().Exists(SharedDialogTemplates::ADS_MANAGER)) {
        SharedDialogTemplates::Register(GetRuntime());
    }
    if (Platform::SceneObject* manager =
            LoadCtr::Instance()->LoadPrefabAsset(SharedDialogTemplates::ADS_MANAGER)) {
        mAdsManager = manager->Weak();
    }
}

void SceneControllerBase::PlayNimboAds(int adsType) {
    QVLogger::InfoFormat("ADs: PlayNimboAds {0}", adsType);
    auto manager = mAdsManager.lock();
    AdManage* ads = manager ? manager->GetComponent<AdManage>() : nullptr;
    // Covers a manager that was never made, one that has been destroyed and one without the
    // AdManage component.
    if (ads == nullptr) {
        QVLogger::Error("PlayNimboAds before InitializeAdsManagerDialog");
        return;
    }
    if (adsType == 0) {
        ads->playAd_InterstitialAd();
    } else {
        ads->playAd_RewardAd();
    }
}

Platform::Routine SceneControllerBase::WaitForSecondsThenSendToSlack(double seconds) {
    if (ScreenCapture()) {
        ScreenCapture()("ErrorScreenshot.png");
    }
    co_await Platform::WaitRealSeconds{seconds};
    OnPlayerSendMessageViaSlack("iOS App Check Debug", true);
}

void SceneControllerBase::FeatureNotAvailableNow() {
    OnDisplayingNotice("NOT_AVAILABLE", STR_OKAY_I_KNOW, {}, "", {});
}

// A body with item_id 7, requested_count 5 and remaining_count 2 names item "7" and reports 3
// missing. The id may be a JSON string or an integer. A missing body gives the generic text
// without a log line; a malformed one gives it with one.
std::string SceneControllerBase::NotEnoughItemMessage(const std::optional<std::string>& resultBody) {
    if (!resultBody) {
        return "Not Enough Item";
    }
    try {
        const nlohmann::json body = nlohmann::json::parse(*resultBody);
        // at() throws on a missing key, which leads to the fallback below; operator[] on a const
        // object would be undefined behaviour there.
        const nlohmann::json& itemValue = body.at("item_id");
        const std::string itemId = itemValue.is_string() ? itemValue.get<std::string>()
                                                         : std::to_string(itemValue.get<std::int64_t>());
        const std::int64_t missing =
            body.at("requested_count").get<std::int64_t>() - body.at("remaining_count").get<std::int64_t>();
        WordParser& words = WordParser::Instance();
        return QVLogger::FormatText(words.getErrorMessage(STR_NOT_ENOUGH_ITEM_ERROR),
                                    words.getShopItemNameByID(itemId), missing);
    } catch (const std::exception& failure) {
        QVLogger::InfoFormat("Fail at getting NotEnoughItem result data {0}", std::string(failure.what()));
        return "Not Enough Item";
    }
}

void SceneControllerBase::OnDisplayingNotEnoughItemNotice(const std::optional<std::string>& resultBody) {
    // The shop opens from the right button once the shop screen exists; until then the notice only informs.
    OnDisplayingNotice(NotEnoughItemMessage(resultBody), STR_OKAY_I_KNOW, {}, STR_GO_TO_SHOP,
                       [this] { OnGoToShop(); });
}

void SceneControllerBase::CheckForDevOnlyFeatures() {
    if (DevProdSwitch* devSwitch = GetRuntime().FindComponent<DevProdSwitch>()) {
        devSwitch->ApplyChanges();
    }
}

void SceneControllerBase::StartBackgroundMusic() {
    BGMName = WordParser::Instance().getBGMName(GetRuntime().Scenes().ActiveScene().mName);
    // A scene without a track name makes no call to SoundTrackMgr, so music that is already
    // playing is left as it is.
    if (!BGMName.empty()) {
        SoundTrackMgr::Instance().PlaySoundTrack(BGMName);
    }
}

void SceneControllerBase::CheckLoginStatus() {
    // Without this exit the login scene, where the client key may still be empty, would keep
    // asking to load itself.
    if (GetRuntime().Scenes().ActiveScene().mName == "loginScene") {
        return;
    }
    const DataCtr& data = DataCtr::Instance();
    if (data.ClientKey.empty() || data.ServerInMaintenanceStatus) {
        SwitchToLoginScene();
    }
}

// ---- scene switches ----

void SceneControllerBase::RequestScene(int buildIndex) {
    if (Platform::Runtime* runtime = Platform::Runtime::Current()) {
        runtime->Scenes().LoadScene(buildIndex);
    }
}

// A null counter or achievement means the switch has none, and that half is skipped.
void SceneControllerBase::CountAndReport(const char* counter, const char* achievement) {
    SceneServices& services = SceneServices::Current();
    if (counter != nullptr && services.mInsertMetricsUpdate) {
        services.mInsertMetricsUpdate(counter);
    }
    if (achievement != nullptr) {
        PlatformServiceManager::ReportAchievementProgress(achievement, 100);
    }
}

void SceneControllerBase::SwitchToLoginScene() {
    QVLogger::Info("SwitchToLoginScene");
    RequestScene(LOGIN);
}

void SceneControllerBase::SwitchToMainSceneS() {
    QVLogger::Info("SwitchToMainSceneS");
    CountAndReport(nullptr, "Achieve_01");
    // Ends the mode that SwitchToVSMatchScene turned on, so it does not carry over into what the
    // player starts next from the main menu.
    DataCtr::Instance().isVSAIMode = false;
    RequestScene(MAIN_MENU);
}

void SceneControllerBase::SwitchToRoomScene() {
    QVLogger::Info("SwitchToRoomScene");
    RequestScene(ROOM);
}

void SceneControllerBase::SwitchToLeaderBoardScene() {
    QVLogger::Info("SwitchToLeaderBoardScene");
    RequestScene(LEADERBOARD);
}

void SceneControllerBase::SwitchToFriendScene() {
    QVLogger::Info("SwitchToFriendScene");
    CountAndReport("FriendSceneCnt", nullptr);
    RequestScene(FRIENDS);
}

void SceneControllerBase::SwitchToTaskScene() {
    QVLogger::Info("SwitchToTaskScene");
    CountAndReport("TaskSceneCnt", nullptr);
    RequestScene(TASKS);
}

void SceneControllerBase::SwitchToRoomListScene() {
    QVLogger::Info("SwitchToRoomListScene");
    RequestScene(ROOM_LIST);
}

void SceneControllerBase::SwitchToRelaxQuickMatchScene() {
    QVLogger::Info("SwitchToRelaxQuickMatchScene");
    CountAndReport("RelaxModeCnt", "Achieve_02");
    // This opens the same scene as SwitchToRoomListScene, and the flag marks the quick-match path.
    // SHOW_ROOMS at 0, which is also the default passed here, sets it to true; a value of 1 sets
    // it to false.
    DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene =
        ClientEnvironment::Current().SettingInt("SHOW_ROOMS", 0) == 0;
    RequestScene(ROOM_LIST);
}

void SceneControllerBase::SwitchToVSMatchScene() {
    QVLogger::Info("SwitchToVSMatchScene");
    CountAndReport("VSModeCnt", nullptr);
    DataCtr::Instance().isVSAIMode = true;
    SceneServices& services = SceneServices::Current();
    // The scene is chosen from the script folder's game mode, not fixed here. Without a path
    // service the path is empty and still goes through the same steps.
    OnGuideBattleStart(services.mVSAIMatchPath ? services.mVSAIMatchPath() : std::string());
}

void SceneControllerBase::SwitchToGuideScene() {
    QVLogger::Info("SwitchToGuideScene");
    CountAndReport("StoryModeCnt", nullptr);
    RequestScene(STORY);
}

void SceneControllerBase::SwitchToThanksScene() {
    QVLogger::Info("SwitchToThanksScene");
    RequestScene(THANKS);
}

void SceneControllerBase::SwitchToSettingsScene() {
    QVLogger::Info("SwitchToSettingsScene");
    CountAndReport("SettingsSceneCnt", nullptr);
    RequestScene(SETTINGS);
}

void SceneControllerBase::SwitchToHistoryScene() {
    QVLogger::Info("SwitchToHistoryScene");
    CountAndReport("HistorySceneCnt", nullptr);
    RequestScene(MATCH_HISTORY);
}

void SceneControllerBase::SwitchToCardGroupScene() {
    CountAndReport("CardGroupSceneCnt", nullptr);
    RequestScene(CARD_GROUP);
}

void SceneControllerBase::SwitchToPackgeScene() {
    QVLogger::Info("SwitchToPackgeScene");
    CountAndReport("PackgeSceneCnt", nullptr);
    RequestScene(PACKAGE);
}

void SceneControllerBase::SwitchToCardDrawingScene() {
    QVLogger::Info("SwitchToCardDrawingScene");
    CountAndReport("CardDrawingSceneCnt", nullptr);
    RequestScene(CARD_DRAWING);
}

void SceneControllerBase::SwitchToChatScene(int cardTypeId) {
    QVLogger::Info("SwitchToChatScene");
    QVLogger::Info("SwitchToChatScene with card " + std::to_string(cardTypeId));
    // RequestScene carries only a build index, so the card has to travel through DataCtr and must
    // be set before the request.
    DataCtr::Instance().TargetChatCardTypeId = cardTypeId;
    RequestScene(CHARACTER_CHAT);
}

void SceneControllerBase::SwitchToTableScene(int gameMode) {
    const char* names[] = {"CLASSIC", "VS", "OTHER"};
    QVLogger::InfoFormat("SwitchToTableScene {0}",
                         std::string(gameMode >= 0 && gameMode <= 2 ? names[gameMode] : "OTHER"));
    // Only mode 1 opens the VS table. Mode 2 is logged as "OTHER" but, like any other value, opens
    // the classic table and counts as a classic game.
    if (gameMode == 1) {
        CountAndReport("VSGameCnt", "Achieve_03");
        DataCtr::Instance().GuideBattleMode = DataCtr::GameMode::VS;
        RequestScene(VS_TABLE);
    } else {
        CountAndReport("ClassicGameCnt", nullptr);
        DataCtr::Instance().GuideBattleMode = DataCtr::GameMode::CLASSIC;
        RequestScene(CLASSIC_TABLE);
    }
}

void SceneControllerBase::OnShowRelaxModeGuide() {
    DataCtr::Instance().TriggerStartRelaxModeGuide = true;
    SwitchToGuideScene();
}

void SceneControllerBase::OnConnectionErrorAbort() {
    DataCtr::Instance().UserAbortsTheConnection = true;
    SwitchToLoginScene();
}

std::string SceneControllerBase::GuideMatchId(const std::tm& local) {
    // The 24-hour hour: with a 12-hour one two battles twelve hours apart would share a replay folder.
    char text[32];
    // A battle started at 14:07:09 ends its digits with 140709, giving an id that ends in
    // "140709-0-0". The fourteen digits and the terminator fit well within the buffer.
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S", &local);
    return std::string(text) + "-0-0";
}

// Prepares an offline battle and then picks its table. The room state, dry-run socket, script
// folder and match id are all set before SwitchToTableScene, because that call requests the scene
// that runs with them.
void SceneControllerBase::OnGuideBattleStart(const std::string& path) {
    QVLogger::Info("OnGuideBattleStart " + path);
    DataCtr& data = DataCtr::Instance();
    data.RoomData.RoomState = 2;
    SceneServices& services = SceneServices::Current();
    if (services.mSocketDryRun) {
        services.mSocketDryRun();
    }
    data.isGuideMode = true;
    data.GuideBattleScriptFolder = path;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // Fills the caller's own struct, unlike localtime, whose shared static result another call
    // could overwrite.
    localtime_r(&now, &local);
    data.matchId = GuideMatchId(local);
    // Without a mode service the battle falls back to mode 0 and so to the classic table.
    // SwitchToTableScene also sets GuideBattleMode, so it is not set here.
    SwitchToTableScene(services.mGameModeOf ? services.mGameModeOf(path) : 0);
}

} // namespace PalaceClient
