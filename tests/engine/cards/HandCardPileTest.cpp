/*
 * Checks who may see a hand, which of its cards may be presented, and which turn event a completed
 * move out of it raises. Each test builds its own PileWorld, in which seat 0 with ID 1001 is the
 * owner and 1002 is the next seat, and deals cards under chosen indexes. A test that needs a
 * running phase starts the owner's turn before it deals, since an arriving card gets its present
 * status from the phase running at that moment. Moves made with OnOneCardMove need a Digest before
 * their result can be read.
 */
#include "engine/cards/HandCardPile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"
#include "tests/support/FakeClientServices.h"

namespace {

using namespace GameplayEngine;
using GameplayEngine::Cards::CardBase;
using GameplayEngine::Cards::CardState;
using GameplayEngine::Cards::CardStateResetPoint;
using PileTest::PileWorld;

TEST(HandCardPileTest, OwnersHandIsVisibleAndTheOthersAreHidden) {
    PileWorld world;
    HandCardPile* own = world.Owner()->GetHandCardPile();
    HandCardPile* other = world.Seat(1)->GetHandCardPile();
    EXPECT_EQ(own->GetID(), "HandCardPile_1001");
    EXPECT_EQ(own->GetCardDict()->GetPropertyID(), "HandCardPile_1001_CardDict");
    EXPECT_FALSE(own->IsHidden());
    EXPECT_TRUE(other->IsHidden());
    // A new hand starts at the maximum, so the HP limit plays a part only after SetLimitedCardHP
    // has lowered it.
    EXPECT_EQ(own->GetLimitedCardHP(), HandCardPile::MAX_HP_LIMIT);
    EXPECT_EQ(own->GetDisplayName(), "Player1001's hand");
}

// A player's name reads the same in a pile's name and in a tip: both ask the client services.
TEST(HandCardPileTest, ThePileNameAndTheTipShowTheClientsNameOfThePlayer) {
    PileWorld world;
    auto services = std::make_shared<PalaceTest::FakeClientServices>();
    services->SetDisplayName("1001", "Alice");
    // Takes the place of the services that PileWorld installed, which would answer Player1001. It
    // is declared after the world and therefore goes out of scope before the world puts back the
    // services it found.
    PalaceTest::ScopedClientServices installed(services);

    EXPECT_EQ(world.Owner()->GetHandCardPile()->GetDisplayName(), "Alice's hand");
    EXPECT_EQ(world.Owner()->GetDiscardPile()->GetDisplayName(), "Alice's discard pile");
    TipMessageCollection* tips = world.Instance()->GetTipMessageCollection();
    ASSERT_NE(tips, nullptr);
    tips->OnPlayerTurnStart(world.Owner());
    const std::vector<std::string> history = tips->GetHistoryMessages(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NE(history[0].find("Alice"), std::string::npos) << history[0];
    // The fallback name Player1001 contains the ID as well, so this check also catches a tip that
    // asked the world's own services.
    EXPECT_EQ(history[0].find("1001"), std::string::npos) << history[0];
}

// Entering the owner's hand during its present phase makes a card presentable at once, by the HP limit
// and the frozen state. Maid 2, Eunuch 3, Baron 4, Duke 5 static HP; the limit is 4.
TEST(HandCardPileTest, CardEnteringDuringThePresentPhaseGetsItsPresentStatus) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    // The phase name matters: RecordingPileHooks takes a phase for the present phase when its name
    // starts with Present. The event in the set keeps the phase waiting, so it is still running
    // when the cards are dealt.
    world.StartOwnerTurn({world.MakePhase("PresentCard", {TurnBindFunctions::OnCardPresentEnd})});
    // The limit has to be set before the deals, because each arrival is judged by the limit in
    // force at that time.
    hand->SetLimitedCardHP(4);

    CardBase* maid = world.Deal(world.Owner(), 5, "MaidCard");
    EXPECT_TRUE(maid->GetIsDiscardable());
    CardBase* baron = world.Deal(world.Owner(), 6, "BaronCard");
    EXPECT_FALSE(baron->GetIsDiscardable()) << "a static HP equal to the limit is not below it";
    CardBase* eunuch = world.Deal(world.Owner(), 7, "EunuchCard");
    EXPECT_TRUE(eunuch->GetIsDiscardable());

    // Every later arrival updates the whole hand: a frozen card is no longer presentable, and the limit
    // counts the static HP only, not what skills added.
    eunuch->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 1);
    // The maid's total becomes 2 + 5 = 7, above the limit of 4, while her static 2 stays below it;
    // a check on the total would wrongly refuse her.
    maid->AddCardHP(5);
    // The duke is dealt for the update his arrival sets off in the cards already in hand; his own
    // status is not checked.
    world.Deal(world.Owner(), 8, "DukeCard");
    EXPECT_FALSE(eunuch->GetIsDiscardable());
    EXPECT_TRUE(maid->GetIsDiscardable());
    EXPECT_FALSE(baron->GetIsDiscardable());
}

TEST(HandCardPileTest, CardEnteringOutsideThePresentPhaseStaysNotPresentable) {
    PileWorld world;
    // The name Draw lacks the Present prefix, so a turn is running here but not its present phase.
    world.StartOwnerTurn({world.MakePhase("Draw", {TurnBindFunctions::OnOwnerHandCardAdded})});
    CardBase* card = world.Deal(world.Owner(), 5, "MaidCard");
    EXPECT_FALSE(card->GetIsDiscardable());
}

TEST(HandCardPileTest, AnotherSeatsCardIsNeverMadePresentableHere) {
    PileWorld world;
    world.StartOwnerTurn({world.MakePhase("PresentCard", {TurnBindFunctions::OnCardPresentEnd})});
    CardBase* card = world.Deal(world.Seat(1), 5, "MaidCard");
    // The present phase belongs to the owner's turn, and a card in another hand stays a
    // placeholder whose status this phase must not touch.
    ASSERT_NE(dynamic_cast<Cards::DefaultCard*>(card), nullptr);
    EXPECT_EQ(card->GetCardOwner(), world.Seat(1));
    EXPECT_FALSE(card->GetIsDiscardable());
}

TEST(HandCardPileTest, PresentHoldSkillMayTakePresentabilityAwayAgain) {
    PileWorld world;
    auto* silent = world.AddSkill<Cards::PileTestHoldSkill>("PileTestSilent", "PileTestHoldSkill");
    // Lets the skill accept the condition raised when a card is about to become presentable.
    // Without it HasHoldSkill refuses that condition and mOnPresent is not reached.
    silent->mAnswerPresent = true;
    silent->mOnPresent = [](Cards::ICard* card) { dynamic_cast<CardBase*>(card)->SetIsDiscardable(false); };
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* silenced = world.Deal(world.Owner(), 5, "MaidCard");
    // The card is dealt with the plain table record first and then gets a copy that lists the test
    // skill, so the eunuch beside it serves as the card without the skill.
    silenced->SetCardInfo(world.RecordWithSkills("MaidCard", {"PileTestSilent"}));
    CardBase* plain = world.Deal(world.Owner(), 6, "EunuchCard");

    // The status is passed in directly, so no turn is needed. The skill sets the flag to false,
    // and that result lasts only if the pile sets its own value before it runs the skill.
    hand->UpdateHandCardPresentStatus(true);

    EXPECT_FALSE(silenced->GetIsDiscardable());
    EXPECT_TRUE(plain->GetIsDiscardable());
    EXPECT_EQ(world.mTimeline.Count("present:Card_5"), 1);

    hand->UpdateHandCardPresentStatus(false);
    EXPECT_FALSE(plain->GetIsDiscardable());
}

TEST(HandCardPileTest, LeavingTakesTheCardOutAndMakesItNotPresentable) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "MaidCard");
    hand->UpdateHandCardPresentStatus(true);
    ASSERT_TRUE(card->GetIsDiscardable());

    // The card is presentable when it leaves, so only the move itself can have cleared the flag.
    hand->OnOneCardMove(card, world.Owner()->GetDiscardPile(), false);
    world.Digest();

    EXPECT_FALSE(hand->HasCard(card));
    EXPECT_FALSE(card->GetIsDiscardable());
    EXPECT_TRUE(hand->GetPlayerCards(world.Owner()).empty());
}

TEST(HandCardPileTest, OnlyItsOwnSeatGetsItsCards) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "MaidCard");
    // Null stands for no particular seat and is answered like the hand's own seat.
    EXPECT_EQ(hand->GetPlayerCards(nullptr), std::vector<Cards::ICard*>{card});
    EXPECT_EQ(hand->GetPlayerCards(world.Owner()), std::vector<Cards::ICard*>{card});

    PalaceTest::LogLines log;
    // A request for another seat gives an empty list and a log line instead of an exception, so a
    // caller can't tell it from an empty hand by the result alone.
    EXPECT_TRUE(hand->GetPlayerCards(world.Seat(1)).empty());
    EXPECT_TRUE(log.Has({"Should not get 1002's handcards from 1001"}));
}

TEST(HandCardPileTest, CardWithHighestHPUpToTheThreshold) {
    struct Case {
        const char* mName;
        std::vector<int> mTotals;
        // The bound is inclusive: with a threshold of 5 a total of 5 still qualifies and 6 does
        // not.
        int mThreshold;
        int mExpectedHP;
        int mExpectedIndex; // -1 for none
    };
    // Indexes are handed out from 5. In the first case the cards 5, 6 and 7 have totals 6, 5 and
    // 5: card 5 is over the threshold, cards 6 and 7 tie, and the earlier one, 6, is the answer.
    // Totals of 0 or less do not beat the starting value 0, so {0, -2} yields 0 and no card.
    const Case cases[] = {
        {"first of the ties", {6, 5, 5}, 5, 5, 6},
        {"everything above", {6, 7}, 5, 0, -1},
        {"nothing above 0", {0, -2}, 9, 0, -1},
        {"highest wins", {3, 8, 4}, 9, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh world for each case lets the indexes start at 5 again without meeting cards of
        // the case before.
        PileWorld world;
        int index = 5;
        for (int total : c.mTotals) {
            // The cards share one class and so one static HP; the totals set here alone make them
            // differ.
            world.Deal(world.Owner(), index++, "EunuchCard")->SetCardHP(total);
        }
        CardBase* best = nullptr;
        EXPECT_EQ(world.Owner()->GetHandCardPile()->GetCardWithHighestHP(c.mThreshold, best), c.mExpectedHP);
        if (c.mExpectedIndex < 0) {
            EXPECT_EQ(best, nullptr);
        } else {
            ASSERT_NE(best, nullptr);
            EXPECT_EQ(best->GetCardIndex(), c.mExpectedIndex);
        }
    }
}

TEST(HandCardPileTest, ResetHandCardStateResetsOnlyTheStatesOfThatPoint) {
    PileWorld world({.mVS = true});
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    card->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);
    card->AddCardState(CardState::Hidden, CardStateResetPoint::YourPresentCardPhaseStart, 0);

    // Frozen was added with this reset point and has to go, while Hidden carries another one and
    // has to stay.
    hand->ResetHandCardState(CardStateResetPoint::YourTurnEnd);

    EXPECT_FALSE(card->HasState(CardState::Frozen));
    EXPECT_TRUE(card->HasState(CardState::Hidden));
}

// The completion of a move out of a hand: the first entry into a scene or a hand decides the event.
TEST(HandCardPileTest, CompletedMoveRaisesTheEventOfItsTarget) {
    struct Case {
        const char* mName;
        // The target is a function because the piles exist only once the world of the case has
        // been built.
        std::function<ICardPileBase*(PileWorld&)> mTarget;
        TurnBindFunctions mExpected;
    };
    const Case cases[] = {
        {"discard pile", [](PileWorld& w) -> ICardPileBase* { return w.Owner()->GetDiscardPile(); },
         TurnBindFunctions::None},
        {"deck", [](PileWorld& w) -> ICardPileBase* { return w.Owner()->GetCardDeckPile(); },
         TurnBindFunctions::None},
        {"another hand", [](PileWorld& w) -> ICardPileBase* { return w.Seat(1)->GetHandCardPile(); },
         TurnBindFunctions::OnHandCardMoved},
        {"scene", [](PileWorld& w) -> ICardPileBase* { return w.mManager->mScenes.front(); },
         TurnBindFunctions::OnCardPresentEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world({.mVS = true});
        world.AddScene("Temple");
        // The phase waits for both events, so whichever one is raised ends it and mEndEvent tells
        // which. If it listened for the expected event alone, a wrong one would go unnoticed.
        auto waiting = world.MakePhase(
            "Waiting", {TurnBindFunctions::OnHandCardMoved, TurnBindFunctions::OnCardPresentEnd});
        world.StartOwnerTurn({waiting});
        // The deal also puts a card into a hand while the phase waits. The cases that expect None
        // show that it raises neither event.
        CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");

        world.Owner()->GetHandCardPile()->OnOneCardMove(card, c.mTarget(world), false);
        world.Digest();

        EXPECT_EQ(waiting->mEndEvent, c.mExpected);
        EXPECT_EQ(waiting->mEnded, c.mExpected != TurnBindFunctions::None);
    }
}

TEST(HandCardPileTest, CompletedMoveWithoutAnOwnerTurnReportsNothing) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    PalaceTest::LogLines log;

    // No turn was started, so the OnCardPresentEnd event of this move has nowhere to go. It is
    // dropped with a log line, yet the card still counts as recently presented.
    world.Owner()->GetHandCardPile()->OnOneCardMove(card, scene, false);
    EXPECT_NO_THROW(world.Digest());

    EXPECT_EQ(world.Owner()->GetHandCardPile()->GetRecentPresentCardList(), std::vector<Cards::ICard*>{card});
    EXPECT_TRUE(log.Has({"Pile event OnCardPresentEnd dropped: the owner seat has no turn"}));
}

TEST(HandCardPileTest, HoverHooksAreNotImplemented) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    EXPECT_THROW(hand->OnCardHoverStartImpl(), QVNotImplementedException);
    EXPECT_THROW(hand->OnCardHoverEndImpl(), QVNotImplementedException);
    EXPECT_THROW(hand->OnCardHoverStartInternal(), QVNotImplementedException);
    // Unlike the hooks above, this entry point has to return normally.
    EXPECT_NO_THROW(hand->OnCardHoverStart());
}

} // namespace
