/*
 * Checks the behaviour of the shared dialogs, popups and loaders by driving a controller in small
 * test scenes and reading the resulting object tree, without comparing pictures. The fixture
 * registers three scenes, sends the log into a string and sets the process-wide services to
 * recording ones; Open then loads a scene and refreshes mController. Requests to services are
 * caught by hooks, so a test can hold an answer back and choose the moment it arrives. Many of
 * these hooks and singletons are static, so they are cleared between tests, and most capture
 * locals that die with the test.
 */
#include "client/foundation/SharedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/AdManage.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/QVLocalize.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/crypto/Crypto.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using GameplayEngine::QVExceptionWorker;
using Platform::SceneObject;

// Supplies the hooks the base class asks for and leaves them empty, so the tests exercise only
// what the base class does.
class DialogTestController : public SceneControllerBase {
protected:
    void StartInternal() override {}
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "DialogTestController"; }
};

// A missing object or label gives a marker text instead of a crash, so a failed comparison shows
// which of the two was absent.
std::string LabelText(SceneObject* object) {
    if (object == nullptr)
        return "<no object>";
    auto* label = object->GetComponent<Platform::UI::UILabel>();
    return label != nullptr ? label->Text() : "<no label>";
}

// A scene with a controller; with `camera` the controller is given its UI camera, else the scene only
// has an object named "Camera" for the fallback.
class SharedDialogsTest : public ClientFixture {
protected:
    // Templates and words come before any scene, since the dialogs are built from the first and
    // take their texts from the second. The exception worker and the services keep their state
    // between tests and are therefore reset here as well as in TearDown.
    void SetUp() override {
        ClientFixture::SetUp();
        SharedDialogTemplates::Register(*mRuntime);
        WordParser& words = WordParser::Instance();
        words.loadInitString();
        words.loadString();
        // The sink captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        GameplayEngine::QVLogger::SetConsoleSink([this](const std::string& line) { mLog += line + "\n"; });
        QVExceptionWorker::RestException();
        SceneServices::ResetToRecording();
        for (const char* scene : {"loginScene", "mainScene", "roomScene"}) {
            // The builder reads mGiveCamera when the scene is loaded, not when it is registered,
            // so one registration serves both the normal and the fallback case.
            mRuntime->Scenes().RegisterScene(mNextIndex++, scene, [this](Platform::Runtime& rt) {
                SceneObject* camera = rt.CreateObject("Camera");
                mController = rt.CreateObject("SceneController")->AddComponent<DialogTestController>();
                if (mGiveCamera)
                    mController->UI2DCamera = camera;
            });
        }
    }
    // The hooks may hold references to a test's locals, so they are cleared while the runtime
    // still exists; the base fixture goes last.
    void TearDown() override {
        GameplayEngine::QVLogger::SetConsoleSink(nullptr);
        QVExceptionWorker::RestException();
        SceneServices::ResetToRecording();
        RewardDialogManagr::Acknowledge() = nullptr;
        UserInfoDetail::UserInfoRequester() = nullptr;
        ClientFixture::TearDown();
    }
    // Sets the flag before loading because the scene builder reads it. Two frames are then run so
    // the controller has started before a test uses it. Opening another scene replaces
    // mController, so a test must not keep the old pointer across a second call.
    void Open(const std::string& scene, bool giveCamera = true) {
        mGiveCamera = giveCamera;
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(scene));
        mRuntime->Step(1.0 / 60);
        mRuntime->Step(1.0 / 60);
        ASSERT_NE(mController, nullptr);
    }

    // Gives each scene its own index: loginScene gets 40, mainScene 41 and roomScene 42.
    int mNextIndex = 40;
    bool mGiveCamera = true;
    DialogTestController* mController = nullptr;
    std::string mLog;
};

TEST_F(SharedDialogsTest, AOneButtonNoticeIsCentredAndClosesBeforeItsHandlerRuns) {
    Open("mainScene");
    Platform::UI::UISystem ui(*mRuntime);
    Platform::UI::UITestDriver driver(ui);
    // Starts as true, so it can only turn false if the handler ran and found the dialog already
    // hidden.
    bool openWhenHandled = true;
    int handled = 0;
    mController->OnDisplayingNotice("NOT_AVAILABLE", SceneControllerBase::STR_OKAY_I_KNOW,
                                    [&] {
                                        openWhenHandled =
                                            mController->NoticeDialog()->NoticeDisplay->ActiveSelf();
                                        ++handled;
                                    },
                                    "", {});
    NewNoticeDialogManager* notice = mController->NoticeDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Object().Parent(), mController->UI2DCamera);
    WordParser& words = WordParser::Instance();
    EXPECT_EQ(LabelText(notice->NoticeMessage), words.getMessage("NOT_AVAILABLE"));
    EXPECT_EQ(LabelText(notice->DialogLeftButtonText), words.getMessage("OKAY_I_KNOW"));
    // With an empty right-hand text there is no second button, and the left one moves to the
    // centre position.
    EXPECT_FALSE(notice->RightContainer->ActiveSelf());
    EXPECT_EQ(notice->LeftContainer->LocalPosition().x, NewNoticeDialogManager::CENTRE_POSITION.x);
    // A frame has to pass before the click so that the driver finds the new dialog in place.
    driver.Frames(1);
    ASSERT_TRUE(driver.Click(notice->LeftContainer->FindChild("DialogLeftButton")->Path()));
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(openWhenHandled);

    // A second notice reuses the dialog and shows both buttons at their sides.
    mController->OnDisplayingNotice("NOT_AVAILABLE", "OKAY_I_KNOW", {}, "GO_TO_SHOP", {});
    // The dialog object is kept, so the second notice has to undo what the first one left: the
    // hidden state and the missing right button.
    EXPECT_EQ(mController->NoticeDialog(), notice);
    EXPECT_TRUE(notice->NoticeDisplay->ActiveSelf());
    EXPECT_TRUE(notice->RightContainer->ActiveSelf());
    EXPECT_EQ(notice->RightContainer->LocalPosition().x, NewNoticeDialogManager::RIGHT_POSITION.x);
    EXPECT_EQ(LabelText(notice->DialogRightButtonText), words.getMessage("GO_TO_SHOP"));
}

// Follows the camera across two dialogs: the first call finds none, complains and stores the
// fallback in UI2DCamera, and the second call benefits from it. The loading dialog itself is made
// before the fallback is applied, so it has no parent.
TEST_F(SharedDialogsTest, WithoutACameraTheDialogsLogAndFallBackToTheSceneCamera) {
    Open("mainScene", false);
    SceneObject* camera = mRuntime->FindByName("Camera");
    // The loading dialog stays where it was made this time; the camera is taken for later calls.
    mController->OnLoadingStart(true, false);
    NewLoadingDialogMgr* loading = mController->LoadingDialog();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->Object().Parent(), nullptr);
    EXPECT_NE(mLog.find("Please assign the camera!!!!"), std::string::npos) << mLog;
    EXPECT_EQ(mController->UI2DCamera, camera);
    EXPECT_TRUE(loading->DialogWindow->ActiveSelf());
    mController->OnLoadingFinish();
    EXPECT_FALSE(loading->DialogWindow->ActiveSelf());

    // Now the camera is known: the notice goes under it without another complaint.
    mLog.clear();
    // The log was emptied just before, so a complaint found below could only come from this call.
    mController->FeatureNotAvailableNow();
    ASSERT_NE(mController->NoticeDialog(), nullptr);
    EXPECT_EQ(mController->NoticeDialog()->Object().Parent(), camera);
    EXPECT_EQ(mLog.find("Please assign the camera"), std::string::npos) << mLog;
}

TEST_F(SharedDialogsTest, TheNoticeDialogWithoutACameraNamesTheControllerAndGoesUnderTheFallbackAtOnce) {
    Open("roomScene", false);
    mController->FeatureNotAvailableNow();
    // The name in the message is that of the scene object, "SceneController", and not the
    // "DialogTestController" that ControllerName returns.
    EXPECT_NE(mLog.find("Please assign the camera for SceneController!!!!"), std::string::npos) << mLog;
    // Unlike the loading dialog, the notice dialog is parented to the fallback camera in the same
    // call that had to look for it.
    EXPECT_EQ(mController->NoticeDialog()->Object().Parent(), mRuntime->FindByName("Camera"));
}

// Runs the reward dialog with nine and then eight items. Eight fill two rows of four and need no
// scrolling; the ninth starts a third row and does.
TEST_F(SharedDialogsTest, TheRewardGridScrollsOnlyBeyondTwoRowsAndDismissAcknowledges) {
    UseOwnDataFolder();
    // The text is not a real picture. It is enough that the file exists, because the test checks
    // which path the sprite was given and never draws it.
    WriteData("Texture/Item/item_3.png", "not read by this test");
    Open("mainScene");
    std::vector<std::int64_t> acknowledged;
    RewardDialogManagr::Acknowledge() = [&](const std::vector<std::int64_t>& ids) { acknowledged = ids; };
    struct Case {
        int mItems;
        bool mScrolls;
    };
    // The larger case comes first, so the second one also shows that a reused dialog drops its old
    // cells and turns dragging off again.
    for (const Case& c : {Case{9, true}, Case{8, false}}) {
        std::vector<std::pair<std::string, int>> items;
        for (int i = 1; i <= c.mItems; ++i)
            items.emplace_back(std::to_string(i), i * 2);
        mController->ShowRewardDialogWith({7, 8}, items);
        RewardDialogManagr* reward = mController->RewardDialog();
        ASSERT_NE(reward, nullptr);
        mRuntime->Step(1.0 / 60); // the previous cells go at the frame's end
        ASSERT_EQ(reward->UIGrid->ChildCount(), static_cast<std::size_t>(c.mItems)) << c.mItems;
        EXPECT_TRUE(reward->Object().ActiveSelf());
        EXPECT_EQ(reward->dragLayer->GetComponent<Platform::UI::UIScrollView>()->mDragEnabled, c.mScrolls);
        // Children are counted from zero, so the last of nine items is child 8. Its label is
        // "x18", and for eight items it is "x16".
        SceneObject* last = reward->UIGrid->Child(static_cast<std::size_t>(c.mItems - 1));
        auto* cell = last->GetComponent<ItemCellCtr>();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->itemID, c.mItems);
        EXPECT_EQ(LabelText(cell->label), "x" + std::to_string(c.mItems * 2));
        // Item 9 is the first cell of the third row; with eight items there is no such row, so the
        // position is checked in this case only.
        if (c.mItems == 9) {
            EXPECT_EQ(last->LocalPosition().x, -600);
            EXPECT_EQ(last->LocalPosition().y, -615);
        }
        // Only item 3 has a picture; the others show nothing rather than a stand-in.
        auto* third = reward->UIGrid->Child(2)->GetComponent<ItemCellCtr>();
        EXPECT_EQ(third->texture->GetComponent<Platform::UI::UISprite>()->mPicture, "Texture/Item/item_3");
        EXPECT_EQ(cell->texture->GetComponent<Platform::UI::UISprite>()->mPicture, "");
        EXPECT_EQ(reward->Object().FindChild("dialog_window")->GetComponent<Platform::UI::UIPanel>()->mDepth,
                  2000);
        EXPECT_EQ(reward->Object()
                      .FindChild("dialog_window/scroll_window/scroll_view")
                      ->GetComponent<Platform::UI::UIPanel>()
                      ->mDepth,
                  2002);
    }
    mController->RewardDialog()->Dismiss();
    // Dismiss hands over the reward ids given to ShowRewardDialogWith, not the ids of the items
    // shown.
    EXPECT_EQ(acknowledged, (std::vector<std::int64_t>{7, 8}));
    EXPECT_FALSE(mController->RewardDialog()->Object().ActiveSelf());
}

// Keeps the service's answer in a variable and delivers it by hand, which covers an empty list, a
// failure, a real reward and an answer that comes too late.
TEST_F(SharedDialogsTest, TheRewardRequestShowsOnlyAnsweredRewardsAndSurvivesItsSceneClosing) {
    Open("mainScene");
    std::function<void(std::optional<UnacknowledgedRewards>)> pending;
    // Each request overwrites the stored answer, so pending always belongs to the latest
    // ShowRewardDialog call.
    SceneServices::Current().mGetUnacknowledgedRewards = [&](auto answer) { pending = std::move(answer); };

    mController->ShowRewardDialog();
    ASSERT_TRUE(pending);
    pending(UnacknowledgedRewards{});
    // A frame follows each answer so that work left for a later frame is done before the check.
    mRuntime->Step(1.0 / 60);
    EXPECT_FALSE(mController->RewardDialog()->Object().ActiveSelf()) << "an empty list shows nothing";

    mController->ShowRewardDialog();
    // No value means the request failed, which is logged, while the empty list above is a valid
    // answer and simply shows nothing.
    pending(std::nullopt);
    mRuntime->Step(1.0 / 60);
    EXPECT_NE(mLog.find("Failed to get rewards"), std::string::npos);

    mController->ShowRewardDialog();
    pending(UnacknowledgedRewards{{5}, {{"2", 1}}});
    mRuntime->Step(1.0 / 60);
    EXPECT_TRUE(mController->RewardDialog()->Object().ActiveSelf());

    // An answer that comes after the scene has gone reaches nothing.
    mController->ShowRewardDialog();
    // Loading the new scene destroys the controller that asked, but pending still holds its
    // callback. Calling it must neither touch the old objects nor create a dialog in the new
    // scene.
    Open("roomScene");
    pending(UnacknowledgedRewards{{6}, {{"1", 1}}});
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(mRuntime->FindByName("RewardDialog"), nullptr);
}

// Opens the shop twice, first through the notice's right button and then directly. The shop object
// is made once, but the set-up hook and the metrics call run on each opening, hence the two counts
// of 2.
TEST_F(SharedDialogsTest, TheShopOpensOncePerSceneUnderTheCameraAndFromTheNotEnoughItemNotice) {
    Open("mainScene");
    int initialised = 0;
    SceneServices::Current().mInitializeShop = [&](SceneObject&) { ++initialised; };
    mController->OnDisplayingNotEnoughItemNotice(std::nullopt);
    NewNoticeDialogManager* notice = mController->NoticeDialog();
    ASSERT_NE(notice, nullptr);
    // Calls the button's handler directly, so this test needs no UI system or driver.
    notice->ClickRight();
    SceneObject* shop = mController->ShopObject();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->Parent(), mController->UI2DCamera);
    EXPECT_TRUE(shop->ActiveSelf());
    EXPECT_FALSE(notice->NoticeDisplay->ActiveSelf());
    // Hidden by hand so that the next call has to show it again; otherwise the active check would
    // pass without proving anything.
    shop->SetActive(false);
    mController->OnGoToShop();
    EXPECT_EQ(mController->ShopObject(), shop) << "made once per scene";
    EXPECT_TRUE(shop->ActiveSelf());
    EXPECT_EQ(initialised, 2);
    const auto& calls = SceneServices::Current().mCalls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "metrics:ShopSceneCnt"), 2);
}

TEST_F(SharedDialogsTest, AdsNeedTheirManagerAndTheTypeChoosesTheKind) {
    Open("mainScene");
    // No manager exists yet, so the call only leaves a message in the log.
    mController->PlayNimboAds(0);
    EXPECT_NE(mLog.find("PlayNimboAds before InitializeAdsManagerDialog"), std::string::npos) << mLog;
    mController->InitializeAdsManagerDialog();
    mController->InitializeAdsManagerDialog();
    SceneObject* manager = mRuntime->FindByName("AdsManager");
    ASSERT_NE(manager, nullptr);
    auto* ads = manager->GetComponent<AdManage>();
    ASSERT_NE(ads, nullptr);
    int restored = 0;
    // Holds a reference to the local counter, so it is cleared at the end of the test together
    // with the manager's other static state.
    AdManage::StoryButtonRestorer() = [&] { ++restored; };
    // A rewarded ad is never shown: the story gets its button back on the next frame.
    mController->PlayNimboAds(1);
    // The button is restored on a later frame, so the count is read after one step.
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(restored, 1);
    EXPECT_NE(mLog.find("ADs: PlayNimboAds 1"), std::string::npos);
    AdManage::StoryButtonRestorer() = nullptr;
    AdManage::ResetForTests();
}

// The routine runs up to its first wait as soon as it is started, so the screenshot is taken
// before any frame passes and shows the moment of the error. Sending comes only after the two
// seconds.
TEST_F(SharedDialogsTest, TheDelayedReportCapturesAtOnceAndSendsAfterItsRealSeconds) {
    Open("mainScene");
    std::string captured;
    SceneControllerBase::ScreenCapture() = [&](const std::string& file) {
        captured = file;
        return true;
    };
    mRuntime->Clock().SetTimeScale(0); // real time, not game time, decides
    mController->StartRoutine(mController->WaitForSecondsThenSendToSlack(2.0));
    EXPECT_EQ(captured, "ErrorScreenshot.png");
    auto& calls = SceneServices::Current().mCalls;
    // Ten steps of 0.15 make 1.5 seconds, still short of 2, so nothing may have been sent.
    mRuntime->StepFrames(10, 0.15);
    EXPECT_TRUE(calls.empty());
    // Ten more steps of 0.1 bring the total to 2.5 seconds, past the limit, and both calls must
    // appear in this order.
    mRuntime->StepFrames(10, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"exception:iOS App Check Debug",
                                               "upload:Upload log manually +screenshot"}));
    SceneControllerBase::ScreenCapture() = nullptr;
}

// The same popup object is taken through three scenes. In the login and main scenes it shows the
// text itself; in roomScene it stays hidden and passes the text to the exception worker.
TEST_F(SharedDialogsTest, TheErrorPopupShowsInTheLoginAndMainScenesAndRaisesElsewhere) {
    struct Case {
        const char* mScene;
        const char* mMessage;
        bool mPopup;
    };
    WordParser& words = WordParser::Instance();
    for (const Case& c : {Case{"loginScene", "ERROR_REST_TIMEOUT", true}, Case{"mainScene", "boom", true},
                          Case{"roomScene", "ERROR_REST_TIMEOUT", false}}) {
        SCOPED_TRACE(c.mScene);
        Open(c.mScene);
        // Clears an exception left by the previous scene, so that the checks below see only what
        // this showError raised.
        QVExceptionWorker::RestException();
        ErrorNotice* popup = ErrorNotice::Instance();
        ASSERT_NE(popup, nullptr);
        // The popup outlives scene loads and would still be open from the case before; without
        // closing it, roomScene would find it active.
        popup->closeError();
        popup->showError(c.mMessage);
        // The expected text goes through the same translation as the popup's, so the check holds
        // for "boom" as well as for the ERROR_REST_TIMEOUT key.
        const std::string text = words.getErrorMessage(c.mMessage);
        EXPECT_EQ(popup->IfShow, c.mPopup);
        EXPECT_EQ(popup->Object().ActiveSelf(), c.mPopup);
        if (c.mPopup) {
            ASSERT_NE(ErrorNotice::errorLable, nullptr);
            EXPECT_EQ(ErrorNotice::errorLable->Value(), text);
            EXPECT_TRUE(popup->Object().FindDescendant("ErrorNoticeDia")->ActiveSelf());
            EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
        } else {
            EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
            EXPECT_EQ(QVExceptionWorker::PeekException().mQVExceptionMessage, text);
        }
        // One popup for the whole process: it survives the scene loads.
        EXPECT_EQ(ErrorNotice::Instance(), popup);
    }
}

TEST_F(SharedDialogsTest, TheUserDetailPopupFillsFromTheAnswerAndHidesTheSpinner) {
    Open("mainScene");
    std::string asked;
    UserInfoDetail::Answer answer;
    // Stores the answer instead of calling it, which leaves the popup in its waiting state long
    // enough to check that the spinner is up.
    UserInfoDetail::UserInfoRequester() = [&](const std::string& uid, UserInfoDetail::Answer done) {
        asked = uid;
        answer = std::move(done);
    };
    UserInfoDetail* popup = UserInfoDetail::Instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->Object().ActiveSelf()) << "made inactive";
    // Until a user has been asked for, the popup holds "-1" as its user id.
    EXPECT_EQ(popup->ShownUserInfo.UID(), "-1");
    popup->showUserInfoDetail("1002");
    EXPECT_EQ(asked, "1002");
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_TRUE(LoadWaiting::Instance()->Object().ActiveSelf());
    UserDataContent user("1002");
    user.UserName = "Bea";
    // Delivers the user now; the same call fills in the name and takes the spinner down, with no
    // frame in between.
    answer(user);
    EXPECT_EQ(LabelText(popup->Object().FindDescendant("UserName")), "Bea");
    EXPECT_FALSE(LoadWaiting::Instance()->Object().ActiveSelf());
    popup->hideUserInfoDetail();
    EXPECT_FALSE(popup->Object().ActiveSelf());
}

TEST_F(SharedDialogsTest, ADecodedIconGoesOntoItsTargetAndHidesThePlaceholder) {
    Open("mainScene");
    Platform::Gfx::PixelImage picture(8, 6, Platform::Gfx::Color::Bytes(200, 10, 10));
    const std::vector<uint8_t> png = picture.EncodePng();
    // The picture reaches the loader as Base64 text of a PNG made here, so no picture file is
    // needed.
    const std::string imageString = Platform::Crypto::Base64Encode(
        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    SceneObject* target = mRuntime->CreateObject("Icon");
    target->AddComponent<Platform::UI::UITexture>();
    // Starts hidden so that the check below proves the loader itself shows the target.
    target->SetActive(false);
    SceneObject* placeholder = mRuntime->CreateObject("Loading");

    // The 200 by 200 is the shown size, apart from the picture's own 8 by 6, and {1, 1, 0} becomes
    // the target's scale, which is why z is expected to be 0. Target and placeholder are passed as
    // weak pointers, so the routine does not keep either alive.
    DataCtr::Instance().Start(DataCtr::Instance().LoadIconFromURL("https://icons.test/u/7/132",
                                                                  target->Weak(), 200, 200, {1, 1, 0},
                                                                  placeholder->Weak(), imageString, 132));
    mRuntime->Step(1.0 / 60);
    auto* shown = target->GetComponent<Platform::UI::UITexture>();
    EXPECT_TRUE(shown->HasImage());
    EXPECT_EQ(shown->mWidth, 200);
    EXPECT_TRUE(target->ActiveSelf());
    EXPECT_EQ(target->LocalScale().z, 0);
    EXPECT_FALSE(placeholder->ActiveSelf());
    // The circle is cut from the picture's own size: a 6 x 6 square.
    const auto& cached = DataCtr::Instance().urlIconTexture;
    // The cache holds the cut picture, whose side is the shorter of 8 and 6; the size on screen
    // has no effect on it.
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.begin()->second->Width(), 6);

    // A target gone before the picture arrives is left alone.
    SceneObject* gone = mRuntime->CreateObject("GoneIcon");
    gone->AddComponent<Platform::UI::UITexture>();
    // Taken before Destroy so that the routine is given a pointer that once was valid; the step
    // after it lets the object really go.
    std::weak_ptr<SceneObject> weakGone = gone->Weak();
    gone->Destroy();
    mRuntime->Step(1.0 / 60);
    DataCtr::Instance().Start(DataCtr::Instance().LoadIconFromURL("https://icons.test/u/8/0", weakGone, 132,
                                                                  132, {1, 1, 0}, {}, imageString, 132));
    mRuntime->Step(1.0 / 60);
    EXPECT_TRUE(weakGone.expired());
}

// Uses a data folder of its own, so only the two files written here exist and every other name
// must be reported as missing.
TEST_F(SharedDialogsTest, TheLoaderGivesTemplatesClipsAndPicturesOnlyWhenTheyExist) {
    UseOwnDataFolder();
    // Neither file has real content; the loader is only asked whether a name exists and under
    // which path.
    WriteData("Music/LoginTheme.wav", "RIFF");
    WriteData("Texture/UI/frame.png", "png");
    LoadCtr& loader = *LoadCtr::Instance();
    EXPECT_EQ(loader.LoadPrefabAsset("Prefab/UIPrefab/NoSuchThing"), nullptr);
    SceneObject* cell = loader.LoadPrefabAsset(SharedDialogTemplates::ITEM_CELL);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->GetComponent<ItemCellCtr>(), nullptr);
    // Clips are asked for and returned without their extension: the file LoginTheme.wav is known
    // as "Music/LoginTheme".
    EXPECT_EQ(loader.LoadAudioClip("Music/LoginTheme").value_or("<none>"), "Music/LoginTheme");
    EXPECT_FALSE(loader.LoadAudioClip("Music/NoSuchTrack"));
    EXPECT_FALSE(loader.LoadAudioClip("Texture/UI/frame")) << "a picture is not a clip";

    SceneObject* target = mRuntime->CreateObject("Picture");
    auto* sprite = target->AddComponent<Platform::UI::UISprite>();
    // The first picture does not exist, so the sprite gets the second one, with ".png" removed
    // from its path, and the depth of 12 is set all the same.
    loader.LoadTextureAndDisplay(target, "Texture/UI/missing.png", 12, "Texture/UI/frame.png");
    EXPECT_EQ(sprite->mDepth, 12);
    EXPECT_EQ(sprite->mPicture, "Texture/UI/frame");
}

// Instantiates one parsed node twice and checks that both labels are translated while the font
// sample object they rely on is made once.
TEST_F(SharedDialogsTest, LocalisedLabelsShareOneFontSampleObject) {
    Open("mainScene");
    const auto node = Platform::TemplateLibrary::Parse(
        R"({"name": "Localised", "components": [{"type": "UILabel"},
             {"type": "QVUILabelLocalize", "props": {"key": "CARD_GROUP"}}]})");
    ASSERT_TRUE(node);
    SceneObject* first = mRuntime->Templates().Instantiate(*node);
    SceneObject* second = mRuntime->Templates().Instantiate(*node);
    EXPECT_EQ(LabelText(first), WordParser::Instance().getMessage("CARD_GROUP"));
    EXPECT_EQ(LabelText(second), LabelText(first));
    SceneObject* samples = mRuntime->FindByName("UIFontSample", true);
    ASSERT_NE(samples, nullptr);
    EXPECT_NE(samples->FindDescendant("syht"), nullptr);
    const std::string tree = mRuntime->DumpTree();
    // The first and the last match are at the same place only if the name occurs once in the tree.
    // That it occurs at all was settled by the assertion above.
    EXPECT_EQ(tree.find("UIFontSample"), tree.rfind("UIFontSample")) << tree;
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

// Writes values straight into DataCtr and reads them through the session interface, then goes the
// other way with SetPlayerChooseToPlay, to show that both work on the same data.
TEST_F(SharedDialogsTest, TheClientSessionReadsTheClientDataAndKeepsReplaysInThePersistentFolder) {
    InstallFoundationSession(nullptr);
    DataCtr& data = DataCtr::Instance();
    data.UserData.RealUID = "1001";
    data.UserData.UserName = "Alice";
    data.ClientKey = "KEY-1";
    data.isReplayMode = true;
    IFoundationSession& session = FoundationSession();
    EXPECT_EQ(session.RealUID(), "1001");
    EXPECT_EQ(session.UserName(), "Alice");
    EXPECT_EQ(session.ClientKey(), "KEY-1");
    EXPECT_TRUE(session.IsReplayMode());
    session.SetPlayerChooseToPlay("folder-1");
    EXPECT_EQ(data.PlayerChooseToPlay, "folder-1");
    EXPECT_EQ(session.PersistentDataFolder(), mPersistent.Path());
    // The replay folder is built from the session's persistent folder, so it follows the test's
    // own folder.
    EXPECT_EQ(ReplayerLogger::GetReplayRootPath(), mPersistent.Path() / "replay");
    EXPECT_EQ(session.Settings(), mStored.get());
    // This test sets no data folder of its own, so the list is read from the one the base fixture
    // provides.
    EXPECT_TRUE(session.LoadTextFile("csv/BGMList.txt").has_value());
}

} // namespace
} // namespace PalaceClientTests
