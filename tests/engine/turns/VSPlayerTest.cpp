/*
 * Checks how a VS seat keeps its hand and deck, starts its turn, moves cards and sums its loyalty,
 * all on a single client owned by seat 200. Each test sets up the match first, then either calls a
 * player method directly or feeds in an action under a seat's ID and digests the queue. The
 * results are read from two places: the seats' own state and the list of actions this client
 * wanted to send. With no second client attached, the test itself plays seat 100 and the server.
 */
#include "engine/turns/VSPlayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The client of seat 200, which does not start; 100 starts on its own client.
class VSPlayerTest : public ::testing::Test {
protected:
    // The deck sizes include the cards dealt to the hand. Each seat holds two, so the default 10
    // leaves 8 in the deck and a size of 2 leaves it empty.
    void SetUpMatch(int ownDeck = 10, int otherDeck = 10,
                    const std::vector<VSScene>& scenes = {VSScene{"Temple"}}) {
        mClient.SetUp(
            {VSSeat{"100", 0, true, 20, otherDeck, {{"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 2}}},
             VSSeat{"200", 1, false, 20, ownDeck, {{"VSSlaveMaleCard", 11}, {"VSPeopleFemaleCard", 12}}}},
            scenes);
        // What the set-up itself sent is taken off the list here, so that a test's own checks see
        // only what its steps caused.
        mClient.TakeServerActions();
    }
    VSPlayer* Owner() { return mClient.Seat("200"); }
    VSPlayer* Other() { return mClient.Seat("100"); }

    VSClient mClient{"200"};
};

TEST_F(VSPlayerTest, TheSetUpDealsTheHandFromTheDeckIntoTheHandPile) {
    SetUpMatch();
    EXPECT_EQ(Owner()->GetHandCardCount(), 2);
    EXPECT_EQ(Owner()->GetDeckCardCount(), 8);
    // The dealt cards are found through GetHandCardDict; GetCardDict stays empty after the deal,
    // so a lookup there would miss them.
    EXPECT_TRUE(Owner()->GetCardDict()->Values().empty());
    EXPECT_EQ(Owner()->GetHandCardDict().count(11), 1u);
    // The other seat's hand is there, face down.
    EXPECT_EQ(Other()->GetHandCardCount(), 2);
    EXPECT_EQ(mClient.Card(1)->GetClassName(), "DefaultCard");
}

TEST_F(VSPlayerTest, TheOwnersFirstTurnWithAnEmptyDeckIsACountdownTurnWithThePreviousSeatLast) {
    SetUpMatch(/*ownDeck=*/2);
    ASSERT_EQ(Owner()->GetDeckCardCount(), 0);
    // The end of seat 100's turn is what makes the owner begin its own. The deck is empty at that
    // moment (2 cards, 2 dealt), so the turn becomes a countdown turn and seat 100, which played
    // just before, becomes the very last player.
    mClient.DigestEnvelope("PlayerTurnEndAction", "100", ordered_json::object());
    mClient.DigestQueued();
    EXPECT_TRUE(mClient.Manager()->IsCountDownStage());
    EXPECT_EQ(mClient.Manager()->GetVeryLastPlayer(), Other());
    ASSERT_NE(Owner()->GetCurrentTurn(), nullptr);
    EXPECT_EQ(Owner()->GetCurrentTurn()->GetClassName(), "VSCountdownTurn");
    // Kept in a local, because the checks below all need the same list and taking it again would
    // not give it back.
    const std::vector<std::string> sent = mClient.TakeServerActions();
    EXPECT_TRUE(Contains(sent, "CountDownStartAction"));
    EXPECT_TRUE(Contains(sent, "AssignCountdownLastPlayer"));
    // No draw from the empty deck.
    EXPECT_FALSE(Contains(sent, "PlayerDrawCardAction"));
}

TEST_F(VSPlayerTest, AnotherSeatsEmptyDeckDoesNotStartTheCountdownOnThisClient) {
    SetUpMatch(/*ownDeck=*/10, /*otherDeck=*/2);
    // Seat 100 starts with an empty deck here (2 cards, 2 dealt), yet this client only goes into
    // its wait turn: it neither enters the countdown stage nor sends the start of one for a seat
    // it does not own.
    mClient.DigestEnvelope("PlayerTurnStartAction", "100", ordered_json::object());
    mClient.DigestQueued();
    EXPECT_FALSE(mClient.Manager()->IsCountDownStage());
    ASSERT_NE(Owner()->GetCurrentTurn(), nullptr);
    EXPECT_EQ(Owner()->GetCurrentTurn()->GetClassName(), "VSWaitTurn");
    EXPECT_FALSE(Contains(mClient.TakeServerActions(), "CountDownStartAction"));
}

TEST_F(VSPlayerTest, MoveOneCardAsksForTheMoveOnlyForACardOfItsOwnHand) {
    SetUpMatch();
    // Card_1 lies in seat 100's hand, so nothing is asked for. This case runs first and takes the
    // list, so the request found afterwards can only come from Card_11.
    Owner()->MoveOneCard(true, "Card_1", Other());
    EXPECT_FALSE(Contains(mClient.TakeServerActions(), "PlayerMoveHandCardRequest"));
    Owner()->MoveOneCard(true, "Card_11", Other());
    EXPECT_TRUE(Contains(mClient.TakeServerActions(), "PlayerMoveHandCardRequest"));
}

TEST_F(VSPlayerTest, AMoveRequestMovesTheOwnersCardButIsIgnoredForAnotherSeat) {
    SetUpMatch();
    mClient.DigestEnvelope("PlayerMoveHandCardRequest", "100",
                           {{"TargetCardID", "Card_1"}, {"TargetPile", "Temple_0"}});
    mClient.DigestQueued();
    EXPECT_EQ(mClient.Scene("Temple_0")->GetTotalHP(), 0);
    EXPECT_EQ(Other()->GetHandCardCount(), 2);

    mClient.DigestEnvelope("PlayerMoveHandCardRequest", "200",
                           {{"TargetCardID", "Card_11"}, {"TargetPile", "Temple_0"}});
    mClient.DigestQueued();
    // The pile stood at 0 before, so the 4 is the HP of Card_11 alone, and the hand goes from 2 to
    // 1.
    EXPECT_EQ(mClient.Scene("Temple_0")->GetTotalHP(), 4);
    EXPECT_EQ(Owner()->GetHandCardCount(), 1);
    EXPECT_TRUE(Contains(mClient.TakeServerActions(), "CardPileMoveAction"));
}

TEST_F(VSPlayerTest, CardsGivenByAnotherPlayerAreRefusedAndStayOutOfTheHand) {
    SetUpMatch();
    // FromTargetID names another player as the giver, which is what gets the card refused: hand
    // and deck keep their counts of 2 and 8.
    mClient.DigestEnvelope(
        "AddCardAction", "200",
        {{"FromTargetID", "100"}, {"CardList", ordered_json::array({CardJson("VSSlaveMaleCard", 30)})}});
    mClient.DigestQueued();
    EXPECT_EQ(Owner()->GetHandCardCount(), 2);
    EXPECT_EQ(Owner()->GetDeckCardCount(), 8);

    // The same action without a giver counts as a draw, so one card passes from deck to hand: 2
    // becomes 3 and 8 becomes 7.
    mClient.DigestEnvelope("AddCardAction", "200",
                           {{"CardList", ordered_json::array({CardJson("VSSlaveMaleCard", 31)})}});
    mClient.DigestQueued();
    EXPECT_EQ(Owner()->GetHandCardCount(), 3);
    EXPECT_EQ(Owner()->GetDeckCardCount(), 7);
}

TEST_F(VSPlayerTest, ClassicOnlyOperationsAndOwnerButtonsOnAnotherSeatRaise) {
    SetUpMatch();
    EXPECT_THROW(Owner()->OnOneCardDiscarded(mClient.Card(11), false), QVNotImplementedException);
    EXPECT_THROW(Owner()->ShowResult(), QVNotImplementedException);
    // Seat 100 is not the owner on this client, so asking it for an owner button raises, while
    // asking for its owner player set gives null instead.
    EXPECT_THROW(Other()->ShowSeizePowerButton(true, true), QVException);
    EXPECT_THROW(Other()->ShowSceneSettlementConfirmButton(true), QVException);
    EXPECT_EQ(Other()->GetVSOwnerPlayerSet(), nullptr);
}

TEST_F(VSPlayerTest, TheLoyaltySumsCoverEveryScene) {
    // Level-1 loyalty: VSDukeCard 4, VSMayorCard 3, VSSlaveMaleCard 1.
    SetUpMatch(10, 10,
               {VSScene{"Temple", "0", {{"200", {{"VSDukeCard", 50}}}, {"100", {{"VSSlaveMaleCard", 51}}}}},
                VSScene{"Market", "0", {{"100", {{"VSMayorCard", 52}}}}}});
    // Seat 200 has the duke's 4. Seat 100 has 1 in the Temple and 3 in the Market, also 4, so a
    // sum that covered one scene only would give 1 or 3. Equal sums leave both differences at 0.
    Owner()->UpdatePlayerStats();
    EXPECT_EQ(Owner()->GetSumLP()->GetValue(), 4);
    EXPECT_EQ(Owner()->GetDiffLP()->GetValue(), 0);
    Other()->UpdatePlayerStats();
    EXPECT_EQ(Other()->GetSumLP()->GetValue(), 4);
    EXPECT_EQ(Other()->GetDiffLP()->GetValue(), 0);
    EXPECT_EQ(mClient.Seat("200")->GetSumLP()->GetPropertyID(), "200_SumLP");
}

} // namespace
