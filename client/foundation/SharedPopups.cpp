/*
 * Runs the loading, notice and reward dialogs, the sideways shift for wide screens and the
 * three-ball animation. The components work on scene objects that a builder has put into their
 * fields, and pass changes through Show and SetText, which skip null ones. OnLoadingStart and
 * OnLoadingFinish open and close the loading window, while Update watches the callbacks in
 * LoadingProbes to decide when waiting has lasted long enough to offer an abort. The notice dialog
 * stores its handlers in click lists that each new message replaces. The reward dialog keeps the
 * ids given to ShowDialog until Dismiss reports them.
 */
#include "client/foundation/SharedPopups.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;

namespace {

// Accepting null lets a manager run with some of its widgets missing, which many calls below rely
// on.
void Show(Platform::SceneObject* object, bool shown) {
    if (object != nullptr) {
        object->SetActive(shown);
    }
}

void SetText(Platform::SceneObject* object, const std::string& text) {
    if (object == nullptr) {
        return;
    }
    if (auto* label = object->GetComponent<Platform::UI::UILabel>()) {
        label->SetText(text);
    }
}

// Seeded once on first use. The tip text and the tip picture draw from the same sequence.
std::mt19937& TipRandom() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

} // namespace

// One set of callbacks for the whole process. Each may be empty, so it is tested before it is
// called.
LoadingProbes& LoadingProbes::Current() {
    static LoadingProbes probes;
    return probes;
}

// ---- loading dialog ----

double NewLoadingDialogMgr::mLastTipShowTime = -10.0;
// The tip state is static, so a dialog made for a new scene carries on from the tip the last one
// showed.
int NewLoadingDialogMgr::mLastTipTextIndex = 0;
int NewLoadingDialogMgr::mLastTipImgIndex = 0;
bool NewLoadingDialogMgr::mTipCharacterInited = false;
std::vector<std::string> NewLoadingDialogMgr::mTipCharacterNameList;

void NewLoadingDialogMgr::ResetTipsForTests() {
    // These values must match the initial ones above, and the flag has to be cleared along with
    // the list, or the names would not be loaded again.
    mLastTipShowTime = -10.0;
    mLastTipTextIndex = 0;
    mLastTipImgIndex = 0;
    mTipCharacterInited = false;
    mTipCharacterNameList.clear();
}

void NewLoadingDialogMgr::InitStaticInfo() {
    if (mTipCharacterInited) {
        return;
    }
    // Set before the load, so a missing list file is looked for only once. The name list then
    // stays empty.
    mTipCharacterInited = true;
    const std::optional<std::string> list =
        FoundationSession().LoadTextFile("Texture/common/FullCharacters/FullCharacterList");
    if (!list) {
        return;
    }
    std::size_t start = 0;
    while (start < list->size()) {
        // Splits the list into rows and keeps the text before the first comma. For "a,1\r\nb" the
        // first row loses its carriage return and gives "a"; the second has no newline and no
        // comma, so it runs to the end and gives "b".
        std::size_t end = list->find('\n', start);
        std::string row = list->substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list->size() : end + 1;
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        const std::string name = row.substr(0, row.find(','));
        // Skips blank rows and rows that begin with a comma.
        if (!name.empty()) {
            mTipCharacterNameList.push_back(name);
        }
    }
}

std::optional<std::string> NewLoadingDialogMgr::GetCharacter(int index) {
    // When the list is empty even index 0 is out of range. The empty result lets OnLoadingStart
    // fall back to its placeholder picture.
    if (index < 0 || index >= static_cast<int>(mTipCharacterNameList.size())) {
        QVException::ASSERT(false, "Invalid index {0}", index);
        return std::nullopt;
    }
    return "Texture/common/FullCharacters/" + mTipCharacterNameList[static_cast<std::size_t>(index)] + ".png";
}

int NewLoadingDialogMgr::NextIndex(int current, int count) {
    // With one tip or none there is nothing to choose from, and the distribution below needs an
    // upper bound of at least 1.
    if (count <= 1) {
        return 0;
    }
    // A step from 1 to n - 1 always lands on another tip.
    std::uniform_int_distribution<int> step(1, count - 1);
    // With current 3 and count 5 the steps 1 to 4 give 4, 0, 1 and 2, but never 3 again.
    return (current + step(TipRandom())) % count;
}

void NewLoadingDialogMgr::OnLoadingStart(bool isBackgroundClear, bool /*isDisplayingRandomTips*/) {
    loading = true;
    // Each load starts its own wait, so time counted earlier doesn't bring the abort button up too
    // soon.
    mQuitTimer = 0.0;
    // A load over the visible scene shows no tip, only a black shade at 0.6 opacity.
    if (isBackgroundClear) {
        Show(TipCharacter, false);
        Show(Tips, false);
        Show(LoadingNotification, false);
        mBackground = {0, 0, 0, 0.6f};
        if (DialogBackground != nullptr) {
            if (auto* sprite = DialogBackground->GetComponent<Platform::UI::UISprite>()) {
                sprite->mColor = mBackground;
            }
        }
    } else {
        InitStaticInfo();
        const double now = GetRuntime().Clock().Time();
        // Loads that follow each other closely keep the same tip, so that it can be read. Only
        // after TIP_KEEP_SECONDS are a new text and a new picture drawn.
        if (now - mLastTipShowTime > TIP_KEEP_SECONDS) {
            mLastTipShowTime = now;
            mLastTipTextIndex =
                NextIndex(mLastTipTextIndex, ClientEnvironment::Current().SettingInt("TIP_COUNT", 1));
            mLastTipImgIndex = NextIndex(mLastTipImgIndex, static_cast<int>(mTipCharacterNameList.size()));
        }
        // The text is looked up at every start, even for an unchanged index. Index 3 reads
        // "TIP_INFO_3".
        mTipText = WordParser::Instance().getText("TIP_INFO_" + std::to_string(mLastTipTextIndex));
        mTipPicture = GetCharacter(mLastTipImgIndex)
                          .value_or("Texture/CardDisplay/CardContents/card-content-missing.png");
        Show(TipCharacter, true);
        Show(Tips, true);
        Show(LoadingNotification, true);
        mBackground = {1, 1, 1, 1};
        SetText(Tips, mTipText);
        SetText(LoadingNotification, WordParser::Instance().getMessage("TXT_LOADING"));
        if (TipCharacter != nullptr) {
            // Passes the widget's present depth back in, so that loading a picture doesn't change
            // its place among the other widgets. An object without a widget gets 0.
            LoadCtr::Instance()->LoadTextureAndDisplay(
                TipCharacter, mTipPicture,
                TipCharacter->GetComponent<Platform::UI::UIWidget>() != nullptr
                    ? TipCharacter->GetComponent<Platform::UI::UIWidget>()->mDepth
                    : 0,
                "Texture/CardDisplay/CardContents/card-content-missing.png");
        }
        if (DialogBackground != nullptr) {
            if (auto* sprite = DialogBackground->GetComponent<Platform::UI::UISprite>()) {
                sprite->mColor = mBackground;
            }
        }
    }
    // Opened last, when the texts and colours are already set.
    Show(DialogWindow, true);
}

void NewLoadingDialogMgr::OnLoadingFinish() {
    // Moving the time back makes the tip count as older, so the next load reaches TIP_KEEP_SECONDS
    // sooner.
    mLastTipShowTime -= FINISH_MOVES_BACK;
    loading = false;
    Show(DialogWindow, false);
}

void NewLoadingDialogMgr::Update() {
    if (DataCtr::Instance().HotPatchInProgress) {
        // The hot patch can never be aborted from here.
        Show(AbortRequestButton, false);
        // Returns before the timer is touched, so the count stands still during the patch.
        return;
    }
    const LoadingProbes& probes = LoadingProbes::Current();
    // Any one of the three network waits or the dialog's own load counts as waiting. An empty
    // callback counts as not busy.
    const bool waiting = (probes.mRestBusy && probes.mRestBusy()) ||
                         (probes.mSocketConnecting && probes.mSocketConnecting()) ||
                         (probes.mRoomPollRunning && probes.mRoomPollRunning()) || loading;
    if (waiting) {
        // Adds up frame times, and the button appears once the sum reaches ABORT_AFTER_SECONDS.
        mQuitTimer += GetRuntime().Clock().DeltaTime();
        Show(AbortRequestButton, mQuitTimer >= ABORT_AFTER_SECONDS);
    } else {
        Show(AbortRequestButton, false);
        // A single idle frame starts the count again, so only an unbroken wait brings up the
        // button.
        mQuitTimer = 0.0;
    }
}

void NewLoadingDialogMgr::ForceToAbortRequest() {
    const LoadingProbes& probes = LoadingProbes::Current();
    // Stops only the first busy activity, in the order REST, socket, room poll. A busy one without
    // an abort callback still ends the search.
    if (probes.mRestBusy && probes.mRestBusy()) {
        if (probes.mAbortRest) {
            probes.mAbortRest();
        }
    } else if (probes.mSocketConnecting && probes.mSocketConnecting()) {
        if (probes.mDisconnectSocket) {
            probes.mDisconnectSocket();
        }
    } else if (probes.mRoomPollRunning && probes.mRoomPollRunning()) {
        if (probes.mStopRoomPoll) {
            probes.mStopRoomPoll();
        }
    }
    // The dialog is reset before the scene switch, whether or not anything was stopped.
    mQuitTimer = 0.0;
    Show(AbortRequestButton, false);
    Show(DialogWindow, false);
    loading = false;
    // An abort in the login scene goes to the login scene again; anywhere else it leads to the
    // main scene.
    if (GetRuntime().Scenes().ActiveScene().mName != "loginScene") {
        SceneControllerBase::SwitchToMainSceneS();
    } else {
        SceneControllerBase::SwitchToLoginScene();
    }
}

// ---- notice dialog ----

std::string NewNoticeDialogManager::TextFromWordParser(const std::string& key) {
    // A key that can't be looked up is logged with the stack trace, and the dialog shows the
    // unknown-error text in its place.
    try {
        return WordParser::Instance().getMessage(key);
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string(failure.what()) + " when trying to get text");
        QVLogger::Error(QVException::CurrentStackTrace());
        return WordParser::Instance().getMessage("UNKNOWN_ERROR");
    }
}

void NewNoticeDialogManager::CleanUp() {
    mLeftClicks.clear();
    mRightClicks.clear();
}

void NewNoticeDialogManager::CloseNoticeDialog() {
    QVLogger::Info("CloseNoticeDialog");
    // Only hides the dialog. The click lists stay until the next message replaces them.
    Show(NoticeDisplay, false);
}

void NewNoticeDialogManager::SetMessageAndDelegate(const std::string& message, const std::string& leftText,
                                                   std::function<void()> leftHandler,
                                                   const std::string& rightText,
                                                   std::function<void()> rightHandler) {
    // Handlers of an earlier notice must go first, or a press would run them together with the new
    // ones.
    CleanUp();
    Show(NoticeDisplay, true);
    // The message and the button texts are keys, translated here before they are shown.
    mMessage = TextFromWordParser(message);
    mLeftText = TextFromWordParser(leftText);
    SetText(NoticeMessage, mMessage);
    SetText(DialogLeftButtonText, mLeftText);
    mRightText.clear();
    // An empty right text means a notice with one button: the right handler is dropped and the
    // left button moves to the centre.
    if (rightText.empty()) {
        Show(RightContainer, false);
        Show(LeftContainer, true);
        if (LeftContainer != nullptr) {
            LeftContainer->SetLocalPosition(CENTRE_POSITION);
        }
    } else {
        mRightText = TextFromWordParser(rightText);
        SetText(DialogRightButtonText, mRightText);
        if (LeftContainer != nullptr) {
            // An earlier notice with one button may have left this container in the centre, so its
            // side position is set again.
            LeftContainer->SetLocalPosition(LEFT_POSITION);
        }
        if (RightContainer != nullptr) {
            RightContainer->SetLocalPosition(RIGHT_POSITION);
        }
        Show(LeftContainer, true);
        Show(RightContainer, true);
        // The dialog closes before the handler runs.
        mRightClicks.push_back([this] { CloseNoticeDialog(); });
        if (rightHandler) {
            mRightClicks.push_back(std::move(rightHandler));
        }
    }
    // Closing comes first in the list here too. A handler may open another notice, and a close
    // that ran after it would hide that one.
    mLeftClicks.push_back([this] { CloseNoticeDialog(); });
    if (leftHandler) {
        mLeftClicks.push_back(std::move(leftHandler));
    }
}

void NewNoticeDialogManager::ClickLeft() {
    // Works on a copy, because a handler may call SetMessageAndDelegate, which clears the list
    // while the loop is still running over it.
    const auto clicks = mLeftClicks;
    for (const auto& click : clicks) {
        click();
    }
}

void NewNoticeDialogManager::ClickRight() {
    // Copied for the same reason as in ClickLeft.
    const auto clicks = mRightClicks;
    for (const auto& click : clicks) {
        click();
    }
}

// ---- reward dialog ----

std::function<void(const std::vector<std::int64_t>&)>& RewardDialogManagr::Acknowledge() {
    static std::function<void(const std::vector<std::int64_t>&)> acknowledge;
    return acknowledge;
}

Platform::Vec3 RewardDialogManagr::CellPosition(int k) {
    // Cells run left to right, four to a row, with k counted from 0. For k = 5 this gives row 1
    // and column 1, so x = 380 - 600 = -220 and y = 145 - 380 = -235.
    const int row = k / 4;
    const int column = k % 4;
    return {static_cast<float>(column * 380 - 600), static_cast<float>(145 - row * 380), 0.0f};
}

void RewardDialogManagr::ShowDialog(const std::vector<std::int64_t>& rewardIds,
                                    const std::vector<std::pair<std::string, int>>& items) {
    // Kept for Dismiss, which passes the ids on when the player closes the dialog.
    mRewardIds = rewardIds;
    Show(dialog, true);
    if (UIGrid == nullptr) {
        return;
    }
    // Cells of an earlier showing are removed, since the new ones take the same positions.
    for (Platform::SceneObject* child : UIGrid->Children()) {
        child->Destroy();
    }
    int k = 0;
    LoadCtr& loader = *LoadCtr::Instance();
    const bool fromTemplate = loader.HasPrefabAsset(SharedDialogTemplates::ITEM_CELL);
    for (const auto& [itemId, count] : items) {
        Platform::SceneObject* cell = fromTemplate
                                          ? loader.LoadPrefabAsset(SharedDialogTemplates::ITEM_CELL, UIGrid)
                                          : UIGrid->CreateChild("ItemCell");
        cell->SetName("ItemCell_" + itemId);
        // A templated cell is 220 wide, so it appears 286 wide, which fits the 380 spacing and
        // leaves a gap of 94.
        cell->SetLocalScale({1.3f, 1.3f, 1.0f});
        cell->SetLocalPosition(CellPosition(k));
        cell->SetActive(true);
        if (auto* itemCell = cell->GetComponent<ItemCellCtr>()) {
            // The id stays 0 when the text doesn't start with a number or the number is out of
            // range for stol. The cell is still shown, with its count.
            std::int32_t id = 0;
            try {
                id = static_cast<std::int32_t>(std::stol(itemId));
            } catch (const std::exception&) {
                QVLogger::Error("The reward item id " + itemId + " is not a number");
            }
            itemCell->SetItem(id);
            itemCell->SetLabel("x" + std::to_string(count));
        } else {
            // Without the cell component there is no label to set, so the count goes into the name
            // of a child object.
            cell->CreateChild("x" + std::to_string(count));
        }
        ++k;
    }
    // At most two rows need no scrolling.
    mDragEnabled = items.size() > 8;
    // The ninth item has k = 8 and opens a third row at y = 145 - 760 = -615, which calls for
    // dragging. The position is reset so that a list scrolled earlier opens at its start.
    if (dragLayer != nullptr) {
        if (auto* scroll = dragLayer->GetComponent<Platform::UI::UIScrollView>()) {
            scroll->mDragEnabled = mDragEnabled;
            scroll->ResetPosition();
        }
    }
}

void RewardDialogManagr::Dismiss() {
    // The ids are reported before the dialog is hidden. With no callback installed the dialog just
    // closes.
    if (Acknowledge()) {
        Acknowledge()(mRewardIds);
    }
    Show(dialog, false);
}

// ---- wide-screen position ----

int QVAutoAdjustPosition::sScreenWidth = 1920;
int QVAutoAdjustPosition::sScreenHeight = 1080;

float QVAutoAdjustPosition::ScreenWidthInPixel() {
    // Gives the width the screen would have if scaled to a height of 1080. A screen of 2960 by
    // 1440 gives 0.75 * 2960 = 2220. The lower limit of 1 on the height prevents a division by
    // zero, and minWidth is the smallest result.
    const float scaled =
        1080.0f / static_cast<float>(std::max(1, sScreenHeight)) * static_cast<float>(sScreenWidth);
    return std::max(minWidth, scaled);
}

void QVAutoAdjustPosition::Update() {
    // The shift adds to the current position, so a second run would move the object again. A later
    // change of screen size has no effect either.
    if (isUpdated) {
        return;
    }
    QVLogger::Info("Adjust position for " + Object().Name());
    // Half of the extra width goes to each side: at 300 units over standardWidth, a right-anchored
    // object moves 150 to the right and any other moves 150 to the left.
    const float offset = (ScreenWidthInPixel() - standardWidth) * 0.5f;
    Platform::Vec3 position = Object().LocalPosition();
    if (anchorPosition == QVAnchorPosition::Right) {
        position.x += offset;
    } else {
        position.x -= offset;
    }
    position.z = 0;
    Object().SetLocalPosition(position);
    isUpdated = true;
}

// ---- three-ball animation ----

int LoadingAnimationController::BallsShown(std::int32_t frame) {
    // The integer division holds each degree for two frames, so the cycle repeats every 180
    // frames. The sine rises from 0 to almost 4: the first ball appears at 15 degrees, frame 30,
    // the second at 31, frame 62, and the third at 49, frame 98. At frame 180 the count drops back
    // to none.
    const double degrees = static_cast<double>((frame / 2) % 90);
    const double x = 4.0 * std::sin(degrees * 3.14 / 180.0);
    return x >= 3 ? 3 : x >= 2 ? 2 : x >= 1 ? 1 : 0;
}

void LoadingAnimationController::Start() {
    // Hides the balls until the first Update sets them.
    Show(loadingBall_1, false);
    Show(loadingBall_2, false);
    Show(loadingBall_3, false);
}

void LoadingAnimationController::Update() {
    // Counts updates and not seconds, so the speed follows the frame rate.
    ++timer;
    const int shown = BallsShown(timer);
    // The tests build on each other, so the balls fill up in order and a later one never shows
    // without those before it.
    Show(loadingBall_1, shown >= 1);
    Show(loadingBall_2, shown >= 2);
    Show(loadingBall_3, shown >= 3);
}

} // namespace PalaceClient
