#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/Vec3.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

// The five colours the screens share.
struct ColorConstants {
    static constexpr Platform::Gfx::Color sBlackColor{0, 0, 0, 1};
    static constexpr Platform::Gfx::Color sBlueColor{0, 0.22f, 1, 1};
    static constexpr Platform::Gfx::Color sGoldColor{0.98f, 0.98f, 0.28f, 1};
    static constexpr Platform::Gfx::Color sGreyColor{0.6f, 0.6f, 0.6f, 1};
    static constexpr Platform::Gfx::Color sRedColor{0.94f, 0.27f, 0.27f, 1};
};

// What the loading dialog's abort button watches and stops: the REST sender, the socket client's
// connect and the room wait poll. Until those exist the members are empty (never busy).
struct LoadingProbes {
    std::function<bool()> mRestBusy;
    std::function<void()> mAbortRest;
    std::function<bool()> mSocketConnecting;
    std::function<void()> mDisconnectSocket;
    std::function<bool()> mRoomPollRunning;
    std::function<void()> mStopRoomPoll;
    static LoadingProbes& Current();
};

// The loading dialog: a tip and a character picture (in tips mode) or a clear dark background, and
// an abort button that appears after 6 seconds of waiting on the network (never during the hot
// patch). The tip changes at most every 5 seconds of game time, shared by every loading dialog.
class NewLoadingDialogMgr : public Platform::Component {
public:
    static constexpr double TIP_KEEP_SECONDS = 5.0;
    static constexpr double FINISH_MOVES_BACK = 2.0;
    static constexpr double ABORT_AFTER_SECONDS = 6.0;

    Platform::SceneObject* TipCharacter = nullptr;
    Platform::SceneObject* Tips = nullptr;
    Platform::SceneObject* LoadingNotification = nullptr;
    Platform::SceneObject* DialogWindow = nullptr;
    Platform::SceneObject* AbortRequestButton = nullptr;
    // The background picture whose colour the mode sets (may be null).
    Platform::SceneObject* DialogBackground = nullptr;
    Platform::Gfx::Color mBackground = Platform::Gfx::Color::White();
    double mQuitTimer = 0.0;
    bool loading = false;
    // The tip text and picture name shown last.
    std::string mTipText;
    std::string mTipPicture;

    void OnLoadingStart(bool isBackgroundClear, bool isDisplayingRandomTips);
    void OnLoadingFinish();
    void ForceToAbortRequest();

    // The process-wide tip state.
    static double mLastTipShowTime;
    static int mLastTipTextIndex;
    static int mLastTipImgIndex;
    static bool mTipCharacterInited;
    static std::vector<std::string> mTipCharacterNameList;
    static void InitStaticInfo();
    // The picture's asset path, or nothing for an index out of range (logged).
    static std::optional<std::string> GetCharacter(int index);
    static void ResetTipsForTests();

protected:
    void Update() override;

private:
    int NextIndex(int current, int count);
};

// The notice dialog: a message and one centred button (empty right text) or two. Each button closes
// the dialog before the caller's handler runs.
class NewNoticeDialogManager : public Platform::Component {
public:
    static constexpr Platform::Vec3 LEFT_POSITION{-400, -275, 0};
    static constexpr Platform::Vec3 RIGHT_POSITION{400, -275, 0};
    static constexpr Platform::Vec3 CENTRE_POSITION{0, -275, 0};

    Platform::SceneObject* NoticeDisplay = nullptr;
    Platform::SceneObject* LeftContainer = nullptr;
    Platform::SceneObject* RightContainer = nullptr;
    // The labels of the message and the two buttons (may be null).
    Platform::SceneObject* NoticeMessage = nullptr;
    Platform::SceneObject* DialogLeftButtonText = nullptr;
    Platform::SceneObject* DialogRightButtonText = nullptr;
    std::string mMessage;
    std::string mLeftText;
    std::string mRightText;
    std::vector<std::function<void()>> mLeftClicks;
    std::vector<std::function<void()>> mRightClicks;

    void SetMessageAndDelegate(const std::string& message, const std::string& leftText,
                               std::function<void()> leftHandler, const std::string& rightText,
                               std::function<void()> rightHandler);
    void CloseNoticeDialog();
    void CleanUp();
    void ClickLeft();
    void ClickRight();
    // The text of a key, or the text of "UNKNOWN_ERROR" when the lookup fails.
    static std::string TextFromWordParser(const std::string& key);
};

// The reward dialog: one cell per rewarded item, four to a row; more than two rows scroll.
class RewardDialogManagr : public Platform::Component {
public:
    Platform::SceneObject* dialog = nullptr;
    Platform::SceneObject* UIGrid = nullptr;
    // The object with the drag-scroll component (may be null).
    Platform::SceneObject* dragLayer = nullptr;
    bool mDragEnabled = true;
    std::vector<std::int64_t> mRewardIds;

    void ShowDialog(const std::vector<std::int64_t>& rewardIds,
                    const std::vector<std::pair<std::string, int>>& items);
    void Dismiss();
    // Where the k-th cell sits under the grid.
    static Platform::Vec3 CellPosition(int k);
    // Acknowledges the shown reward ids (the reward manager, once it exists).
    static std::function<void(const std::vector<std::int64_t>&)>& Acknowledge();
};

// Moves its object once so that a side-anchored element keeps its distance from the screen edge on
// wide and narrow screens.
class QVAutoAdjustPosition : public Platform::Component {
public:
    enum class QVAnchorPosition { Left = 0, Right = 1 };
    static constexpr float standardWidth = 2340.0f;
    static constexpr float minWidth = 1920.0f;

    QVAnchorPosition anchorPosition = QVAnchorPosition::Right;
    bool isUpdated = false;
    // The screen in pixels (the app's window; tests set it).
    static int sScreenWidth;
    static int sScreenHeight;

    static float ScreenWidthInPixel();

protected:
    void Update() override;
};

// Three balls that appear one by one and vanish together over 180 frames.
class LoadingAnimationController : public Platform::Component {
public:
    std::int32_t timer = 0;
    Platform::SceneObject* loadingBall_1 = nullptr;
    Platform::SceneObject* loadingBall_2 = nullptr;
    Platform::SceneObject* loadingBall_3 = nullptr;
    // How many balls the frame shows.
    static int BallsShown(std::int32_t frame);

protected:
    void Start() override;
    void Update() override;
};

} // namespace PalaceClient
