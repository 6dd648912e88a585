/*
 * Sends cards through a PileWorld into a discard pile and checks what the pile does to them on
 * arrival and on departure. Cards are dealt into a hand and moved on with OnOneCardMove, and
 * Digest has to run before the result of such a move is asserted. The placeholder test uses
 * FireRawMove instead, because there the record that travels with the card decides which object
 * comes out.
 */
#include "engine/cards/DiscardPile.h"

#include <gtest/gtest.h>

#include "engine/actions/ActionContent.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace {

using namespace GameplayEngine;
using GameplayEngine::Cards::CardBase;
using GameplayEngine::Cards::CardState;
using GameplayEngine::Cards::CardStateResetPoint;
using PileTest::PileWorld;

TEST(DiscardPileTest, ArrivingCardLosesWhatSkillsAddedButKeepsItsHistory) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    // These additions give the move something to remove; on an untouched card the checks for 0
    // below would prove nothing.
    card->AddCardHP(3);
    card->AddCardLP(2);
    card->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 2);

    hand->OnOneCardMove(card, discard, false);
    world.Digest();

    int total = 0;
    // One call yields two numbers: the returned one has to be 0 once the 3 added points are gone,
    // and the total written to the argument has to equal the record's static mHP.
    EXPECT_EQ(card->GetCardHP(total), 0);
    EXPECT_EQ(total, card->GetCardBaseInfo()->mHP);
    EXPECT_EQ(card->GetCardCommonData().GetAddOnLP(), 0);
    EXPECT_FALSE(card->HasState(CardState::Frozen));
    // Index 0 is the pile the card lies in now and index 1 the one before it, so the reset must
    // leave the pile history alone.
    EXPECT_EQ(card->GetCardPile(0), discard);
    EXPECT_EQ(card->GetCardPile(1), hand);
    EXPECT_EQ(world.mTimeline.Count("tip:Discard:Card_5"), 1);
}

TEST(DiscardPileTest, KeepsCardsInOrderOfArrivalAndGivesThemOnlyToItsSeat) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    // The higher index goes first, so the arrival order 9, 5 differs from the index order and a
    // pile sorted by index would fail.
    CardBase* first = world.Deal(world.Owner(), 9, "KingCard");
    CardBase* second = world.Deal(world.Owner(), 5, "QueenCard");
    hand->OnOneCardMove(first, discard, false);
    world.Digest();
    hand->OnOneCardMove(second, discard, false);
    world.Digest();

    const std::vector<Cards::ICard*> expected{first, second};
    EXPECT_EQ(discard->GetDiscardCardList(), expected);
    // A null player means no seat filter, so it gets the same list as the pile's own seat.
    EXPECT_EQ(discard->GetPlayerCards(nullptr), expected);
    EXPECT_EQ(discard->GetPlayerCards(world.Owner()), expected);
    EXPECT_TRUE(discard->GetPlayerCards(world.Seat(1)).empty());
    EXPECT_EQ(discard->GetDisplayName(), "Player1001's discard pile");

    discard->OnOneCardMove(first, hand, false);
    world.Digest();
    EXPECT_EQ(discard->GetDiscardCardList(), std::vector<Cards::ICard*>{second});
    EXPECT_FALSE(discard->HasCard(first));
}

// A face-down card can reach a discard pile when this instance never learnt it. When a later move tells
// its record, it leaves as a new object of its real class: the placeholder must not stay behind.
TEST(DiscardPileTest, PlaceholderThatLearnsItsIdentityOnTheWayOutLeavesNoTrace) {
    PileWorld world;
    PlayerBase* other = world.Seat(1);
    // Seat 1 is not the owner, so the deal yields a DefaultCard although the record given to it is
    // a KingCard.
    CardBase* hidden = world.Deal(other, 7, "KingCard");
    ASSERT_NE(dynamic_cast<Cards::DefaultCard*>(hidden), nullptr);
    world.FireRawMove(other->GetHandCardPile(), other->GetDiscardPile()->GetID(),
                      {Actions::CardRawInfo{"Card_7", ClassicCardBaseInfo::DEFAULT_CARD()}});
    ASSERT_TRUE(other->GetDiscardPile()->HasCard(hidden));

    world.FireRawMove(other->GetDiscardPile(), world.Owner()->GetHandCardPile()->GetID(),
                      {Actions::CardRawInfo{"Card_7", ClassicCardInfoReader::GetCardInfo("KingCard", 1)}});

    // The card has to be looked up again by its ID, because after this move the hidden pointer no
    // longer stands for Card_7.
    CardBase* revealed = Cards::CardUtil::GetCard("Card_7", world.Instance());
    ASSERT_NE(revealed, nullptr);
    EXPECT_EQ(revealed->GetRealType(), "KingCard");
    EXPECT_TRUE(other->GetDiscardPile()->GetDiscardCardList().empty());
    EXPECT_TRUE(world.Owner()->GetHandCardPile()->HasCard(revealed));
}

} // namespace
