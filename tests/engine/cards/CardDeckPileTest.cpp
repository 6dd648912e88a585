/*
 * Checks a draw pile that keeps a number instead of card objects. Dealing through PileWorld lowers
 * the number and puts a new card into a seat's hand, and moving a hand card onto the deck raises
 * it again. A finished draw also reports to the running turn, which the tests observe through the
 * event that ended a recording phase. A move requested with OnOneCardMove takes effect only once
 * the world is digested.
 */
#include "engine/cards/CardDeckPile.h"

#include <gtest/gtest.h>

#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace {

using namespace GameplayEngine;
using PileTest::PileWorld;

TEST(CardDeckPileTest, IsHiddenAndNamedAfterItsSeat) {
    PileWorld world({.mDeckSize = 7});
    CardDeckPile* deck = world.Owner()->GetCardDeckPile();
    EXPECT_EQ(deck->GetID(), "CardDeckPile_1001");
    EXPECT_TRUE(deck->IsHidden());
    EXPECT_EQ(deck->GetCardDeckCount(), 7);
    EXPECT_EQ(deck->GetPileOwner(), world.Owner());
}

TEST(CardDeckPileTest, DrawingCountsDownAndReportsAnOverdraw) {
    PileWorld world({.mDeckSize = 2});
    CardDeckPile* deck = world.Owner()->GetCardDeckPile();
    // Two deals take the count from 2 to 0, so the third one below is the overdraw; it is logged,
    // not refused.
    world.Deal(world.Owner(), 5, "KingCard");
    world.Deal(world.Owner(), 6, "QueenCard");
    EXPECT_EQ(deck->GetCardDeckCount(), 0);

    PalaceTest::LogLines log;
    world.Deal(world.Owner(), 7, "DukeCard");
    EXPECT_EQ(deck->GetCardDeckCount(), -1) << "the count stays negative";
    EXPECT_TRUE(log.Has({"mCardDeckCount: -1 is less than 0 after removing 1 cards"}));
}

TEST(CardDeckPileTest, DrawnCardIsBornWithoutOwnerAndTakesTheHandsSeat) {
    PileWorld world;
    PalaceTest::LogLines log;
    Cards::CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(log.Has({"A new card", "Card_5", "is left from Pile CardDeckPile_1001"}));
    EXPECT_EQ(card->GetCardOwner(), world.Owner());
    EXPECT_EQ(card->GetRealType(), "KingCard");

    // Another seat's hand is hidden here: the drawn card is its placeholder, owned by that seat.
    Cards::CardBase* other = world.Deal(world.Seat(1), 6, "QueenCard");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(dynamic_cast<Cards::DefaultCard*>(other), nullptr);
    EXPECT_EQ(other->GetCardOwner(), world.Seat(1));
}

TEST(CardDeckPileTest, CardPutBackRaisesTheCount) {
    PileWorld world({.mDeckSize = 3});
    Cards::CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    // The deal has lowered the count from 3 to 2, and this move brings it back to 3 when it is
    // digested.
    world.Owner()->GetHandCardPile()->OnOneCardMove(card, world.Owner()->GetCardDeckPile(), false);
    world.Digest();
    EXPECT_EQ(world.Owner()->GetCardDeckPile()->GetCardDeckCount(), 3);
    EXPECT_FALSE(world.Owner()->GetHandCardPile()->HasCard(card));
}

TEST(CardDeckPileTest, CompletedDrawTellsTheOwnerSeatWhoseDeckItWas) {
    struct Case {
        const char* mName;
        // The turn belongs to the owner in each row, so seat 1 drawing must raise the event for
        // another seat's hand.
        std::size_t mDrawingSeat;
        bool mOwnerHasTurn;
        TurnBindFunctions mExpected;
    };
    const Case cases[] = {
        {"own deck", 0, true, TurnBindFunctions::OnOwnerHandCardAdded},
        {"other deck", 1, true, TurnBindFunctions::OnOtherHandCardAdded},
        {"no turn", 0, false, TurnBindFunctions::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world;
        // The phase accepts both events, so the one it records shows which was raised and not
        // merely which was allowed.
        auto draw = world.MakePhase(
            "Draw", {TurnBindFunctions::OnOwnerHandCardAdded, TurnBindFunctions::OnOtherHandCardAdded});
        // Without a started turn the phase is not running, so the draw has nothing to end and the
        // event stays None.
        if (c.mOwnerHasTurn) {
            world.StartOwnerTurn({draw, world.MakePhase("After", {TurnBindFunctions::OnDirectTurnEnd})});
        }
        world.Deal(world.Seat(c.mDrawingSeat), 5, "KingCard");
        world.Digest();
        EXPECT_EQ(draw->mEndEvent, c.mExpected);
        EXPECT_EQ(draw->mEnded, c.mOwnerHasTurn);
    }
}

TEST(CardDeckPileTest, HoldsNoCardObjects) {
    PileWorld world;
    CardDeckPile* deck = world.Owner()->GetCardDeckPile();
    Cards::CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    EXPECT_TRUE(deck->GetPlayerCards(nullptr).empty());
    EXPECT_TRUE(deck->GetPlayerCards(world.Owner()).empty());
    // Even a plain membership question throws, so code that searches piles for a card must not ask
    // the deck.
    EXPECT_THROW(deck->HasCard(card), QVNotImplementedException);
    EXPECT_THROW(deck->OnCardHoverStartImpl(), QVNotImplementedException);
    EXPECT_THROW(deck->OnCardHoverEndInternal(), QVNotImplementedException);
}

} // namespace
