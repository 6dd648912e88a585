/*
 * Follows a card move from the request on its source pile to the callback at its end. OnCardMove
 * and OnOneCardMove only queue an action; Digest runs it, which takes the cards out of the source
 * and puts them into the target. VS games add hold skills, status updates and a post-enter phase.
 * Completion events then end a waiting turn phase, and a callback that is armed for one move runs.
 * Hooks, skills and phases write to one timeline, whose line order shows the sequence. The closing
 * fixture covers removing scene cards to their owners' discard piles.
 */
#include "engine/cards/CardPileBase.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace {

using namespace GameplayEngine;
using GameplayEngine::Cards::CardBase;
using GameplayEngine::Cards::CardState;
using GameplayEngine::Cards::CardStateResetPoint;
using PileTest::PileWorld;

// The line is captured by value because the callback runs long after this function has returned;
// the world is captured by reference and must outlive the pile's callback.
CardMoveEndCallBack TimelineCallback(PileWorld& world, const std::string& line) {
    return CardMoveEndCallBack(
        [&world, line](IGameplayInstance*, const CardMoveArgumentList&) { world.mTimeline.Push(line); },
        world.Instance());
}

// ---- the order of the pipeline ----

TEST(CardPileBaseTest, ClassicHandToDiscardLeavesEntersAndCallsBackWithoutVSSteps) {
    PileWorld world;
    // The card gets a hold skill although none may run here; without one, its absence from the
    // timeline would prove nothing.
    world.AddSkill<Cards::PileTestHoldSkill>("PileTestHold", "PileTestHoldSkill");
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    ASSERT_NE(card, nullptr);
    card->SetCardInfo(world.RecordWithSkills("KingCard", {"PileTestHold"}));
    // Gives the card an add-on to lose, so that the 0 read while it enters the discard pile shows
    // it was cleared beforehand.
    card->AddCardHP(3);
    card->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 1);

    // Both flags start at values the checks reject, so a hook that never runs fails the test.
    bool handHeldCardAtEnter = true;
    int addOnAtEnter = -1;
    world.mHooks->mOnDiscardTip = [&](CardBase* entering) {
        handHeldCardAtEnter = hand->HasCard(entering);
        int total = 0;
        // The return value is the add-on alone; the total goes to the reference argument and is
        // not used.
        addOnAtEnter = entering->GetCardHP(total);
    };
    hand->SetCardMoveEndCallBack(TimelineCallback(world, "callback"));
    // Drops whatever dealing wrote, so that the expected list can be compared as a whole.
    world.mTimeline.Clear();

    hand->OnOneCardMove(card, discard, false);
    world.Digest();

    EXPECT_FALSE(hand->HasCard(card));
    EXPECT_TRUE(discard->HasCard(card));
    EXPECT_FALSE(handHeldCardAtEnter) << "the card must leave the hand before it enters the discard pile";
    EXPECT_EQ(addOnAtEnter, 0);
    EXPECT_EQ(card->GetCardPile(0), discard);
    EXPECT_EQ(card->GetCardPile(1), hand);
    const std::vector<std::string> expected{"tip:Discard:Card_5", "callback"};
    EXPECT_EQ(world.mTimeline.mLines, expected) << "a Classic move asks no hold skill and updates no status";
    EXPECT_EQ(world.Owner()->mStatsUpdates, 0);
    // Running the callback also removes it from the pile.
    EXPECT_FALSE(hand->HasCardMoveEndCallBack());
}

TEST(CardPileBaseTest, VSHandToSceneRunsEveryStepInOrder) {
    PileWorld world({.mVS = true});
    world.AddSkill<Cards::PileTestHoldSkill>("PileTestHold", "PileTestHoldSkill");
    world.AddSkill<Cards::PileTestPostEnterSkill>("PileTestPostEnter", "PileTestPostEnterSkill");
    ScenePileBase* scene = world.AddScene("Temple");
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    // The first phase waits for the event of a presented card. The second only marks the place in
    // the queue that the post-enter phase has to get ahead of.
    auto present = world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd});
    auto after = world.MakePhase("After", {TurnBindFunctions::OnDirectTurnEnd});
    world.StartOwnerTurn({present, after});

    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    // The card needs both skills: one to log the rewrite and status steps, the other to be found
    // by the lookup that queues the post-enter phase.
    card->SetCardInfo(world.RecordWithSkills("VSMaidCard", {"PileTestHold", "PileTestPostEnter"}));
    hand->SetCardMoveEndCallBack(TimelineCallback(world, "callback"));

    bool sceneHeldCardAtPhase = false;
    bool presentListEmptyAtPhase = false;
    // Records the state at the moment the post-enter step runs. By then the card lies on the
    // scene, but the hand has not yet noted it as presented.
    world.mHooks->mOnPostEnterPhase = [&] {
        sceneHeldCardAtPhase = scene->HasCard(card);
        presentListEmptyAtPhase = hand->GetRecentPresentCardList().empty();
    };
    world.mTimeline.Clear();

    hand->OnOneCardMove(card, scene, false);
    world.Digest(5);

    const PileTest::Timeline& timeline = world.mTimeline;
    const int firstStatus = timeline.IndexOf("status:Card_5");
    const int rewrite = timeline.IndexOf("rewrite:Card_5");
    const int lookup = timeline.IndexOf("lookup:Card_5");
    const int phase = timeline.IndexOf("phase:PostEnter");
    // The status update happens twice in this move, once on entering the scene and once near the
    // end, so the first and the last position are both needed.
    const int lastStatus = timeline.LastIndexOf("status:Card_5");
    const int callback = timeline.IndexOf("callback");
    // IndexOf gives -1 for a line that is absent. With this one at 0 or above, the strict chain
    // below also proves that each later line exists.
    ASSERT_GE(firstStatus, 0);
    EXPECT_LT(firstStatus, rewrite) << "the scene's own enter step (with its status update) runs first";
    EXPECT_LT(rewrite, lookup) << "the hold skills rewrite the move before its pile skills are looked up";
    EXPECT_LT(lookup, phase);
    EXPECT_LT(phase, lastStatus) << "the status update after the move follows the post-enter phase";
    EXPECT_LT(lastStatus, callback) << "the callback runs last";
    EXPECT_TRUE(sceneHeldCardAtPhase);
    EXPECT_TRUE(presentListEmptyAtPhase)
        << "the completion events must come after the post-enter phase is queued";

    // The completion event ended the present phase; the post-enter phase, queued at the head, ran before
    // the phase that was waiting next.
    EXPECT_TRUE(card->HasState(CardState::FreshPresented));
    EXPECT_EQ(present->mEndEvent, TurnBindFunctions::OnCardPresentEnd);
    const int presentEnd = timeline.IndexOf("end:Present");
    const int postEnterStart = timeline.IndexOf("start:PostEnter");
    const int afterStart = timeline.IndexOf("start:After");
    // Same guard as above: a missing end line would be -1 and would pass the first comparison.
    ASSERT_GE(presentEnd, 0);
    EXPECT_LT(presentEnd, postEnterStart);
    EXPECT_LT(postEnterStart, afterStart);
    // The list that was empty during the post-enter step is filled now, which places the
    // completion events after it.
    EXPECT_EQ(hand->GetRecentPresentCardList(), std::vector<Cards::ICard*>{card});

    // Ends the test on a wrong size before the entries are indexed.
    ASSERT_EQ(world.mHooks->mPostEnterSkills.size(), 1u);
    EXPECT_EQ(world.mHooks->mPostEnterSkills[0].mCard, card);
    EXPECT_EQ(world.mHooks->mPostEnterSkills[0].mSourcePile, hand);
    EXPECT_EQ(world.mHooks->mPostEnterSkills[0].mTargetPile, scene);
    EXPECT_EQ(world.mHooks->mPostEnterFromPile, hand);
}

TEST(CardPileBaseTest, VSMoveWithoutPostEnterSkillQueuesNoPhase) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    auto present = world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd});
    auto after = world.MakePhase("After", {TurnBindFunctions::OnDirectTurnEnd});
    world.StartOwnerTurn({present, after});
    // The card keeps the record it was dealt with, without the test's post-enter skill.
    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    world.mTimeline.Clear();

    world.Owner()->GetHandCardPile()->OnOneCardMove(card, scene, false);
    world.Digest(5);

    EXPECT_EQ(world.mTimeline.IndexOf("phase:PostEnter"), -1);
    EXPECT_EQ(world.mTimeline.IndexOf("start:PostEnter"), -1);
    // Shows that the turn did advance past the present phase, so the missing post-enter lines are
    // not due to a stalled move.
    EXPECT_GE(world.mTimeline.IndexOf("start:After"), 0);
}

TEST(CardPileBaseTest, EntriesOfOneMoveRunOneAfterTheOther) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    auto present = world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd});
    world.StartOwnerTurn({present, world.MakePhase("After", {TurnBindFunctions::OnDirectTurnEnd})});
    CardBase* toDiscard = world.Deal(world.Owner(), 5, "VSMaidCard");
    CardBase* toScene = world.Deal(world.Owner(), 6, "VSKingCard");

    // Set to the opposite of what is expected, so the checks fail if the discard hook never runs.
    bool secondStillInHand = false;
    bool secondOnScene = true;
    // Fires while the first card enters the discard pile, which is the moment to see whether the
    // second card has already left.
    world.mHooks->mOnDiscardTip = [&](CardBase*) {
        secondStillInHand = hand->HasCard(toScene);
        secondOnScene = scene->HasCard(toScene);
    };

    // One request with two entries for different targets; each entry leaves and enters completely
    // before the next one starts.
    hand->OnCardMove({CardMoveInfo({toDiscard}, discard), CardMoveInfo({toScene}, scene)}, false);
    world.Digest(5);

    EXPECT_TRUE(secondStillInHand) << "the second entry leaves only after the first has entered";
    EXPECT_FALSE(secondOnScene);
    EXPECT_TRUE(discard->HasCard(toDiscard));
    EXPECT_TRUE(scene->HasCard(toScene));
    // The hand skips the discard entry and raises the present event for the scene entry.
    EXPECT_EQ(present->mEndEvent, TurnBindFunctions::OnCardPresentEnd);
    EXPECT_EQ(hand->GetRecentPresentCardList(), std::vector<Cards::ICard*>{toScene});
}

TEST(CardPileBaseTest, HoldSkillRewriteIsWhatLaterStepsSee) {
    PileWorld world({.mVS = true});
    auto* hold = world.AddSkill<Cards::PileTestHoldSkill>("PileTestHold", "PileTestHoldSkill");
    world.AddSkill<Cards::PileTestPostEnterSkill>("PileTestPostEnter", "PileTestPostEnterSkill");
    ScenePileBase* scene = world.AddScene("Temple");
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    auto present = world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd});
    world.StartOwnerTurn({present});
    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    card->SetCardInfo(world.RecordWithSkills("VSMaidCard", {"PileTestHold", "PileTestPostEnter"}));
    // The rewrite sends the move's cards to the discard pile instead: no post-enter scene skill is found
    // for the rewritten move, and the hand raises no present event.
    hold->mRewrite = [discard](CardMoveInfoList& move) {
        for (CardMoveInfo& entry : move) {
            entry.mTargetPile = discard;
        }
    };
    world.mTimeline.Clear();

    hand->OnOneCardMove(card, scene, false);
    world.Digest(5);

    EXPECT_GE(world.mTimeline.IndexOf("rewrite:Card_5"), 0);
    EXPECT_EQ(world.mTimeline.IndexOf("lookup:Card_5"), -1);
    EXPECT_EQ(world.mTimeline.IndexOf("phase:PostEnter"), -1);
    // The only running phase waits for the present event, so it must still be open after the move
    // has been digested.
    EXPECT_FALSE(present->mEnded);
    EXPECT_TRUE(hand->GetRecentPresentCardList().empty());
}

// A status update needs two passes: first each pile resets its cards, then the hold skills run. In
// a single pass, the scene's skill would hide the hand card and the hand's reset would uncover it
// again.
TEST(CardPileBaseTest, StatusUpdateResetsEveryPileBeforeAnyHoldSkillRuns) {
    PileWorld world({.mVS = true});
    auto* hold = world.AddSkill<Cards::PileTestHoldSkill>("PileTestHold", "PileTestHoldSkill");
    hold->mAnswerPostEnter = false;
    ScenePileBase* scene = world.AddScene("Temple");
    world.StartOwnerTurn({world.MakePhase("Present", {TurnBindFunctions::OnDirectTurnEnd})});
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* protector = world.Deal(world.Owner(), 5, "VSGuardCard");
    protector->SetCardInfo(world.RecordWithSkills("VSGuardCard", {"PileTestHold"}));
    CardBase* protectedCard = world.Deal(world.Owner(), 6, "VSMaidCard");
    // While the protector lies on the scene, its hold skill hides the hand card until the next update.
    hold->mOnStatus = [protectedCard](Cards::ICard*) {
        // With a count of 0 the state falls at the next status reset, so it lasts only as long as
        // the skill puts it back on each update.
        protectedCard->AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    };

    hand->OnOneCardMove(protector, scene, false);
    world.Digest();
    // The scene is updated before the hands; a hand reset after the scene's hold skill would undo it.
    EXPECT_TRUE(protectedCard->HasState(CardState::Hidden));
    EXPECT_GT(world.Owner()->mStatsUpdates, 0);

    // The protector leaves the scene. The following update resets Hidden as before, but no hold
    // skill on the scene adds it again.
    scene->OnOneCardMove(protector, world.Owner()->GetDiscardPile(), false);
    world.Digest();
    EXPECT_FALSE(protectedCard->HasState(CardState::Hidden)) << "the state goes with its cause";
}

// ---- the move-end callback ----

TEST(CardPileBaseTest, CallbackRunsOnceAfterTheNextMoveOnly) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* first = world.Deal(world.Owner(), 5, "KingCard");
    CardBase* second = world.Deal(world.Owner(), 6, "QueenCard");
    int runs = 0;
    // One callback is armed for two moves; it must be gone after the first, so the counter stops
    // at 1.
    hand->SetCardMoveEndCallBack(CardMoveEndCallBack(
        [&runs](IGameplayInstance*, const CardMoveArgumentList&) { ++runs; }, world.Instance()));

    hand->OnOneCardMove(first, world.Owner()->GetDiscardPile(), false);
    world.Digest();
    hand->OnOneCardMove(second, world.Owner()->GetDiscardPile(), false);
    world.Digest();

    EXPECT_EQ(runs, 1);
}

TEST(CardPileBaseTest, LaterCallbackReplacesOneThatHasNotRun) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    hand->SetCardMoveEndCallBack(TimelineCallback(world, "first"));
    // A pile holds a single callback, so arming a second one drops the first without running it.
    hand->SetCardMoveEndCallBack(TimelineCallback(world, "second"));
    world.mTimeline.Clear();

    hand->OnOneCardMove(card, world.Owner()->GetDiscardPile(), false);
    world.Digest();

    EXPECT_EQ(world.mTimeline.Count("first"), 0);
    EXPECT_EQ(world.mTimeline.Count("second"), 1);
}

TEST(CardPileBaseTest, CallbackThatArmsTheNextOneKeepsIt) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* first = world.Deal(world.Owner(), 5, "KingCard");
    CardBase* second = world.Deal(world.Owner(), 6, "QueenCard");
    // A skill that chains two moves arms the second continuation from the first one.
    hand->SetCardMoveEndCallBack(CardMoveEndCallBack(
        [&world, hand](IGameplayInstance*, const CardMoveArgumentList&) {
            world.mTimeline.Push("first");
            hand->SetCardMoveEndCallBack(TimelineCallback(world, "second"));
        },
        world.Instance()));
    world.mTimeline.Clear();

    hand->OnOneCardMove(first, world.Owner()->GetDiscardPile(), false);
    world.Digest();
    // The inner callback is armed but has not run: it waits for the next move, not for the one
    // that armed it.
    EXPECT_TRUE(hand->HasCardMoveEndCallBack());
    hand->OnOneCardMove(second, world.Owner()->GetDiscardPile(), false);
    world.Digest();

    const std::vector<std::string> expected{"tip:Discard:Card_5", "first", "tip:Discard:Card_6", "second"};
    EXPECT_EQ(world.mTimeline.mLines, expected);
}

TEST(CardPileBaseTest, CallbackGetsItsInstanceAndArguments) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    IGameplayInstance* seenInstance = nullptr;
    std::string seenArgument;
    hand->SetCardMoveEndCallBack(CardMoveEndCallBack(
        [&](IGameplayInstance* instance, const CardMoveArgumentList& arguments) {
            seenInstance = instance;
            // std::any_cast needs the exact stored type, so the argument is passed as a
            // std::string; a bare string literal would be stored as a pointer and make the cast
            // throw.
            seenArgument = std::any_cast<std::string>(arguments.at(0));
        },
        world.Instance(), CardMoveArgumentList{std::string("Card_5")}));

    hand->OnOneCardMove(card, world.Owner()->GetDiscardPile(), false);
    world.Digest();

    EXPECT_EQ(seenInstance, world.Instance());
    EXPECT_EQ(seenArgument, "Card_5");
}

// ---- requesting a move ----

TEST(CardPileBaseTest, MoveNamingOnePileTwiceIsRefusedAndNothingMoves) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    CardBase* first = world.Deal(world.Owner(), 5, "KingCard");
    CardBase* second = world.Deal(world.Owner(), 6, "QueenCard");
    EngineActionQueueManager* queues = world.Instance()->GetActionManager();
    // Dealing may leave actions in the queue, so the check compares with this number and not with
    // zero.
    const std::size_t pendingBefore = queues->PendingClientActionCount();

    // A try block is used instead of EXPECT_THROW because the message must name the pile that
    // occurs twice.
    try {
        hand->OnCardMove({CardMoveInfo({first}, discard), CardMoveInfo({second}, discard)}, true);
        FAIL() << "a move with two entries for one pile must be refused";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what()).find(discard->GetID()), std::string::npos) << error.what();
    }
    // Digests after the refusal, so that an entry queued before the exception would move its card
    // and be noticed.
    world.Digest();

    EXPECT_EQ(queues->PendingClientActionCount(), pendingBefore);
    EXPECT_TRUE(hand->HasCard(first));
    EXPECT_TRUE(hand->HasCard(second));
}

TEST(CardPileBaseTest, MoveEntryWithoutTargetPileIsRefused) {
    PileWorld world;
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    // The null target is refused when the move is requested, so no digest is needed to see the
    // error.
    EXPECT_THROW(world.Owner()->GetHandCardPile()->OnCardMove({CardMoveInfo({card}, nullptr)}, false),
                 QVException);
}

TEST(CardPileBaseTest, MoveIsQueuedForTheServerOnlyWithBroadcast) {
    for (const bool broadcast : {false, true}) {
        SCOPED_TRACE(broadcast);
        PileWorld world;
        CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
        HandCardPile* hand = world.Owner()->GetHandCardPile();
        EngineActionQueueManager* queues = world.Instance()->GetActionManager();
        const std::size_t clientBefore = queues->PendingClientActionCount();
        const std::size_t serverBefore = queues->PendingToServerActionCount();

        // Deliberately not digested: the action must wait in the client queue in both rounds, and
        // in the queue for the server only when broadcast is set.
        hand->OnOneCardMove(card, world.Owner()->GetDiscardPile(), broadcast);

        EXPECT_EQ(queues->PendingClientActionCount(), clientBefore + 1);
        EXPECT_EQ(queues->PendingToServerActionCount(), serverBefore + (broadcast ? 1u : 0u));
        EXPECT_TRUE(hand->HasCard(card)) << "nothing moves before the action is digested";
        if (broadcast) {
            // Queued actions reach the list that GetToServerActions returns only after this
            // dispatch.
            queues->DispatchThreadActions();
            const Actions::EngineActionList sent = queues->GetToServerActions();
            // back() on an empty list is undefined, so the test stops here if nothing was sent.
            ASSERT_FALSE(sent.empty());
            const nlohmann::ordered_json envelope = sent.back()->ToJsonData();
            EXPECT_EQ(envelope["Action"], "CardPileMoveAction");
            EXPECT_EQ(envelope["TargetID"], hand->GetID());
            // The message names piles by ID and cards by type and index, so the expected values
            // come from the pile's ID and from the card that was dealt.
            const nlohmann::ordered_json& entry = envelope["Content"]["MoveInfoList"][0];
            EXPECT_EQ(entry["TargetPile"], world.Owner()->GetDiscardPile()->GetID());
            EXPECT_EQ(entry["CardList"][0]["Type"], "KingCard");
            EXPECT_EQ(entry["CardList"][0]["Index"], 5);
        }
    }
}

TEST(CardPileBaseTest, EntryForAnUnknownPileLeavesItsCardsWhereTheyAre) {
    PileWorld world;
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    DiscardPile* discard = world.Owner()->GetDiscardPile();
    CardBase* lost = world.Deal(world.Owner(), 5, "KingCard");
    CardBase* moved = world.Deal(world.Owner(), 6, "QueenCard");

    // OnCardMove takes pile pointers and cannot name a pile that does not exist, so the action is
    // built by hand with an ID that no pile has.
    auto action = std::make_shared<Actions::CardPileMoveAction>(hand->GetID(), world.Instance());
    action->Init(
        {Actions::PileMoveInfo{"DiscardPile_9999", {{lost->GetPropertyID(), lost->GetCardBaseInfo()}}},
         Actions::PileMoveInfo{discard->GetID(), {{moved->GetPropertyID(), moved->GetCardBaseInfo()}}}});
    // Handled directly, without the queue, so the result can be read without a digest.
    hand->HandleAction(action);

    EXPECT_TRUE(hand->HasCard(lost));
    EXPECT_TRUE(discard->HasCard(moved)) << "the other entries of the move still run";
}

TEST(CardPileBaseTest, MovingIntoAHiddenPileLeavesAPlaceholderThatLaterStepsSee) {
    PileWorld world;
    HandCardPile* ownerHand = world.Owner()->GetHandCardPile();
    HandCardPile* otherHand = world.Seat(1)->GetHandCardPile();
    // The rest of the test depends on the target being hidden; with a visible hand no placeholder
    // would be made.
    ASSERT_TRUE(otherHand->IsHidden());
    auto waiting = world.MakePhase("Rob", {TurnBindFunctions::OnHandCardMoved});
    world.StartOwnerTurn({waiting});
    CardBase* card = world.Deal(world.Owner(), 5, "KingCard");
    // This add-on makes it visible that dynamic data passes from the real card to its placeholder.
    card->AddCardHP(2);

    ownerHand->OnOneCardMove(card, otherHand, false);
    world.Digest();

    // The move replaces the card object, so the card is looked up again by its property ID and the
    // old pointer is not used any further.
    CardBase* now = Cards::CardUtil::GetCard("Card_5", world.Instance());
    ASSERT_NE(now, nullptr);
    EXPECT_NE(dynamic_cast<Cards::DefaultCard*>(now), nullptr);
    EXPECT_EQ(now->GetCardOwner(), world.Seat(1));
    EXPECT_EQ(now->GetCardCommonData().GetAddOnHP(), 2);
    // The hand must list the same object that the lookup finds, or later steps would work on
    // different cards.
    EXPECT_EQ(otherHand->GetPlayerCards(world.Seat(1)), std::vector<Cards::ICard*>{now});
    EXPECT_FALSE(now->GetIsDiscardable());
    EXPECT_EQ(waiting->mEndEvent, TurnBindFunctions::OnHandCardMoved) << "a move between hands is reported";
}

// ---- VS card removal ----

class VSPileCardRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mWorld.AddScene("Temple");
        // Ends only on the event that the removal raises, so its end marks the point where the
        // turn learns of it.
        mWaiting = mWorld.MakePhase("Remove", {TurnBindFunctions::OnSkillVSPileCardRemoveHandled});
        mWorld.StartOwnerTurn({mWaiting});
        // Owner's, other seat's, owner's: the discard piles are grouped in order of first appearance.
        for (int index : {5, 6, 7}) {
            // The cast gives both arms of the conditional the one type PlayerBase*.
            PlayerBase* seat = index == 6 ? static_cast<PlayerBase*>(mWorld.Seat(1)) : mWorld.Owner();
            // Each card is dealt to the owner and played from that hand, including the one that
            // later belongs to seat 1.
            mCards.push_back(mWorld.Deal(mWorld.Owner(), index, "VSMaidCard"));
            mWorld.Owner()->GetHandCardPile()->OnOneCardMove(mCards.back(), mScene, false);
            mWorld.Digest();
            if (seat != mWorld.Owner()) {
                // Changes the owner while the card lies on the scene, so one pile holds cards of
                // two seats: Card_5 and Card_7 for the owner, Card_6 for seat 1.
                mScene->CardOwnerChange(mCards.back(), seat);
            }
        }
    }

    // Names the three cards dealt in SetUp. An empty pile ID stands for a removal without a pile.
    std::shared_ptr<Actions::VSPileCardRemoveAction> MakeAction(const std::string& pileID) {
        auto action =
            std::make_shared<Actions::VSPileCardRemoveAction>("VSPileCardRemoveASkill", mWorld.Instance());
        action->Init(pileID, {"Card_5", "Card_6", "Card_7"});
        return action;
    }

    // Declared before the pointers into it, so it is destroyed after them; the fixture owns
    // neither the scene nor the cards.
    PileWorld mWorld{{.mVS = true}};
    ScenePileBase* mScene = nullptr;
    std::shared_ptr<PileTest::RecordingPhase> mWaiting;
    std::vector<CardBase*> mCards;
};

TEST_F(VSPileCardRemoveTest, WithoutPileTheEndStepRunsAtOnce) {
    // Broadcast is on, yet no move follows: the empty ID sends the handler straight to the step
    // that ends the waiting phase.
    CardPileUtil::HandleVSPileCardRemoveAction(MakeAction(""), true, mWorld.Instance());
    mWorld.Digest();

    EXPECT_EQ(mWaiting->mEndEvent, TurnBindFunctions::OnSkillVSPileCardRemoveHandled);
    for (CardBase* card : mCards) {
        EXPECT_TRUE(mScene->HasCard(card)) << "nothing is moved without a pile";
    }
}

TEST_F(VSPileCardRemoveTest, WithoutBroadcastOnlyTheCallbackIsArmed) {
    // Without broadcast the handler queues no move itself. The armed callback stays on the scene
    // until a later move of that pile runs it, and the phase waits as long.
    CardPileUtil::HandleVSPileCardRemoveAction(MakeAction(mScene->GetID()), false, mWorld.Instance());
    mWorld.Digest();

    EXPECT_TRUE(mScene->HasCardMoveEndCallBack());
    EXPECT_FALSE(mWaiting->mEnded);
    for (CardBase* card : mCards) {
        EXPECT_TRUE(mScene->HasCard(card));
    }
}

TEST_F(VSPileCardRemoveTest, WithBroadcastTheCardsGoToTheirOwnersDiscardPilesThenTheTurnHears) {
    const auto action = MakeAction(mScene->GetID());
    // Flushes what SetUp left in the queues, so that the size taken next changes only through the
    // removal.
    mWorld.Instance()->GetActionManager()->DispatchThreadActions();
    const std::size_t serverBefore = mWorld.Instance()->GetActionManager()->GetToServerActions().size();

    CardPileUtil::HandleVSPileCardRemoveAction(action, true, mWorld.Instance());
    mWorld.Instance()->GetActionManager()->DispatchThreadActions();
    const Actions::EngineActionList sent = mWorld.Instance()->GetActionManager()->GetToServerActions();
    // Two discard piles are involved but only one action is sent. Separate moves would be wrong
    // here, because the callback would run after the first.
    ASSERT_EQ(sent.size(), serverBefore + 1);
    const nlohmann::ordered_json content = sent.back()->ToJsonData()["Content"];
    // The cards are grouped by owner, not by neighbouring position: 5, 6, 7 give the owner's pile
    // with two cards first, then seat 1's pile with one.
    ASSERT_EQ(content["MoveInfoList"].size(), 2u);
    EXPECT_EQ(content["MoveInfoList"][0]["TargetPile"], mWorld.Owner()->GetDiscardPile()->GetID());
    EXPECT_EQ(content["MoveInfoList"][0]["CardList"].size(), 2u);
    EXPECT_EQ(content["MoveInfoList"][1]["TargetPile"], mWorld.Seat(1)->GetDiscardPile()->GetID());
    // Until here the move was only queued and inspected; this digest carries it out and runs the
    // callback.
    mWorld.Digest();

    // No HP is left in total once the three cards are gone from the scene.
    EXPECT_EQ(mScene->GetTotalHP(), 0);
    EXPECT_TRUE(mWorld.Owner()->GetDiscardPile()->HasCard(mCards[0]));
    EXPECT_TRUE(mWorld.Seat(1)->GetDiscardPile()->HasCard(mCards[1]));
    EXPECT_EQ(mWaiting->mEndEvent, TurnBindFunctions::OnSkillVSPileCardRemoveHandled);
    // The callback that raised the event is used up and cannot fire on the scene's next move.
    EXPECT_FALSE(mScene->HasCardMoveEndCallBack());
}

} // namespace
