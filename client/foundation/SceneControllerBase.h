#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

class NewLoadingDialogMgr;
class NewNoticeDialogManager;
class RewardDialogManagr;

// Rewards the server has not yet seen acknowledged: their ids and item id text -> count, in order.
struct UnacknowledgedRewards {
    std::vector<std::int64_t> mRewardIds;
    std::vector<std::pair<std::string, int>> mItems;
};

// What the scene controllers call in subsystems that come later (metrics, the team-chat reporter,
// the socket client, the offline battle's script folder). Until those exist, the app and the tests
// install a SceneServices whose default members only record the calls.
struct SceneServices {
    // MetricsSyncCtr.InsertMetricsUpdate: one more use of the named counter.
    std::function<void(const std::string& counter)> mInsertMetricsUpdate;
    // Slackctr.SendExceptionMsg and Slackctr.UploadLog.
    std::function<void(const std::string& message)> mSendExceptionMsg;
    std::function<void(const std::string& comment, bool screenshot)> mUploadLog;
    // QVSocketCtr: dry-run mode and marked connected, so a table scene runs without a room server.
    std::function<void()> mSocketDryRun;
    // WordParser.getVSAIMatchPath: the script folder of a VS match against the computer.
    std::function<std::string()> mVSAIMatchPath;
    // TBFlowManager.GetGameMode of a script folder: 0 Classic, 1 VS, 2 other.
    std::function<int(const std::string& path)> mGameModeOf;

    // RewardManager.GetUnacknowledgedRewards: the answer on a later frame, none on failure.
    std::function<void(std::function<void(std::optional<UnacknowledgedRewards>)> answer)>
        mGetUnacknowledgedRewards;
    // ShopSceneManager.InitializeShop on the shop panel's first child.
    std::function<void(Platform::SceneObject& shopController)> mInitializeShop;

    // What the default members recorded, in order ("metrics:VSModeCnt", "upload:...", ...).
    std::vector<std::string> mCalls;

    static SceneServices& Current();
    // Replaces the services with recording ones (tests, and the app until the later subsystems exist).
    static void ResetToRecording();
};

// A notice the controller asked its notice dialog to show: text keys and the two optional handlers.
struct NoticeRequest {
    std::string mMessage;
    std::string mLeftText;
    std::function<void()> mLeftHandler;
    std::string mRightText;
    std::function<void()> mRightHandler;
};

// The three operations every scene controller has: when its scene starts, every frame, and when it
// is destroyed.
class SceneControllerAbstract : public Platform::Component {
protected:
    virtual void StartController() = 0;
    virtual void UpdateController() = 0;
    virtual void DestroyController() = 0;
    void Start() override { StartController(); }
    void Update() override { UpdateController(); }
    void OnDestroy() override { DestroyController(); }
};

// The base of every scene's controller: the same life cycle, the pending engine exception shown in
// an error dialog and uploaded once, the scene's music, and the scene switches.
class SceneControllerBase : public SceneControllerAbstract {
public:
    static constexpr const char* STR_GO_TO_SHOP = "GO_TO_SHOP";
    static constexpr const char* STR_NOT_ENOUGH_ITEM_ERROR = "ERROR_NOT_ENOUGH_ITEM";
    static constexpr const char* STR_OKAY_I_KNOW = "OKAY_I_KNOW";
    static constexpr std::size_t EXCEPTION_TEXT_LIMIT = 200;

    // Scene build indices.
    enum BuildIndex : int {
        LOGIN = 0,
        ROOM = 1,
        CARD_DRAWING = 2,
        PACKAGE = 3,
        VS_TABLE = 4,
        LEADERBOARD = 5,
        FRIENDS = 6,
        TASKS = 7,
        CLASSIC_TABLE = 9,
        ROOM_LIST = 10,
        STORY = 11,
        THANKS = 13,
        SETTINGS = 14,
        MAIN_MENU = 16,
        MATCH_HISTORY = 17,
        CARD_GROUP = 18,
        CHARACTER_CHAT = 19
    };

    // The switches: each counts its usage metric, reports its achievement, sets its client-data
    // fields and asks for the scene.
    static void SwitchToLoginScene();
    static void SwitchToMainSceneS();
    static void SwitchToRoomScene();
    static void SwitchToLeaderBoardScene();
    static void SwitchToFriendScene();
    static void SwitchToTaskScene();
    static void SwitchToRoomListScene();
    static void SwitchToRelaxQuickMatchScene();
    static void SwitchToVSMatchScene();
    static void SwitchToGuideScene();
    static void SwitchToThanksScene();
    static void SwitchToSettingsScene();
    static void SwitchToHistoryScene();
    static void SwitchToCardGroupScene();
    static void SwitchToPackgeScene();
    static void SwitchToCardDrawingScene();
    static void SwitchToChatScene(int cardTypeId);
    static void SwitchToTableScene(int gameMode);
    static void OnConnectionErrorAbort();
    static void OnGuideBattleStart(const std::string& path);
    // "yyyyMMddHHmmss-0-0" of a local time, with the 24-hour hour.
    static std::string GuideMatchId(const std::tm& local);

    virtual void SwitchToMainScene() { SwitchToMainSceneS(); }
    void OnShowRelaxModeGuide();
    virtual void Initialize();
    virtual void CheckForDevOnlyFeatures();
    virtual void StartBackgroundMusic();
    virtual void OnLoadingStart(bool isBackgroundClear, bool isDisplayingRandomTips);
    virtual void OnLoadingFinish();
    virtual void OnDisplayingNotice(const std::string& message, const std::string& leftText,
                                    std::function<void()> leftHandler, const std::string& rightText,
                                    std::function<void()> rightHandler);
    virtual void CheckLoginStatus();
    virtual void DisplayErrorMessageDialog(const std::string& errorMessage);
    void FeatureNotAvailableNow();
    // The notice for a server reply that refused an action for lack of items (its body, when there
    // is one): the item's name and how many are missing, or "Not Enough Item" on any fault.
    void OnDisplayingNotEnoughItemNotice(const std::optional<std::string>& resultBody);
    static std::string NotEnoughItemMessage(const std::optional<std::string>& resultBody);
    void HideExceptionDialog();
    void OnPlayerChoosesToUploadLog();
    void OnPlayerSendMessageViaSlack(const std::string& message, bool sendScreenshot);
    // Opens the shop over the scene (made once per scene under the UI camera).
    void OnGoToShop();
    // Asks for the unacknowledged rewards and shows them in the reward dialog when there are any.
    void ShowRewardDialog();
    // Shows the given rewards in the reward dialog (what ShowRewardDialog does with the server's answer).
    void ShowRewardDialogWith(const std::vector<std::int64_t>& rewardIds,
                              const std::vector<std::pair<std::string, int>>& items);
    // Makes the ad manager object of the scene (once).
    void InitializeAdsManagerDialog();
    // Type 0 asks for an interstitial ad, any other type for a rewarded one.
    void PlayNimboAds(int adsType);
    // A developer routine nothing starts: captures the screen, waits the given real seconds, then
    // sends "iOS App Check Debug" with the log and the screenshot.
    Platform::Routine WaitForSecondsThenSendToSlack(double seconds);

    // The camera the shared dialogs go under; when none is set the scene object named "Camera" is used.
    Platform::SceneObject* UI2DCamera = nullptr;
    // The shared dialogs, made from their templates on first use (null until then).
    NewLoadingDialogMgr* LoadingDialog() const;
    NewNoticeDialogManager* NoticeDialog() const;
    RewardDialogManagr* RewardDialog() const;
    Platform::SceneObject* ShopObject() const { return mShop.lock().get(); }
    // Takes a screenshot for the team-chat upload (the app installs the window's capture).
    static std::function<bool(const std::string& path)>& ScreenCapture();

    const std::string& LastExceptionText() const { return mLastExceptionStr; }
    bool ExceptionUploaded() const { return isExceptionUploaded; }
    // The notices asked for, newest last (the notice dialog shows the newest).
    const std::vector<NoticeRequest>& Notices() const { return mNotices; }
    int LoadingPhases() const { return mLoadingPhases; }
    bool LoadingShown() const { return mLoadingShown; }
    std::string BGMName;

protected:
    virtual void StartInternal() = 0;
    virtual void OnUpdateInternal() = 0;
    virtual void OnDestroyInternal() = 0;
    // The controller's class name, for the life-cycle lines.
    virtual std::string ControllerName() const { return "SceneControllerBase"; }

    void StartController() final;
    void UpdateController() final;
    void DestroyController() final;

private:
    void EnsureLoadingDialog();
    void EnsureNoticeDialog();
    void EnsureRewardDialog();
    // Instantiates a shared dialog's template: under the UI camera when there is one (position zero,
    // scale one); without one the error is logged and "Camera" becomes the camera for later calls,
    // and the dialog goes under it at once only when `placeNow`.
    Platform::SceneObject* MakeDialog(const char* templatePath, const std::string& missingCameraError,
                                      bool placeNow);
    Platform::Routine RewardRequest();
    void QVExceptionChecker();
    static void RequestScene(int buildIndex);
    static void CountAndReport(const char* counter, const char* achievement);

    std::string mLastExceptionStr;
    bool isExceptionUploaded = true;
    std::vector<NoticeRequest> mNotices;
    int mLoadingPhases = 0;
    bool mLoadingShown = false;
    std::weak_ptr<Platform::SceneObject> mLoadingDialog;
    std::weak_ptr<Platform::SceneObject> mNoticeDialog;
    std::weak_ptr<Platform::SceneObject> mRewardDialog;
    std::weak_ptr<Platform::SceneObject> mShop;
    std::weak_ptr<Platform::SceneObject> mAdsManager;
};

} // namespace PalaceClient
