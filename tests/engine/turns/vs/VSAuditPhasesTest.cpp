/*
 * Plays the audit skill on a two-client table, from naming a category to the audited player giving
 * up a card or dismissing, and checks that both clients end alike. Each fixture test calls Start,
 * which marks the dowager as freshly presented and starts the skill, and then NameCategory, which
 * picks the target before the category and confirms. Control then passes to the audited client,
 * whose button set ends the audit. Separate tables cover an opponent without cards and computer
 * support on both sides. The last test needs no table and calls the category choice directly.
 */
#include "engine/turns/vs/VSAuditPhases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/VSAuditDialog.h"
#include "engine/turns/controls/VSDialogs.h"
#include "tests/engine/turns/VSPhaseTestSupport.h"

namespace {

using namespace GameplayEngine;
using VSPhaseTest::CardSpec;
using VSPhaseTest::SceneSpec;
using VSPhaseTest::VSTable;

// Both constants number clients, while the second argument of Seat is a seat. Seat(ACTOR, 1) is
// therefore the audited player as the auditor's client sees it.
constexpr std::size_t ACTOR = 0;   // client "1001": the dowager's owner audits
constexpr std::size_t AUDITED = 1; // client "1002"

// The dowager of 1001 on the temple audits 1002, who holds a slave maid in hand and a commoner on the
// market.
class VSAuditPhasesTest : public ::testing::Test {
protected:
    // The default argument lets the test framework create the fixture without arguments. The outer
    // list is ordered by seat: the first, empty hand is that of 1001, and the second gives card 31
    // to 1002.
    explicit VSAuditPhasesTest(std::vector<std::vector<CardSpec>> hands = {{}, {CardSpec{"VSMaidCard", 31}}})
        : mTable({SceneSpec{"Temple", {{"1001", {CardSpec{"VSDowagerCard", 11}}}}},
                  SceneSpec{"Market", {{"1002", {CardSpec{"VSPeopleFemaleCard", 21}}}}}},
                 hands) {}

    // The fresh state is set on both clients' copies of the dowager before the skill starts, so
    // that the two clients agree on the card's state when the audit begins.
    void Start() {
        for (std::size_t client = 0; client < 2; ++client) {
            mTable.Card(client, 11)
                ->AddCardState(Cards::CardState::FreshPresented, Cards::CardStateResetPoint::YourTurnEnd, 0);
        }
        mTable.StartSkill("VSAuditSkill", 11);
        mTable.Run();
    }
    // Looks the dialog up by its key on the auditor's client at each call, so no pointer is kept
    // between tests. The key joins the skill's name and the dialog's name.
    VSAuditDialog* Dialog() {
        return mTable.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSAuditDialog>(
            "VSAuditSkill_VSAuditDialog");
    }
    // The counterpart for the other side: this control is looked up on the audited client, where
    // the card is given up or the audit dismissed.
    VSAuditDiscardCardButtonSet* ButtonSet() {
        return mTable.Client(AUDITED)->GetKeyDictHandler()->GetComponent<VSAuditDiscardCardButtonSet>(
            "VSAuditSkill_DiscardCardButtonSet");
    }
    // The acting client targets 1002 and names the category.
    void NameCategory(CategoryName category) {
        // The target comes first and the category second, each followed by a run so that the
        // client can react. The OK button is expected to show once both choices are made.
        mTable.Seat(ACTOR, 1)->OnTargeted(true, mTable.Owner(ACTOR), true);
        mTable.Run();
        CardInfoIcon* icon = mTable.Icon(ACTOR, category);
        ASSERT_NE(icon, nullptr);
        icon->OnToggleIcon();
        mTable.Run();
        ASSERT_TRUE(Dialog()->GetOKButton()->GetShow());
        Dialog()->GetOKButton()->OnClick();
        mTable.Run();
    }

    VSTable mTable;
};

TEST_F(VSAuditPhasesTest, TheAuditedPlayerGivesUpACardOfTheNamedCategory) {
    Start();
    ASSERT_EQ(mTable.PhaseName(ACTOR), "SkillVSAuditStartPhase");
    ASSERT_EQ(mTable.PhaseName(AUDITED), "WaitForVSAuditStartPhase");
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->GetSourceCard(), mTable.Card(ACTOR, 11));

    // The audited player has one slave, the maid in hand, so this category leaves exactly one card
    // that can be given up.
    NameCategory(CategoryName::SlaveCat);
    EXPECT_EQ(mTable.PhaseName(ACTOR), "SkillVSAuditWaitTargetReactionPhase");
    EXPECT_EQ(mTable.PhaseName(AUDITED), "SkillVSAuditTargetedPhase");
    EXPECT_FALSE(Dialog()->IsActive());
    EXPECT_TRUE(mTable.HasTip(AUDITED, "naming"));
    // Only the slave in hand is offered; the commoner on the board is not.
    EXPECT_TRUE(mTable.Card(AUDITED, 31)->GetIsHighlighted());
    EXPECT_FALSE(mTable.Card(AUDITED, 21)->GetIsHighlighted());
    // There is a card to give up, so the way out without one stays closed. The test with the
    // military category shows the opposite case.
    EXPECT_FALSE(ButtonSet()->GetDismissButton()->GetShow());

    // Selecting the card is what brings up the OK button, so the click has to wait until the
    // selection has been processed.
    mTable.Card(AUDITED, 31)->OnSelected(true);
    mTable.Run();
    ASSERT_TRUE(ButtonSet()->GetOKButton()->GetShow());
    ButtonSet()->GetOKButton()->OnClick();
    mTable.Run(12);

    for (std::size_t client : {ACTOR, AUDITED}) {
        SCOPED_TRACE(client);
        Cards::CardBase* card = mTable.Card(client, 31);
        ASSERT_NE(card, nullptr);
        // The pile is compared with the discard pile of the same client, since each client has its
        // own pile objects. The card must end up with its owner, seat 1, and not with the auditor.
        EXPECT_EQ(card->GetCardPile(0), mTable.Seat(client, 1)->GetDiscardPile());
        EXPECT_EQ(mTable.PhaseName(client), "TailPhase");
    }
    // Both clients reach the audit's end, but its end action is sent once, by the audited client.
    EXPECT_EQ(mTable.SentCount("VSAuditEndAction", AUDITED) + mTable.SentCount("VSAuditEndAction", ACTOR),
              1u);
    // The audit must leave nothing behind: the button set is emptied, the card loses its highlight
    // and the seat is no longer targeted. Leftovers would show up in the next skill that uses
    // them.
    EXPECT_FALSE(ButtonSet()->HasInfo());
    EXPECT_FALSE(mTable.Card(AUDITED, 31)->GetIsHighlighted());
    EXPECT_FALSE(mTable.Seat(ACTOR, 1)->IsTargeted());
}

// The shipped card table also holds the Classic prince, whose exempt rule shields the royals while the
// Classic king is in play: in a VS match that never ends, and the shared category dialog kept the royal
// icon closed for every audit.
TEST_F(VSAuditPhasesTest, EveryCategoryCanBeNamedThoughAClassicExemptCardShieldsTheRoyals) {
    Start();
    // The categories are numbered without gaps from 0, so the loop can turn each number into a
    // CategoryName and expect an icon for it.
    for (int category = 0; category < SkillVSAuditStartPhase::CATEGORY_COUNT; ++category) {
        CardInfoIcon* icon = mTable.Icon(ACTOR, static_cast<CategoryName>(category));
        ASSERT_NE(icon, nullptr) << category;
        EXPECT_TRUE(icon->IsAvailable()) << category;
    }
    // Being available is not enough, so the royal category is also named in full to show that the
    // audit goes on to its next phases.
    NameCategory(CategoryName::RoyalCat);
    EXPECT_EQ(mTable.PhaseName(ACTOR), "SkillVSAuditWaitTargetReactionPhase");
    EXPECT_EQ(mTable.PhaseName(AUDITED), "SkillVSAuditTargetedPhase");
}

// Neither the maid in hand nor the commoner on the market is military, so no card can be given up
// and dismissing is the way to end the audit.
TEST_F(VSAuditPhasesTest, WithoutACardOfTheCategoryTheAuditedPlayerDismissesAndNothingMoves) {
    Start();
    NameCategory(CategoryName::MilitaryCat);
    ASSERT_EQ(mTable.PhaseName(AUDITED), "SkillVSAuditTargetedPhase");
    EXPECT_TRUE(ButtonSet()->GetDismissButton()->GetShow());
    ButtonSet()->GetDismissButton()->OnClick();
    mTable.Run(12);
    for (std::size_t client : {ACTOR, AUDITED}) {
        SCOPED_TRACE(client);
        EXPECT_EQ(mTable.PhaseName(client), "TailPhase");
        // The commoner must still lie on the market of each client, which shows that a dismissed
        // audit takes no card as a substitute.
        EXPECT_EQ(mTable.Card(client, 21)->GetCardPile(0), mTable.Scene(client, "Market"));
    }
    EXPECT_EQ(mTable.SentCount("VSAuditEndAction", AUDITED) + mTable.SentCount("VSAuditEndAction", ACTOR),
              1u);
}

// Player 1002 has neither a hand nor a board card here, so the skill ends by itself: both clients
// reach the tail phase without a target, a category or a click.
TEST(VSAuditNoCardsTest, AnOpponentWithoutCardsSkipsTheAuditOnEveryClient) {
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSDowagerCard", 11}}}}}});
    for (std::size_t client = 0; client < 2; ++client) {
        table.Card(client, 11)
            ->AddCardState(Cards::CardState::FreshPresented, Cards::CardStateResetPoint::YourTurnEnd, 0);
    }
    table.StartSkill("VSAuditSkill", 11);
    table.Run();
    for (std::size_t client : {ACTOR, AUDITED}) {
        SCOPED_TRACE(client);
        EXPECT_EQ(table.PhaseName(client), "TailPhase");
        EXPECT_TRUE(table.HasTip(client, "cannot use Audit now"));
    }
    // The auditor's client decides on the skip and sends it once; the tip on the other client
    // shows that it followed.
    EXPECT_EQ(table.SentCount("PlayerSkipSkillAction", ACTOR), 1u);
    auto* dialog =
        table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSAuditDialog>("VSAuditSkill_VSAuditDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog exists even though the skill was skipped, and its lack of a valid candidate is
    // what the test can read from it.
    EXPECT_FALSE(dialog->GetHasValidCandidate());
}

// ---- computer support on both sides ----

TEST(VSAuditAISupportConcurrency, BothSidesPlayTheAuditAndTheFreshBoardCardIsKept) {
    // 1002 holds a slave in hand and a freshly played one on the market (cards without skills, so no
    // scapegoat takes a place); the auditor names the only category it knows of, and the audited side
    // gives up the hand card, whose value is lower.
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSDowagerCard", 11}}}}},
                   SceneSpec{"Market", {{"1002", {CardSpec{"VSSlaveFemaleCard", 21}}}}}},
                  {{}, {CardSpec{"VSSlaveFemaleCard", 31}}});
    for (std::size_t client = 0; client < 2; ++client) {
        table.Card(client, 11)
            ->AddCardState(Cards::CardState::FreshPresented, Cards::CardStateResetPoint::YourTurnEnd, 0);
        // Both slaves are of the same type, so the choice between them rests on where they lie and
        // on this fresh state, not on the card itself.
        table.Card(client, 21)
            ->AddCardState(Cards::CardState::FreshPresented, Cards::CardStateResetPoint::YourTurnEnd, 0);
    }
    // Computer support is switched on for both sides before the skill starts, because no button is
    // clicked in this test and a side without it would wait forever.
    table.SetAISupport(ACTOR);
    table.SetAISupport(AUDITED);
    table.StartSkill("VSAuditSkill", 11);
    // Stops the test if the clients do not come to rest, since the piles checked below would then
    // be those of an unfinished audit.
    ASSERT_TRUE(table.RunUntilBothRest());
    for (std::size_t client : {ACTOR, AUDITED}) {
        SCOPED_TRACE(client);
        EXPECT_EQ(table.Card(client, 31)->GetCardPile(0), table.Seat(client, 1)->GetDiscardPile());
        EXPECT_EQ(table.Card(client, 21)->GetCardPile(0), table.Scene(client, "Market"));
    }
}

// ---- computer support's choice of category ----

TEST(VSAuditCategoryChoiceTest, HighestLowestScoreWinsThenHighestScoreThenTheFirstMet) {
    using Scores = SkillVSAuditStartPhase::CategoryScores;
    using Flags = SkillVSAuditStartPhase::CategoryFlags;
    // One row of the choice table. The position in mLowest, mHighest and mOpen is the category
    // number, mStart is where the walk over the categories begins, and a choice of -1 means that
    // none can be named. Rows that leave out mOpen have all categories open.
    struct Case {
        const char* mName;
        Scores mLowest;
        Scores mHighest;
        int mStart;
        int mChoice;
        Flags mOpen = SkillVSAuditStartPhase::ALL_OPEN;
    };
    // In the equal-pair row the walk goes 2, 3, 4, 0, 1. Category 3 beats the start with 7 against
    // 1, and category 1 later has the same 7 and 8, but a full tie does not replace the earlier
    // find, so 3 stays. In the closed-category row, category 1 with its 5 is passed over and
    // category 2 wins with 3.
    const Case cases[] = {
        {"the highest lowest score wins", {1, 5, 3, 2, 0}, {9, 5, 3, 2, 0}, 0, 1},
        {"an unknown count (-1) loses to a category of 0", {-1, 0, -1, -1, -1}, {-1, 0, -1, -1, -1}, 3, 1},
        {"equal lowest: the higher highest wins", {4, 4, 1, 1, 1}, {6, 9, 1, 1, 1}, 0, 1},
        {"all equal: the drawn start stays", {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}, 3, 3},
        {"equal pair: the one met first after the start wins", {1, 7, 1, 7, 1}, {1, 8, 1, 8, 1}, 2, 3},
        {"the walk wraps around", {7, 1, 1, 1, 1}, {7, 1, 1, 1, 1}, 4, 0},
        {"a closed category is never named",
         {1, 5, 3, 2, 0},
         {9, 5, 3, 2, 0},
         0,
         2,
         Flags{true, false, true, true, true}},
        {"a closed start passes to the next open one",
         {2, 2, 2, 2, 2},
         {3, 3, 3, 3, 3},
         3,
         4,
         Flags{true, true, true, false, true}},
        {"nothing open: no choice", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 0, -1, Flags{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The choice is a static function of its four arguments, so the drawn start can be fixed
        // per row and the result does not depend on chance.
        EXPECT_EQ(SkillVSAuditStartPhase::ChooseCategory(c.mLowest, c.mHighest, c.mStart, c.mOpen),
                  c.mChoice);
    }
}

} // namespace
