#include "client/foundation/SceneControllerBase.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/DevProdSwitch.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/SoundTrackMgr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/testbed/TBFlowManager.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVExceptionWorker;
using GameplayEngine::QVLogger;

namespace {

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
            return static_cast<int>(GameplayEngine::TBFlowManager::GetGameMode(path));
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("Cannot tell the game mode of ") + path + ": " + failure.what());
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

void SceneControllerBase::Initialize() {
    throw GameplayEngine::QVNotImplementedException(ControllerName() + ".Initialize is not implemented");
}

// ---- the pending engine exception ----

void SceneControllerBase::QVExceptionChecker() {
    if (!QVExceptionWorker::PeekException().mShowException) {
        return;
    }
    const QVExceptionWorker::PendingException pending = QVExceptionWorker::TakeException();
    if (pending.mQVExceptionMessage.empty() || pending.mQVExceptionMessage == mLastExceptionStr) {
        return;
    }
    isExceptionUploaded = false;
    mLastExceptionStr = pending.mQVExceptionMessage;
    DisplayErrorMessageDialog(Prefix(pending.mQVExceptionMessage, EXCEPTION_TEXT_LIMIT));
}

void SceneControllerBase::DisplayErrorMessageDialog(const std::string& errorMessage) {
    const std::string shown = WordParser::Instance().getErrorMessage(errorMessage);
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

void SceneControllerBase::OnPlayerChoosesToUploadLog() {
    OnLoadingStart(true, false);
    OnPlayerSendMessageViaSlack(
        Prefix(QVExceptionWorker::PeekException().mQVExceptionMessage, EXCEPTION_TEXT_LIMIT), true);
    OnLoadingFinish();
    HideExceptionDialog();
}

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

void SceneControllerBase::OnLoadingStart(bool isBackgroundClear, bool isDisplayingRandomTips) {
    QVLogger::Info("OnLoadingStart");
    (void)isBackgroundClear;
    (void)isDisplayingRandomTips;
    ++mLoadingPhases;
    mLoadingShown = true;
}

void SceneControllerBase::OnLoadingFinish() {
    mLoadingShown = false;
    QVLogger::Info("OnLoadingFinish");
}

void SceneControllerBase::OnDisplayingNotice(const std::string& message, const std::string& leftText,
                                             std::function<void()> leftHandler, const std::string& rightText,
                                             std::function<void()> rightHandler) {
    mNotices.push_back({message, leftText, std::move(leftHandler), rightText, std::move(rightHandler)});
}

void SceneControllerBase::FeatureNotAvailableNow() {
    OnDisplayingNotice("NOT_AVAILABLE", STR_OKAY_I_KNOW, {}, "", {});
}

std::string SceneControllerBase::NotEnoughItemMessage(const std::optional<std::string>& resultBody) {
    if (!resultBody) {
        return "Not Enough Item";
    }
    try {
        const nlohmann::json body = nlohmann::json::parse(*resultBody);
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
    OnDisplayingNotice(NotEnoughItemMessage(resultBody), STR_OKAY_I_KNOW, {}, STR_GO_TO_SHOP, [] {
        SceneServices& services = SceneServices::Current();
        if (services.mInsertMetricsUpdate) {
            services.mInsertMetricsUpdate("ShopSceneCnt");
        }
    });
}

void SceneControllerBase::CheckForDevOnlyFeatures() {
    if (DevProdSwitch* devSwitch = GetRuntime().FindComponent<DevProdSwitch>()) {
        devSwitch->ApplyChanges();
    }
}

void SceneControllerBase::StartBackgroundMusic() {
    BGMName = WordParser::Instance().getBGMName(GetRuntime().Scenes().ActiveScene().mName);
    if (!BGMName.empty()) {
        SoundTrackMgr::Instance().PlaySoundTrack(BGMName);
    }
}

void SceneControllerBase::CheckLoginStatus() {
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
    DataCtr::Instance().TriggerChoosesQuickMatchFromMainScene =
        ClientEnvironment::Current().SettingInt("SHOW_ROOMS", 0) == 0;
    RequestScene(ROOM_LIST);
}

void SceneControllerBase::SwitchToVSMatchScene() {
    QVLogger::Info("SwitchToVSMatchScene");
    CountAndReport("VSModeCnt", nullptr);
    DataCtr::Instance().isVSAIMode = true;
    SceneServices& services = SceneServices::Current();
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
    DataCtr::Instance().TargetChatCardTypeId = cardTypeId;
    RequestScene(CHARACTER_CHAT);
}

void SceneControllerBase::SwitchToTableScene(int gameMode) {
    const char* names[] = {"CLASSIC", "VS", "OTHER"};
    QVLogger::InfoFormat("SwitchToTableScene {0}",
                         std::string(gameMode >= 0 && gameMode <= 2 ? names[gameMode] : "OTHER"));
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
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S", &local);
    return std::string(text) + "-0-0";
}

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
    localtime_r(&now, &local);
    data.matchId = GuideMatchId(local);
    SwitchToTableScene(services.mGameModeOf ? services.mGameModeOf(path) : 0);
}

} // namespace PalaceClient
