#include "client/lobby/MainSceneManager.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/ClientWiring.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/TaskViewController.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tools/devserver/SideServices.h"

namespace {

using namespace PalaceClient;
using PalaceClientTests::LobbySceneFixture;

// Common ground for the menu tests: the sign-in path, a way to load the menu afresh, and a clock
// that a test can set by hand.
class MainSceneTest : public LobbySceneFixture {
protected:
    // The menu runs at the frame rate the login scene set: 120 frames a second.
    void SetUp() override {
        LobbySceneFixture::SetUp();
        mFrameTime = 1.0 / 120;
    }
    // Signs alice in through the account window and lands in the menu.
    void SignInToMenu() {
        // Set before Reinstall, so that the newly installed client starts with it.
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
        Reinstall();
        ASSERT_TRUE(StartToStartButton());
        Click("Canvas/StartGameButton");
        TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
        TypeInto("Canvas/LoginMain/Password", "alice-pass");
        Click("Canvas/LoginMain/SignIn");
        // Waits for the controller as well as the scene name, because callers dereference Menu()
        // straight afterwards.
        ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene" && Menu() != nullptr; }));
        StepFrames(3);
    }
    MainSceneManager* Menu() const { return Controller<MainSceneManager>(); }
    // Loads the menu without a new sign-in, so the session, the stored values and static flags
    // carry over while the scene is built anew.
    void EnterMenuAgain() {
        mRuntime->Scenes().LoadScene(SceneControllerBase::MAIN_MENU);
        StepFrames(3);
    }
    // Seconds, used as the clock where a test installs it in LoginServices; adding to it moves
    // time forward without stepping frames.
    std::int64_t mNow = 1798400000;
};

TEST_F(MainSceneTest, TheBoardShowsOncePerRun) {
    SignInToMenu();
    EXPECT_TRUE(Shown("Canvas/AnnounceBoard"));
    EnterMenuAgain();
    // A null result means the second entry has no board object at all, which is stricter than
    // finding it hidden.
    EXPECT_EQ(mRuntime->Find("Canvas/AnnounceBoard"), nullptr);
    // A new run of the app starts with the flag down.
    MainSceneManager::isBoardShowed = false;
    EnterMenuAgain();
    EXPECT_TRUE(Shown("Canvas/AnnounceBoard"));
}

TEST_F(MainSceneTest, AnIconAtAnAddressIsDownloadedCutAndShownOverItsPlaceholder) {
    SignInToMenu();
    // The refresh would replace the user record with the stand-in's built-in icon: it is refused here.
    Fault("refreshinfo", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_SYSTEM_EXCEPT");
    Platform::Gfx::PixelImage picture(40, 40, Platform::Gfx::Color::Bytes(200, 40, 40));
    const std::vector<uint8_t> png = picture.EncodePng();
    // Written to the folder behind mHotPatchUrl, which makes it downloadable as /avatar-7.png. The
    // unnamed stream closes at the end of this statement, so the file is complete before the menu
    // asks for it.
    std::ofstream(std::filesystem::path(mServer.HotPatch().Folder()) / "avatar-7.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    struct Row {
        std::string mAddress;
        bool mShown;
    };
    const Row rows[] = {{mWhere.mHotPatchUrl + "/avatar-7.png", true},
                        {mWhere.mHotPatchUrl + "/no-such-avatar.png", false}};
    for (const Row& row : rows) {
        DataCtr::Instance().UserData.UserIcon = row.mAddress;
        // Cleared for each row, so the missing picture is not tested with image data left over
        // from the row before.
        DataCtr::Instance().UserData.ImageString.clear();
        EnterMenuAgain();
        Platform::SceneObject* icon = mRuntime->Find("Canvas/UserPanel/IconFrame/UserIcon");
        // The object must exist in both rows: a failed download leaves it hidden, not absent.
        ASSERT_NE(icon, nullptr);
        auto* texture = icon->GetComponent<Platform::UI::UITexture>();
        if (row.mShown) {
            ASSERT_TRUE(StepUntil([&] { return texture->HasImage(); })) << row.mAddress;
            EXPECT_TRUE(Shown("Canvas/UserPanel/IconFrame/UserIcon"));
            EXPECT_FALSE(Shown("Canvas/UserPanel/UserIconLoading"));
        } else {
            // A failed download gives no condition to wait for, so this lets 120 frames, one
            // second at this frame rate, go by before checking that nothing changed.
            StepFrames(120);
            EXPECT_FALSE(texture->HasImage()) << row.mAddress;
            EXPECT_FALSE(Shown("Canvas/UserPanel/IconFrame/UserIcon"));
            EXPECT_TRUE(Shown("Canvas/UserPanel/UserIconLoading"));
        }
    }
}

TEST_F(MainSceneTest, AGuestSeesOnlyTheGuestWarning) {
    SignInToMenu();
    struct Row {
        const char* mQuick;
        const char* mVerified;
        const char* mWarning; // empty: no icon
    };
    // The first row is both a quick login and unverified, and must give the quick login warning
    // alone; the second shows that the verification warning appears once the quick login is out of
    // the way.
    const Row rows[] = {
        {"YES", "NOT", "ERROR_QUICK_LOGIN"}, {"NO", "NOT", "ERROR_R_NOT_VERIFIED"}, {"NO", "YES", ""}};
    for (const Row& row : rows) {
        mStored->SetString("ifQuickLogin", row.mQuick);
        mStored->SetString("ifverified", row.mVerified);
        EnterMenuAgain();
        EXPECT_EQ(Menu()->displayWarning, row.mWarning) << row.mQuick << row.mVerified;
        EXPECT_EQ(Shown("Canvas/WarningIcon"), std::string(row.mWarning) != "")
            << row.mQuick << row.mVerified;
    }
}

TEST_F(MainSceneTest, TheCooldownShowsWholeMinutesAndACouponNeverStartsIt) {
    // The lambda reads mNow at each call, so later changes to the member reach the menu without
    // installing the clock again.
    LoginServices::Current().mNowSeconds = [this] { return mNow; };
    mSettings["FEEDBACK_UPLOAD_COOLDOWN_SEC"] = "1000";
    SignInToMenu();
    // The key contains the account's RealUID, so it can be built only after sign-in.
    const std::string key = DataCtr::Instance().UserData.RealUID + "_Last_Feedback_Time";
    struct Row {
        int mRemaining;
        const char* mMinutes;
    };
    // Minutes are rounded up: 90 seconds left is 1.5 minutes and shows 2, and 59 seconds shows 1,
    // not 0.
    for (const Row& row : {Row{90, "2"}, Row{59, "1"}}) {
        // Stores the time of the last feedback, not the end of the wait. With 90 seconds left it
        // is 1798400000 - 1000 + 90 = 1798399090, so 910 of the 1000 seconds have passed.
        mStored->SetInt(key, static_cast<int>(mNow - 1000 + row.mRemaining));
        EnterMenuAgain();
        EXPECT_FALSE(Menu()->SendButtonEnabled());
        // Built from the same word table as the label, so the check covers the key and the number
        // and does not depend on the wording.
        const std::string expected = GameplayEngine::QVString::Format(
            WordParser::Instance().getText("FEEDBACK_SEND_PENDING"), {std::string(row.mMinutes)});
        EXPECT_EQ(Menu()->FeedbackLabelText(), expected) << row.mRemaining;
    }
    // The cool-down runs out: the button comes back within 61 frames.
    mNow += 100;
    // The last row left 59 seconds, so 100 more end the wait. The menu is not entered again: the
    // running scene has to notice the change by itself.
    StepFrames(62);
    EXPECT_TRUE(Menu()->SendButtonEnabled());

    // A coupon is redeemed, not sent: the cool-down does not start.
    TypeInto("Canvas/Feedback/Input", "CP12-GIFT");
    Click("Canvas/Feedback/SendLogButton");
    Click("Canvas/Notice/Window/Left");
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("couponRedeem").empty(); }));
    // Gives a wrongly started cool-down some frames to show after the request has gone out.
    StepFrames(10);
    EXPECT_TRUE(Menu()->SendButtonEnabled());
    EXPECT_EQ(mServer.Control().RequestsNamed("couponRedeem")[0].Field("couponCode"),
              std::optional<std::string>("CP12-GIFT"));

    // Feedback starts it at once, whatever the upload does later.
    TypeInto("Canvas/Feedback/Input", "CP1 is not a coupon");
    // The text begins with CP1 yet counts as feedback, so those leading characters alone do not
    // make a coupon.
    Click("Canvas/Feedback/SendLogButton");
    Click("Canvas/Notice/Window/Left");
    // No frame is stepped between the confirming click and these checks, so the button and the
    // stored time must change within the click. The time is the advanced clock, 1798400100.
    EXPECT_FALSE(Menu()->SendButtonEnabled());
    EXPECT_EQ(mStored->GetInt(key, 0), mNow);
}

TEST_F(MainSceneTest, ACouponIsRedeemedOnce) {
    SignInToMenu();
    // Calls the redemption directly, without the input field and the confirming notice that the
    // cool-down test goes through.
    Menu()->RedeemCouponCode("CP26-COURT");
    ASSERT_TRUE(StepUntil([this] {
        return !Menu()->NoticeKeys().empty() && Menu()->NoticeKeys().back() == "COUPON_REDEEM_SUCCESS";
    }));
    // A second redemption is refused with the code named.
    Menu()->RedeemCouponCode("CP26-COURT");
    // The success notice is still in the list, so the wait looks at the newest entry. It searches
    // inside the text because the refusal carries the code along with its message.
    ASSERT_TRUE(StepUntil([this] {
        return !Menu()->NoticeKeys().empty() &&
               Menu()->NoticeKeys().back().find("Coupon Code: CP26-COURT") != std::string::npos;
    }));
    EXPECT_FALSE(Menu()->LoadingVisible());
}

TEST_F(MainSceneTest, QuickVsWithoutADefaultGroupStaysInTheMenu) {
    SignInToMenu();
    // The menu reloads the card groups on entry; once they are in, the player is left without any.
    ASSERT_TRUE(StepUntil([] { return DataCtr::Instance().IsCurrentStandardGroupCached; }));
    DataCtr::Instance().CurrentStandardGroupList = std::vector<StandardCardGroup>{};
    // Confirms the premise: an empty list yields no default group, so the click below really takes
    // the refusal path.
    ASSERT_EQ(DataCtr::GetDefaultCardGroup(), nullptr);
    Click("Canvas/BottomMenuFirstPage/QuickMatch");
    // Enough frames for a scene change to take effect if the click had asked for one.
    StepFrames(5);
    EXPECT_EQ(Scene(), "mainScene");
    ASSERT_FALSE(Menu()->NoticeKeys().empty());
    EXPECT_EQ(Menu()->NoticeKeys().back(), "NOTICE_VS_MODE_NOT_AVAILABLE");
}

TEST_F(MainSceneTest, TheRelaxTutorialPlaysOnlyOnTheFirstPress) {
    SignInToMenu();
    // The guide flag is kept per account, under a key made from the RealUID.
    const std::string key = DataCtr::Instance().UserData.RealUID + "RelaxModeGuide";
    EXPECT_EQ(mStored->GetInt(key, 0), 0);
    Click("Canvas/BottomMenuFirstPage/RelaxMode");
    // Checked before any frame runs: the press itself records the guide as seen, without waiting
    // for the story to play.
    EXPECT_EQ(mStored->GetInt(key, 0), 1);
    StepFrames(3);
    EXPECT_EQ(Scene(), "storyScene");
    EnterMenuAgain();
    // With the flag now at 1, the same button leads to the room list instead of the story.
    Click("Canvas/BottomMenuFirstPage/RelaxMode");
    StepFrames(3);
    EXPECT_EQ(Scene(), "roomListScene");
}

} // namespace

namespace {

using namespace PalaceClient;

// Reuses the menu fixture's sign-in under a separate suite name; the tests written for the base
// fixture are not run again for it.
class TaskSceneTest : public MainSceneTest {};

TEST_F(TaskSceneTest, CompletedTasksComeFirstRowsPadToFiveAndCollectAllReportsTheList) {
    SignInToMenu();
    Click("Canvas/BottomMenuFirstPage/Tasks");
    // The first row is awaited too, since the scene name alone does not show that the list has
    // been filled.
    ASSERT_TRUE(
        StepUntil([this] { return Scene() == "taskScene" && Shown("Canvas/ScrollView/UIGrid/TaskItem1"); }));
    StepFrames(5);
    int rows = 0;
    bool uncompletedSeen = false;
    std::vector<std::int64_t> completed;
    // Rows are numbered from 1 without gaps, so the first missing number ends the list; 20 is just
    // an upper bound.
    for (int n = 1; n <= 20; ++n) {
        Platform::SceneObject* row = mRuntime->Find("Canvas/ScrollView/UIGrid/TaskItem" + std::to_string(n));
        if (!row)
            break;
        ++rows;
        // Rows hang 270 units apart, downwards from zero: row 1 is at 0 and row 3 at -540.
        EXPECT_FLOAT_EQ(row->LocalPosition().y, static_cast<float>((n - 1) * -270));
        const bool done = row->FindChild("CompleteTaskButton")->ActiveSelf();
        // Once an uncompleted row has been seen, a completed one below it breaks the order.
        EXPECT_FALSE(done && uncompletedSeen) << "row " << n << " is completed below an uncompleted one";
        uncompletedSeen = uncompletedSeen || !done;
        if (done)
            completed.push_back(row->GetComponent<TaskItemCtr>()->mTaskItem->TaskID());
    }
    ASSERT_GT(rows, 0);
    // Fillers continue the numbering of the rows: 3 tasks need ScrollEmptyItem4 and
    // ScrollEmptyItem5, while 5 or more tasks need none.
    for (int i = rows + 1; i <= 5; ++i)
        EXPECT_NE(mRuntime->Find("Canvas/ScrollView/UIGrid/ScrollEmptyItem" + std::to_string(i)), nullptr)
            << i;
    // The number after the last expected place must be free: 6 when there are 3 rows, 8 when there
    // are 7.
    EXPECT_EQ(
        mRuntime->Find("Canvas/ScrollView/UIGrid/ScrollEmptyItem" + std::to_string(std::max(rows, 5) + 1)),
        nullptr);
    ASSERT_FALSE(completed.empty()) << "the stand-in's records complete the sign-in task";
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Onetap"); }, 200));
    Click("Canvas/Onetap");
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("reporttaskcomplete").empty(); }));
    // The list goes out in on-screen order with a comma after every id, the last included: ids 3
    // and 8 give [3,8,].
    std::string expected = "[";
    for (std::int64_t id : completed)
        expected += std::to_string(id) + ",";
    expected += "]";
    EXPECT_EQ(mServer.Control().RequestsNamed("reporttaskcomplete")[0].Field("toCompleteTaskIdList"),
              std::optional<std::string>(expected));
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Notice"); }));
    auto* tasks = Controller<TaskViewController>();
    ASSERT_FALSE(tasks->NoticeKeys().empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the reward details after it are left open.
    EXPECT_EQ(tasks->NoticeKeys().back().rfind(WordParser::Instance().getTaskString("REWARD_RESULT"), 0), 0u)
        << tasks->NoticeKeys().back();

    // The same tasks again: the stand-in refuses them, and one refusal fails the whole notice.
    Click("Canvas/Notice/Window/Left");
    mServer.Control().ClearRequests();
    // Runs the report routine directly with the list the controller still holds, so the outcome
    // does not depend on the collect button still being there.
    tasks->StartRoutine(tasks->ReportTasks(tasks->CompletedTaskIDList, true));
    ASSERT_TRUE(StepUntil([&] { return tasks->NoticeKeys().back() == TaskViewController::REPORT_ERROR; }));
}

// A returning player's unacknowledged rewards (alice has 100 points and 5 gold waiting in the stand-in's
// seed) come up over the menu with one cell per currency and its amount, under the menu's canvas, and
// making the dialog finds its camera without complaint.
TEST_F(MainSceneTest, TheRewardDialogShowsTheWaitingAmountsUnderTheMenusCanvas) {
    // The app's wiring asks the reward manager for the rewards and acknowledges them.
    auto foundation = InstallClientFoundation(*mRuntime);
    // A fresh main log with console output, whatever an earlier test of the binary left.
    GameplayEngine::QVLogger::Destroy();
    GameplayEngine::QVLogger::Init((mPersistent.Path() / "menu-dialogs.txt").string(), 3, true, false);
    // Capturing begins before sign-in, so that lines logged while the dialog is being made are
    // included in the count at the end.
    PalaceClientTests::ConsoleLines log;
    SignInToMenu();
    const std::string grid = "Canvas/RewardDialog/dialog_window/scroll_window/scroll_view/UIGrid/";
    ASSERT_TRUE(StepUntil([&] { return Shown(grid + "ItemCell_-1"); }));
    struct Cell {
        const char* mName;
        const char* mCount;
    };
    // Cells are named after the currency's id: -2 holds the points and -1 the gold.
    for (const Cell& cell : {Cell{"ItemCell_-2", "x100"}, Cell{"ItemCell_-1", "x5"}}) {
        Platform::SceneObject* label = mRuntime->Find(grid + cell.mName + "/label");
        ASSERT_NE(label, nullptr) << cell.mName;
        EXPECT_EQ(label->GetComponent<Platform::UI::UILabel>()->Text(), cell.mCount) << cell.mName;
    }
    EXPECT_EQ(Menu()->UI2DCamera, mRuntime->Find("Canvas"));
    ASSERT_NE(Menu()->RewardDialog(), nullptr);
    EXPECT_EQ(Menu()->RewardDialog()->Object().Parent(), mRuntime->Find("Canvas"));
    EXPECT_EQ(log.Count("Please assign the camera"), 0);

    // Dismissed, both rewards are acknowledged.
    Click("Canvas/RewardDialog/dialog_window/dismiss_button");
    EXPECT_FALSE(Shown("Canvas/RewardDialog"));
    ASSERT_TRUE(StepUntil([&] { return !mServer.Control().RequestsNamed("acknowledgeRewards").empty(); }));
    const std::string ids =
        mServer.Control().RequestsNamed("acknowledgeRewards").back().Field("rewardIds").value_or("");
    // Parsing without exceptions turns malformed text into a discarded value, whose size is not 2,
    // so bad input fails the check instead of throwing. Both ids must arrive in a single request.
    EXPECT_EQ(nlohmann::json::parse(ids, nullptr, false).size(), 2u) << ids;
}

} // namespace
