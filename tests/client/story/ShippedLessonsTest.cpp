// The lessons of the shipped story battles, played on the real table scenes against the engine's offline
// match at a raised game speed: the battle folders' triggers switch the instructor's part, the overlay
// plays the lesson over the table, and the player's taps on the lesson's tap areas end each part.

#include <string>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "client/story/InGamePlotMgr.h"
#include "client/story/StoryBattleHost.h"
#include "client/story/StoryViews.h"
#include "client/story/VSGamePlotMgr.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/InstructorViews.h"
#include "client/table/ResultScreen.h"
#include "client/table/TablePointerPlayer.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTablePointerPlayer.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/server/OfflineMatchHost.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/table/TableTestSupport.h"

namespace ShippedLessonsTests {

using namespace PalaceClient;

// Fast engine, no pauses of the computer seat before it presents, no look-ahead: the tests are about the
// lessons, not about pacing.
const char* PACING = "REPLAY_SPEED,60\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0";

class ShippedLessons : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR);
        GameplayEngine::SettingsReader::CleanExtraSettings();
        GameplayEngine::SettingsReader::AddExtraSettings(PACING, "lesson test");
        InGamePlotMgr::Install();
        mHost = std::make_shared<StoryBattleHost>();
        mHost->mSettingsOverFolder = PACING;
        TableServices& services = TableServices::Current();
        services.mOfflineHost = mHost;
        services.mSocket = std::make_shared<PalaceClientTests::FakeTableSocket>();
        services.mLeaveTo = [this](int index) { mLeftTo = index; };
    }
    void TearDown() override {
        mHost->Stop();
        UIInstructorComponent::SetOverlayFactory({});
        TableServices::Current() = TableServices{};
        GameplayEngine::SettingsReader::CleanExtraSettings();
        mUI.reset();
        ClientFixture::TearDown();
    }

    // The instructor view: on the Classic table's "UIInstructor", on the VS table's "vs_plot_ui".
    UIInstructorComponent* View() {
        for (const char* name : {"UIInstructor", "vs_plot_ui"}) {
            Platform::SceneObject* object = mRuntime->FindByName(name, true);
            if (auto* view = object ? object->GetComponent<UIInstructorComponent>() : nullptr)
                return view;
        }
        return nullptr;
    }
    GalUICtr* Plot() {
        UIInstructorComponent* view = View();
        return view ? dynamic_cast<GalUICtr*>(view->Overlay()) : nullptr;
    }
    // Steps until the overlay plays that lesson.
    bool LessonStarts(const std::string& part) {
        return StepUntil([this, &part] { return Plot() != nullptr && Plot()->currentPath == part; }, 20000);
    }
    std::string Line() { return Plot()->RecentShownText->GetComponent<Platform::UI::UILabel>()->Text(); }
    static std::string Text(const std::string& key) { return WordParser::Instance().getStoryLine(key); }
    // Waits for the line to be shown and typed out, so a tap moves on instead of completing it.
    bool Shows(const std::string& key) {
        if (!StepUntil([this, &key] { return Line() == Text(key); }, 20000))
            return false;
        StepFrames(150);
        return true;
    }
    // A tap through the real hit test at a point of the UI plane.
    void TapAt(float x, float y) {
        Platform::UI::UITestDriver(*mUI).ClickAt({x, y, 0});
        StepFrames(2);
    }
    // A tap at the middle of the overlay's tap area.
    void TapLesson() {
        const Platform::Vec3 centre = StoryViews::TapAreaCentre(Plot()->TriggerButton);
        TapAt(centre.x, centre.y);
    }
    GameplayEngine::StoryJsonParser* HumanTriggers() {
        return mHost->Match()->GetHuman()->GetStoryJsonParser();
    }
    // The human's trigger worker sits in its wait for the lesson's end (not running, nothing queued).
    bool AwaitsLessonEnd() {
        return !HumanTriggers()->HasActiveActions() && !HumanTriggers()->IsWorkerDead();
    }
    // The trigger's wait for the lesson's end is registered while it waits (its second response).
    bool LessonEndAwaited() {
        GameplayEngine::EngineStateGuard guard(mHost->Match()->GetHuman()->GetEngineStateLock());
        return mHost->Match()->GetHuman()->GetKeyDictHandler()->GetRegisteredComponent(
                   "WaitCommandComp1_Story", true) != nullptr;
    }
    void SetOwnerConnection(GameplayEngine::ConnectionStatus status) {
        GameplayEngine::EngineStateGuard guard(mHost->Match()->GetHuman()->GetEngineStateLock());
        mHost->Match()->GetHuman()->GetGameplayManager()->GetOwner()->SetConnectionStatus(status);
    }
    void StartClassicBattle() {
        DataCtr& data = DataCtr::Instance();
        data.isGuideMode = true;
        data.GuideBattleMode = DataCtr::GameMode::CLASSIC;
        data.GuideBattleScriptFolder = "play/story/ch1-battle";
        ClassicTableScene::RegisterTemplates(*mRuntime);
        ClassicTableScene::Build(*mRuntime, true);
    }
    std::string PartID() {
        GameplayEngine::EngineStateGuard guard(mHost->Match()->GetHuman()->GetEngineStateLock());
        return mHost->Match()->GetHuman()->GetUIInstructor()->GetPartID();
    }

    // The chapter 2 battle on the VS table, with the pointer playing the human's seat outside the lessons
    // (the hand's preparation before the first one). A story battle leaves by the story's way back; a
    // battle against the computer (vsAI) would leave for the menu.
    void StartVSBattle(bool vsAI) {
        QVEventDispatcher::Instance().EnsureFrameHost();
        DataCtr& data = DataCtr::Instance();
        data.isGuideMode = true;
        data.isVSAIMode = vsAI;
        data.GuideBattleMode = DataCtr::GameMode::VS;
        data.GuideBattleScriptFolder = "play/story/ch2-battle";
        VS::VSSceneManager::Register(*mRuntime);
        mRuntime->Scenes().RegisterScene(VS::VSSceneManager::BUILD_INDEX, VS::VSSceneManager::SCENE_NAME,
                                         [](Platform::Runtime& rt) { VS::VSSceneManager::Build(rt, true); });
        mRuntime->Scenes().LoadScene(VS::VSSceneManager::BUILD_INDEX);
        Platform::SceneObject* pointer = mRuntime->CreateObject("VSTablePointerPlayer");
        pointer->DontDestroyOnLoad();
        pointer->AddComponent<VS::VSTablePointerPlayer>();
    }

    void AttachClassicPointer() {
        auto* pointer = mRuntime->CreateObject("TablePointerPlayer")->AddComponent<TablePointerPlayer>();
        pointer->mFramesPerAction = 6;
        pointer->mCooldownFrames = 30;
    }

    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::shared_ptr<StoryBattleHost> mHost;
    int mLeftTo = -1;
};

// The chapter 1 battle: the present lesson on the first turn, the deck lesson on the second.
TEST_F(ShippedLessons, TheClassicGuideBattleTeachesTheFirstTwoTurns) {
    StartClassicBattle();

    // The folder's first trigger switches the part when the human's first present starts; the table
    // starts that lesson over the table.
    ASSERT_TRUE(LessonStarts("ch1/lesson_present"));
    auto* plot = dynamic_cast<InGamePlotMgr*>(Plot());
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(PartID(), "ch1/lesson_present");
    EXPECT_TRUE(View()->PlotUI->ActiveInHierarchy());
    ASSERT_TRUE(Shows("L1_01"));
    EXPECT_TRUE(AwaitsLessonEnd());
    // Outside the lessons the pointer plays the human's seat (targets, later presents); it waits while a
    // lesson shows.
    AttachClassicPointer();
    TapLesson();
    ASSERT_TRUE(Shows("L1_02"));
    EXPECT_TRUE(plot->ShownHighlights().empty());

    // The highlight step: its frame and the following line come together, one frame after the step.
    plot->PlayNext();
    EXPECT_TRUE(plot->ShownHighlights().empty());
    EXPECT_EQ(Line(), Text("L1_02"));
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(plot->ShownHighlights(), std::vector<std::string>{"FirstCard"});
    EXPECT_EQ(Line(), Text("L1_03"));
    ASSERT_TRUE(Shows("L1_03"));
    const TutorialTapArea card = ClassicTutorialTargets::TapAreaFor(*mRuntime, "FirstCard");
    EXPECT_FLOAT_EQ(plot->TapCentre().x, card.mX);
    EXPECT_FLOAT_EQ(plot->TapSize().x, card.mWidth);
    // A tap beside the card does not move the lesson on.
    TapAt(card.mX + card.mWidth / 2 + 20, card.mY);
    EXPECT_EQ(Line(), Text("L1_03"));

    // The card is chosen by an action that neither ends the part nor hides the overlay; presenting it
    // ends the part.
    TapLesson();
    ASSERT_TRUE(Shows("L1_04"));
    EXPECT_TRUE(View()->PlotUI->ActiveSelf());
    EXPECT_EQ(PartID(), "ch1/lesson_present");
    EXPECT_TRUE(AwaitsLessonEnd());
    EXPECT_TRUE(LessonEndAwaited());
    TapLesson();
    EXPECT_TRUE(StepUntil([this] { return !View()->PlotUI->ActiveSelf(); }));
    EXPECT_TRUE(StepUntil([this] { return !LessonEndAwaited(); }));

    // The deck lesson, while the computer seat plays its turn: the deck opens by the lesson's action, and
    // the line after it takes taps only on the dialog's close control (just outside its box: nothing).
    ASSERT_TRUE(LessonStarts("ch1/lesson_deck"));
    ASSERT_TRUE(Shows("L1_05"));
    TapLesson();
    ASSERT_TRUE(Shows("L1_06"));
    Platform::SceneObject* deck = mRuntime->FindByName("remain_card_dialog", true);
    ASSERT_NE(deck, nullptr);
    EXPECT_TRUE(deck->ActiveInHierarchy());
    const TutorialTapArea close = ClassicTutorialTargets::TapAreaFor(*mRuntime, "RemainCardClose");
    EXPECT_FLOAT_EQ(plot->TapCentre().x, close.mX);
    EXPECT_FLOAT_EQ(plot->TapCentre().y, close.mY);
    TapAt(close.mX, close.mY + close.mHeight / 2 + 1);
    EXPECT_EQ(Line(), Text("L1_06"));
    EXPECT_EQ(PartID(), "ch1/lesson_deck");
    EXPECT_TRUE(AwaitsLessonEnd());
    TapAt(close.mX + close.mWidth / 2 - 1, close.mY);
    EXPECT_TRUE(StepUntil([this] { return !View()->PlotUI->ActiveSelf(); }));
    EXPECT_FALSE(deck->ActiveInHierarchy());
    EXPECT_TRUE(StepUntil([this] { return HumanTriggers()->QueuedTriggerCount() == 0; }));
}

// The lesson's end is the player's own command: while the seat is not connected it is dropped, and the
// battle's script goes on waiting for it.
TEST_F(ShippedLessons, ALessonEndedWhileTheSeatIsAwayIsNotSent) {
    StartClassicBattle();
    ASSERT_TRUE(LessonStarts("ch1/lesson_present"));
    ASSERT_TRUE(Shows("L1_01"));
    SetOwnerConnection(GameplayEngine::ConnectionStatus::Disconnected);
    for (const char* line : {"L1_02", "L1_03", "L1_04"}) {
        TapLesson();
        ASSERT_TRUE(Shows(line));
    }
    TapLesson();
    EXPECT_TRUE(StepUntil([this] { return !View()->PlotUI->ActiveSelf(); }));
    StepFrames(120);
    EXPECT_TRUE(LessonEndAwaited());
    EXPECT_EQ(PartID(), "ch1/lesson_present");
    SetOwnerConnection(GameplayEngine::ConnectionStatus::Connected);
}

// The chapter 1 battle played to its end: the result lesson the folder starts with the match result
// frames the way back only once the result window shows, and its tap there leaves for the story.
TEST_F(ShippedLessons, TheResultLessonWaitsForTheResultWindowAndLeadsBackToTheStory) {
    StartClassicBattle();
    AttachClassicPointer();
    ASSERT_TRUE(LessonStarts("ch1/lesson_present"));
    for (const char* line : {"L1_01", "L1_02", "L1_03", "L1_04"}) {
        ASSERT_TRUE(Shows(line));
        TapLesson();
    }
    ASSERT_TRUE(LessonStarts("ch1/lesson_deck"));
    for (const char* line : {"L1_05", "L1_06"}) {
        ASSERT_TRUE(Shows(line));
        TapLesson();
    }

    // The pointer plays the rest of the match; the result lesson starts with its result action.
    ASSERT_TRUE(StepUntil([this] { return Plot() != nullptr && Plot()->currentPath == "ch1/lesson_result"; },
                          200000));
    auto* plot = dynamic_cast<InGamePlotMgr*>(Plot());
    ASSERT_NE(plot, nullptr);
    Platform::SceneObject* result =
        mRuntime->Find("UI Root (2D)/Camera/ClassicGameResultDialog/ResultWindow");
    ASSERT_NE(result, nullptr);
    // Frame by frame: nothing of the lesson shows over the table before the window does.
    bool framedTooEarly = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            const bool windowShown = result->ActiveInHierarchy();
            if (!windowShown && (!plot->ShownHighlights().empty() || Line() == Text("L1_07")))
                framedTooEarly = true;
            return windowShown && !plot->ShownHighlights().empty();
        },
        20000));
    EXPECT_FALSE(framedTooEarly);
    EXPECT_EQ(plot->ShownHighlights(), std::vector<std::string>{"BackToStoryButton"});
    ASSERT_TRUE(Shows("L1_07"));
    // The line takes taps only on the way back, and that tap leaves the table for the story.
    const TutorialTapArea back = ClassicTutorialTargets::TapAreaFor(*mRuntime, "BackToStoryButton");
    EXPECT_FLOAT_EQ(plot->TapCentre().x, back.mX);
    EXPECT_FLOAT_EQ(plot->TapCentre().y, back.mY);
    TapAt(back.mX + back.mWidth / 2 + 20, back.mY);
    EXPECT_EQ(Line(), Text("L1_07"));
    EXPECT_EQ(mLeftTo, -1);
    TapLesson();
    EXPECT_TRUE(StepUntil([this] { return mLeftTo != -1; }));
    EXPECT_EQ(mLeftTo, static_cast<int>(SceneControllerBase::STORY));
}

// The chapter 2 battle: the board lesson on the VS table, where every step widens the tap area again and
// opening a card's details moves the lesson on.
TEST_F(ShippedLessons, TheVSGuideBattleTeachesTheBoard) {
    StartVSBattle(true);

    ASSERT_TRUE(LessonStarts("ch2/lesson_board"));
    auto* plot = dynamic_cast<VSGamePlotMgr*>(Plot());
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(Shows("L2_01"));
    EXPECT_EQ(plot->ShownHighlights(), std::vector<std::string>{"CenterHightlight/HandPileMyself"});
    TapLesson();
    ASSERT_TRUE(Shows("L2_02"));
    TapLesson();
    ASSERT_TRUE(Shows("L2_03"));
    // Opening a card's details is as good as a tap.
    QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnCardDetailedInfoOpen, std::nullopt));
    ASSERT_TRUE(Shows("L2_04"));
    // The end-turn line narrows the tap area onto the button; the next step widens it again.
    EXPECT_LT(plot->TapSize().x, VSGamePlotMgr::FULL_WIDTH);
    EXPECT_TRUE(AwaitsLessonEnd());
    // A tap on the board beside the button does not move the lesson on.
    TapAt(0, 0);
    EXPECT_EQ(Line(), Text("L2_04"));
    TapLesson();
    EXPECT_FLOAT_EQ(plot->TapSize().x, VSGamePlotMgr::FULL_WIDTH);
    EXPECT_FLOAT_EQ(plot->TapCentre().x, 0);
    EXPECT_TRUE(StepUntil([this] { return !View()->PlotUI->ActiveSelf(); }));
    // With the lesson over, nothing of it takes a touch meant for the board.
    const Platform::SceneObject* hit = mUI->HitTest(0, 0);
    EXPECT_TRUE(hit == nullptr || hit->Path().find("vs_plot_ui") == std::string::npos) << hit->Path();
    EXPECT_TRUE(StepUntil([this] { return HumanTriggers()->QueuedTriggerCount() == 0; }));
}

// The chapter 2 battle as the story plays it: after the board lesson the pointer plays the match to its
// end, and the result window's way back leads to the story. The pointer is no strong player; won or lost
// (a lost battle is played again from the story's last check point), the way back is the story's.
TEST_F(ShippedLessons, TheVSGuideBattleIsPlayedToItsResultAndLeadsBackToTheStory) {
    StartVSBattle(false);
    ASSERT_TRUE(LessonStarts("ch2/lesson_board"));
    for (const char* line : {"L2_01", "L2_02", "L2_03", "L2_04"}) {
        ASSERT_TRUE(Shows(line));
        TapLesson();
    }
    ASSERT_TRUE(StepUntil([this] { return !View()->PlotUI->ActiveSelf(); }));

    Platform::SceneObject* dialog = mRuntime->FindByName("game_result_dialog", true);
    ASSERT_NE(dialog, nullptr);
    auto* result = dialog->GetComponent<ClassicGameResultDialogComponent>();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(StepUntil([result] { return result->DialogueWindow->ActiveInHierarchy(); }, 400000));
    const bool won = result->WinTag->ActiveSelf();
    EXPECT_NE(won, result->LoseTag->ActiveSelf());
    // The way back, through the real hit test.
    Platform::SceneObject* back = dialog->FindDescendant("BackToMain");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(mLeftTo, -1);
    Platform::UI::UITestDriver driver(*mUI);
    ASSERT_TRUE(driver.Click(back->Path()));
    EXPECT_TRUE(StepUntil([this] { return mLeftTo != -1; }));
    EXPECT_EQ(mLeftTo, static_cast<int>(SceneControllerBase::STORY));
}

} // namespace ShippedLessonsTests
