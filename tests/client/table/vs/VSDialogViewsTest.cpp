/*
 * Checks three VS dialog windows by what they leave in the scene after being told to show or hide.
 * The fixture installs one FakeVSTable as both reader and command target, and each test writes
 * VSDialogFacts under a dialog ID and gives a view that same ID. HandleDialogueUpdate then makes
 * the view act on those facts, so they have to be written before the call. The results are read
 * back as slot positions, label text or the list of card objects.
 */
#include "client/table/vs/VSDialogViews.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "client/table/vs/VSSceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UILabel.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

// The VS dialog windows made from the table's own templates, over a fake engine.
class VSDialogViewsTest : public ClientFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the lines below use mRuntime.
        ClientFixture::SetUp();
        mTable = std::make_shared<FakeVSTable>();
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
        VSSceneManager::Register(*mRuntime);
    }
    void TearDown() override {
        // The table seams are installed without naming a runtime, so they are cleared here to keep
        // this test's fake from reaching the next one.
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        ClientFixture::TearDown();
    }
    template <class View>
    View* Make(const std::string& templatePath, const std::string& dialogID) {
        // Uses EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns a pointer. A failure therefore comes back as null, and
        // callers must stop on it themselves.
        Platform::SceneObject* object = mRuntime->Templates().Instantiate(templatePath, nullptr);
        EXPECT_NE(object, nullptr) << templatePath;
        auto* view = object != nullptr ? object->GetComponent<View>() : nullptr;
        EXPECT_NE(view, nullptr) << templatePath;
        if (view != nullptr)
            view->propertyID = dialogID;
        return view;
    }
    std::shared_ptr<FakeVSTable> mTable;
};

TEST_F(VSDialogViewsTest, TheRobWindowShowsTheTargetsHandCardsInItsSlots) {
    auto* view = Make<VSHandCardSelectDialogComponent>("Prefab/UIPrefab/VSScene/vs_hand_card_select_dialog",
                                                       "VSRobSkill_RobDialog");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->SelectCardWindow, nullptr);
    // Reads the window afresh on each call. The map is keyed by card ID, so two active slots
    // showing the same card would count as one and fail the size checks below.
    const auto shownSlots = [view] {
        std::map<std::string, float> shown; // card ID -> x
        for (Platform::SceneObject* slot : view->SelectCardWindow->SelectCards) {
            // Inactive slots are skipped, so spare slots do not count as shown cards.
            if (!slot->ActiveSelf())
                continue;
            const auto* card = slot->GetComponent<PalaceClient::SelectWindowCardComponent>();
            shown[card->propertyID] = slot->LocalPosition().x;
        }
        return shown;
    };

    // A VS player's hand: four cards, laid out over the whole row whatever order they come in.
    VSDialogFacts facts;
    facts.mShown = true;
    facts.mHasTargetPlayer = true;
    facts.mTargetHandCards = {"Card_1", "Card_2", "Card_3", "Card_4"};
    mTable->mDialogs["VSRobSkill_RobDialog"] = facts;
    view->HandleDialogueUpdate(true);
    auto shown = shownSlots();
    ASSERT_EQ(shown.size(), 4u);
    std::set<float> xs;
    for (const auto& [id, x] : shown)
        xs.insert(x);
    // Four cards stand 400 apart and centred on 0. A set drops equal values, so two cards on one
    // spot would leave fewer than four numbers; which card gets which place is left open.
    EXPECT_EQ(xs, (std::set<float>{-600, -200, 200, 600}));
    EXPECT_EQ(shown.count("Card_1") + shown.count("Card_2") + shown.count("Card_3") + shown.count("Card_4"),
              4u);

    // Shown again for a target with one card left: the old slots go, the card sits in the middle.
    mTable->mDialogs["VSRobSkill_RobDialog"].mTargetHandCards = {"Card_3"};
    // mShown is still true, so this is a second show with no hide before it.
    view->HandleDialogueUpdate(true);
    shown = shownSlots();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.begin()->first, "Card_3");
    EXPECT_EQ(shown.begin()->second, 0);

    // Without a targeted player the window shows no card at all.
    mTable->mDialogs["VSRobSkill_RobDialog"].mHasTargetPlayer = false;
    // Card_3 is still listed in the facts, so the empty window can only come from
    // mHasTargetPlayer.
    view->HandleDialogueUpdate(true);
    EXPECT_TRUE(shownSlots().empty());
}

TEST_F(VSDialogViewsTest, TheSeizePowerTextCarriesTheReward) {
    // The shipped English texts: the confirmation's text has its reward placeholder.
    PalaceClient::WordParser::Instance().SetCurrentLanguage("English");
    PalaceClient::WordParser::Instance().loadString();
    // Built by hand instead of through Make, so the label and the ID have to be assigned before
    // the update.
    auto* object = mRuntime->CreateObject("Seize");
    auto* view = object->AddComponent<VSSceneSeizePowerDialog>();
    view->SeizePowerText = object->CreateChild("Text")->AddComponent<Platform::UI::UILabel>();
    view->propertyID = "SeizePowerConfirmationDialog";
    VSDialogFacts facts;
    facts.mShown = true;
    facts.mHPRewardAmount = 10;
    mTable->mDialogs["SeizePowerConfirmationDialog"] = facts;
    view->HandleDialogueUpdate(true);
    const std::string text = view->SeizePowerText->Text();
    // Only the number and the missing placeholder are checked, which leaves the sentence itself
    // free to change.
    EXPECT_NE(text.find("10"), std::string::npos) << text;
    EXPECT_EQ(text.find("{0}"), std::string::npos) << text;
}

TEST_F(VSDialogViewsTest, TheCardSelectWindowLaysOutTwoRowsOnceUntilHidden) {
    auto* view = Make<VSSceneCardSelectDialogComponent>("Prefab/UIPrefab/VSScene/vs_scene_card_select_dialog",
                                                        "VSBeheadSkill_VSBeheadDialog");
    ASSERT_NE(view, nullptr);
    // The fake returns nothing for an unknown card ID, so each listed card gets facts. Theirs_1 is
    // built as an owner's card too; its row comes from the flag in mCardListSet.
    for (const char* id : {"Mine_1", "Mine_2", "Theirs_1"})
        mTable->mCards[id] = FakeVSTable::OwnersHandCard(id);
    VSDialogFacts facts;
    facts.mShown = true;
    facts.mCardListSet = {{true, {"Mine_1", "Mine_2"}}, {false, {"Theirs_1"}}};
    mTable->mDialogs["VSBeheadSkill_VSBeheadDialog"] = facts;
    view->HandleDialogueUpdate(true);
    ASSERT_EQ(view->mCardObjectList.size(), 3u);
    const std::vector<Platform::SceneObject*> first = view->mCardObjectList;
    // The row flagged true lies at y 150 and the other at -150. Both start at x -200, and the next
    // card is 174 further on, at -26.
    EXPECT_EQ(first[0]->LocalPosition().x, -200);
    EXPECT_EQ(first[0]->LocalPosition().y, 150);
    EXPECT_EQ(first[1]->LocalPosition().x, -26);
    EXPECT_EQ(first[2]->LocalPosition().x, -200);
    EXPECT_EQ(first[2]->LocalPosition().y, -150);

    // Shown twice without a hide in between: the same card views stay.
    view->HandleDialogueUpdate(true);
    // Compares pointers, so rebuilt views at the same places would fail.
    EXPECT_EQ(view->mCardObjectList, first);
    // Hidden and shown again: the window is laid out afresh.
    view->HandleDialogueUpdate(false);
    view->HandleDialogueUpdate(true);
    ASSERT_EQ(view->mCardObjectList.size(), 3u);
    // The test steps no frame after the hide, and the old view is expected to be marked for
    // destruction by now.
    EXPECT_TRUE(first[0]->DestroyPending());
}

} // namespace
} // namespace PalaceClientTests
