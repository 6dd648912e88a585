/*
 * Plays skills that act on scenes from start to finish on a table of two clients and checks that
 * both copies of the board agree afterwards. The acting client rests in a skill phase with a
 * dialog while the other rests in the matching wait phase; the tests target a scene, press a
 * button, or leave the choice to the computer support. Purge is the exception, running through
 * without any choice. Steps keep one order: build the table, mark the source card fresh, start the
 * skill, run, then look at piles, owners, tips and sent actions. Since each client is asked for
 * its own cards, seats and scenes, most results are checked once per client.
 */
#include "engine/turns/vs/VSSceneTargetSkillPhases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/HP.h"
#include "engine/turns/controls/VSDialogs.h"
#include "tests/engine/turns/VSPhaseTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using VSPhaseTest::CardSpec;
using VSPhaseTest::SceneSpec;
using VSPhaseTest::VSTable;

// These two are client indexes. The second argument of Seat is a seat index instead, 0 for "1001"
// and 1 for "1002", so Seat(WAITER, 0) is the second client's copy of the acting player.
constexpr std::size_t ACTOR = 0;  // client "1001", which owns the source cards
constexpr std::size_t WAITER = 1; // client "1002"

// The card was played onto the board this turn, on both clients (the activated skills need it).
void Fresh(VSTable& table, int index) {
    // Has to come before StartSkill: a source card without this state makes both chains end at
    // once. Both clients look at their own card, so marking one alone would leave them in
    // disagreement.
    for (std::size_t client = 0; client < 2; ++client) {
        table.Card(client, index)
            ->AddCardState(Cards::CardState::FreshPresented, Cards::CardStateResetPoint::YourTurnEnd, 0);
    }
}

// Piles are compared by pointer, so card and seat are both taken from the same client. A card that
// the client does not know gives false, not a crash.
bool InDiscardOf(VSTable& table, std::size_t client, int index, std::size_t seat) {
    Cards::CardBase* card = table.Card(client, index);
    return card != nullptr && card->GetCardPile(0) == table.Seat(client, seat)->GetDiscardPile();
}

// Both clients' chains have ended and rest in the tail phase.
void ExpectBothEnded(VSTable& table) {
    EXPECT_EQ(table.PhaseName(ACTOR), "TailPhase");
    EXPECT_EQ(table.PhaseName(WAITER), "TailPhase");
}

// ---- VS Behead ----

// The king (1001) beheads a card of 1002 on the market.
class VSBeheadPhasesTest : public ::testing::Test {
protected:
    // The temple holds only the source card and so has no candidate, while the market mixes a
    // permitted card (21) with a royal one (22). That lets the tests tell a refused scene from a
    // refused card.
    VSTable mTable{
        {SceneSpec{"Temple", {{"1001", {CardSpec{"VSKingCard", 11}}}}},
         SceneSpec{"Market", {{"1002", {CardSpec{"VSMaidCard", 21}, CardSpec{"VSKingQinCard", 22}}}}}}};

    // Called by the tests themselves and not from SetUp, so that a test can also start the skill
    // with a card that was never marked fresh.
    void Start() {
        Fresh(mTable, 11);
        mTable.StartSkill("VSBeheadSkill", 11);
        mTable.Run();
    }
    // Only the acting client is asked for the dialog. The key puts the skill name first here; the
    // Rectify and Slut dialogs below are registered the other way round, dialog name first.
    VSBeheadDialog* Dialog() {
        return mTable.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSBeheadDialog>(
            "VSBeheadSkill_VSBeheadDialog");
    }
};

TEST_F(VSBeheadPhasesTest, TheChosenCardIsDiscardedOnBothClientsAndBothChainsEnd) {
    Start();
    // Both chains must be resting in their paired phases before any input is given, so a wrong
    // phase stops the test here.
    ASSERT_EQ(mTable.PhaseName(ACTOR), "SkillVSBeheadPhase");
    ASSERT_EQ(mTable.PhaseName(WAITER), "WaitForVSBeheadPhase");
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->IsActive());
    // The royal card is not offered; the maid's location is.
    EXPECT_TRUE(mTable.Scene(ACTOR, "Market")->GetTargetable());
    EXPECT_FALSE(mTable.Scene(ACTOR, "Temple")->GetTargetable());

    // The choice takes two steps: the scene first, then a card in it. The run in between lets the
    // phase handle the scene, after which the maid can be selected and the royal card still
    // cannot.
    mTable.Scene(ACTOR, "Market")->OnTargeted(true, mTable.Owner(ACTOR));
    mTable.Run();
    EXPECT_TRUE(mTable.Card(ACTOR, 21)->GetIsSelectable());
    EXPECT_FALSE(mTable.Card(ACTOR, 22)->GetIsSelectable());
    mTable.Card(ACTOR, 21)->OnSelected(true);
    mTable.Run();
    // Picking the card is what makes confirming possible, so the button is checked only after the
    // selection has been run.
    ASSERT_TRUE(Dialog()->GetOKButton()->GetShow());
    Dialog()->GetSelectOKButton()->OnClick();
    mTable.Run(12);

    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        // Seat 1 is the card's owner: a beheaded card goes to the discard pile of the player who
        // lost it, not to that of the player who used the skill.
        EXPECT_TRUE(InDiscardOf(mTable, client, 21, 1));
        EXPECT_TRUE(mTable.HasTip(client, "beheads"));
    }
    ExpectBothEnded(mTable);
    EXPECT_FALSE(Dialog()->IsActive());
    // The market was targetable during the choice, so this shows that the phase takes its marking
    // off the board when it ends.
    EXPECT_FALSE(mTable.Scene(ACTOR, "Market")->GetTargetable());
}

TEST_F(VSBeheadPhasesTest, TheSkipButtonEndsBothChainsWithoutAMove) {
    Start();
    ASSERT_EQ(mTable.PhaseName(WAITER), "WaitForVSBeheadPhase");
    // Pressed before any scene is targeted. Only the acting client gets a click, yet the waiting
    // chain has to end as well.
    Dialog()->GetSkipButton()->OnClick();
    mTable.Run();
    ExpectBothEnded(mTable);
    // A scene is itself the pile its cards lie in, so a card that has not moved still points to
    // the scene of its own client.
    EXPECT_EQ(mTable.Card(ACTOR, 21)->GetCardPile(0), mTable.Scene(ACTOR, "Market"));
    EXPECT_EQ(mTable.Card(WAITER, 21)->GetCardPile(0), mTable.Scene(WAITER, "Market"));
    EXPECT_EQ(mTable.SentCount("SceneTargetCancelled", ACTOR), 1u);
}

// Starts the skill directly, without Start(), so card 11 lacks the fresh state while the maid
// would still be a valid target.
TEST_F(VSBeheadPhasesTest, ACardThatIsNoLongerFreshEndsBothPhasesAtOnceWithoutATip) {
    mTable.StartSkill("VSBeheadSkill", 11);
    mTable.Run();
    ExpectBothEnded(mTable);
    EXPECT_FALSE(Dialog()->IsActive());
    // Unlike the case without a candidate below, which sends one skip action and shows a tip on
    // both clients, a stale card ends the phases silently.
    EXPECT_EQ(mTable.SentCount("PlayerSkipSkillAction", ACTOR), 0u);
    EXPECT_FALSE(mTable.HasTip(ACTOR, "cannot use"));
}

// Builds its own table because the fixture's market always offers the maid. The source card is
// fresh here, so the lack of a target is the only reason to skip.
TEST(VSBeheadNoCandidateTest, WithoutACardToChooseTheSkillIsSkippedEverywhere) {
    // Only royal cards of the opponent on the board: nothing to behead.
    VSTable table{{SceneSpec{
        "Temple", {{"1001", {CardSpec{"VSKingCard", 11}}}, {"1002", {CardSpec{"VSQueenCard", 21}}}}}}};
    Fresh(table, 11);
    table.StartSkill("VSBeheadSkill", 11);
    table.Run();
    ExpectBothEnded(table);
    // The acting client announces the skip once, and the tip must then appear on both clients.
    EXPECT_EQ(table.SentCount("PlayerSkipSkillAction", ACTOR), 1u);
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(table.HasTip(client, "cannot use Behead now"));
    }
}

// ---- VS Rectify ----

TEST(VSRectifyPhasesTest, TheChosenSceneSendsItsNonMaleCardsAwayAfterTheActorSeizedPower) {
    // The market holds non-male cards of both players (21 and 23) and a male card of the opponent
    // (22), so the result shows that gender decides and not ownership.
    VSTable table{{SceneSpec{"Temple", {{"1001", {CardSpec{"VSQueenCard", 11}}}}},
                   SceneSpec{"Market",
                             {{"1002", {CardSpec{"VSMaidCard", 21}, CardSpec{"VSPeopleMaleCard", 22}}},
                              {"1001", {CardSpec{"VSPeopleFemaleCard", 23}}}}}}};
    // Read before the skill starts, because the reward is paid before the scene is chosen. Seat 0
    // on the waiting client is that client's copy of the actor.
    const int hpBefore = table.Seat(WAITER, 0)->GetPlayerHP()->GetValue();
    Fresh(table, 11);
    table.StartSkill("VSRectifySkill", 11);
    table.Run();
    ASSERT_EQ(table.PhaseName(ACTOR), "SkillVSRectifyPhase");
    ASSERT_EQ(table.PhaseName(WAITER), "WaitForVSRectifyPhase");
    // The reward came first, on both clients.
    EXPECT_GT(table.Seat(WAITER, 0)->GetPlayerHP()->GetValue(), hpBefore);
    EXPECT_EQ(table.Seat(ACTOR, 0)->GetPlayerHP()->GetValue(),
              table.Seat(WAITER, 0)->GetPlayerHP()->GetValue());

    auto* dialog = table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSRectifyDialog>(
        "VSRectifyDialog_VSRectifySkill");
    ASSERT_NE(dialog, nullptr);
    table.Scene(ACTOR, "Market")->OnTargeted(true, table.Owner(ACTOR));
    table.Run();
    ASSERT_TRUE(dialog->GetOKButton()->GetShow());
    dialog->GetOKButton()->OnClick();
    table.Run(12);

    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(InDiscardOf(table, client, 21, 1));
        // The actor's own card leaves too, and it goes to the actor's discard pile (seat 0), while
        // card 21 goes to the opponent's.
        EXPECT_TRUE(InDiscardOf(table, client, 23, 0));
        EXPECT_EQ(table.Card(client, 22)->GetCardPile(0), table.Scene(client, "Market"));
        EXPECT_TRUE(table.HasTip(client, "Rectify at"));
    }
    ExpectBothEnded(table);
}

TEST(VSRectifyPhasesTest, SkippingStillKeepsTheRewardAndShowsTheSkipTipOnBothClients) {
    VSTable table{{SceneSpec{"Temple", {{"1001", {CardSpec{"VSQueenCard", 11}}}}},
                   SceneSpec{"Market", {{"1002", {CardSpec{"VSMaidCard", 21}}}}}}};
    const int hpBefore = table.Seat(ACTOR, 0)->GetPlayerHP()->GetValue();
    Fresh(table, 11);
    table.StartSkill("VSRectifySkill", 11);
    table.Run();
    auto* dialog = table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSRectifyDialog>(
        "VSRectifyDialog_VSRectifySkill");
    dialog->GetSkipButton()->OnClick();
    table.Run();
    ExpectBothEnded(table);
    // The HP gained on entering the phase is not taken back when the choice is skipped.
    EXPECT_GT(table.Seat(ACTOR, 0)->GetPlayerHP()->GetValue(), hpBefore);
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(table.HasTip(client, "Rectify sends no card away."));
    }
}

// ---- VS Slut ----

TEST(VSSlutPhasesTest, AWeakerCardOfTheOpponentChangesSidesOnBothClients) {
    // The consort has HP 8; the maid (HP 2) may be won over, the commoner of HP 8 may not.
    VSTable table{
        {SceneSpec{"Temple", {{"1001", {CardSpec{"VSConsortCard", 11, 8}}}}},
         SceneSpec{"Market",
                   {{"1002", {CardSpec{"VSMaidCard", 21, 2}, CardSpec{"VSPeopleFemaleCard", 22, 8}}}}}}};
    Fresh(table, 11);
    table.StartSkill("VSSlutSkill", 11);
    table.Run();
    ASSERT_EQ(table.PhaseName(ACTOR), "SkillVSSlutPhase");
    ASSERT_EQ(table.PhaseName(WAITER), "WaitForVSSlutPhase");
    EXPECT_TRUE(table.HasTip(WAITER, "with 8 HP is looking for a card to win over"));
    auto* dialog =
        table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<VSSlutDialog>("VSSlutDialog_VSSlutSkill");
    ASSERT_NE(dialog, nullptr);
    table.Scene(ACTOR, "Market")->OnTargeted(true, table.Owner(ACTOR));
    table.Run();
    // No card is clicked in this test, only the scene. Of its two cards, 2 is below the consort's
    // 8 and changes sides; 8 is not below 8, so equal HP is not enough.
    dialog->GetOKButton()->OnClick();
    table.Run(10);

    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        // The change shows in the card's owner, so that is compared here and not its pile. Seat 0
        // is the winner's seat on each client.
        EXPECT_EQ(table.Card(client, 21)->GetCardOwner(), table.Seat(client, 0));
        EXPECT_EQ(table.Card(client, 22)->GetCardOwner(), table.Seat(client, 1));
    }
    EXPECT_TRUE(table.HasTip(ACTOR, "changes sides and joins you"));
    EXPECT_TRUE(table.HasTip(WAITER, "changes sides and joins"));
    ExpectBothEnded(table);
}

// ---- pile card removal ----

TEST(VSPileCardRemovePhasesTest, PurgeDiscardsTheOpponentsWeakerNonRoyalCardsOfItsScene) {
    // The duke (HP 7) purges its market: the maid (HP 2) goes, the commoner of HP 9 and the royal stay.
    VSTable table{{SceneSpec{"Market",
                             {{"1001", {CardSpec{"VSDukeCard", 11, 7}}},
                              {"1002",
                               {CardSpec{"VSMaidCard", 21, 2}, CardSpec{"VSPeopleFemaleCard", 22, 9},
                                CardSpec{"VSPrinceCard", 23, 3}}}}}}};
    Fresh(table, 11);
    // Purge needs no target and no dialog, since it works on the scene its source card lies in.
    // One run therefore takes it from the start to the end of both chains.
    table.StartSkill("VSPurgeSkill", 11);
    table.Run(12);
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(InDiscardOf(table, client, 21, 1));
        EXPECT_EQ(table.Card(client, 22)->GetCardPile(0), table.Scene(client, "Market"));
        // The prince's HP of 3 is below the duke's 7, so HP alone would send him away; only his
        // being royal keeps him here.
        EXPECT_EQ(table.Card(client, 23)->GetCardPile(0), table.Scene(client, "Market"));
        EXPECT_TRUE(table.HasTip(client, "discarded"));
    }
    // Only the client that sees the pile builds the list.
    EXPECT_EQ(table.SentCount("VSPileCardRemoveAction", ACTOR), 1u);
    // The waiting client sends no list, yet its copy of card 21 was discarded as well, so both
    // boards must follow from the one list sent by the actor.
    EXPECT_EQ(table.SentCount("VSPileCardRemoveAction", WAITER), 0u);
    ExpectBothEnded(table);
}

// ---- computer support ----

TEST(VSSceneTargetAISupportConcurrency, BeheadSupportTakesTheMostValuableOpponentCard) {
    // The general (a high-scoring military card) outweighs the maid; the owner's own card is never taken.
    VSTable table{{SceneSpec{"Temple", {{"1001", {CardSpec{"VSKingCard", 11}, CardSpec{"VSGuardCard", 12}}}}},
                   SceneSpec{"Market", {{"1002", {CardSpec{"VSMaidCard", 21}}}}},
                   SceneSpec{"Court", {{"1002", {CardSpec{"VSGeneralCard", 22}}}}}}};
    Fresh(table, 11);
    // Set before the skill starts, since from here on the test makes no click: the support has to
    // pick the scene and the card and confirm.
    table.SetAISupport(ACTOR);
    table.StartSkill("VSBeheadSkill", 11);
    // The number of rounds the support needs is not fixed here, so the table runs until both
    // chains rest. A false result stops the test before any pile is compared.
    ASSERT_TRUE(table.RunUntilBothRest());
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        // The two candidates lie in different scenes, so the support has to compare cards across
        // the whole board and not just within one scene.
        EXPECT_TRUE(InDiscardOf(table, client, 22, 1));
        EXPECT_EQ(table.Card(client, 21)->GetCardPile(0), table.Scene(client, "Market"));
        EXPECT_EQ(table.Card(client, 12)->GetCardPile(0), table.Scene(client, "Temple"));
    }
}

TEST(VSSceneTargetAISupportConcurrency, BeheadSupportPassesOverOnlyTheFirstSceneAboutToSettleForTheOwner) {
    // Market (settles at 18) and Temple (at 20) both hold more than their threshold, the owner more than
    // half of it. The market is passed over, its general untouched; the temple is still weighed, and its
    // guard outweighs the treasury's maid.
    VSTable table{
        {SceneSpec{
             "Market",
             {{"1001", {CardSpec{"VSGuardCard", 12, 10}}}, {"1002", {CardSpec{"VSGeneralCard", 21, 9}}}}},
         SceneSpec{"Temple",
                   {{"1001", {CardSpec{"VSDukeCard", 13, 11}}}, {"1002", {CardSpec{"VSGuardCard", 22, 10}}}}},
         SceneSpec{"Treasury",
                   {{"1001", {CardSpec{"VSKingCard", 11}}}, {"1002", {CardSpec{"VSMaidCard", 23, 2}}}}}}};
    Fresh(table, 11);
    table.SetAISupport(ACTOR);
    // Has to exist before the skill starts, so that the lines logged while the support weighs the
    // scenes are caught.
    PalaceTest::LogCapture log;
    table.StartSkill("VSBeheadSkill", 11);
    ASSERT_TRUE(table.RunUntilBothRest());
    // Market holds 10 + 9 = 19 against 18, with the owner's 10 above 9; temple holds 11 + 10 = 21
    // against 20, with 11 above 10. Both meet the condition, so exactly one line proves that the
    // passing over stops after the first.
    EXPECT_EQ(log.Matching("VSBehead AI: Skip scene").size(), 1u);
    EXPECT_TRUE(log.Has("VSBehead AI: Skip scene Market_Owner, as it's almost settled for owner player"));
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(InDiscardOf(table, client, 22, 1));
        EXPECT_EQ(table.Card(client, 21)->GetCardPile(0), table.Scene(client, "Market"));
        EXPECT_EQ(table.Card(client, 23)->GetCardPile(0), table.Scene(client, "Treasury"));
    }
}

TEST(VSSceneTargetAISupportConcurrency, SlutSupportWinsOverAWeakerCard) {
    VSTable table{{SceneSpec{"Temple", {{"1001", {CardSpec{"VSConsortCard", 11, 8}}}}},
                   SceneSpec{"Market", {{"1002", {CardSpec{"VSMaidCard", 21, 2}}}}}}};
    Fresh(table, 11);
    table.SetAISupport(ACTOR);
    table.StartSkill("VSSlutSkill", 11);
    ASSERT_TRUE(table.RunUntilBothRest());
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        // The maid's 2 is below the consort's 8 and she is the only candidate, so this checks that
        // the support carries the choice through to the change of owner on both clients.
        EXPECT_EQ(table.Card(client, 21)->GetCardOwner(), table.Seat(client, 0));
    }
}

TEST(VSSceneTargetAISupportConcurrency, RectifySupportTargetsAWorthwhileSceneAndConfirms) {
    // Only the market holds opponent cards worth sending away; the temple holds only the owner's.
    VSTable table{
        {SceneSpec{"Temple", {{"1001", {CardSpec{"VSQueenCard", 11}, CardSpec{"VSMaidCard", 12}}}}},
         SceneSpec{"Market", {{"1002", {CardSpec{"VSMaidCard", 21}, CardSpec{"VSPeopleFemaleCard", 22}}}}}}};
    Fresh(table, 11);
    table.SetAISupport(ACTOR);
    table.StartSkill("VSRectifySkill", 11);
    ASSERT_TRUE(table.RunUntilBothRest());
    for (std::size_t client : {ACTOR, WAITER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(InDiscardOf(table, client, 21, 1));
        EXPECT_TRUE(InDiscardOf(table, client, 22, 1));
        // Rectify also sends away the actor's own non-male cards in the chosen scene, so the maid
        // still lying in the temple shows that the support did not pick that scene.
        EXPECT_EQ(table.Card(client, 12)->GetCardPile(0), table.Scene(client, "Temple"));
    }
}

} // namespace
