/*
 * Runs tutorial actions against the VS table's real scene tree and checks that they reach the
 * controls a player would use. The fixture puts three cards into a fake table, installs it as the
 * table's reader and command target, builds the scene and has the hand panel load its pile. The
 * tests then call the static functions of VSTutorialTargets with the runtime and look at the hand,
 * buttons and cards in that tree. The boolean returned by CardsAction tells whether the action had
 * something to act on.
 */
#include "client/table/vs/VSTutorialTargets.h"

#include <gtest/gtest.h>

#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSSceneManager.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;
using Action = VsPlotActions::ActionTypes;

// The VS table's own tree with the owner's hand of three cards, over a fake engine.
class VSTutorialTargetsTest : public ClientFixture {
protected:
    // The order matters: the cards and the pile are in the fake before it is installed, and the
    // scene is built before Hand() can find its panel. ApplyChangesById then fills the hand from
    // the pile named by its ID, and the stepped frames let the scene process that before a test
    // looks at it.
    void SetUp() override {
        ClientFixture::SetUp();
        mTable = std::make_shared<FakeVSTable>();
        for (const char* id : {"Card_1", "Card_2", "Card_3"})
            mTable->mCards[id] = FakeVSTable::OwnersHandCard(id);
        mTable->mHands["HandCardPile_100"] = {"HandCardPile_100", true, {"Card_1", "Card_2", "Card_3"}};
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
        VSSceneManager::Register(*mRuntime);
        VSSceneManager::Build(*mRuntime, true);
        Hand()->ApplyChangesById("HandCardPile_100");
        StepFrames(20);
    }
    // The install functions take no runtime, so what they set is not tied to this fixture's scene.
    // Both are cleared here to keep this test's fake from being used by a later one.
    void TearDown() override {
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        ClientFixture::TearDown();
    }
    VSScenePlayerCardPanelController* Hand() {
        return mRuntime->Find("UI Root (2D)/Camera/HandPileMyself")
            ->GetComponent<VSScenePlayerCardPanelController>();
    }
    // The index is the card's position among the children of MyCardPanel and is not checked here.
    // With this fixture's hand it must be 0, 1 or 2.
    VSSceneCardComponent* Card(int index) {
        return Hand()
            ->MyCardPanel->Children()[static_cast<size_t>(index)]
            ->GetComponent<VSSceneCardComponent>();
    }
    Platform::UI::UIButton* Button(const std::string& path) {
        return mRuntime->Find("UI Root (2D)/Camera/" + path)->GetComponent<Platform::UI::UIButton>();
    }
    std::shared_ptr<FakeVSTable> mTable;
};

// The numeric values are pinned along with the names, so reordering the enum's members fails here
// even if every name still parses.
TEST_F(VSTutorialTargetsTest, ActionNamesParseToTheirMembers) {
    const std::pair<const char*, int> names[] = {{"expandCards", 0},        {"shrinkCards", 1},
                                                 {"skip2Next", 2},          {"cardsFolderAction", 3},
                                                 {"nextButtonState", 4},    {"chargeButtonState", 5},
                                                 {"triggerButtonState", 6}, {"interactiveState", 7},
                                                 {"cardDropsInScene", 8},   {"remainCardsState", 9}};
    for (const auto& [name, value] : names) {
        Action action{};
        ASSERT_TRUE(VsPlotActions::Parse(name, &action)) << name;
        EXPECT_EQ(static_cast<int>(action), value) << name;
    }
    Action action{};
    EXPECT_FALSE(VsPlotActions::Parse("flyAway", &action));
}

TEST_F(VSTutorialTargetsTest, HandAndButtonActionsReachTheTablesControls) {
    ASSERT_EQ(VSTutorialTargets::HandCardCount(*mRuntime), 3);
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::shrinkCards, true));
    EXPECT_TRUE(Hand()->mIsCardFolded);
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::expandCards, true));
    EXPECT_FALSE(Hand()->mIsCardFolded);

    // For the button actions the flag is the wanted enabled state, so false must leave the named
    // button disabled.
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::nextButtonState, false));
    EXPECT_FALSE(Button("TurnEndButton/Button")->IsEnabled());
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::chargeButtonState, false));
    EXPECT_FALSE(Button("SeizePowerButton/Button")->IsEnabled());
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::cardsFolderAction, false));
    EXPECT_FALSE(Button("FoldHand")->IsEnabled());

    // The end-turn button is pressed only while it is on the table.
    int pressed = 0;
    // The counter tells a real click from a mere success result. It must end at exactly 1, which
    // also shows that the attempt on the hidden button clicked nothing.
    Button("TurnEndButton/Button")->mOnClick.Add([&pressed] { ++pressed; });
    EXPECT_FALSE(VSTutorialTargets::CardsAction(*mRuntime, Action::skip2Next, true)) << "hidden button";
    mRuntime->Find("UI Root (2D)/Camera/TurnEndButton/Button")->SetActive(true);
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::skip2Next, true));
    EXPECT_EQ(pressed, 1);

    // The overlay's own controls and a control this table does not have change nothing here.
    for (Action other : {Action::triggerButtonState, Action::interactiveState, Action::remainCardsState})
        EXPECT_FALSE(VSTutorialTargets::CardsAction(*mRuntime, other, true));
}

// The flag says whether the listed cards may be dropped: false holds them back and true releases
// them. Both the story-mode mark and the drag component's mInteractable have to change together,
// and cards not listed keep their state.
TEST_F(VSTutorialTargetsTest, CardDropsAndInvalidCardsTakeHandIndices) {
    // Card 1 is held back by the lesson; an index beyond the hand is skipped.
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::cardDropsInScene, false, {1, 7}));
    EXPECT_TRUE(Card(1)->mIsDisabledByStoryMode);
    EXPECT_FALSE(Card(1)->VSSceneDragDropCardComponent->mInteractable);
    EXPECT_FALSE(Card(0)->mIsDisabledByStoryMode);
    EXPECT_TRUE(Card(0)->VSSceneDragDropCardComponent->mInteractable);
    EXPECT_TRUE(VSTutorialTargets::CardsAction(*mRuntime, Action::cardDropsInScene, true, {1}));
    EXPECT_FALSE(Card(1)->mIsDisabledByStoryMode);
    EXPECT_TRUE(Card(1)->VSSceneDragDropCardComponent->mInteractable);
    EXPECT_FALSE(VSTutorialTargets::CardsAction(*mRuntime, Action::cardDropsInScene, true)) << "no indices";

    // Invalid cards are judged by their collider, a different switch from the mInteractable flag
    // that cardDropsInScene changes.
    const auto tappable = [this](int index) {
        return Card(index)->Object().GetComponent<Platform::UI::UICollider>()->Enabled();
    };
    // Index 9 lies beyond the three-card hand. The call still goes through and disables cards 0
    // and 2, leaving card 1 tappable.
    EXPECT_EQ(VSTutorialTargets::SetInvalidCards(*mRuntime, {0, 2, 9}), 3);
    EXPECT_FALSE(tappable(0));
    EXPECT_TRUE(tappable(1));
    EXPECT_FALSE(tappable(2));
    // The next step's list replaces the last one.
    VSTutorialTargets::SetInvalidCards(*mRuntime, {1});
    EXPECT_TRUE(tappable(0));
    EXPECT_FALSE(tappable(1));
    EXPECT_TRUE(tappable(2));
}

} // namespace
} // namespace PalaceClientTests
