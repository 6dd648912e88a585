/*
 * These tests play short lesson scripts over the Classic table and check what the story overlay
 * shows and which taps it accepts. The fixture installs the overlay, swaps the table's services
 * for fakes and builds the table, and each test then registers a script as an in-memory asset and
 * starts it through the instructor view. No match runs, so time passes only when a test steps the
 * runtime, and a game result appears only when a test activates its window. The overlay factory
 * and the table services are shared state outside the fixture, which is why they are reset after
 * each test.
 */
#include "client/story/InGamePlotMgr.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/table/TableTestSupport.h"

namespace InGamePlotMgrTests {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;

// The Classic table of a guide battle without its match, with the story's overlay installed.
class ClassicLesson : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        InGamePlotMgr::Install();
        // A reference to the shared services, so the assignments below take effect globally. The
        // fakes go in before the table is built, so the table never sees the real ones.
        TableServices& services = TableServices::Current();
        services.mSocket = std::make_shared<PalaceClientTests::FakeTableSocket>();
        services.mOfflineHost = std::make_shared<PalaceClientTests::CountingOfflineHost>();
        DataCtr::Instance().isGuideMode = true;
        ClassicTableScene::RegisterTemplates(*mRuntime);
        ClassicTableScene::Build(*mRuntime, true);
        mView = mRuntime->Find(CAMERA + "/UIInstructor")->GetComponent<UIInstructorComponent>();
        mRuntime->Step(1.0 / 60);
    }
    // Undoes the shared state first, so that nothing leaks into the next test. The UI system was
    // created on the runtime and is therefore released before the base fixture is torn down.
    void TearDown() override {
        UIInstructorComponent::SetOverlayFactory({});
        TableServices::Current() = TableServices{};
        mUI.reset();
        ClientFixture::TearDown();
    }
    // A lesson script as a built-in asset, started as the engine's part change does.
    void Lesson(const std::string& part, const Json& steps) {
        const std::string text = Json{{"play", steps}}.dump();
        // The asset has to exist before the part is shown, because the script starts inside that
        // call. It is stored under "play/", while the view is given the bare part name.
        mAssets->AddMemoryAsset("play/" + part, Platform::AssetKind::Text,
                                Platform::Bytes(text.begin(), text.end()));
        mView->ShowPart(part);
        // Fetched again for every part. It is null if the view has no overlay or one of another
        // type, and Line() must not be called then.
        mPlot = dynamic_cast<InGamePlotMgr*>(mView->Overlay());
    }
    std::string Line() const { return mPlot->RecentShownText->GetComponent<Platform::UI::UILabel>()->Text(); }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i)
            mRuntime->Step(1.0 / 60);
    }

    const std::string CAMERA = "UI Root (2D)/Camera";
    std::unique_ptr<Platform::UI::UISystem> mUI;
    UIInstructorComponent* mView = nullptr;
    InGamePlotMgr* mPlot = nullptr;
};

// No frame is stepped here: the first line is on screen as soon as the part is shown, and a second
// part replaces a running one just as directly.
TEST_F(ClassicLesson, APartChangeStartsTheLessonOnTheTable) {
    Lesson("fixture/lesson_a",
           Json::array({{{"type", "talk"}, {"character", "empress"}, {"line", "first"}}}));
    ASSERT_NE(mPlot, nullptr);
    EXPECT_TRUE(mView->PlotUI->ActiveInHierarchy());
    EXPECT_EQ(Line(), "first");
    EXPECT_EQ(mPlot->currentPath, "fixture/lesson_a");
    Lesson("fixture/lesson_b",
           Json::array({{{"type", "talk"}, {"character", "empress"}, {"line", "second"}}}));
    EXPECT_EQ(Line(), "second");
}

// The highlight does not wait for a tap. Right after the start neither frames nor the next line
// are visible, and a single step brings both.
TEST_F(ClassicLesson, AHighlightShowsItsFramesAndTheNextLineOneFrameLater) {
    Lesson("fixture/highlight",
           Json::array({{{"type", "highlight"}, {"highlightAreas", {"TurnEndButton"}}},
                        {{"type", "talk"}, {"character", "empress"}, {"line", "end here"}}}));
    EXPECT_TRUE(mPlot->ShownHighlights().empty());
    EXPECT_NE(Line(), "end here");
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(mPlot->ShownHighlights(), std::vector<std::string>{"TurnEndButton"});
    EXPECT_EQ(Line(), "end here");
}

TEST_F(ClassicLesson, AGameResultHighlightWaitsForTheResultDialog) {
    Lesson("fixture/result",
           Json::array(
               {{{"type", "highlight"}, {"highlightAreas", {"BackToStoryButton"}}, {"wait", "GameResult"}},
                {{"type", "talk"}, {"character", "empress"}, {"line", "well done"}}}));
    // 200 frames are about 3.3 seconds, enough to show that the lesson does not move on by time
    // alone.
    Steps(200);
    EXPECT_TRUE(mPlot->isWaiting);
    EXPECT_NE(Line(), "well done");
    Platform::SceneObject* result = mRuntime->Find(CAMERA + "/ClassicGameResultDialog/ResultWindow");
    ASSERT_NE(result, nullptr);
    // Opening the window by hand takes the place of a finished game. The lesson then has 70
    // frames, a little over a second, to notice it and show the next line.
    result->SetActive(true);
    Steps(70);
    EXPECT_FALSE(mPlot->isWaiting);
    EXPECT_EQ(Line(), "well done");
}

TEST_F(ClassicLesson, ATalkWithATargetTakesTapsOnlyOnThatControl) {
    Lesson(
        "fixture/target",
        Json::array(
            {{{"type", "talk"}, {"character", "empress"}, {"line", "press it"}, {"target", "TurnEndButton"}},
             {{"type", "talk"}, {"character", "empress"}, {"line", "pressed"}}}));
    const TutorialTapArea area = ClassicTutorialTargets::TapAreaFor(*mRuntime, "TurnEndButton");
    EXPECT_FLOAT_EQ(mPlot->TapCentre().x, area.mX);
    EXPECT_FLOAT_EQ(mPlot->TapSize().x, area.mWidth);
    Steps(60);
    // Through the hit test: just outside the control nothing happens, just inside the lesson goes on.
    Platform::UI::UITestDriver pointer(*mUI);
    // The area is given by its centre, so the right edge lies half a width away. With a centre of
    // 100 and a width of 40 the edge is at 120, and the taps land at 121 and 119.
    const float outside = area.mX + area.mWidth / 2 + 1;
    const float inside = area.mX + area.mWidth / 2 - 1;
    pointer.ClickAt({outside, area.mY, 0});
    Steps(1);
    EXPECT_EQ(Line(), "press it");
    pointer.ClickAt({inside, area.mY, 0});
    Steps(1);
    EXPECT_EQ(Line(), "pressed");
}

// Neither action needs a tap here. The continuing one goes straight on to the talk, which names no
// target, so the tap width is 1920 and not that of the button. The last one has no step after it
// and closes both the overlay and the mask.
TEST_F(ClassicLesson, AnActionThatContinuesKeepsTheLessonAndTheOverlay) {
    Lesson(
        "fixture/continue",
        Json::array(
            {{{"type", "action"}, {"target", "TurnEndButton"}, {"continue", 1}, {"disableInstructorEnd", 1}},
             {{"type", "talk"}, {"character", "empress"}, {"line", "still here"}}}));
    EXPECT_TRUE(mView->PlotUI->ActiveSelf());
    EXPECT_EQ(Line(), "still here");
    EXPECT_FLOAT_EQ(mPlot->TapSize().x, 1920);

    Lesson("fixture/done", Json::array({{{"type", "action"}, {"target", "TurnEndButton"}, {"clean", 1}}}));
    EXPECT_FALSE(mView->PlotUI->ActiveSelf());
    EXPECT_FALSE(mView->Mask->ActiveSelf());
}

} // namespace InGamePlotMgrTests
