#include "client/collection/AIChatSceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/collection/CardDetailedInfoController.h"
#include "client/collection/CardDrawingViewController.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlaceholderScenes.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/collection/CollectionTestSupport.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;

constexpr int KING = 100100; // the king's class number in the chat requests is 1001

// A sentence whose typeID is not a number is dropped alone: of the three here the first and last
// stay, in order, and saving writes just those two. Text that is not JSON, or whose top level is
// an array, gives no log at all.
TEST(ChatLog, ReadsTheBackEndsLogAndLeavesOutBadSentences) {
    const auto log = ConversationInfo::CreateFromJSON(
        R"({"sentences":[{"typeID":-1,"message":"Hi"},{"typeID":"x","message":"?"},{"typeID":1001,"message":"Yes?"}]})");
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(log->sentences.size(), 2u);
    EXPECT_EQ(log->sentences[1].typeID, 1001);
    EXPECT_EQ(log->SaveToString(),
              R"({"sentences":[{"typeID":-1,"message":"Hi"},{"typeID":1001,"message":"Yes?"}]})");
    EXPECT_FALSE(ConversationInfo::CreateFromJSON("[1,2]").has_value());
    EXPECT_FALSE(ConversationInfo::CreateFromJSON("not json").has_value());
}

// The chat scene of the king against the REST stand-in, for a signed-in player with five chats.
class ChatScene : public CollectionStandInFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // The sign-in helper makes its own assertions; this wrapper ends the set-up when one
        // fails, so the lines below don't run without a signed-in player.
        ASSERT_NO_FATAL_FAILURE(StartAndSignIn("chat@palace.test", "chat-pass", ""));
        mKing = GameplayEngine::ClassicCardInfoReader::GetCardInfo(KING);
        ASSERT_NE(mKing, nullptr);
        AIChatSceneManager::Register(*mRuntime);
        PlaceholderScenes::Register(*mRuntime);
        QVEventDispatcher::Instance().EnsureFrameHost();
        // Each new chat scene takes the test's source: the coin and the choice both come up 1 (heads, and
        // the second preset of a level when there is one) unless a test says otherwise.
        mRuntime->Scenes().AddLoadedHook([this](const Platform::SceneInfo&) {
            // The hook runs for other scenes too, where Scene() is null. The source reads mHeads
            // at each draw, so a test can change it while the scene is open. The minimum keeps the
            // result in range: with mHeads 1, a bound of 3 gives 1 and a bound of 1 gives 0.
            if (auto* scene = Scene())
                scene->mRandom = [this](int bound) { return std::min(mHeads, bound - 1); };
        });
        // Drops the requests made by signing in, so the tests count from an empty record.
        mServer.Control().ClearRequests();
    }
    // Waits for exactly one log request, so the record must hold none beforehand; a test that
    // talks to the server first clears it. The request is part of the condition because a scene
    // that has not asked yet could also look idle.
    void Open() {
        DataCtr::Instance().TargetChatCardTypeId = KING;
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(SceneControllerBase::CHARACTER_CHAT));
        ASSERT_TRUE(
            StepUntil([&] { return Scene() && !Scene()->Busy() && Sent("aichatGetLog").size() == 1; }));
        StepFrames(2);
    }
    // Looks the object up anew on each call, so it gives null before the chat has loaded or when
    // another scene is showing, and no pointer to an old scene is kept.
    AIChatSceneManager* Scene() const {
        Platform::SceneObject* object = mRuntime->Find("Communication");
        return object ? object->GetComponent<AIChatSceneManager>() : nullptr;
    }
    void Fail(const std::string& request) {
        Palace::DevServer::RestFault fault;
        fault.mText = "ERROR_SERVER_BUSY";
        mServer.Control().SetFault(request, fault);
    }
    // Waits for the scene's request to be answered and drawn.
    void Settle() {
        ASSERT_TRUE(StepUntil([&] { return !Scene()->Busy(); }));
        StepFrames(2);
    }
    std::string Bubble(std::size_t index) const {
        // at() throws for a bubble that does not exist, so a wrong index fails the test instead of
        // reading past the list.
        return Scene()->mSentenceObjects.at(index)->Sentence->Text();
    }
    std::string Offered() const {
        // A hidden button may still carry its last text, so its visibility decides whether there
        // is an offer.
        return Scene()->PresetChatButton->ActiveSelf() ? Scene()->PresetChatText->Text()
                                                       : std::string("<none>");
    }
    int Remaining() const { return DataCtr::Instance().UserData.AIChatRemainingCount; }

    const GameplayEngine::ClassicCardBaseInfo* mKing = nullptr;
    int mHeads = 1;
};

// The three chats are sent straight through the request layer before the scene exists, so the
// scene can know them only from the server's log and record.
TEST_F(ChatScene, TheLogIsDrawnAtOnceAndTheRecordedPresetsAreNeverOffered) {
    // Two earlier chats with the king: a typed one and the preset 101; then the record also lists 102.
    ASSERT_TRUE(Send(HTTPRequestGenerator::AIChatChat(*mKing, "Good morning")));
    ASSERT_TRUE(
        Send(HTTPRequestGenerator::AIChatPreset(*mKing, "How fares the court today?", 101, false, "")));
    ASSERT_TRUE(
        Send(HTTPRequestGenerator::AIChatPreset(*mKing, "Who do you trust most?", 102, true, "Trust...")));
    mServer.Control().ClearRequests();
    Open();
    // Three chats with a question and an answer each make six bubbles, the player's at the even
    // indexes.
    ASSERT_EQ(Scene()->mSentenceObjects.size(), 6u);
    EXPECT_EQ(Bubble(0), "Good morning");
    EXPECT_EQ(Bubble(5), "Trust...");
    EXPECT_EQ(Sent("aichatGetLog").back().Field("typeID"), "1001");
    // The player's bubbles on the right, the character's on the left, each 10 below the one before.
    float y = 0;
    // Repeats the scene's stacking: a gap, then the bubble's height. The third bubble therefore
    // starts at minus three gaps minus the heights of the first two. No gap follows the last
    // bubble, so the final y is its bottom edge, which mEndYPos must equal.
    for (std::size_t i = 0; i < Scene()->mSentenceObjects.size(); ++i) {
        ChatSentenceViewController* bubble = Scene()->mSentenceObjects[i];
        y -= AIChatSceneManager::CHAT_UI_GAP_Y;
        EXPECT_FLOAT_EQ(bubble->Object().LocalPosition().x,
                        i % 2 == 0 ? AIChatSceneManager::CHAT_UI_RIGHT_X : 0);
        EXPECT_FLOAT_EQ(bubble->Object().LocalPosition().y, y) << i;
        EXPECT_FALSE(bubble->Typewriter->IsActive()) << "the log shows at once";
        y -= bubble->Height();
    }
    EXPECT_FLOAT_EQ(Scene()->mEndYPos, y);
    // 101 and 102 were asked: level 1 still has 103 for the king, and it comes before any level 2 preset.
    EXPECT_EQ(Offered(), "What does the crown weigh?");
    // The player starts with five chats and three were sent above.
    EXPECT_EQ(Remaining(), 2);
    EXPECT_EQ(Scene()->ChatRemainingNum->Text(),
              GameplayEngine::QVString::Format(WordParser::Instance().getMessage("CHAT_REMAINING"), {2}));
}

TEST_F(ChatScene, APresetWithoutAnswerShowsTheReplyAndItsFollowUpComesNext) {
    Open();
    ASSERT_EQ(Offered(), "Who do you trust most?"); // level 1, second of 101, 102, 103
    // Set before the press, because the coin is tossed when the answer has been handled, not when
    // the button is pressed.
    mHeads = 0;
    // 102 has its own answer: sent as "aichatPreset" with it, and shown even though the request fails.
    Fail("aichatPreset");
    Scene()->OnPressPresetChat();
    EXPECT_EQ(Bubble(0), "Who do you trust most?");
    // The reply's bubble is added at once with dots, and the same bubble takes the answer when the
    // request settles.
    EXPECT_EQ(Bubble(1), "......");
    Settle();
    EXPECT_EQ(Sent("aichatPreset").back().Field("answer"), "Trust is a coin that never stays in one purse.");
    EXPECT_EQ(Bubble(1), "Trust is a coin that never stays in one purse.");
    EXPECT_EQ(Remaining(), 5) << "a failed request leaves the count";
    EXPECT_EQ(Offered(), "<none>") << "no follow-up and tails: nothing on offer";

    // With heads, the second of level 1's {101, 103} comes; 103 leads on to 201.
    mServer.Control().ClearFaults();
    mHeads = 1;
    // Asks for an offer with no follow-up given. Preset 102 stays out although its request failed,
    // which leaves 101 and 103; a draw of 1 picks the second, 103.
    Scene()->OfferNextPreset(std::nullopt);
    ASSERT_EQ(Offered(), "What does the crown weigh?");
    Scene()->OnPressPresetChat();
    Settle();
    const auto sent = Sent("aichatPresetNoAnswer");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("questionID"), "103");
    EXPECT_FALSE(sent[0].Field("answer").has_value());
    EXPECT_EQ(Bubble(3), "The court hears you: What does the crown weigh?");
    EXPECT_EQ(Remaining(), 4);
    // A follow-up takes the place of a free choice: after 103 the offer is 201.
    EXPECT_EQ(Offered(), "And who would carry it after you?");
}

TEST_F(ChatScene, ATypedMessageGetsItsReplyOrTheBoundedFailureText) {
    Open();
    Scene()->UserInputText->SetValue("Long live the king");
    // Adds two bubbles before any answer arrives: the player's at index 0 and the waiting reply at
    // index 1.
    Scene()->AddUserSentence();
    EXPECT_EQ(Bubble(1), "......");
    EXPECT_TRUE(Scene()->mSentenceObjects[1]->Typewriter->IsActive()) << "the waiting dots type out";
    Settle();
    EXPECT_EQ(Sent("aichat").back().Field("message"), "Long live the king");
    EXPECT_EQ(Bubble(1), "The court hears you: Long live the king");
    EXPECT_EQ(Remaining(), 4);
    EXPECT_EQ(Scene()->UserInputText->Value(), "");

    // A failed chat with a coin that always shows heads: the text doubles three times, eight copies.
    Fail("aichat");
    const float endBefore = Scene()->mEndYPos;
    Scene()->UserInputText->SetValue("Again");
    Scene()->AddUserSentence();
    // The answer fills this bubble in place, so the pointer taken while it waits can be measured
    // again afterwards.
    ChatSentenceViewController* waiting = Scene()->mSentenceObjects.back();
    const float waitingHeight = waiting->Height();
    Settle();
    std::string eight;
    // One copy doubled three times goes 1, 2, 4, 8. Each copy ends in a space, the last one too.
    for (int i = 0; i < 8; ++i)
        eight += "Invalid Reply. ";
    EXPECT_EQ(Bubble(3), eight);
    EXPECT_EQ(Remaining(), 4);
    // The longer answer grows its bubble and the next bubble's place moves down by the difference.
    EXPECT_GT(waiting->Height(), waitingHeight);
    // Two bubbles were added since endBefore, so the end drops by two gaps and both heights. The
    // reply counts with its grown height, not the height it had with dots.
    EXPECT_FLOAT_EQ(Scene()->mEndYPos, endBefore - 2 * AIChatSceneManager::CHAT_UI_GAP_Y -
                                           Scene()->mSentenceObjects[2]->Height() - waiting->Height());
    // A blank message sends nothing.
    Scene()->UserInputText->SetValue("   ");
    Scene()->AddUserSentence();
    // Still the two bubbles of each of the two earlier chats.
    EXPECT_EQ(Scene()->mSentenceObjects.size(), 4u);
}

TEST_F(ChatScene, AFailedLogStillOffersPresetsAndTheLastKnownCount) {
    DataCtr::Instance().UserData.AIChatRemainingCount = 3;
    Fail("aichatGetLog");
    Open();
    EXPECT_TRUE(Scene()->mSentenceObjects.empty());
    // With no log, none of level 1's presets counts as asked, so the draw of 1 picks 102 out of
    // 101, 102 and 103.
    EXPECT_EQ(Offered(), "Who do you trust most?");
    EXPECT_EQ(Remaining(), 3);
    EXPECT_FALSE(Scene()->LoadingShown());
}

TEST_F(ChatScene, LeavingAsksAndGoesToTheCardGroups) {
    Open();
    Scene()->OnClickReturn();
    ASSERT_FALSE(Scene()->Notices().empty());
    // A copy, because its handler leaves the scene that owns the list of notices. Pressing return
    // only raises the question; the handler makes the change of scene.
    const NoticeRequest notice = Scene()->Notices().back();
    EXPECT_EQ(notice.mMessage, WordParser::Instance().getMessage("CHAT_SCREEN_EXIT"));
    EXPECT_EQ(notice.mRightText, "COMMON_WORD_NO");
    notice.mLeftHandler();
    ASSERT_TRUE(StepUntil(
        [&] { return mRuntime->Scenes().ActiveScene().mBuildIndex == SceneControllerBase::CARD_GROUP; }));
}

TEST_F(ChatScene, ABubbleGrowsWithItsTextAndItsBoxCoversIt) {
    Open();
    ChatSentenceViewController* one = Scene()->AddAndDisplaySentence({1001, "Yes?"}, true);
    // The long text begins with 400 letters without a space, so the height must also be right for
    // a very long word.
    ChatSentenceViewController* many =
        Scene()->AddAndDisplaySentence({1001, std::string(400, 'w') + " the end of a long answer"}, true);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(many, nullptr);
    for (ChatSentenceViewController* bubble : {one, many}) {
        // The middle part is the text's height beyond one line. If it is 100, the bottom piece
        // sits at -100, the scroll box is 190 high with its centre at -50, and the bubble is 100
        // plus twice the bottom piece's height. For a text of exactly one line's height the middle
        // is 0 and the box is 90.
        const float middle =
            bubble->Sentence->MeasuredHeight() - ChatSentenceViewController::ONE_LINE_FONT_HEIGHT;
        EXPECT_FLOAT_EQ(bubble->MiddleHeight(), middle);
        EXPECT_FLOAT_EQ(bubble->BGMiddle->mHeight, middle);
        EXPECT_FLOAT_EQ(bubble->BGBottom->Object().LocalPosition().y, -middle);
        EXPECT_FLOAT_EQ(bubble->ScrollBox->mHeight, middle + 90);
        EXPECT_FLOAT_EQ(bubble->ScrollBox->mCenterY, -middle / 2);
        EXPECT_FLOAT_EQ(bubble->ScrollBox->mCenterX, bubble->BGMiddle->mWidth / 2);
        EXPECT_FLOAT_EQ(bubble->Height(), middle + 2 * bubble->BGBottom->mHeight);
    }
    EXPECT_GT(many->Height(), one->Height() + 60);
}

// Typing goes through the real hit test and the field, as a person's would.
TEST_F(ChatScene, TheFieldTakesTypedTextAndSendSendsIt) {
    Platform::Gfx::RenderDevice device;
    Platform::Gfx::RenderDevice::Options options;
    std::string error;
    ASSERT_TRUE(device.Open(options, &error)) << error;
    {
        // The inner block destroys the driver and the UI system before the device they draw on is
        // closed.
        Platform::UI::UISystem ui(*mRuntime, &device);
        Platform::UI::UITestDriver driver(ui);
        Open();
        mHeads = 0;
        ASSERT_TRUE(driver.Type("Canvas/UserInputText", "Hello there"));
        EXPECT_EQ(Scene()->UserInputText->Value(), "Hello there");
        ASSERT_TRUE(driver.Click("Canvas/SendButton"));
        Settle();
        EXPECT_EQ(Sent("aichat").back().Field("message"), "Hello there");
    }
    device.Close();
}

// The detail's chat button: the feature switch, the way into the chat, and the recharge.
class ChatEntry : public ChatScene {
protected:
    void SetUp() override {
        ChatScene::SetUp();
        // The settings reader is shared by the whole test program, so TearDown takes this switch
        // out again for the tests that follow.
        GameplayEngine::SettingsReader::AddExtraSettings("IS_AI_CHAT_ENABLED,1\n");
        Platform::SceneObject* canvas = mRuntime->CreateObject("Canvas");
        mHostScene = mRuntime->CreateObject("Scene")->AddComponent<PlainScene>();
        mHostScene->UI2DCamera = canvas;
        mDialog = CardDetailedInfoController::Build(
            *canvas->CreateChild(CardDetailedInfoController::TEMPLATE_NAME));
        StepFrames(2);
        mDialog->Initialize(mHostScene, CardDataContent(KING, "card-king", false, false), false);
    }
    void TearDown() override {
        GameplayEngine::SettingsReader::CleanExtraSettings();
        ChatScene::TearDown();
    }
    // A host with empty scene steps, so the notices and the loading state seen in these tests come
    // from the dialog and the base class.
    class PlainScene : public SceneControllerBase {
    protected:
        void StartInternal() override {}
        void OnUpdateInternal() override {}
        void OnDestroyInternal() override {}
    };
    // The newest notice. The list must not be empty, so a test calls this only after an action
    // that raises one.
    const NoticeRequest& Last() const { return mHostScene->Notices().back(); }

    PlainScene* mHostScene = nullptr;
    CardDetailedInfoController* mDialog = nullptr;
};

TEST_F(ChatEntry, WithChatsLeftTheChatSceneOpensForTheCard) {
    DataCtr::Instance().UserData.AIChatRemainingCount = 2;
    mDialog->OnClickAIChat();
    ASSERT_TRUE(StepUntil([&] { return Scene() != nullptr; }));
    EXPECT_EQ(mRuntime->Scenes().ActiveScene().mBuildIndex, SceneControllerBase::CHARACTER_CHAT);
    // The click itself must store the card for the chat scene; the other tests set it by hand in
    // Open.
    EXPECT_EQ(DataCtr::Instance().TargetChatCardTypeId, KING);
}

TEST_F(ChatEntry, SwitchedOffTheFeatureIsNotAvailable) {
    // SetUp has switched the feature on, so that setting is removed before the 0 is added. Two
    // chats are left, so the refusal can come only from the switch.
    GameplayEngine::SettingsReader::CleanExtraSettings();
    GameplayEngine::SettingsReader::AddExtraSettings("IS_AI_CHAT_ENABLED,0\n");
    DataCtr::Instance().UserData.AIChatRemainingCount = 2;
    mDialog->OnClickAIChat();
    ASSERT_FALSE(mHostScene->Notices().empty());
    EXPECT_EQ(Last().mMessage, "NOT_AVAILABLE");
    // Gives a wrongly requested scene change a few frames to happen before the check that there is
    // none.
    StepFrames(3);
    EXPECT_EQ(Scene(), nullptr);
}

TEST_F(ChatEntry, NoChatLeftAsksToRechargeThenOffersTheChat) {
    DataCtr::Instance().UserData.AIChatRemainingCount = 0;
    // Set to true so that the check below can show that a recharge makes the cached card group
    // stale.
    DataCtr::Instance().IsCurrentStandardGroupCached = true;
    mDialog->OnClickAIChat();
    EXPECT_EQ(Last().mMessage, WordParser::Instance().getMessage("CARD_GROUP_CONFIRM_RECHARGE_CHAT"));
    Last().mLeftHandler();
    ASSERT_TRUE(StepUntil([&] { return mHostScene->Notices().size() == 2 && !mHostScene->LoadingShown(); }));
    ASSERT_EQ(Sent("chatrecharge").size(), 1u);
    // The stand-in's player had 5 chats and gets 5 more.
    EXPECT_EQ(Remaining(), 10);
    EXPECT_FALSE(DataCtr::Instance().IsCurrentStandardGroupCached);
    // The second notice has a single button, labelled with the new count, and its handler opens
    // the chat.
    EXPECT_EQ(Last().mLeftText, WordParser::Instance().getMessage("CARD_DETAIL_CHAT") + "10");
    EXPECT_TRUE(Last().mRightText.empty());
    Last().mLeftHandler();
    ASSERT_TRUE(StepUntil([&] { return Scene() != nullptr; }));
}

TEST_F(ChatEntry, TooFewPointsAsksToCloseTheDetailAndOtherRefusalsShowNothing) {
    DataCtr::Instance().UserData.AIChatRemainingCount = 0;
    Palace::DevServer::RestFault fault;
    fault.mText = "ERROR_NOT_ENOUGH_POINT";
    mServer.Control().SetFault("chatrecharge", fault);
    mDialog->OnClickAIChat();
    Last().mLeftHandler();
    // The confirmation is the first notice and the refusal the second. Waiting for the loading
    // display to end as well makes sure the answer has been handled in full.
    ASSERT_TRUE(StepUntil([&] { return mHostScene->Notices().size() == 2 && !mHostScene->LoadingShown(); }));
    EXPECT_EQ(Last().mMessage, WordParser::Instance().getMessage("COMMON_NOT_ENOUGH_POINT_RECHARGE"));
    EXPECT_EQ(Last().mRightText, "COMMON_WORD_NO");
    EXPECT_EQ(Remaining(), 0);
    Last().mLeftHandler();
    StepFrames(3);
    // Agreeing to the notice closes the detail, so its object is gone from the canvas a few frames
    // later.
    EXPECT_EQ(mRuntime->Find("Canvas/" + std::string(CardDetailedInfoController::TEMPLATE_NAME)), nullptr);

    fault.mText = "ERROR_SERVER_BUSY";
    mServer.Control().SetFault("chatrecharge", fault);
    // The first dialog is gone, so the second refusal needs a new one under the same name.
    auto* again = CardDetailedInfoController::Build(
        *mHostScene->UI2DCamera->CreateChild(CardDetailedInfoController::TEMPLATE_NAME));
    again->Initialize(mHostScene, CardDataContent(KING, "card-king", false, false), false);
    again->OnClickAIChat();
    Last().mLeftHandler();
    // No further notice is expected, so the wait goes by the requests: two in all, counting the
    // one refused above. The extra frames leave time for an unwanted notice to appear.
    ASSERT_TRUE(StepUntil([&] { return Sent("chatrecharge").size() == 2 && !mHostScene->LoadingShown(); }));
    StepFrames(3);
    EXPECT_EQ(mHostScene->Notices().size(), 3u) << "the second confirmation, and nothing after it";
}

} // namespace
} // namespace PalaceClientTests
