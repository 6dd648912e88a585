/*
 * Plays short lessons on the VS overlay and checks its tap area, highlights and reaction to board
 * events. Each test feeds its steps in as an in-memory script; starting the lesson runs the steps
 * up to the first spoken line at once, and later calls or events carry it on. Highlights are the
 * exception, since they take effect on the next frame.
 */
#include "client/story/VSGamePlotMgr.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/foundation/QVEventDispatcher.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/ClientTestSupport.h"

namespace VSGamePlotMgrTests {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;

// The VS overlay over a board of its own making: one end-turn button where the VS table has it, and the
// instructor view's lesson object the overlay is attached to.
class VSLesson : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        QVEventDispatcher::Instance().EnsureFrameHost();
        Platform::SceneObject* camera = mRuntime->CreateObject("UI Root (2D)")->CreateChild("Camera");
        Platform::SceneObject* button = camera->CreateChild("TurnEndButton");
        // The position and size here are the numbers the tap area tests expect back: centre 850,
        // -120 and width 200.
        button->SetLocalPosition({850, -120, 0});
        button->AddComponent<Platform::UI::UIWidget>()->SetSize(200, 66);
        mInstructor = camera->CreateChild("UIInstructor");
        mPlot = VSGamePlotMgr::Attach(*mInstructor->CreateChild("PlotUI"));
        mRuntime->Step(1.0 / 60);
    }
    // Registers the steps under play/ and starts the part by its name without that prefix. A part
    // name can be used again within a test, with new steps.
    void Lesson(const std::string& part, const Json& steps) {
        const std::string text = Json{{"play", steps}}.dump();
        mAssets->AddMemoryAsset("play/" + part, Platform::AssetKind::Text,
                                Platform::Bytes(text.begin(), text.end()));
        mPlot->initialize(part, 0);
    }
    std::string Line() const { return mPlot->RecentShownText->GetComponent<Platform::UI::UILabel>()->Text(); }

    Platform::SceneObject* mInstructor = nullptr;
    VSGamePlotMgr* mPlot = nullptr;
};

// Follows one tap area through its life: full width when the lesson starts, the button's 200 after
// a frame, and full width centred on 0 again once the next step is played.
TEST_F(VSLesson, AnAdjustedTapAreaLastsUntilTheNextLessonStep) {
    Lesson("fixture/vs_adjust",
           Json::array({{{"type", "highlight"}, {"areas", {"TurnEndButton"}}, {"adjustBox", "TurnEndButton"}},
                        {{"type", "talk"}, {"character", "empress"}, {"line", "end your turn"}},
                        {{"type", "disable_hightlight"}},
                        {{"type", "talk"}, {"character", "empress"}, {"line", "well done"}}}));
    EXPECT_EQ(Line(), "end your turn");
    // The line already shows, but the highlight before it waits for the next frame, so the tap
    // area is still full width.
    EXPECT_FLOAT_EQ(mPlot->TapSize().x, VSGamePlotMgr::FULL_WIDTH);
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(mPlot->ShownHighlights(), std::vector<std::string>{"CenterHightlight/TurnEndButton"});
    EXPECT_FLOAT_EQ(mPlot->TapCentre().x, 850);
    EXPECT_FLOAT_EQ(mPlot->TapCentre().y, -120);
    EXPECT_FLOAT_EQ(mPlot->TapSize().x, 200);
    // Half a second lets the line finish typing, so that the following call moves on instead of
    // completing it.
    mRuntime->Step(0.5);
    mPlot->PlayNext();
    EXPECT_EQ(Line(), "well done");
    EXPECT_TRUE(mPlot->ShownHighlights().empty());
    EXPECT_FLOAT_EQ(mPlot->TapSize().x, VSGamePlotMgr::FULL_WIDTH);
    EXPECT_FLOAT_EQ(mPlot->TapCentre().x, 0);
}

TEST_F(VSLesson, OpeningACardsDetailsMovesTheLessonOnAndCompletesATypingLine) {
    // At 200 characters the line is still being typed after the two short frames below, so the
    // event arrives in the middle of it. One event is enough to reach the next line.
    Lesson("fixture/vs_detail",
           Json::array({{{"type", "talk"}, {"character", "empress"}, {"line", std::string(200, 'x')}},
                        {{"type", "talk"}, {"character", "empress"}, {"line", "next"}}}));
    mRuntime->Step(1.0 / 60);
    mRuntime->Step(1.0 / 60);
    QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnCardDetailedInfoOpen, std::nullopt));
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(Line(), "next");
    // Not while the overlay is off.
    mPlot->Object().SetActive(false);
    mRuntime->Step(1.0 / 60);
    Lesson("fixture/vs_detail", Json::array({{{"type", "talk"}, {"character", "empress"}, {"line", "a"}},
                                             {{"type", "talk"}, {"character", "empress"}, {"line", "b"}}}));
    QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnRemainCardsOpen, std::nullopt));
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(Line(), "a");
}

// Steps that are not spoken lines run on without a tap, so the three control steps are done by the
// time the first line shows. An action name the overlay does not know is passed over and does not
// stop the lesson.
TEST_F(VSLesson, TheOverlaysOwnControlsAndTheEndOfTheTutorialLayer) {
    Lesson("fixture/vs_own",
           Json::array({{{"type", "cards_actions"}, {"action", "interactiveState"}, {"state", false}},
                        {{"type", "change_panel"}, {"interactive", 77}},
                        {{"type", "cards_actions"}, {"action", "noSuchAction"}},
                        {{"type", "talk"}, {"character", "empress"}, {"line", "then"}},
                        {{"type", "end_battle_guide"}}}));
    EXPECT_FALSE(mPlot->Interactive->ActiveSelf());
    // The interactive value of the change_panel step ends up as the panel's depth.
    EXPECT_EQ(mPlot->Interactive->GetComponent<Platform::UI::UIPanel>()->mDepth, 77);
    EXPECT_EQ(Line(), "then");
    mRuntime->Step(0.5);
    mPlot->PlayNext();
    // The closing step switches off the instructor object, the parent of the overlay, and does so
    // within the call, with no frame in between.
    EXPECT_FALSE(mInstructor->ActiveSelf());
}

} // namespace VSGamePlotMgrTests
