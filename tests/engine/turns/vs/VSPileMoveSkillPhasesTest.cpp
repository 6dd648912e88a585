/*
 * Runs skills that work through hands, boards and discard piles on a two-client table and compares
 * the copies each client keeps. A skill begins in one of two ways: StartSkill launches it
 * directly, while DiscardFromHand moves a card and leaves it to each client's move pipeline to
 * queue the phases. Run then drives both clients, and a test either finds them at the tail phase
 * or answers an open dialog and runs them again. Counts of sent actions show which client decided
 * a result and that it did so once.
 */
#include "engine/turns/vs/VSPileMoveSkillPhases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/HP.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSSkillPhaseSupport.h"
#include "tests/engine/turns/VSPhaseTestSupport.h"

namespace {

using namespace GameplayEngine;
using VSPhaseTest::CardSpec;
using VSPhaseTest::SceneSpec;
using VSPhaseTest::VSTable;

// Client and seat numbers line up: client 0 plays seat 0 and client 1 plays seat 1. Some tests
// rely on this and use one number for both.
constexpr std::size_t ACTOR = 0; // client "1001", which owns the source cards
constexpr std::size_t OTHER = 1; // client "1002"

// Takes the client first and the seat second. HP(table, OTHER, 0) is the HP of 1001 as the client
// of 1002 knows it.
int HP(VSTable& table, std::size_t client, std::size_t seat) {
    return table.Seat(client, seat)->GetPlayerHP()->GetValue();
}

// GetCardHP hands its result back through the argument, so the variable starts at 0 to have a
// defined value whatever the call does.
int CardHP(VSTable& table, std::size_t client, int index) {
    int hp = 0;
    table.Card(client, index)->GetCardHP(hp);
    return hp;
}

// The tail phase is where a finished chain comes to rest. Checking both clients catches the case
// where one side ends and the other is left waiting for an action.
void ExpectBothEnded(VSTable& table) {
    EXPECT_EQ(table.PhaseName(ACTOR), "TailPhase");
    EXPECT_EQ(table.PhaseName(OTHER), "TailPhase");
}

// ---- seizing power ----

TEST(VSRespectPhasesTest, TheCardsOwnerSeizesPowerOnBothClients) {
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSConsortQinCard", 11}}}}}});
    // Read before the skill starts, as the tests look for a rise and do not fix the amount that
    // the seizure is worth.
    const int before = HP(table, OTHER, 0);
    table.StartSkill("VSRespectSkill", 11);
    table.Run();
    ExpectBothEnded(table);
    EXPECT_GT(HP(table, ACTOR, 0), before);
    // The two copies must agree after the seizure, while seat 1 keeps its 20 HP: the gain is not
    // taken from the opponent.
    EXPECT_EQ(HP(table, ACTOR, 0), HP(table, OTHER, 0));
    EXPECT_EQ(HP(table, OTHER, 1), 20);
    EXPECT_TRUE(table.HasTip(ACTOR, "you seize power"));
    EXPECT_TRUE(table.HasTip(OTHER, "earns the court's respect for"));
    // Only the client of the card's owner sends the seizure. If the waiting client sent one too,
    // the reward could be counted twice.
    EXPECT_EQ(table.SentCount("SeizePowerAction", ACTOR), 1u);
    EXPECT_EQ(table.SentCount("SeizePowerAction", OTHER), 0u);
}

// ---- Expedition ----

TEST(VSExpeditionPhasesTest, OneMaleCardInTheOpponentsHandIsEnoughToSeizePower) {
    // The one man, card 32, lies between two women, so looking at just the first or the last card
    // of the hand would miss him.
    VSTable table(
        {SceneSpec{"Temple", {{"1001", {CardSpec{"VSPrinceCard", 11}}}}}},
        {{}, {CardSpec{"VSMaidCard", 31}, CardSpec{"VSPeopleMaleCard", 32}, CardSpec{"VSMaidQinCard", 33}}});
    const int before = HP(table, ACTOR, 0);
    table.StartSkill("VSExpeditionSkill", 11);
    table.Run(10);
    ExpectBothEnded(table);
    // The whole histories are compared, which also fixes the pairing: the action phase runs
    // against the targeted phase, and the seizing phase against its waiting phase.
    EXPECT_EQ(table.History(ACTOR), (std::vector<std::string>{"VSExpeditionActionPhase",
                                                              "VSExpeditionSeizePowerPhase", "TailPhase"}));
    EXPECT_EQ(table.History(OTHER),
              (std::vector<std::string>{"VSExpeditionTargetedPhase", "VSExpeditionWaitSeizePowerPhase",
                                        "TailPhase"}));
    EXPECT_GT(HP(table, ACTOR, 0), before);
    EXPECT_EQ(HP(table, OTHER, 0), HP(table, ACTOR, 0));
    EXPECT_TRUE(table.HasTip(ACTOR, "finds a man in the enemy's hand"));
}

// Covers a hand of one woman and an empty hand, which must end alike. The hand size in the trace,
// 1 or 0, tells which of the two failed.
TEST(VSExpeditionPhasesTest, AHandWithoutMenOrNoHandAtAllFails) {
    for (const std::vector<CardSpec>& hand :
         {std::vector<CardSpec>{CardSpec{"VSMaidCard", 31}}, std::vector<CardSpec>{}}) {
        SCOPED_TRACE(hand.size());
        VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSPrinceCard", 11}}}}}}, {{}, hand});
        const int before = HP(table, ACTOR, 0);
        table.StartSkill("VSExpeditionSkill", 11);
        table.Run(10);
        ExpectBothEnded(table);
        EXPECT_EQ(HP(table, ACTOR, 0), before);
        EXPECT_TRUE(table.HasTip(ACTOR, "finds no man in the enemy's hand"));
        EXPECT_TRUE(table.HasTip(OTHER, "finds no man in your hand"));
        // The result comes from the opponent's client, which knows its own hand. The acting client
        // has those cards face down, as the Inspect test shows, and could not tell a man from a
        // woman.
        EXPECT_EQ(table.SentCount("VSExpeditionResultAction", OTHER), 1u);
    }
}

// ---- Heal ----

TEST(VSHealPhasesTest, EveryOtherCardOfTheSceneGainsHPOnEveryClient) {
    // The third number of a card is its HP. On the market the mayor is the healer and stays at 4,
    // the maid beside it goes from 2 to 3, and the opponent's maid goes from 3 to 4 as well. Card
    // 22 lies on the temple and keeps its 2.
    VSTable table({SceneSpec{"Market",
                             {{"1001", {CardSpec{"VSMayorCard", 11, 4}, CardSpec{"VSMaidCard", 12, 2}}},
                              {"1002", {CardSpec{"VSMaidCard", 21, 3}}}}},
                   SceneSpec{"Temple", {{"1002", {CardSpec{"VSMaidCard", 22, 2}}}}}});
    table.StartSkill("VSHealSkill", 11);
    table.Run();
    ExpectBothEnded(table);
    for (std::size_t client : {ACTOR, OTHER}) {
        SCOPED_TRACE(client);
        EXPECT_EQ(CardHP(table, client, 11), 4);
        EXPECT_EQ(CardHP(table, client, 12), 3);
        EXPECT_EQ(CardHP(table, client, 21), 4);
        EXPECT_EQ(CardHP(table, client, 22), 2);
        EXPECT_TRUE(table.HasTip(client, "gains 1 HP"));
    }
}

// ---- Inspect ----

TEST(VSInspectPhasesTest, TheInspectorSeesTheCardUntilConfirmingAndItIsFrozen) {
    // The inspected hand holds a single card, so the random pick can fall on nothing but card 31.
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSPriestCard", 11}}}}}},
                  {{}, {CardSpec{"VSPeopleMaleCard", 31}}});
    // On the inspector's client the card is face down.
    ASSERT_NE(dynamic_cast<Cards::DefaultCard*>(table.Card(ACTOR, 31)), nullptr);
    table.StartSkill("VSInspectRandomSkill", 11);
    table.Run(10);
    ASSERT_EQ(table.PhaseName(ACTOR), "SkillVSInspectConfirmedPhase");
    ASSERT_EQ(table.PhaseName(OTHER), "VSInspectWaitForConfirmedPhase");
    // The card is looked up again after the run, because before it number 31 stood for a face-down
    // DefaultCard on this client.
    Cards::CardBase* seen = table.Card(ACTOR, 31);
    ASSERT_NE(seen->GetCardBaseInfo(), nullptr);
    EXPECT_EQ(seen->GetCardBaseInfo()->mCardType, "GameplayEngine.Cards.VSPeopleMaleCard");
    // The frozen state is checked on the owner's client, where the card was known from the start,
    // so the effect does not depend on the reveal.
    EXPECT_TRUE(table.Card(OTHER, 31)->HasState(Cards::CardState::Frozen));
    auto* dialog = table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<InspectResultDialog>(
        "VSInspectRandomSkill_InspectResultDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTargetCard(), seen);
    // The cast makes sure that the dialog carries the VS confirm button, whose click has to end
    // the wait on both clients.
    ASSERT_NE(dynamic_cast<VSInspectConfirmBtn*>(dialog->GetConfirmButton()), nullptr);

    // Both clients wait at this point, and the inspector's click is what releases them and turns
    // the card face down again.
    dialog->GetConfirmButton()->OnClick();
    table.Run();
    ExpectBothEnded(table);
    // Face down again for the inspector.
    EXPECT_TRUE(ClassicCardBaseInfo::IsDefaultCard(table.Card(ACTOR, 31)->GetCardBaseInfo()));
    EXPECT_EQ(table.SentCount("VSInspectResultConfirmedAction", ACTOR), 1u);
}

// The same set-up as the inspection above, but without a click: the confirmation must come from
// computer support, or the two clients would not come to rest.
TEST(VSInspectAISupportConcurrency, ComputerSupportConfirmsTheResultAtOnce) {
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSPriestCard", 11}}}}}},
                  {{}, {CardSpec{"VSPeopleMaleCard", 31}}});
    table.SetAISupport(ACTOR);
    table.StartSkill("VSInspectRandomSkill", 11);
    ASSERT_TRUE(table.RunUntilBothRest());
    EXPECT_EQ(table.SentCount("VSInspectResultConfirmedAction", ACTOR), 1u);
    // The automatic confirmation has to hide the card again just as the clicked one does.
    EXPECT_TRUE(ClassicCardBaseInfo::IsDefaultCard(table.Card(ACTOR, 31)->GetCardBaseInfo()));
}

// With no card to show, the skill still goes through its confirm phase. The dialog then has a null
// target, and the inspector must confirm before either client can finish.
TEST(VSInspectPhasesTest, AnEmptyHandLeavesTheResultWithoutACard) {
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSPriestCard", 11}}}}}});
    table.StartSkill("VSInspectRandomSkill", 11);
    table.Run(10);
    ASSERT_EQ(table.PhaseName(ACTOR), "SkillVSInspectConfirmedPhase");
    auto* dialog = table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<InspectResultDialog>(
        "VSInspectRandomSkill_InspectResultDialog");
    EXPECT_EQ(dialog->GetTargetCard(), nullptr);
    dialog->GetConfirmButton()->OnClick();
    table.Run();
    ExpectBothEnded(table);
}

// ---- Revive ----

TEST(VSRevivePhasesTest, WithoutADiscardedCardBothSidesShowTheFailTips) {
    // Nothing has been discarded yet, so the revive has no candidate. The actor still sends its
    // result action once, which is how the other client learns of the failure and can leave its
    // wait.
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSQueenQinCard", 11}}}}}});
    table.StartSkill("VSReviveSkill", 11);
    table.Run();
    ExpectBothEnded(table);
    EXPECT_TRUE(table.HasTip(ACTOR, "finds no card to bring back"));
    EXPECT_TRUE(table.HasTip(OTHER, "finds no card to bring back"));
    EXPECT_EQ(table.SentCount("VSReviveResultAction", ACTOR), 1u);
}

// ---- discard-pile skills, started by the move pipeline itself ----

// Seat 1001 plays a turn (1002 waits) that only rests; the card of 1001's hand then goes to its discard
// pile, and the pipeline of each client queues the discard skill's phases in front of the turn's next one.
void DiscardFromHand(VSTable& table, int index) {
    // The turns must be running before the card is moved, because the pipeline queues the skill's
    // phases into a current turn.
    table.StartIdleTurns(0);
    for (std::size_t client : {ACTOR, OTHER}) {
        // The move is made by hand on each client, with that client's own card and discard pile.
        // Moving it on one client alone would leave the other without the skill's phases.
        Cards::CardBase* card = table.Card(client, index);
        ASSERT_NE(card, nullptr);
        Cards::VSSkillSupport::OwnerMoveToPileWithoutCallback(card, table.Seat(client, 0)->GetDiscardPile());
    }
    // Lets both clients take in the move while the turn still rests, so the phases are in place
    // before the resting phase is ended.
    table.Run(4);
    // The resting phase gives way, so that the phases the move queued in front of the next one run.
    table.EndRestingPhase();
    table.Run(14);
}

// Card 22 with 5 HP is stronger than card 21 with 2, so it must go to its owner's discard pile
// while 21 stays on the market. The assassin itself only has to be discarded; no target is chosen
// by hand.
TEST(VSDiscardSkillPhasesTest, AssassinateDiscardsTheVictimsStrongestBoardCardAndSeizesPower) {
    VSTable table(
        {SceneSpec{"Market",
                   {{"1002", {CardSpec{"VSMaidCard", 21, 2}, CardSpec{"VSPeopleFemaleCard", 22, 5}}}}}},
        {{CardSpec{"VSAssassinCard", 41}}, {}});
    // Taken before the discard, because the skill starts from the move itself and the seizure
    // would already be included afterwards.
    const int before = HP(table, ACTOR, 0);
    DiscardFromHand(table, 41);
    ExpectBothEnded(table);
    for (std::size_t client : {ACTOR, OTHER}) {
        SCOPED_TRACE(client);
        EXPECT_EQ(table.Card(client, 22)->GetCardPile(0), table.Seat(client, 1)->GetDiscardPile());
        EXPECT_EQ(table.Card(client, 21)->GetCardPile(0), table.Scene(client, "Market"));
        EXPECT_GT(HP(table, client, 0), before);
        EXPECT_TRUE(table.HasTip(client, "discarded"));
    }
    EXPECT_TRUE(table.HasTip(ACTOR, "strikes at"));
    EXPECT_TRUE(table.HasTip(OTHER, "strikes at you"));
    // The actor's client decides and sends the removal; the waiting client only follows.
    EXPECT_EQ(table.SentCount("VSPileCardRemoveAction", ACTOR), 1u);
    EXPECT_EQ(table.SentCount("VSPileCardRemoveAction", OTHER), 0u);
}

// Two discard skills that differ in who gains. Card 41 belongs to seat 0 in both cases: the
// commoner rewards seat 0 itself, the consort rewards seat 1.
TEST(VSDiscardSkillPhasesTest, PeopleRageRewardsTheCardsOwnerAndShameItsOpponent) {
    struct Case {
        const char* mCardType;
        std::size_t mRewardedSeat;
        const char* mRewardedTip;
        const char* mOtherTip;
    };
    const Case cases[] = {
        {"VSPeopleMaleCard", 0, "The people rage for", "seizes power"},
        {"VSConsortCard", 1, "falls in disgrace: you seize power", "falls in disgrace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCardType);
        // Each case gets a new table, so the HP starts at 20 and the action counts at 0 and
        // nothing carries over from the case before.
        VSTable table({SceneSpec{"Market", {}}}, {{CardSpec{c.mCardType, 41}}, {}});
        DiscardFromHand(table, 41);
        EXPECT_EQ(table.PhaseName(ACTOR), "TailPhase");
        EXPECT_EQ(table.PhaseName(OTHER), "TailPhase");
        const std::size_t rewarded = c.mRewardedSeat;
        // With two seats, 1 - rewarded gives the other one: 0 becomes 1 and 1 becomes 0.
        const std::size_t other = 1 - rewarded;
        for (std::size_t client : {ACTOR, OTHER}) {
            SCOPED_TRACE(client);
            EXPECT_GT(HP(table, client, rewarded), 20);
            EXPECT_EQ(HP(table, client, other), 20);
        }
        // The rewarded seat's own client seizes power; the other only shows it.
        EXPECT_EQ(table.SentCount("SeizePowerAction", rewarded), 1u);
        // The seat number serves as the client number here, which works because each client plays
        // the seat of the same number.
        EXPECT_EQ(table.SentCount("SeizePowerAction", other), 0u);
        EXPECT_TRUE(table.HasTip(rewarded, c.mRewardedTip));
        EXPECT_TRUE(table.HasTip(other, c.mOtherTip));
    }
}

// Needs both ways of starting a skill on one table: the discard has to play out to its end before
// the revive is started, or there would be nothing in the pile to bring back.
TEST(VSRevivePhasesTest, AValidDiscardedCardReturnsToTheOwnersHandOnBothClients) {
    // The maid goes to the discard pile first; the queen's revive brings it back (a royal card would not
    // qualify).
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSQueenQinCard", 11}}}}}},
                  {{CardSpec{"VSSlaveFemaleCard", 41}}, {}});
    DiscardFromHand(table, 41);
    // Confirms the starting point. Were the card still in hand, the final check would pass without
    // any revive.
    ASSERT_EQ(table.Card(ACTOR, 41)->GetCardPile(0), table.Seat(ACTOR, 0)->GetDiscardPile());
    table.StartSkill("VSReviveSkill", 11);
    table.Run(10);
    ExpectBothEnded(table);
    for (std::size_t client : {ACTOR, OTHER}) {
        SCOPED_TRACE(client);
        // Each client's copy must leave the discard pile for the hand of seat 0, the owner, and
        // not for whichever side the client plays.
        EXPECT_EQ(table.Card(client, 41)->GetCardPile(0), table.Seat(client, 0)->GetHandCardPile());
    }
    EXPECT_TRUE(table.HasTip(ACTOR, "back to your hand"));
    EXPECT_TRUE(table.HasTip(OTHER, "back to hand"));
}

// ---- a skipped pile-move skill ----

TEST(VSPileMoveSkipTest, ASkipWhileBothWaitForTheConfirmationEndsBothChainsAndHidesTheCardAgain) {
    // The inspection is brought to the point where both clients wait for the confirmation, the one
    // place where a skip has to undo something already shown.
    VSTable table({SceneSpec{"Temple", {{"1001", {CardSpec{"VSPriestCard", 11}}}}}},
                  {{}, {CardSpec{"VSMaidCard", 31}}});
    table.StartSkill("VSInspectRandomSkill", 11);
    table.Run(10);
    ASSERT_EQ(table.PhaseName(ACTOR), "SkillVSInspectConfirmedPhase");
    ASSERT_EQ(table.PhaseName(OTHER), "VSInspectWaitForConfirmedPhase");
    // The card must be open before the skip, otherwise finding it face down afterwards would prove
    // nothing.
    ASSERT_FALSE(ClassicCardBaseInfo::IsDefaultCard(table.Card(ACTOR, 31)->GetCardBaseInfo()));

    // Sent once, from the actor's client. The other client has no click of its own to make, so its
    // chain must end through this same skip.
    VSSkillPhaseSupport::SendSkipSkill(table.Client(ACTOR), table.Owner(ACTOR));
    table.Run();
    ExpectBothEnded(table);
    for (std::size_t client : {ACTOR, OTHER}) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(table.HasTip(client, "cannot use Inspect now"));
    }
    // No confirmation was given, so the skip itself has to turn the card face down and close the
    // dialog. Without that the inspector would go on seeing a card of the opponent's hand.
    EXPECT_TRUE(ClassicCardBaseInfo::IsDefaultCard(table.Card(ACTOR, 31)->GetCardBaseInfo()));
    auto* dialog = table.Client(ACTOR)->GetKeyDictHandler()->GetComponent<InspectResultDialog>(
        "VSInspectRandomSkill_InspectResultDialog");
    EXPECT_FALSE(dialog->GetShow());
}

} // namespace
