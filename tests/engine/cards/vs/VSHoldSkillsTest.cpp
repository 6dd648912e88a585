/*
 * Checks the VS skills that work for as long as their card lies on a scene: protect hides the
 * strongest cards of its side, silent brings other royals on its scene down to 0 HP, and scapegoat
 * steps in when a hand card is discarded. The first two are applied by the status update over the
 * board, which several tests call directly after setting up the scenes. Scapegoat is reached
 * instead by moving cards out of a hand and digesting. Tips are counted as well, since they must
 * appear once and with the wording for the right player.
 */
#include "engine/cards/vs/VSHoldSkills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CardActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/VSActivateSkills.h"
#include "tests/engine/cards/VSSkillsTestSupport.h"

namespace VSSkillsTest {
namespace {

// Matches by object address, so callers must hold the current card object. The unnamed namespace
// keeps this helper separate from other helpers of the same name.
bool PileHolds(ICardPileBase* pile, const CardBase* card) {
    for (ICard* held : pile->GetPlayerCards(nullptr)) {
        if (held == card) {
            return true;
        }
    }
    return false;
}

// Counts tips, not occurrences: a tip that contains the piece twice still adds one. An empty piece
// would match each tip.
int CountTips(const VSWorld& world, const std::string& piece) {
    int count = 0;
    for (const std::string& tip : world.Tips()) {
        count += tip.find(piece) != std::string::npos ? 1 : 0;
    }
    return count;
}

// ---- protect ----

TEST(VSProtectSkill, HidesEveryOwnCardTiedAtTheHighestHPAcrossScenes) {
    // The owner's cards have HP 3, 6, 6 and 4 over two scenes. The highest value is 6, so cards 12
    // and 13 are both hidden, although only one of them shares a scene with the guard.
    VSWorld world;
    // Card 11 carries the protect skill.
    ScenePileBase* temple = world.AddScene("Temple", {{"VSGuardCard", 11, 3}, {"VSSlaveMaleCard", 12, 6}},
                                           {{"VSSlaveMaleCard", 21, 9}});
    ScenePileBase* court =
        world.AddScene("Court", {{"VSSlaveMaleCard", 13, 6}, {"VSSlaveMaleCard", 14, 4}}, {});
    // The hidden state is set by this update, not by adding the scenes.
    CardPileUtil::UpdateCardAndPlayerStatus(world.Instance());

    EXPECT_TRUE(world.Card(12)->HasState(CardState::Hidden));
    EXPECT_TRUE(world.Card(13)->HasState(CardState::Hidden));
    EXPECT_FALSE(world.Card(14)->HasState(CardState::Hidden));
    EXPECT_FALSE(world.Card(11)->HasState(CardState::Hidden));
    // The opponent's stronger card is not the protect card owner's business.
    EXPECT_FALSE(world.Card(21)->HasState(CardState::Hidden));

    // Hidden cards cannot be chosen through a scene filter.
    SceneCardSelectFilter filter;
    const std::vector<ICard*> selectable = filter.GetSeletableCards(court);
    ASSERT_EQ(selectable.size(), 1u);
    EXPECT_EQ(selectable[0], world.Card(14));
    (void)temple;
}

// The wording depends on whose guard it is: the owner is told that the own cards are shielded, and
// for the opponent's guard the tip names Player1002.
TEST(VSProtectSkill, FirstTimeTipNamesTheOwnerForTheOpponentOnly) {
    for (const bool ownersCard : {true, false}) {
        SCOPED_TRACE(ownersCard);
        VSWorld world;
        if (ownersCard) {
            world.AddScene("Temple", {{"VSGuardCard", 11}}, {});
        } else {
            world.AddScene("Temple", {}, {{"VSGuardCard", 11}});
        }
        CardPileUtil::UpdateCardAndPlayerStatus(world.Instance());
        // The second update is deliberate: the skill applies again, but the count of 1 below shows
        // that the tip is not repeated.
        CardPileUtil::UpdateCardAndPlayerStatus(world.Instance());
        const std::string expected =
            ownersCard ? "shields your strongest cards" : "shields the strongest cards of Player1002";
        EXPECT_EQ(CountTips(world, expected), 1);
        auto* protect = world.SkillOf<VSProtectSkill>("VSProtectSkill");
        // The card must be recorded once as handled even after two updates.
        EXPECT_EQ(protect->GetHoldSkillHandledCardList(), (std::vector<ICard*>{world.Card(11)}));
    }
}

// Two things are needed: a condition of the pile-hold kind and a card lying on a scene. The guard
// in hand fails the second.
TEST(VSProtectSkill, OnlyFiresForACardOnAScene) {
    VSWorld world;
    CardBase* inHand = world.Deal(world.Owner(), 30, "VSGuardCard");
    auto* protect = world.SkillOf<VSProtectSkill>("VSProtectSkill");
    CardPileHoldSkillCondition inHandCondition(inHand);
    EXPECT_FALSE(protect->HasHoldSkill(inHandCondition));
    world.AddScene("Temple", {{"VSGuardCard", 11}}, {});
    CardPileHoldSkillCondition onScene(world.Card(11));
    EXPECT_TRUE(protect->HasHoldSkill(onScene));
    // Uses the same card that was just accepted, so the refusal can only come from the kind of
    // condition.
    NormalCardPresentCondition otherKind(world.Card(11));
    EXPECT_FALSE(protect->HasHoldSkill(otherKind));
}

// ---- silent ----

TEST(VSSilentSkill, SilencesOtherRoyalsOfBothPlayersOnItsSceneOnly) {
    VSWorld world;
    // Card 11 (a royal itself) carries the silent skill.
    ScenePileBase* temple = world.AddScene("Temple", {{"VSKingQinCard", 11}, {"VSKingCard", 12}},
                                           {{"VSQueenCard", 21}, {"VSSlaveMaleCard", 22}});
    world.AddScene("Court", {}, {{"VSQueenCard", 23}});
    // Taken before the update, because the carrier is a royal itself and must keep this value
    // while the other royals drop to 0.
    const int ownHP = world.HPOf(11);
    CardPileUtil::UpdateCardAndPlayerStatus(world.Instance());

    EXPECT_EQ(world.HPOf(11), ownHP);
    EXPECT_EQ(world.HPOf(12), 0);
    EXPECT_EQ(world.HPOf(21), 0);
    // Card 22 shares the scene but is not a royal, and card 23 is a royal on another scene; both
    // keep their base HP.
    EXPECT_EQ(world.HPOf(22), world.Card(22)->GetCardBaseInfo()->mHP);
    EXPECT_EQ(world.HPOf(23), world.Card(23)->GetCardBaseInfo()->mHP);
    // One tip for the scene, although two royals were silenced.
    EXPECT_EQ(CountTips(world, "silences every other royal at " + temple->GetDisplayName()), 1);
}

// ---- scapegoat ----

TEST(VSScapegoatSkill, HandToDiscardTestNeedsTheHandAndTheSameOwner) {
    VSWorld world;
    // No scapegoat of the owner is on the board, so the discard below stays as it is.
    world.AddScene("Temple", {{"VSSlaveFemaleCard", 11}}, {{"VSMaidCard", 21}});
    CardBase* ownHand = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    world.Owner()->GetHandCardPile()->OnOneCardMove(ownHand, world.Owner()->GetDiscardPile(), false);
    world.Digest();
    // The card already lies in the discard pile when the test function is asked, so the hand has
    // to be recognised from where the card came from, not from where it is.
    ASSERT_EQ(ownHand->GetCardPile(0), world.Owner()->GetDiscardPile());
    EXPECT_TRUE(VSScapegoatSkill::IsMovingFromHandToDiscard(ownHand, world.Card(11)));
    // Another owner's skill card; a card that did not come from a hand; no card.
    EXPECT_FALSE(VSScapegoatSkill::IsMovingFromHandToDiscard(ownHand, world.Card(21)));
    EXPECT_FALSE(VSScapegoatSkill::IsMovingFromHandToDiscard(world.Card(11), world.Card(11)));
    EXPECT_FALSE(VSScapegoatSkill::IsMovingFromHandToDiscard(nullptr, world.Card(11)));
}

// Two hand cards are discarded in one move. The maid replaces the first, which returns to the
// hand, and is then used up, so the second is discarded as usual.
TEST(VSScapegoatSkill, ReplacesOnlyTheFirstDiscardedHandCardOnItsOwnersClient) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSMaidCard", 11}}, {});
    world.StartPhase();
    CardBase* first = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    CardBase* second = world.Deal(world.Owner(), 31, "VSSlaveFemaleCard");
    world.Owner()->GetHandCardPile()->OnCardMove(
        {CardMoveInfo({first, second}, world.Owner()->GetDiscardPile())}, false);
    // The replacement sets off further actions, SeizePowerAction among them, so the digest is
    // given 8 instead of its default.
    world.Digest(8);

    EXPECT_TRUE(PileHolds(world.Owner()->GetHandCardPile(), first));
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), second));
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), world.Card(11)));
    EXPECT_FALSE(scene->HasCard(world.Card(11)));
    EXPECT_EQ(world.Sent<Actions::SeizePowerAction>().size(), 1u);
    EXPECT_EQ(CountTips(world, "takes the fall"), 1);
}

// The opponent's discard arrives as a raw move. This client shows the tip but must not start the
// replacement as well, or both clients would carry it out.
TEST(VSScapegoatSkill, OpponentsClientRewritesAndShowsTheTipButStartsNothing) {
    VSWorld world;
    world.AddScene("Temple", {}, {{"VSMaidCard", 21}});
    world.StartPhase();
    CardBase* card = world.Deal(world.Opponent(), 30, "VSSlaveMaleCard");
    // Setting up the world may already have sent moves, so the later check compares with this
    // count instead of with zero.
    const auto movesBefore = world.Sent<Actions::CardPileMoveAction>().size();
    world.mWorld.FireRawMove(world.Opponent()->GetHandCardPile(), world.Opponent()->GetDiscardPile()->GetID(),
                             {Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()}});
    world.Digest();

    EXPECT_EQ(CountTips(world, "takes the fall"), 1);
    EXPECT_TRUE(world.Sent<Actions::SeizePowerAction>().empty());
    EXPECT_EQ(world.Sent<Actions::CardPileMoveAction>().size(), movesBefore);
    // The card is looked up again by number, so the check does not depend on the object from
    // before the move still being in use.
    EXPECT_TRUE(PileHolds(world.Opponent()->GetDiscardPile(), world.Card(30)));
}

// Each case breaks one requirement: in the first the maid is in the hand and not on a scene, in
// the second the discarded card comes from the board.
TEST(VSScapegoatSkill, DoesNotFireOffTheBoardOrForCardsLeavingTheBoard) {
    struct Case {
        std::string mName;
        bool mMaidOnBoard;
        bool mDiscardFromHand;
    };
    for (const Case& c : {Case{"maid in hand", false, true}, Case{"board card discarded", true, false}}) {
        SCOPED_TRACE(c.mName);
        VSWorld world;
        ScenePileBase* scene = world.AddScene(
            "Temple", c.mMaidOnBoard ? std::vector<BoardCard>{{"VSMaidCard", 11}} : std::vector<BoardCard>{},
            {{"VSSlaveMaleCard", 12}});
        world.StartPhase();
        if (!c.mMaidOnBoard) {
            world.Deal(world.Owner(), 11, "VSMaidCard");
        }
        // Stays null for the board case, which creates its own card further down.
        CardBase* card = c.mDiscardFromHand ? world.Deal(world.Owner(), 30, "VSSlaveMaleCard") : nullptr;
        if (c.mDiscardFromHand) {
            world.Owner()->GetHandCardPile()->OnOneCardMove(card, world.Owner()->GetDiscardPile(), false);
        } else {
            CardBase* own = world.Deal(world.Owner(), 31, "VSSlaveFemaleCard");
            world.Owner()->GetHandCardPile()->OnOneCardMove(own, scene, false);
            // The move onto the scene must be finished first, so that the scene and not the hand
            // is the card's last place before the discard.
            world.Digest();
            scene->OnOneCardMove(own, world.Owner()->GetDiscardPile(), false);
        }
        world.Digest();
        EXPECT_EQ(CountTips(world, "takes the fall"), 0);
        EXPECT_TRUE(world.Sent<Actions::SeizePowerAction>().empty());
    }
}

} // namespace
} // namespace VSSkillsTest

namespace VSSkillsTest {
namespace {

// Entering Barracks raises the guard by 2, and protect then hides it as the owner's only board
// card. Hidden cards are left out by scene filters, so this makes sure that taking the buff back
// still reaches the card when it leaves.
TEST(VSProtectSkill, AHiddenCardStillGivesBackTheSceneBuffWhenItLeaves) {
    VSWorld world;
    ScenePileBase* barracks = world.AddScene("Barracks", {}, {});
    CardBase* guard = world.Deal(world.Owner(), 30, "VSGuardCard"); // military, carries the protect skill
    // Filled by GetCardHP through a reference; the value is the guard's HP in hand, which both
    // later checks are measured against.
    int before = 0;
    guard->GetCardHP(before);
    world.Owner()->GetHandCardPile()->OnOneCardMove(guard, barracks, false);
    world.Digest();
    ASSERT_EQ(world.HPOf(30), before + 2);
    // The protect skill hid the guard, the owner's strongest board card, after it entered.
    ASSERT_TRUE(guard->HasState(CardState::Hidden));

    barracks->OnOneCardMove(guard, world.Owner()->GetHandCardPile(), false);
    world.Digest();
    EXPECT_EQ(world.HPOf(30), before);
}

} // namespace
} // namespace VSSkillsTest

namespace VSSkillsTest {
namespace {

// The source card has HP 7, so all three opposing cards, with HP 2, 3 and 1, are below the limit.
// Card 22 is missing from the list only because protect has hidden it.
TEST(VSProtectSkill, KeepsTheOpponentsStrongestCardOutOfARemoval) {
    VSWorld world;
    // The opponent's guard protects; its HP-3 slave is its strongest board card, its HP-1 slave is not.
    world.AddScene("Temple", {{"VSDukeCard", 11, 7}},
                   {{"VSGuardCard", 21, 2}, {"VSSlaveMaleCard", 22, 3}, {"VSSlaveMaleCard", 23, 1}});
    world.StartPhase<SkillPileCardRemovePhase>();
    // Must run before the skill is triggered, since the list is built from the cards that are not
    // hidden at that moment.
    CardPileUtil::UpdateCardAndPlayerStatus(world.Instance());
    ASSERT_TRUE(world.Card(22)->HasState(CardState::Hidden));

    world.SkillOf<VSPileCardRemoveASkill>("VSPurgeSkill")->TriggerSkill(world.Card(11));
    world.Digest();
    const auto sent = world.Sent<Actions::VSPileCardRemoveAction>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->mRemovedCardList, (std::vector<std::string>{"Card_21", "Card_23"}));
}

} // namespace
} // namespace VSSkillsTest
