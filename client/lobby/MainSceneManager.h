/*
 * Lays out the main menu as three cooperating components: a user panel, a task badge and the
 * controller that drives the scene. The controller holds pointers to the objects carrying the
 * panel and the badge, and its button handlers either switch scene, start an action or show the
 * "not available" notice. The badge stays idle until CheckNoficationStatus arms it. Server work is
 * declared as private coroutines returning Platform::Routine, kept apart from the plain void
 * methods that buttons and other code call.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
// Forward declarations are enough here because both types appear only behind pointers and
// references, so includers of this header don't pull in their definitions.
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class HTTPValidateResult;

// The user panel: icon, level title, name, gold, points and experience, refreshed from the server at
// entry and every 1800 frame times.
class NewUserInfoUpdateManager : public Platform::Component {
public:
    // These are plain, non-owning pointers that stay null until something assigns them, so code
    // using them has to allow for a panel that is not built yet.
    Platform::SceneObject* UsernameDisplayLabel = nullptr;
    Platform::SceneObject* UserAliasNameDisplayLabel = nullptr;
    Platform::SceneObject* UserGoldLabel = nullptr;
    Platform::SceneObject* UserPointsLabel = nullptr;
    Platform::SceneObject* UserExpLabel = nullptr;
    Platform::SceneObject* UserExpBar = nullptr;
    Platform::SceneObject* UserIcon = nullptr;
    Platform::SceneObject* UserIconLoading = nullptr;
    double timer = 0.0;
    bool triggerUpdate = true;
    int mRefreshes = 0;

    void RefreshUserInfo();
    void UpdateUserInformationDisplay();

protected:
    void Start() override;
    void Update() override;

private:
    Platform::Routine MakeRefreshUserInfoRequest();
    Platform::Routine LoadIconImage();
};

// The task badge: the number of completed but uncollected tasks, counted every 60 frame times once the
// menu has started it.
class NotificationCenterManager : public Platform::Component {
public:
    Platform::SceneObject* Badge = nullptr;
    Platform::SceneObject* BadgeLabel = nullptr;
    bool isRegularCheckStarted = false;
    double timer = 0.0;

    // Only raises the flag and counts nothing itself, so calling it again after the first time
    // changes nothing.
    void CheckNoficationStatus() { isRegularCheckStarted = true; }
    void CheckTaskNotifications();
    bool BadgeShown() const;

protected:
    void Start() override;
    void Update() override;
};

// The main menu ("mainScene", build index 16).
class MainSceneManager : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "mainScene";
    // Static, so the value outlives one visit to the menu and is shared by each later instance of
    // the controller, unlike the per-instance fields below.
    static bool isBoardShowed;

    Platform::SceneObject* WarningIcon = nullptr;
    Platform::SceneObject* UserInformationUpdater = nullptr;
    Platform::SceneObject* NotificationCenter = nullptr;
    Platform::SceneObject* BottomMenuFirstPage = nullptr;
    Platform::SceneObject* BottomMenuSecondPage = nullptr;
    Platform::SceneObject* UserFeedbackInput = nullptr;
    Platform::SceneObject* UserFeedbackTextLabel = nullptr;
    Platform::SceneObject* SendLogButton = nullptr;
    Platform::SceneObject* ServerAddr = nullptr;
    Platform::SceneObject* background = nullptr;
    Platform::SceneObject* Announce = nullptr;
    int mFeedbackButtonCooldownSec = 10;
    std::int64_t mLastFeedbacktime = -10000;
    std::string displayWarning;
    bool ifNoticeCopyQQGroup = false;
    int mFeedbackUpdateCounter = 0;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    void Initialize() override;
    void DisplayBottomMenuFirstPage();
    void DisplayBottomMenuSecondPage();

    // The next handlers only forward to inherited scene switches. They exist so that a button can
    // be bound to a name of its own while the target is decided in one place.
    void OnPackageButtonClick() { SwitchToPackgeScene(); }
    void OnCardGroupButtonClick() { SwitchToCardGroupScene(); }
    void OnLeaderBoardButtonClick() { SwitchToLeaderBoardScene(); }
    void OnTaskButtonClick() { SwitchToTaskScene(); }
    void OnHistoryButtonClick() { SwitchToHistoryScene(); }
    void OnCardDrawingButtonClick() { SwitchToCardDrawingScene(); }
    void OnSettingsButtonClick() { SwitchToSettingsScene(); }
    void OnStoryModeButtonClick() { SwitchToGuideScene(); }
    void OnShopButtonClick() { OnGoToShop(); }
    // Friends, feedback, ranking mode and gold purchase share one notice. Each keeps its own
    // handler, so one can gain a real action without touching the others.
    void OnFriendButtonClick() { FeatureNotAvailableNow(); }
    void OnFeedbackButtonClick() { FeatureNotAvailableNow(); }
    void OnRankingModeButtonClick() { FeatureNotAvailableNow(); }
    void OnPurchaseGoldButtonClick() { FeatureNotAvailableNow(); }
    void OnQuickMatchButtonClick();
    void OnRelaxModeButtonClick();
    void LogOut();

    void OnWarningIconClick();
    void ReSendVerificationEmail();
    void OnSendLogButtonClick();
    void SendLogWithUserFeedbackMsg(const std::string& text);
    void RedeemCouponCode(const std::string& code);
    void OnFinishUploadingLog();
    // A waiting time of zero or less means the cooldown is over; with 3 seconds left this is true,
    // with 0 it is false.
    bool IsDuringFeedbackCooldown() const { return GetFeedbackWaitingSec() > 0; }
    std::int64_t GetFeedbackWaitingSec() const;
    static std::int64_t GetGlobalTimeSpanSec();
    void CopyQQGroupNumber();
    void DisplayGeneralErrorMessage(const std::string& text);
    // Overrides the base method, so code that holds only a base controller reference, such as the
    // room wait poll's notice, still reaches this scene's way of showing errors.
    void DisplayErrorMessageDialog(const std::string& errorMessage) override;

    bool SendButtonEnabled() const;
    std::string FeedbackLabelText() const;
    std::string FeedbackText() const;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "MainSceneManager"; }

private:
    void ShowServerInfo();
    void ShowAnnounce();
    void InitFeedbackDialog();
    void SetSendButton(bool enabled);
    std::string UserKey(const std::string& suffix) const;
    Platform::Routine BindRegisterIdWithUID();
    Platform::Routine ResendRoutine();
    // Takes the code by value, unlike RedeemCouponCode, because a coroutine can resume after the
    // caller's string is gone and needs its own copy.
    Platform::Routine CouponRoutine(std::string code);
    Platform::Routine LoadTasksRoutine();
};

} // namespace PalaceClient
