/*
 * Drives the location and hand views with a simulated pointer and checks what they show and which
 * commands they send. The views read their facts from a fake table and send their commands to the
 * same object, which logs them in mSent. A test changes the facts, calls ApplyChangesById to make
 * the view read them again, and steps frames so that input and tweens take effect. Changing the
 * facts alone redraws nothing.
 */
#include "client/table/vs/VSBoardViews.h"

#include <gtest/gtest.h>

#include "client/foundation/SharedPopups.h"
#include "client/table/vs/VSTemplates.h"
#include "engine/foundation/MessageReader.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITweener.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

// One location at (0, 100) of the location parent and the owner's unfolded hand, over a fake engine.
class VSBoardViewsTest : public ClientFixture {
protected:
    // The order matters: the table and the templates are installed before a view is built, and
    // facts are stored before ApplyChangesById, which is given only an ID and has to look the rest
    // up. The object names matter too, because the tests address the location and the card by
    // their paths.
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        mTable = std::make_shared<FakeVSTable>();
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
        RegisterVSTemplates(*mRuntime);

        Platform::SceneObject* parent = mRuntime->CreateObject("VSLocationParentObject");
        mLocation = BuildLocationView(*mRuntime, parent);
        mLocation->Object().SetLocalPosition({0, 100, 0});
        mTable->mLocations["Scene_1"] = Location("Scene_1");
        mLocation->ApplyChangesById("Scene_1");

        Platform::SceneObject* hand = mRuntime->CreateObject("Hand");
        mHand = hand->AddComponent<VSScenePlayerCardPanelController>();
        mHand->MyCardPanel = hand->CreateChild("MyCards");
        // Set before the first layout so that the hand is laid out unfolded, where its card can be
        // dragged.
        mHand->mIsCardFolded = false;
        mTable->mCards["Card_1"] = FakeVSTable::OwnersHandCard("Card_1");
        mTable->mHands["HandCardPile_100"] = {"HandCardPile_100", true, {"Card_1"}};
        mHand->ApplyChangesById("HandCardPile_100");
        // Gives the unfold time to finish, so that a test starts with the card at rest.
        StepFrames(30);
    }
    // Undoes SetUp in reverse: the installed table is taken out first, and the UI system goes
    // before the base class tears down, since it was built on the runtime.
    void TearDown() override {
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        mUI.reset();
        ClientFixture::TearDown();
    }
    // A location with a threshold of 20 and both scores present at 0. A score that is not set at
    // all is a different case, which the score label test covers.
    static VSLocationFacts Location(const std::string& id) {
        VSLocationFacts facts;
        facts.mID = id;
        facts.mSceneNameID = "Scene_Garden_1";
        facts.mThreshold = 20;
        facts.mMine = 0;
        facts.mTheirs = 0;
        return facts;
    }
    // Searches by name through the runtime, so it still finds the card after a drop has moved it
    // to a location. CardPath below fits only while the card lies in the hand.
    Platform::SceneObject* CardObject() { return mRuntime->FindByName("vs_card_Card_1_KingCard"); }
    const char* CardPath() { return "Hand/MyCards/vs_card_Card_1_KingCard"; }

    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::shared_ptr<FakeVSTable> mTable;
    VSSceneLocationComponentController* mLocation = nullptr;
    VSScenePlayerCardPanelController* mHand = nullptr;
};

TEST_F(VSBoardViewsTest, ADropOnALocationSendsSelectMoveUnselectInThatOrder) {
    Platform::UI::UITestDriver driver(*mUI);
    ASSERT_NE(CardObject(), nullptr);
    // The unfolded single card sits at (−110, −360); the location's rectangle around (0, 100).
    ASSERT_TRUE(driver.Drag(CardPath(), {110, 420, 0}, 8, false));
    // The drag went from (−110, −360) by (110, 420) to (0, 60), which is inside the location's
    // rectangle. Its last argument, false, kept the pointer down, so the highlight can be checked
    // before the release.
    StepFrames(2);
    EXPECT_TRUE(mLocation->Display->mIsHighlighted) << "the hovered location is highlighted";
    driver.Release();
    StepFrames(2);
    // Comparing the whole log checks the order and also that nothing else was sent.
    EXPECT_EQ(mTable->mSent,
              (std::vector<std::string>{"select Card_1", "move Scene_1 Card_1", "unselect Card_1"}));
    // The test asks for no redraw after the release: the drop itself has put the card under the
    // location's grid and stopped further dragging.
    EXPECT_EQ(CardObject()->Parent(), mLocation->Display->LocationMyCardParentObject);
    EXPECT_FALSE(mLocation->Display->mIsHighlighted);
    EXPECT_FALSE(CardObject()->GetComponent<VSSceneDragDropCard>()->mInteractable);
}

TEST_F(VSBoardViewsTest, ADragStartedWhileTheCardStillUnfoldsStaysUnderThePointer) {
    Platform::UI::UITestDriver driver(*mUI);
    // The hand was just laid out again: the card's unfold has a quarter of a second to run.
    const auto unfold =
        Platform::UI::UITweener::TweensOf(*CardObject(), VSSceneCardComponent::CARD_FOLDING_TWEENER_GROUP);
    ASSERT_FALSE(unfold.empty());
    // The tweens have already run out during SetUp, so they are put back to their start and played
    // again to get a card that is in motion.
    for (auto* tween : unfold)
        tween->ResetToBeginning();
    CardObject()->GetComponent<VSSceneCardComponent>()->PlayFoldingTweener();
    StepFrames(12);
    ASSERT_TRUE(unfold.front()->Enabled()) << "the unfold is still on its way";
    ASSERT_TRUE(driver.Drag(CardPath(), {0, 300, 0}, 2, false));
    // Taken after the drag has ended with the pointer still down. If an unfold tween were still
    // running, the card would drift away from this position in the next 20 frames.
    const Platform::Vec3 held = CardObject()->WorldPosition();
    StepFrames(20);
    // The pointer holds still, so the card does too: the unfold no longer moves it.
    EXPECT_NEAR(CardObject()->WorldPosition().x, held.x, 0.01);
    EXPECT_NEAR(CardObject()->WorldPosition().y, held.y, 0.01);
    for (auto* tween : unfold)
        EXPECT_FALSE(tween->Enabled());
    driver.Release();
    StepFrames(2);
}

TEST_F(VSBoardViewsTest, AReleaseOffEveryLocationReturnsTheCardAndMovesNothing) {
    Platform::UI::UITestDriver driver(*mUI);
    // Without the last argument the drag also releases. It ends at (−110 + 900, −360 + 500) =
    // (790, 140), well to the side of the location.
    ASSERT_TRUE(driver.Drag(CardPath(), {900, 500, 0}, 8));
    StepFrames(2);
    // rfind with position 0 matches only at the start of the line, so npos means that the line is
    // no move command. Select and unselect lines are allowed here.
    for (const std::string& line : mTable->mSent)
        EXPECT_EQ(line.rfind("move", 0), std::string::npos) << line;
    EXPECT_EQ(CardObject()->Parent(), mHand->MyCardPanel);
    EXPECT_FALSE(CardObject()->GetComponent<VSSceneCardComponent>()->IsCardClicked());
    EXPECT_TRUE(CardObject()->GetComponent<VSSceneDragDropCard>()->mInteractable);
}

TEST_F(VSBoardViewsTest, FoldingTheHandWhileACardIsSelectedUnselectsIt) {
    auto* card = CardObject()->GetComponent<VSSceneCardComponent>();
    card->OnUIClickCard();
    EXPECT_EQ(card->Depth(), 1000);
    // Folding has to send the unselect itself, as no second click or release does it here.
    // Otherwise the log would end with the card still selected.
    mHand->FoldCards(true);
    EXPECT_EQ(mTable->mSent, (std::vector<std::string>{"select Card_1", "unselect Card_1"}));
    EXPECT_TRUE(card->Folded());
    EXPECT_FALSE(CardObject()->GetComponent<VSSceneDragDropCard>()->mInteractable);
    // Only the owner's hand folds: a card on a location keeps its state and only logs.
    card->mVSCard.mInOwnersHand = false;
    card->SetFolded(false);
    EXPECT_TRUE(card->Folded());
}

TEST_F(VSBoardViewsTest, RedrawsKeepTheEngineTargetAndDropTheHoverHighlight) {
    VSSceneLocationDisplayController* display = mLocation->Display;
    mLocation->OnLocationHighlighted();
    EXPECT_TRUE(display->mIsHighlighted);
    // The hover highlight exists only in the view. A redraw sets the highlight from the facts,
    // where mTargeted is not set yet, so it goes out here and comes on below once the facts say
    // so.
    mLocation->ApplyChangesById("Scene_1");
    EXPECT_FALSE(display->mIsHighlighted);

    mTable->mLocations["Scene_1"].mTargeted = true;
    mTable->mLocations["Scene_1"].mTargetable = true;
    // A card's place is spread over the location's list, the card's pile and the hand flag. All
    // three are changed together so that the redraw finds facts that agree.
    mTable->mLocations["Scene_1"].mMyCards = {"Card_1"};
    mTable->mCards["Card_1"].mPile = VSCardFacts::Pile::Scene;
    mTable->mCards["Card_1"].mInOwnersHand = false;
    mLocation->ApplyChangesById("Scene_1");
    EXPECT_TRUE(display->mIsHighlighted);
    EXPECT_TRUE(display->LocationTargetedButton->Object().ActiveSelf());
    display->OnLocationTargeted();
    EXPECT_EQ(mTable->mSent.back(), "target Scene_1 100");
}

TEST_F(VSBoardViewsTest, LocationGridsTakeTheirCardsAndCellWidths) {
    VSSceneLocationDisplayController* display = mLocation->Display;
    auto* grid = display->LocationMyCardParentObject->GetComponent<Platform::UI::UIGrid>();
    EXPECT_FLOAT_EQ(grid->mCellWidth, 390);
    // Starts at 2 because Card_1 is already the card in the hand. The grid thus gets three cards,
    // and its cell width goes from 390 when empty to 130.
    for (int i = 2; i <= 4; ++i) {
        FakeVSTable::Facts facts = FakeVSTable::OwnersHandCard("Card_" + std::to_string(i));
        facts.mPile = VSCardFacts::Pile::Scene;
        facts.mInOwnersHand = false;
        mTable->mCards[facts.mID] = facts;
        mTable->mLocations["Scene_1"].mMyCards.push_back(facts.mID);
    }
    mTable->mLocations["Scene_1"].mEnemyCards = {};
    mLocation->ApplyChangesById("Scene_1");
    EXPECT_EQ(display->LocationMyCardParentObject->ChildCount(), 3u);
    EXPECT_FLOAT_EQ(grid->mCellWidth, 130);
    // A card dropped onto a grid that then holds more than 3 crowds it to 70 until the next redraw.
    Platform::SceneObject* extra = display->LocationMyCardParentObject->CreateChild("dropped");
    (void)extra;
    VSSceneDragDropCard::AdjustUIGridMargin(display->LocationMyCardParentObject);
    EXPECT_FLOAT_EQ(grid->mCellWidth, 70);
    // The location's facts still list three cards, so the redraw brings the width back from 70 to
    // 130.
    mLocation->ApplyChangesById("Scene_1");
    EXPECT_FLOAT_EQ(grid->mCellWidth, 130);
}

TEST_F(VSBoardViewsTest, ScoreLabelsShowTheNumbersInTheirColours) {
    VSLocationFacts facts = Location("Scene_1");
    facts.mTotal = 15;
    facts.mMine = 10;
    facts.mTheirs = 5;
    mTable->mLocations["Scene_1"] = facts;
    mLocation->ApplyChangesById("Scene_1");
    VSSceneLocationDisplayController* display = mLocation->Display;
    EXPECT_EQ(display->LocationTotalScore->Text(), "15");
    EXPECT_EQ(display->LocationActivationScore->Text(), "20");
    // With 10 against 5 the owner's score is drawn in gold and the enemy's in grey. The check
    // looks at the bottom colour of the label's gradient.
    EXPECT_EQ(display->LocationMyScore->Style().mGradientBottom, PalaceClient::ColorConstants::sGoldColor);
    EXPECT_EQ(display->LocationEnemyScore->Style().mGradientBottom, PalaceClient::ColorConstants::sGreyColor);
    // A player who is not in the match reads 0.
    facts.mTheirs.reset();
    mTable->mLocations["Scene_1"] = facts;
    mLocation->ApplyChangesById("Scene_1");
    EXPECT_EQ(display->LocationEnemyScore->Text(), "0");
}

TEST_F(VSBoardViewsTest, ALongPressOpensTheLocationDetailAndItsBackButtonClosesIt) {
    // The texts are set here so that the expected string depends on nothing but this test. The
    // last key ends in the location's mSceneNameID, which is how the description is found.
    GameplayEngine::MessageReader::InitStringResources(
        "Key,Text,Type\n"
        "UI_LOCATION_INFO_DETAILED,{0} ({1}) settles at {2},NORMAL\n"
        "UI_CARD_INFO_SKILL,{0}: {1},NORMAL\n"
        "UI_LOCATION_INFO_Scene_Garden_1,Flowers grow here.,NORMAL\n");
    VSLocationFacts facts = Location("Scene_1");
    facts.mDisplayName = "Garden";
    facts.mRarity = "SR";
    // Differs from the threshold of 20 on purpose of the check: the detail text must show 22, the
    // base value.
    facts.mBaseHP = 22;
    facts.mSkills = {{"Bloom", "Royal cards gain 1 HP."}};
    mTable->mLocations["Scene_1"] = facts;
    mLocation->ApplyChangesById("Scene_1");
    StepFrames(2);
    Platform::UI::UITestDriver driver(*mUI);
    const std::string picture = "VSLocationParentObject/vs_location/vs_location_display/LocationBackground";
    // Looks the window up anew at each call, because it is created and destroyed during the test
    // and a kept pointer would go stale.
    const auto window = [this] { return mRuntime->FindByName("vs_location_detailed_info", true); };

    // A tap, and a press released before the press has gone half its way, open nothing.
    ASSERT_TRUE(driver.Click(picture));
    ASSERT_TRUE(driver.Hold(picture, 0.25));
    StepFrames(2);
    EXPECT_EQ(window(), nullptr);

    ASSERT_TRUE(driver.Hold(picture, 0.6));
    StepFrames(2);
    ASSERT_NE(window(), nullptr);
    auto* detail = window()->GetComponent<VSSceneLocationDetailedInfoController>();
    ASSERT_NE(detail, nullptr);
    // The first line fills {0}, {1} and {2} with name, rarity and base HP. The skill line follows,
    // then an empty line and the description.
    EXPECT_EQ(detail->LocationInfo->Text(),
              "Garden (SR) settles at 22\nBloom: Royal cards gain 1 HP.\n\nFlowers grow here.");
    // The window's own display shows the location's numbers but no cards and no target button.
    EXPECT_EQ(detail->LocationDisplayController->mCurrentMode,
              VSSceneLocationDisplayController::Mode::UI_Detailed_View);
    EXPECT_EQ(detail->LocationDisplayController->LocationMyCardParentObject, nullptr);
    EXPECT_FALSE(detail->WalkThroughButton->ActiveSelf());
    // Nothing under the open window takes a touch: pressing the location again opens no second one.
    EXPECT_FALSE(driver.Hold(picture, 0.6));
    StepFrames(2);
    int windows = 0;
    // Counts by name among the location's children and leaves out windows already marked for
    // destruction, which may stay in the list for a while.
    for (Platform::SceneObject* child : mLocation->Object().Children())
        windows += child->Name() == "vs_location_detailed_info" && !child->DestroyPending() ? 1 : 0;
    EXPECT_EQ(windows, 1);

    ASSERT_TRUE(driver.Click(window()->Path() + "/Window/Return/Button"));
    StepFrames(2);
    EXPECT_EQ(window(), nullptr);
    // The flag sits on the pressed picture, not on the window, so closing the window has to reset
    // it there as well.
    auto* pressHold = mRuntime->Find(picture)->GetComponent<VSSceneLocationPressHoldController>();
    EXPECT_FALSE(pressHold->mShowingDetailedInfo);
    // Closed, a new long press opens it again.
    ASSERT_TRUE(driver.Hold(picture, 0.6));
    StepFrames(2);
    EXPECT_NE(window(), nullptr);
}

} // namespace
} // namespace PalaceClientTests
