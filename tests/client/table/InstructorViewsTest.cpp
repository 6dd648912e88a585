#include "client/table/InstructorViews.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "engine/foundation/QVException.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::UIInstructorComponent;

// The story layer's overlay as the table sees it: it records how it was started.
class RecordingOverlay final : public PalaceClient::ITableTutorialOverlay {
public:
    std::vector<std::pair<std::string, int>> mStarts;
    int mHighlightResets = 0;
    void initialize(const std::string& partID, int step) override { mStarts.emplace_back(partID, step); }
    void InitHightlight() override { ++mHighlightResets; }
};

class InstructorTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        UIInstructorComponent::SetOverlayFactory(
            [this](Platform::SceneObject& plotUI, UIInstructorComponent::Table table) {
                mFactoryCalls.emplace_back(plotUI.Name(), table);
                return &mOverlay;
            });
        // A guide battle's table without its match: the host starts nothing.
        PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
        services.mSocket = std::make_shared<FakeTableSocket>();
        services.mOfflineHost = std::make_shared<CountingOfflineHost>();
        PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
        PalaceClient::ClassicTableScene::Build(*mRuntime, true);
        mView = mRuntime->Find(CAMERA + "/UIInstructor")->GetComponent<UIInstructorComponent>();
    }
    void TearDown() override {
        UIInstructorComponent::SetOverlayFactory({});
        PalaceClient::TableServices::Current() = PalaceClient::TableServices{};
        // An unknown target is an engine error: the process-wide error flag must not reach the next test.
        GameplayEngine::QVExceptionWorker::RestException();
        mUI.reset();
        ClientFixture::TearDown();
    }

    const std::string CAMERA = "UI Root (2D)/Camera";
    std::unique_ptr<Platform::UI::UISystem> mUI;
    RecordingOverlay mOverlay;
    std::vector<std::pair<std::string, UIInstructorComponent::Table>> mFactoryCalls;
    UIInstructorComponent* mView = nullptr;
};

TEST_F(InstructorTest, EachLessonOfAGuideBattleShowsTheOverlayAndStartsItFromTheFirstStep) {
    PalaceClient::DataCtr::Instance().isGuideMode = true;
    ASSERT_NE(mView, nullptr);

    // No lesson due: the overlay and mask are made, hidden, and nothing plays.
    mView->ShowPart("0");
    ASSERT_NE(mView->PlotUI, nullptr);
    ASSERT_NE(mView->Mask, nullptr);
    EXPECT_FALSE(mView->PlotUI->ActiveSelf());
    EXPECT_FALSE(mView->Mask->ActiveSelf());
    EXPECT_TRUE(mOverlay.mStarts.empty());

    mView->ShowPart("guide_2");
    EXPECT_TRUE(mView->PlotUI->ActiveInHierarchy());
    EXPECT_TRUE(mView->Mask->ActiveInHierarchy());
    mView->ShowPart("guide_3");
    EXPECT_EQ(mOverlay.mStarts, (std::vector<std::pair<std::string, int>>{{"guide_2", 0}, {"guide_3", 0}}));
    EXPECT_EQ(mOverlay.mHighlightResets, 2);
    // One overlay for the scene, made on the Classic table's PlotUI.
    ASSERT_EQ(mFactoryCalls.size(), 1u);
    EXPECT_EQ(mFactoryCalls[0].first, "PlotUI");
    EXPECT_EQ(mFactoryCalls[0].second, UIInstructorComponent::Table::Classic);
    EXPECT_EQ(mView->CurrentPart(), "guide_3");

    // The lesson hands the table back in two steps: the overlay, then the mask.
    mView->OnUserInteractWithGameplay();
    EXPECT_FALSE(mView->PlotUI->ActiveSelf());
    EXPECT_TRUE(mView->Mask->ActiveSelf());
    mView->OnDisableMask();
    EXPECT_FALSE(mView->Mask->ActiveSelf());
}

TEST_F(InstructorTest, OutsideAGuideBattleTheViewMakesNothing) {
    PalaceClient::DataCtr::Instance().isGuideMode = false;
    mView->ShowPart("guide_2");
    EXPECT_EQ(mView->PlotUI, nullptr);
    EXPECT_TRUE(mFactoryCalls.empty());
    EXPECT_TRUE(mOverlay.mStarts.empty());
}

TEST_F(InstructorTest, TheMaskTakesTheTapsMeantForTheTable) {
    PalaceClient::DataCtr::Instance().isGuideMode = true;
    // A control of the table under the mask: the chat button opens the emoji panel.
    const std::string button = CAMERA + "/EmojiPanel/EmojiButton";
    Platform::SceneObject* panel = mRuntime->Find(CAMERA + "/EmojiPanel/Panel");
    mRuntime->Step(1.0 / 60);
    Platform::UI::UITestDriver pointer(*mUI);
    ASSERT_TRUE(pointer.Click(button));
    EXPECT_TRUE(panel->ActiveSelf());

    mView->ShowPart("guide_2");
    mRuntime->Step(1.0 / 60);
    EXPECT_FALSE(pointer.Click(button));
    EXPECT_TRUE(panel->ActiveSelf());

    mView->OnDisableMask();
    mRuntime->Step(1.0 / 60);
    ASSERT_TRUE(pointer.Click(button));
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(InstructorTest, LessonTargetsLieOnTheirControlsAndAnUnknownOneIsAnEngineError) {
    using PalaceClient::ClassicTutorialTargets;
    struct Case {
        const char* mTarget;
        float mX, mY, mWidth, mHeight;
    };
    // The scene's own places: the buttons row sits at (330, -130), the seat across at (520, 440).
    const std::vector<Case> cases = {
        {"TurnEndButton", 790, -130, 200, 66},
        {"PresentCardButton", 100, -130, 200, 66},
        {"DrawCardButton", 445, -40, 210, 66},
        {"EnemyPlayer", 520, 440, 300, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTarget);
        const PalaceClient::TutorialTapArea area = ClassicTutorialTargets::TapAreaFor(*mRuntime, c.mTarget);
        EXPECT_NEAR(area.mX, c.mX, 0.01);
        EXPECT_NEAR(area.mY, c.mY, 0.01);
        EXPECT_NEAR(area.mWidth, c.mWidth, 0.01);
        EXPECT_NEAR(area.mHeight, c.mHeight, 0.01);
    }
    // A hand card that is not dealt yet: the whole screen stays the tap area and operating it does nothing.
    const PalaceClient::TutorialTapArea none = ClassicTutorialTargets::TapAreaFor(*mRuntime, "FirstCard");
    EXPECT_FLOAT_EQ(none.mWidth, 1920);
    EXPECT_FALSE(ClassicTutorialTargets::Operate(*mRuntime, "SecondCard"));

    for (const char* unknown : {"Nowhere", "turnendbutton", ""}) {
        try {
            ClassicTutorialTargets::TapAreaFor(*mRuntime, unknown);
            ADD_FAILURE() << "no error for " << unknown;
        } catch (const GameplayEngine::QVException& error) {
            EXPECT_STREQ(error.what(), (std::string("Unknown target: ") + unknown).c_str());
        }
        EXPECT_THROW(ClassicTutorialTargets::Operate(*mRuntime, unknown), GameplayEngine::QVException);
    }
}

} // namespace
} // namespace PalaceClientTests
