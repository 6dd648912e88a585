#include "client/foundation/SharedPopups.h"

#include <gtest/gtest.h>

#include <map>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/SceneControllerBase.h"
#include "engine/foundation/QVException.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace {

using namespace PalaceClient;

// Installs a whole new environment, so settings from an earlier call are gone and not merged. The
// lambda holds its own copy of the map, which lets lookups go on after this function returns. A
// key that is not in the map gives nullopt, so the caller's default applies.
void UseSettings(std::map<std::string, std::string> values) {
    ClientEnvironment environment;
    environment.mSetting = [values](const std::string& key) -> std::optional<std::string> {
        auto found = values.find(key);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
    ClientEnvironment::Install(std::move(environment));
}

// A loading dialog with its parts, on a stepped clock of 1 s frames.
class LoadingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last tip index and its time are static and outlive a dialog, so without this reset a
        // test would start from the tip of the one before it.
        NewLoadingDialogMgr::ResetTipsForTests();
        mSession.mLoadText = [](const std::string& path) -> std::optional<std::string> {
            if (path == "Texture/common/FullCharacters/FullCharacterList") {
                // Three rows with CRLF endings. Their order gives the indices used below: Queen is
                // 0, Knight 1 and Jester 2. A line ending left in a row, or an extra entry for the
                // final line break, would show up in the checks on this list.
                return std::string("Queen,1\r\nKnight,2\r\nJester,3\r\n");
            }
            return std::nullopt;
        };
        InstallFoundationSession(&mSession);
        DataCtr::Instance().HotPatchInProgress = false;
        Platform::SceneObject* root = mRuntime.CreateObject("Loading");
        mDialog = root->AddComponent<NewLoadingDialogMgr>();
        mDialog->DialogWindow = root->CreateChild("DialogWindow");
        mDialog->AbortRequestButton = root->CreateChild("Abort");
        mDialog->Tips = root->CreateChild("Tips");
        mDialog->TipCharacter = root->CreateChild("Character");
        mDialog->LoadingNotification = root->CreateChild("Notice");
        // The abort test loads build indices 0 and 16, so both are registered here. Their builders
        // create nothing, and the tests add the dialog themselves.
        mRuntime.Scenes().RegisterScene(0, "loginScene", [](Platform::Runtime&) {});
        mRuntime.Scenes().RegisterScene(16, "mainScene", [](Platform::Runtime&) {});
    }
    // The session is installed by pointer to a member of this fixture, so it is withdrawn while
    // that member still exists. The probes may hold references to locals of a finished test body,
    // and replacing them here drops those lambdas before another test steps a frame.
    void TearDown() override {
        InstallFoundationSession(nullptr);
        ClientEnvironment::Install(ClientEnvironment{});
        LoadingProbes::Current() = LoadingProbes{};
        DataCtr::ResetInstance();
        NewLoadingDialogMgr::ResetTipsForTests();
    }
    // Starts a phase after `seconds` of game time and gives the tip index it showed.
    int PhaseAfter(double seconds, bool finish) {
        // Each frame lasts one second, so a fraction in `seconds` is cut off. Zero starts the
        // phase on the current frame.
        if (seconds > 0) {
            mRuntime.StepFrames(static_cast<int>(seconds), 1.0);
        }
        mDialog->OnLoadingStart(false, true);
        // Read before the optional finish, so the result is the tip this phase chose, whatever
        // finishing does to the tip state.
        const int shown = NewLoadingDialogMgr::mLastTipTextIndex;
        if (finish) {
            mDialog->OnLoadingFinish();
        }
        return shown;
    }

    Platform::Runtime mRuntime;
    FoundationSessionStandIn mSession;
    NewLoadingDialogMgr* mDialog = nullptr;
};

TEST_F(LoadingDialogTest, TipsChangeAtMostEveryFiveSecondsAndAFinishedPhaseMovesTheChangeBack) {
    EXPECT_EQ(PhaseAfter(1, false), 0); // the default TIP_COUNT of 1 always shows tip 0
    EXPECT_EQ(mDialog->mTipText, WordParser::Instance().getText("TIP_INFO_0"));
    // The first check has already set a tip time, so the state is cleared again before the count
    // becomes 2. The clock is not reset and runs on from 1 s.
    NewLoadingDialogMgr::ResetTipsForTests();
    UseSettings({{"TIP_COUNT", "2"}});
    const int first = PhaseAfter(1, true);
    EXPECT_EQ(first, 1); // from 0 the only other tip
    EXPECT_EQ(PhaseAfter(1, false), first) << "one second later: the same tip";
    // 4 s after the change with one finished phase in between: 4 + 2 > 5, a new tip.
    EXPECT_EQ(PhaseAfter(3, true), 1 - first);
    // 4 s after that change with no finished phase: the same tip.
    NewLoadingDialogMgr::mLastTipShowTime = mRuntime.Clock().Time();
    const int kept = NewLoadingDialogMgr::mLastTipTextIndex;
    EXPECT_EQ(PhaseAfter(4, false), kept);
    EXPECT_EQ(mDialog->mBackground.a, 1.0f);
    EXPECT_TRUE(mDialog->Tips->ActiveSelf());
}

TEST_F(LoadingDialogTest, AClearBackgroundShowsNoTipAndLeavesTheTipTimer) {
    const double before = NewLoadingDialogMgr::mLastTipShowTime;
    // Ten seconds is well past the five second limit, so an ordinary phase would be due a new tip
    // here. An unchanged time therefore comes from the clear background and not from a short wait.
    mRuntime.StepFrames(10, 1.0);
    mDialog->OnLoadingStart(true, true);
    EXPECT_EQ(NewLoadingDialogMgr::mLastTipShowTime, before);
    EXPECT_FALSE(mDialog->Tips->ActiveSelf());
    EXPECT_FALSE(mDialog->TipCharacter->ActiveSelf());
    EXPECT_FLOAT_EQ(mDialog->mBackground.a, 0.6f);
    EXPECT_EQ(mDialog->mBackground.r, 0.0f);
    EXPECT_TRUE(mDialog->DialogWindow->ActiveSelf());
}

TEST_F(LoadingDialogTest, TheAbortButtonAppearsAfterSixSecondsOfWaitingButNeverDuringTheHotPatch) {
    bool restBusy = true;
    int aborted = 0;
    // Both probes refer to locals of this test. The request counts as running for as long as
    // restBusy is true, whatever the dialog has been told about its phase.
    LoadingProbes::Current().mRestBusy = [&restBusy] { return restBusy; };
    LoadingProbes::Current().mAbortRest = [&aborted] { ++aborted; };
    mDialog->OnLoadingStart(true, false);
    mDialog->OnLoadingFinish(); // the request still runs
    // Five seconds is short of the six second wait and two more make seven, so the two checks sit
    // on either side of the limit.
    mRuntime.StepFrames(5, 1.0);
    EXPECT_FALSE(mDialog->AbortRequestButton->ActiveSelf());
    mRuntime.StepFrames(2, 1.0);
    EXPECT_TRUE(mDialog->AbortRequestButton->ActiveSelf());

    DataCtr::Instance().HotPatchInProgress = true;
    // Ten seconds have now gone by and the request is still busy, so only the hot-patch flag can
    // account for the hidden button.
    mRuntime.StepFrames(3, 1.0);
    EXPECT_FALSE(mDialog->AbortRequestButton->ActiveSelf());
    DataCtr::Instance().HotPatchInProgress = false;

    // Abort in the main menu (or any scene but the login one) goes to the main menu; in the login
    // scene back to the login scene.
    struct Case {
        int mFrom;
        int mTo;
    };
    for (const Case& c : {Case{16, 16}, Case{0, 0}}) {
        mRuntime.Scenes().LoadScene(c.mFrom);
        // The load is followed by a step before the new dialog is made, so the dialog is created
        // with the wanted scene active. None of its window, button or tip objects are set, so
        // aborting has to work without them.
        mRuntime.Step(1.0);
        mDialog = mRuntime.CreateObject("Loading")->AddComponent<NewLoadingDialogMgr>();
        mDialog->ForceToAbortRequest();
        EXPECT_FALSE(mDialog->loading);
        mRuntime.Step(1.0);
        EXPECT_EQ(mRuntime.Scenes().ActiveScene().mBuildIndex, c.mTo);
    }
    // One abort for each of the two scenes. Waiting for the button earlier in the test must not
    // have cancelled the request by itself.
    EXPECT_EQ(aborted, 2);
    restBusy = false;
}

TEST_F(LoadingDialogTest, AnIndexOutsideThePicturesGivesNothing) {
    // No loading phase runs in this test, so the character list is filled by this direct call.
    NewLoadingDialogMgr::InitStaticInfo();
    ASSERT_EQ(NewLoadingDialogMgr::mTipCharacterNameList.size(), 3u);
    EXPECT_EQ(NewLoadingDialogMgr::GetCharacter(2).value_or(""), "Texture/common/FullCharacters/Jester.png");
    EXPECT_FALSE(NewLoadingDialogMgr::GetCharacter(3).has_value());
    EXPECT_FALSE(NewLoadingDialogMgr::GetCharacter(-1).has_value());
}

TEST(NoticeDialog, OneButtonIsCentredAndEveryButtonClosesTheDialogBeforeItsHandler) {
    Platform::Runtime runtime;
    Platform::SceneObject* root = runtime.CreateObject("Notice");
    auto* notice = root->AddComponent<NewNoticeDialogManager>();
    notice->NoticeDisplay = root->CreateChild("Display");
    notice->LeftContainer = root->CreateChild("Left");
    notice->RightContainer = root->CreateChild("Right");

    std::vector<std::string> order;
    // An empty right-hand text with an empty handler is the one-button form: the right container
    // is hidden and the left one moves to the centre.
    notice->SetMessageAndDelegate("NOT_AVAILABLE", "OKAY_I_KNOW",
                                  [&] {
                                      // The display's state is read while the handler runs, so the
                                      // recorded text shows whether the dialog closed before or
                                      // after the call.
                                      order.push_back(notice->NoticeDisplay->ActiveSelf()
                                                          ? "handler, dialog open"
                                                          : "handler, dialog closed");
                                  },
                                  "", {});
    EXPECT_FALSE(notice->RightContainer->ActiveSelf());
    EXPECT_TRUE(notice->LeftContainer->ActiveSelf());
    EXPECT_EQ(notice->LeftContainer->LocalPosition(), NewNoticeDialogManager::CENTRE_POSITION);
    notice->ClickLeft();
    EXPECT_EQ(order, std::vector<std::string>{"handler, dialog closed"});

    // Reuses the same dialog with two buttons, so the left one has to move back from the centre.
    // Its handler is empty, which makes a click on it a plain close.
    notice->SetMessageAndDelegate("ERROR_NOT_ENOUGH_ITEM", "OKAY_I_KNOW", {}, "GO_TO_SHOP",
                                  [&] { order.push_back("shop"); });
    EXPECT_TRUE(notice->NoticeDisplay->ActiveSelf());
    EXPECT_EQ(notice->LeftContainer->LocalPosition(), NewNoticeDialogManager::LEFT_POSITION);
    EXPECT_EQ(notice->RightContainer->LocalPosition(), NewNoticeDialogManager::RIGHT_POSITION);
    EXPECT_TRUE(notice->RightContainer->ActiveSelf());
    notice->ClickRight();
    EXPECT_FALSE(notice->NoticeDisplay->ActiveSelf());
    EXPECT_EQ(order.back(), "shop");
    // The earlier handler was dropped with the earlier notice.
    notice->ClickLeft();
    EXPECT_EQ(order.size(), 2u);
}

TEST(RewardDialog, NineItemsFillThreeRowsAndScrollEightDoNot) {
    Platform::Runtime runtime;
    Platform::SceneObject* root = runtime.CreateObject("Reward");
    auto* reward = root->AddComponent<RewardDialogManagr>();
    reward->dialog = root->CreateChild("dialog_window");
    reward->UIGrid = reward->dialog->CreateChild("Grid");
    std::vector<std::pair<std::string, int>> items;
    for (int i = 1; i <= 9; ++i) {
        items.emplace_back(std::to_string(i), i * 10);
    }
    std::vector<std::int64_t> acknowledged;
    // The handler is static and refers to a local vector, so it is cleared at the end of the test
    // before that vector goes away.
    RewardDialogManagr::Acknowledge() = [&acknowledged](const std::vector<std::int64_t>& ids) {
        acknowledged = ids;
    };

    reward->ShowDialog({7, 8}, items);
    ASSERT_EQ(reward->UIGrid->ChildCount(), 9u);
    // The three positions fix a grid of four columns with steps of 380. Child 3 is at -600 + 3 *
    // 380 = 540, still in the first row. Child 8 is in column 0 of the third row, at 145 - 2 * 380
    // = -615.
    EXPECT_EQ(reward->UIGrid->Child(0)->LocalPosition(), (Platform::Vec3{-600, 145, 0}));
    EXPECT_EQ(reward->UIGrid->Child(3)->LocalPosition(), (Platform::Vec3{540, 145, 0}));
    EXPECT_EQ(reward->UIGrid->Child(8)->LocalPosition(), (Platform::Vec3{-600, -615, 0}));
    EXPECT_EQ(reward->UIGrid->Child(8)->Child(0)->Name(), "x90");
    EXPECT_TRUE(reward->mDragEnabled);

    // Eight items fill exactly two rows of four, the largest number that does not scroll.
    items.pop_back();
    reward->ShowDialog({7, 8}, items);
    runtime.Step(1.0 / 60); // the old cells go at the frame end
    EXPECT_EQ(reward->UIGrid->ChildCount(), 8u);
    EXPECT_FALSE(reward->mDragEnabled);
    reward->Dismiss();
    EXPECT_EQ(acknowledged, (std::vector<std::int64_t>{7, 8}));
    EXPECT_FALSE(reward->dialog->ActiveSelf());
    RewardDialogManagr::Acknowledge() = nullptr;
}

TEST(SmallComponents, WideScreenOffsetsAndTheThreeBalls) {
    struct Case {
        int mWidth;
        QVAutoAdjustPosition::QVAnchorPosition mAnchor;
        float mX;
    };
    Platform::Runtime runtime;
    // The right anchor gives -210 at 1920 wide. At 2400 the extra 480 is split between both sides,
    // so x becomes -210 + 240 = 30, and the left anchor gives the opposite sign. A screen of 1280
    // gets the same offset as 1920 and no inward shift.
    for (const Case& c : {Case{1920, QVAutoAdjustPosition::QVAnchorPosition::Right, -210},
                          Case{2400, QVAutoAdjustPosition::QVAnchorPosition::Right, 30},
                          Case{1280, QVAutoAdjustPosition::QVAnchorPosition::Right, -210},
                          Case{2400, QVAutoAdjustPosition::QVAnchorPosition::Left, -30}}) {
        QVAutoAdjustPosition::sScreenWidth = c.mWidth;
        QVAutoAdjustPosition::sScreenHeight = 1080;
        Platform::SceneObject* element = runtime.CreateObject("Element");
        // The depth starts at 7 so that the later check for 0 proves the component resets it.
        element->SetLocalPosition({0, 50, 7});
        element->AddComponent<QVAutoAdjustPosition>()->anchorPosition = c.mAnchor;
        runtime.StepFrames(3, 1.0 / 60); // moved once only
        EXPECT_FLOAT_EQ(element->LocalPosition().x, c.mX) << c.mWidth;
        EXPECT_FLOAT_EQ(element->LocalPosition().z, 0.0f);
        element->Destroy();
    }
    QVAutoAdjustPosition::sScreenWidth = 1920;
    int most = 0;
    // Takes the largest count over frames 0 to 179. Frames 0 and 180 both show no ball, so the
    // animation is empty at both ends of that stretch.
    for (int frame = 0; frame < 180; ++frame) {
        most = std::max(most, LoadingAnimationController::BallsShown(frame));
    }
    EXPECT_EQ(most, 3);
    EXPECT_EQ(LoadingAnimationController::BallsShown(0), 0);
    EXPECT_EQ(LoadingAnimationController::BallsShown(180), 0);
}

} // namespace
