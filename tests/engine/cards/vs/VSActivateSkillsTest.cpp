/*
 * Runs the VS skills on one simulated client, whose own seat is Owner and whose other seat is
 * Opponent, and checks what that client moves, sends and reports. A typical test builds a VSWorld,
 * fills scenes or hands, starts a phase, then either passes an action to Receive or calls
 * TriggerSkill on a skill. Results are read back from the piles and scenes, from the actions
 * recorded as sent, and from the turn events counted in mEvents. Much depends on which of the two
 * clients has to do the work, so several tests swap the source and target seats. After
 * TriggerSkill, Digest must run before the results can be read.
 */
#include "engine/cards/vs/VSActivateSkills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/SkillFactory.h"
#include "engine/cards/TempCard.h"
#include "engine/cards/VSCardBase.h"
#include "engine/cards/vs/VSHoldSkills.h"
#include "engine/cards/vs/VSPileMoveSkills.h"
#include "engine/foundation/HP.h"
#include "tests/engine/cards/VSSkillsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace VSSkillsTest {
namespace {

using ResultType = Actions::VSAuditResultAction::ResultType;

// Compares object addresses, not property IDs, so a second card object built for the same ID would
// not be found. The null player means that no side is picked when the pile is asked for its cards.
bool PileHolds(ICardPileBase* pile, const CardBase* card) {
    const std::vector<ICard*> cards = pile->GetPlayerCards(nullptr);
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// ---- the skill table builds every VS skill class ----

struct FamilyCase {
    // Key passed to SkillOf to fetch the skill from the world.
    std::string mSkillID;
    // Bare class name; the test puts "GameplayEngine.Cards." in front before asking the registry.
    std::string mBase;
};

// Each ID is resolved to a live object, and the registry is then asked about that object's runtime
// type. A new VS skill needs a row here with the family it derives from, because the list is
// written by hand and not read from the skill table.
TEST(VSSkillRegistration, EveryShippedVSSkillIsARealObjectOfItsFamily) {
    VSWorld world;
    const std::vector<FamilyCase> cases = {
        {"VSAuditSkill", "VSActivateSkill"},
        {"VSBeheadSkill", "VSActivateSkill"},
        {"VSPurgeSkill", "VSActivateSkill"},
        {"VSLevySkill", "VSActivateSkill"},
        {"VSRectifySkill", "VSActivateSkill"},
        {"VSRobSkill", "VSActivateSkill"},
        {"VSSlutSkill", "VSActivateSkill"},
        {"VSExpeditionSkill", "VSSceneEnterSkill"},
        {"VSHealSkill", "VSSceneEnterSkill"},
        {"VSGreatHealSkill", "VSSceneEnterSkill"},
        {"VSInspectRandomSkill", "VSSceneEnterSkill"},
        {"VSInspectMaxSkill", "VSSceneEnterSkill"},
        {"VSRespectSkill", "VSSceneEnterSkill"},
        {"VSReviveSkill", "VSSceneEnterSkill"},
        {"VSAssassinateSkill", "VSDiscardPileEnterSkill"},
        {"VSPeopleRageSkill", "VSDiscardPileEnterSkill"},
        {"VSShameSkill", "VSDiscardPileEnterSkill"},
        {"VSProtectSkill", "HoldSkill"},
        {"VSSilentSkill", "HoldSkill"},
        {"VSScapegoatSkill", "HoldSkill"},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.mSkillID);
        auto* skill = world.SkillOf<SkillBase>(c.mSkillID);
        // Must stop the test here: the next statement dereferences the pointer inside typeid,
        // which throws on null. Because ASSERT returns from the whole test, the rows after a
        // missing skill are not checked.
        ASSERT_NE(skill, nullptr);
        // typeid on the dereferenced pointer gives the runtime class, where the static type would
        // give SkillBase for each row.
        EXPECT_TRUE(
            SkillRegistry::DerivesFrom(RegistryFullName(typeid(*skill)), "GameplayEngine.Cards." + c.mBase));
    }
}

// ---- queuing: which phase each client builds ----

struct QueueCase {
    // Skill that is queued twice in one case, first for a card of the owner and then for a card of
    // the opponent.
    std::string mSkillID;
    std::string mActorPhase;
    std::string mWaiterPhase;
};

// The side of the source card decides the phase: card 11 lies on the owner's side, so this client
// acts, while card 12 lies on the opponent's side, so this client waits. The phase makers are
// recorded in mMakers, which lets the test read the chosen class name, the role, the source card
// and the acting player.
TEST(VSActivateSkills, OwnerClientBuildsTheActorPhaseOthersWaitForTheCardOwner) {
    const std::vector<QueueCase> cases = {
        {"VSAuditSkill", "SkillVSAuditStartPhase", "WaitForVSAuditStartPhase"},
        {"VSBeheadSkill", "SkillVSBeheadPhase", "WaitForVSBeheadPhase"},
        {"VSPurgeSkill", "SkillPileCardRemovePhase", "WaitForPileCardRemovePhase"},
        {"VSRectifySkill", "SkillVSRectifyPhase", "WaitForVSRectifyPhase"},
        {"VSRobSkill", "VSSkillRobPhase", "VSWaitForRobPhase"},
        {"VSSlutSkill", "SkillVSSlutPhase", "WaitForVSSlutPhase"},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.mSkillID);
        // A new world for each case keeps mCalls empty at the start, which the exact counts of 1
        // and then 2 below depend on.
        VSWorld world;
        world.AddScene("Temple", {{"VSSlaveMaleCard", 11}}, {{"VSSlaveMaleCard", 12}});
        world.StartPhase();
        auto* skill = world.SkillOf<QueuedSkillBase>(c.mSkillID);
        ASSERT_NE(skill, nullptr);

        // Owner's card, so exactly one maker call is expected and it must be flagged as the actor.
        skill->SkillQueued(world.Card(11), 0);
        ASSERT_EQ(world.mMakers.mCalls.size(), 1u);
        EXPECT_EQ(world.mMakers.mCalls[0].mPhaseClass, c.mActorPhase);
        EXPECT_TRUE(world.mMakers.mCalls[0].mIsActor);
        EXPECT_EQ(world.mMakers.mCalls[0].mSourceCard, world.Card(11));
        EXPECT_EQ(world.mMakers.mCalls[0].mSkill, skill);

        // The same skill object is queued again without being rebuilt, now for the opponent's
        // card. The first call stays in the record, so the new one is at index 1.
        skill->SkillQueued(world.Card(12), 1);
        ASSERT_EQ(world.mMakers.mCalls.size(), 2u);
        EXPECT_EQ(world.mMakers.mCalls[1].mPhaseClass, c.mWaiterPhase);
        EXPECT_FALSE(world.mMakers.mCalls[1].mIsActor);
        EXPECT_EQ(world.mMakers.mCalls[1].mActingPlayer, world.Opponent());
        // Queuing again must replace the source card left from the first use, card 11, with card
        // 12.
        EXPECT_EQ(skill->GetSourceCard(), world.Card(12));
    }
}

// The king owns the behead skill throughout, yet the skill is refused until the card has the
// FreshPresented state.
TEST(VSActivateSkills, ActivatedOnlyForAFreshlyPresentedCard) {
    VSWorld world;
    world.AddScene("Temple", {{"VSKingCard", 11}}, {});
    auto* behead = world.SkillOf<VSBeheadSkill>("VSBeheadSkill");
    auto* card = dynamic_cast<VSCardBase*>(world.Card(11));
    ASSERT_NE(card, nullptr);
    // Built once and asked before and after the state is added, so the answer has to come from the
    // card's state at the time of the call and not from a value fixed when the condition was made.
    VSActivateSkillCondition condition(card);
    EXPECT_FALSE(behead->IsSkillActivated(&condition));
    card->AddCardState(CardState::FreshPresented, CardStateResetPoint::YourTurnEnd, 0);
    EXPECT_TRUE(behead->IsSkillActivated(&condition));
    // The card's own lookup must agree with the skill and return the same object, not just some
    // activated skill.
    EXPECT_EQ(card->GetActivatedSkill(&condition), behead);
}

// ---- audit ----

std::shared_ptr<Actions::VSAuditProcessAction> AuditProcess(VSWorld& world, CategoryName category,
                                                            PlayerBase* source, PlayerBase* target) {
    // "Card_11" is a fixed source card ID; the audit tests that use this helper put no such card
    // into play. Players are passed by ID, as the action stores them, so callers can swap the
    // seats freely.
    auto action = std::make_shared<Actions::VSAuditProcessAction>("VSAuditSkill", world.Instance());
    action->Init(category, "Card_11", source->GetID(), target->GetID());
    return action;
}

// Builds the answer to an audit. With a null card the raw info stays default-constructed, which is
// how the failed audits below say that no card is handed over; otherwise it carries the ID and
// base info of the given card.
std::shared_ptr<Actions::VSAuditResultAction>
AuditResult(VSWorld& world, ResultType result, PlayerBase* source, PlayerBase* target, CardBase* card) {
    auto action = std::make_shared<Actions::VSAuditResultAction>("VSAuditSkill", world.Instance());
    Actions::CardRawInfo raw;
    if (card != nullptr) {
        raw.mCardID = card->GetPropertyID();
        raw.mCardInfo = card->GetCardBaseInfo();
    }
    action->Init(result, source->GetID(), target->GetID(), raw);
    return action;
}

// The same kind of action leads to two different events: the audited player's client is told that
// it is the target, and the client of the auditing player is told that an audit was processed.
// Both cases must store the same data in the skill.
TEST(VSAuditSkill, ProcessActionStoresTheUseAndTellsTargetOrWatcher) {
    struct Case {
        bool mOwnerIsTarget;
        // Event expected on this client, given the seat chosen by mOwnerIsTarget.
        TurnBindFunctions mExpected;
    };
    for (const Case& c : {Case{true, TurnBindFunctions::OnSkillVSAuditTargeted},
                          Case{false, TurnBindFunctions::OnSkillVSAuditProcessed}}) {
        SCOPED_TRACE(c.mOwnerIsTarget);
        VSWorld world;
        world.StartPhase();
        PlayerBase* target = c.mOwnerIsTarget ? world.Owner() : world.Opponent();
        PlayerBase* source = c.mOwnerIsTarget ? world.Opponent() : world.Owner();
        world.Receive(AuditProcess(world, CategoryName::OfficialCat, source, target));

        // Asserted, not just expected, because Last is read on the next line and needs a recorded
        // event.
        ASSERT_EQ(world.mEvents.Count(c.mExpected), 1);
        auto info = ArgumentAs<std::shared_ptr<VSAuditSkillInfo>>(world.mEvents.Last(c.mExpected), 0);
        ASSERT_NE(info, nullptr);
        auto* skill = world.SkillOf<VSAuditSkill>("VSAuditSkill");
        // Compares the shared pointers themselves: the event must hand out the very record kept by
        // the skill, not a copy, so that listeners and the skill see the same state.
        EXPECT_EQ(info, skill->GetVSAuditSkillInfo());
        EXPECT_EQ(info->mVSAuditSkill, skill);
        EXPECT_EQ(info->mTargetCardCategory, CategoryName::OfficialCat);
        EXPECT_EQ(info->mSourcePlayer, source);
        EXPECT_EQ(info->mTargetPlayer, target);
    }
}

// The local owner is audited and the answer is Fail, so there is no move to wait for: the end
// action goes out and the result event fires while the result is being handled.
TEST(VSAuditSkill, FailedAuditEndsAtOnceWithoutAMove) {
    VSWorld world;
    world.StartPhase();
    // Dealt although the audit fails, so that the hand holds a card of the audited category that
    // could wrongly be taken.
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    world.Receive(AuditProcess(world, CategoryName::SlaveCat, world.Opponent(), world.Owner()));
    world.Receive(AuditResult(world, ResultType::Fail, world.Opponent(), world.Owner(), nullptr));

    EXPECT_TRUE(PileHolds(world.Owner()->GetHandCardPile(), card));
    EXPECT_EQ(world.Sent<Actions::VSAuditEndAction>().size(), 1u);
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSAuditResult), 1);
    // The record stored by the process action must be gone once the use has ended, otherwise an
    // old audit would still look active.
    EXPECT_EQ(world.SkillOf<VSAuditSkill>("VSAuditSkill")->GetVSAuditSkillInfo(), nullptr);
}

// On success the card must reach the discard pile of the audited player. Here that player is the
// local owner, so this client is the one that sends the end action.
TEST(VSAuditSkill, SuccessDiscardsTheCardAndTheAuditedClientAloneSendsTheEnd) {
    VSWorld world;
    world.StartPhase();
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    world.Receive(AuditProcess(world, CategoryName::SlaveCat, world.Opponent(), world.Owner()));
    world.Receive(AuditResult(world, ResultType::Success, world.Opponent(), world.Owner(), card));

    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), card));
    // Sent once, and digested here once: the use ends with a single result event.
    EXPECT_EQ(world.Sent<Actions::VSAuditEndAction>().size(), 1u);
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSAuditResult), 1);
    EXPECT_TRUE(world.HasTipContaining("gives up"));
}

// Seats are reversed: the local owner audits and the opponent is the target. This client must
// neither send the end action nor report a result by itself, or the use would be ended by both
// sides.
TEST(VSAuditSkill, WatchingClientWaitsForTheAuditedClientsEnd) {
    VSWorld world;
    world.StartPhase();
    world.Receive(AuditProcess(world, CategoryName::SlaveCat, world.Owner(), world.Opponent()));
    // A failed result is used so that no card move is involved; the missing event can then only be
    // due to waiting for the end action.
    world.Receive(AuditResult(world, ResultType::Fail, world.Owner(), world.Opponent(), nullptr));
    EXPECT_TRUE(world.Sent<Actions::VSAuditEndAction>().empty());
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSAuditResult), 0);

    // The audited client's end arrives through the server.
    world.Receive(std::make_shared<Actions::VSAuditEndAction>("VSAuditSkill", world.Instance()));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSAuditResult), 1);
}

// The audit asks for RoyalCat but the card handed over is of SlaveCat. The mismatch only produces
// a log line; the discard and the result event take the normal route, so the turn is not left
// hanging.
TEST(VSAuditSkill, WrongCategoryIsLoggedAndTheCardIsDiscardedAllTheSame) {
    VSWorld world;
    world.StartPhase();
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    world.Receive(AuditProcess(world, CategoryName::RoyalCat, world.Opponent(), world.Owner()));
    // Created after the process action, so the capture covers just the handling of the result.
    PalaceTest::LogCapture log;
    world.Receive(AuditResult(world, ResultType::Success, world.Opponent(), world.Owner(), card));
    EXPECT_TRUE(log.Has("Audit Skill Error, invalid return type SlaveCat, expected RoyalCat"));
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), card));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSAuditResult), 1);
}

// ---- behead ----

TEST(VSBeheadSkill, OwnCardIsMovedHereAndTheEventFollowsTheMove) {
    VSWorld world;
    // Card 11 is on the owner's side, which makes this client responsible for moving it, even
    // though the opponent is the player named in the action.
    ScenePileBase* scene = world.AddScene("Temple", {{"VSSlaveMaleCard", 11}}, {});
    world.StartPhase();
    auto action = std::make_shared<Actions::VSBeheadProcessAction>("VSBeheadSkill", world.Instance());
    action->Init("Card_11", world.Opponent()->GetID());
    world.Receive(action);

    // Both ends of the move are checked: the card has left the scene and has arrived in the
    // discard pile of its owner.
    EXPECT_FALSE(scene->HasCard(world.Card(11)));
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), world.Card(11)));
    ASSERT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSBeheadProcessed), 1);
    EXPECT_EQ(ArgumentAs<CardBase*>(world.mEvents.Last(TurnBindFunctions::OnSkillVSBeheadProcessed), 0),
              world.Card(11));
}

// The opposite seat: card 12 belongs to the opponent, so this client only prepares the follow-up.
// The event has to wait for the incoming move, because listeners would otherwise be told of a
// beheading while the card still lies on the scene.
TEST(VSBeheadSkill, OpponentsCardWaitsForTheMoveOfItsOwnersClient) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {}, {{"VSSlaveMaleCard", 12}});
    world.StartPhase();
    auto action = std::make_shared<Actions::VSBeheadProcessAction>("VSBeheadSkill", world.Instance());
    action->Init("Card_12", world.Owner()->GetID());
    world.Receive(action);
    EXPECT_TRUE(scene->HasCard(world.Card(12)));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSBeheadProcessed), 0);

    // The opponent's client starts the move; when it arrives the armed continuation delivers the event.
    world.mWorld.FireRawMove(scene, world.Opponent()->GetDiscardPile()->GetID(),
                             {Actions::CardRawInfo{"Card_12", world.Card(12)->GetCardBaseInfo()}});
    // The incoming move is only queued by FireRawMove's caller side here; digesting is what lets
    // the waiting event come out.
    world.Digest();
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSBeheadProcessed), 1);
}

// An empty card ID stands for a use with no card chosen. There is no move that could release the
// event, so it must fire at once, and its card argument is null; listeners have to accept that.
TEST(VSBeheadSkill, ProcessWithoutACardEndsAtOnce) {
    VSWorld world;
    world.StartPhase();
    auto action = std::make_shared<Actions::VSBeheadProcessAction>("VSBeheadSkill", world.Instance());
    action->Init("", world.Owner()->GetID());
    world.Receive(action);
    ASSERT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSBeheadProcessed), 1);
    EXPECT_EQ(ArgumentAs<CardBase*>(world.mEvents.Last(TurnBindFunctions::OnSkillVSBeheadProcessed), 0),
              nullptr);
}

// ---- pile card removal ----

TEST(VSPileCardRemoveASkill, AttributesSetPileAndHPTypesAndFeedTheFilter) {
    using Pile = VSPileCardRemoveASkill::TargetPileType;
    using HPType = VSPileCardRemoveASkill::TargetHPType;
    // One attribute string and the settings expected after it has been parsed.
    struct Case {
        std::string mAttributes;
        Pile mPile;
        HPType mHP;
        std::size_t mUnavailableCats;
    };
    // The rows cover the defaults for an empty string, enum values given by name, and enum values
    // given by number (3 gives OwnerHand, 0 gives None). Doubled and trailing semicolons are
    // skipped, a key such as mIncreaseHP that sets none of the checked fields does no harm, and
    // the quoted list 'RoyalCat,SlaveCat' counts as two categories.
    const std::vector<Case> cases = {
        {"", Pile::CurrentScene, HPType::None, 0},
        {"TargetPile:OppoHand;TargetMaxHPType:SourceCard;UnAvailableCats:'RoyalCat,SlaveCat'", Pile::OppoHand,
         HPType::SourceCard, 2},
        {"TargetPile:3;;TargetMaxHPType:0;", Pile::OwnerHand, HPType::None, 0},
        {"TargetPile:None;mIncreaseHP:4", Pile::None, HPType::None, 0},
    };
    VSWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        VSPileCardRemoveASkill skill("PileRemoveUnderTest", world.Instance());
        skill.InitAttributes(c.mAttributes);
        EXPECT_EQ(skill.mTargetPileType, c.mPile);
        EXPECT_EQ(skill.mTargetMaxHPType, c.mHP);
        EXPECT_EQ(skill.mSceneCardSelectFilter.mUnAvailableCats.size(), c.mUnavailableCats);
        // The skill is a local object whose ID is used again on the next pass. Its destructor
        // still runs at the end of the loop body, after this call.
        skill.SelfDelete();
    }
    // Three ways to be malformed: an unknown enum name, a number outside the enum, and a key
    // without a value. Each must throw instead of falling back to a default, which would silently
    // aim the skill at the wrong pile.
    for (const std::string bad : {"TargetPile:Sideways", "TargetMaxHPType:7", "TargetPile"}) {
        SCOPED_TRACE(bad);
        VSPileCardRemoveASkill skill("PileRemoveUnderTest", world.Instance());
        EXPECT_THROW(skill.InitAttributes(bad), QVException);
        skill.SelfDelete();
    }
    QVExceptionWorker::RestException();
}

// Follows the whole path on the acting client: TriggerSkill sets the HP limit and builds the list,
// the action is sent, and the digest moves the cards and fires the event. With a source card of HP
// 4, the opponent's cards of HP 0 and 3 go, while the one of HP 4 stays.
TEST(VSPileCardRemoveASkill, PurgeRemovesOnlyOpponentCardsWeakerThanTheSourceCard) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSDukeCard", 11, 4}, {"VSSlaveMaleCard", 12, 1}},
                                          {{"VSSlaveMaleCard", 21, 0},
                                           {"VSSlaveMaleCard", 22, 3},
                                           {"VSSlaveMaleCard", 23, 4},
                                           {"VSKingCard", 24, 2}});
    // The typed phase marks this client as the actor. With a plain StartPhase the cards would not
    // be moved, as the next test shows.
    world.StartPhase<SkillPileCardRemovePhase>();
    auto* purge = world.SkillOf<VSPileCardRemoveASkill>("VSPurgeSkill");

    purge->TriggerSkill(world.Card(11));
    // The limit is taken from the source card when the skill is triggered, so it can be read
    // before anything is digested.
    EXPECT_EQ(purge->mSceneCardSelectFilter.mMaxCardHP, 4);
    world.Digest();
    const auto sent = world.Sent<Actions::VSPileCardRemoveAction>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->mTargetPile, scene->GetID());
    // Own cards are excluded ('self'), royals are excluded, and HP 4 is not below the source card's 4.
    EXPECT_EQ(sent[0]->mRemovedCardList, (std::vector<std::string>{"Card_21", "Card_22"}));
    EXPECT_TRUE(PileHolds(world.Opponent()->GetDiscardPile(), world.Card(21)));
    EXPECT_TRUE(PileHolds(world.Opponent()->GetDiscardPile(), world.Card(22)));
    EXPECT_TRUE(scene->HasCard(world.Card(23)));
    // Card 12 has HP 1 and would pass the limit; being on the source card's own side is what keeps
    // it on the scene.
    EXPECT_TRUE(scene->HasCard(world.Card(12)));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), 1);
}

// Receives the same action outside the actor phase. The card stays and no event fires, because the
// event is tied to a move that another client has to start.
TEST(VSPileCardRemoveASkill, ClientNotInTheActorPhaseArmsButDoesNotMove) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {}, {{"VSSlaveMaleCard", 21, 1}});
    world.StartPhase();
    auto action = std::make_shared<Actions::VSPileCardRemoveAction>("VSPurgeSkill", world.Instance());
    action->Init(scene->GetID(), {"Card_21"});
    world.Receive(action);
    EXPECT_TRUE(scene->HasCard(world.Card(21)));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), 0);
}

TEST(VSPileCardRemoveASkill, OpponentHandListIsBuiltAndMovedOnlyByTheHandsClient) {
    // The owner seat plays Levy: its own client cannot see the opponent's hand and sends nothing.
    {
        // Limited to its own block, so this world is destroyed before the second one is built.
        VSWorld world;
        world.AddScene("Temple", {{"VSBaronQinCard", 11}}, {});
        world.StartPhase();
        // With the hidden hand as target, an empty list would be a wrong answer rather than a
        // harmless one, so the client must send no action whatever.
        world.SkillOf<VSPileCardRemoveASkill>("VSLevySkill")->TriggerSkill(world.Card(11));
        world.Digest();
        EXPECT_TRUE(world.Sent<Actions::VSPileCardRemoveAction>().empty());
    }
    // The opponent plays it: this client holds the targeted hand, builds the list and moves the cards.
    VSWorld world;
    world.AddScene("Temple", {}, {{"VSBaronQinCard", 21}});
    // The three hand cards differ in what Levy may take: the HP 3 commoner is removed, while the
    // HP 4 card and the slave must stay.
    CardBase* commoner = world.Deal(world.Owner(), 31, "VSPeopleFemaleCard"); // HP 3
    CardBase* strong = world.Deal(world.Owner(), 32, "VSPhysicianCard");      // HP 4
    CardBase* slave = world.Deal(world.Owner(), 33, "VSSlaveMaleCard");
    world.StartPhase();
    // The source card belongs to the opponent, so the targeted hand is the local owner's. The
    // roles are reversed compared with Purge: the client that builds the list is the one being
    // hit.
    world.SkillOf<VSPileCardRemoveASkill>("VSLevySkill")->TriggerSkill(world.Card(21));
    world.Digest();
    const auto sent = world.Sent<Actions::VSPileCardRemoveAction>();
    ASSERT_EQ(sent.size(), 1u);
    // The pile ID in the action must be that of the local hand, which shows that the target was
    // worked out from the side of the source card.
    EXPECT_EQ(sent[0]->mTargetPile, world.Owner()->GetHandCardPile()->GetID());
    EXPECT_EQ(sent[0]->mRemovedCardList, (std::vector<std::string>{commoner->GetPropertyID()}));
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), commoner));
    EXPECT_TRUE(PileHolds(world.Owner()->GetHandCardPile(), strong));
    EXPECT_TRUE(PileHolds(world.Owner()->GetHandCardPile(), slave));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), 1);
}

// ---- rectify ----

std::shared_ptr<Actions::VSRectifyResultAction> Rectify(VSWorld& world, ScenePileBase* scene,
                                                        std::vector<std::string> cards) {
    // The card IDs are passed on in the order given. The test with two owners lists an opponent's
    // card first and also expects the opponent's entry first.
    auto action = std::make_shared<Actions::VSRectifyResultAction>("VSRectifySkill", world.Instance());
    action->Init(scene->GetID(), std::move(cards));
    return action;
}

// Three cards are chosen, 21 and 22 from the opponent and 11 from the owner. They are grouped by
// owner into one move: entry 0 takes two cards to the opponent's discard pile and entry 1 takes
// one to the owner's.
TEST(VSRectifySkill, CardsOfTwoOwnersLeaveInOneMoveOfTwoEntries) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSSlaveFemaleCard", 11}, {"VSSlaveFemaleCard", 12}},
                                          {{"VSSlaveFemaleCard", 21}, {"VSSlaveFemaleCard", 22}});
    world.StartPhase<SkillVSRectifyPhase>();
    world.Receive(Rectify(world, scene, {"Card_21", "Card_11", "Card_22"}));

    const auto moves = world.Sent<Actions::CardPileMoveAction>();
    // A single move action matters because the event follows the move; one action for each owner
    // would give two arrivals for one use.
    ASSERT_EQ(moves.size(), 1u);
    // Checked with ASSERT because both entries are indexed below.
    ASSERT_EQ(moves[0]->mMoveCardDict.size(), 2u);
    EXPECT_EQ(moves[0]->mMoveCardDict[0].mTargetPile, world.Opponent()->GetDiscardPile()->GetID());
    EXPECT_EQ(moves[0]->mMoveCardDict[0].mCards.size(), 2u);
    EXPECT_EQ(moves[0]->mMoveCardDict[1].mTargetPile, world.Owner()->GetDiscardPile()->GetID());
    EXPECT_TRUE(PileHolds(world.Owner()->GetDiscardPile(), world.Card(11)));
    EXPECT_TRUE(PileHolds(world.Opponent()->GetDiscardPile(), world.Card(22)));
    // Card 12 has the same class as the chosen cards but is not in the list, so it must stay.
    EXPECT_TRUE(scene->HasCard(world.Card(12)));
    ASSERT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSRectifyHandled), 1);
    auto handled = ArgumentAs<std::shared_ptr<Actions::VSRectifyResultAction>>(
        world.mEvents.Last(TurnBindFunctions::OnSkillVSRectifyHandled), 0);
    ASSERT_NE(handled, nullptr);
    EXPECT_EQ(handled->mTargetScene, scene->GetID());
}

// Two results are received in a row in the same world. The first names a card and has to wait for
// its move; the second is empty and has nothing to wait for.
TEST(VSRectifySkill, WatchingClientWaitsForTheMoveAndAnEmptyChoiceEndsAtOnce) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSSlaveFemaleCard", 11}}, {});
    world.StartPhase();
    world.Receive(Rectify(world, scene, {"Card_11"}));
    EXPECT_TRUE(scene->HasCard(world.Card(11)));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSRectifyHandled), 0);

    world.Receive(Rectify(world, scene, {}));
    // The first choice is still waiting, since its card never moved, so the count of 1 belongs to
    // the empty choice.
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSRectifyHandled), 1);
}

// ---- rob and slut ----

TEST(VSRobSkill, EndShowsTheTipToTheRobbedPlayerOnlyAndChangesNoHP) {
    // Both seats are tried: the tip has to appear when the local owner is the robbed player and
    // stay away when the owner is the robber, while the result event fires in both cases.
    for (const bool ownerIsTarget : {true, false}) {
        SCOPED_TRACE(ownerIsTarget);
        VSWorld world;
        world.StartPhase();
        PlayerBase* target = ownerIsTarget ? world.Owner() : world.Opponent();
        PlayerBase* source = ownerIsTarget ? world.Opponent() : world.Owner();
        // Read before the action arrives, so the later comparison does not depend on the starting
        // HP.
        const int ownerHP = world.Owner()->GetPlayerHP()->GetValue();
        auto ends = std::make_shared<Actions::RobEndsAction>("VSRobSkill", world.Instance());
        ends->Init(source->GetID(), target->GetID(), 3, -3, "Card_1", "Card_2");
        world.Receive(ends);

        EXPECT_EQ(world.HasTipContaining(source->GetID() + " robbed a card"), ownerIsTarget);
        // The action carries 3 and -3, yet the owner's HP must be the same as before, whichever
        // side was robbed.
        EXPECT_EQ(world.Owner()->GetPlayerHP()->GetValue(), ownerHP);
        EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillRobResult), 1);
    }
}

TEST(VSRobSkill, SkillProcessRecordsTheChoice) {
    VSWorld world;
    CardBase* card = world.Deal(world.Opponent(), 30, "VSSlaveMaleCard");
    auto* rob = world.SkillOf<VSRobSkill>("VSRobSkill");
    // The calls go through the interface, as they would for a caller that knows only IRobSkill and
    // not the concrete class.
    IRobSkill* asRob = rob;
    asRob->SkillProcess(card, world.Owner(), world.Opponent());
    EXPECT_EQ(asRob->GetSelectedCardID(), card->GetPropertyID());
    EXPECT_EQ(asRob->GetSourcePlayer(), world.Owner());
    EXPECT_EQ(asRob->GetTargetPlayer(), world.Opponent());

    // A hidden card's object is made again when its identity arrives: the choice outlives the object
    // it was made with.
    auto stand = std::make_unique<TempCard>(card->GetCardBaseInfo(), world.Instance());
    asRob->SkillProcess(stand.get(), world.Owner(), world.Opponent());
    // The ID is copied while the object still exists; after the reset there is nothing left to
    // ask.
    const std::string standID = stand->GetPropertyID();
    stand.reset();
    // Works only if the skill keeps the ID itself. Reading it through a stored card pointer would
    // touch the destroyed object.
    EXPECT_EQ(asRob->GetSelectedCardID(), standID);
}

// Card 21 starts on the opponent's side and is given to the owner. It does not leave the scene:
// the owner's side grows from one card to two.
TEST(VSSlutSkill, ResultChangesTheCardsSideOnItsScene) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSSlaveMaleCard", 11}}, {{"VSSlaveFemaleCard", 21}});
    world.StartPhase();
    auto action = std::make_shared<Actions::VSSlutResultAction>("VSSlutSkill", world.Instance());
    action->Init(scene->GetID(), "Card_21", world.Owner()->GetID());
    world.Receive(action);

    EXPECT_EQ(world.Card(21)->GetCardOwner(), world.Owner());
    EXPECT_EQ(scene->GetPlayerCards(world.Owner()).size(), 2u);
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSSlutHandled), 1);
    // The event must carry the received action itself, compared by pointer, so listeners can read
    // the scene, card and new owner from it.
    EXPECT_EQ(ArgumentAs<std::shared_ptr<Actions::VSSlutResultAction>>(
                  world.mEvents.Last(TurnBindFunctions::OnSkillVSSlutHandled), 0),
              action);
}

} // namespace
} // namespace VSSkillsTest

namespace VSSkillsTest {
namespace {

// ---- what the skills build ----

TEST(VSSkillRegistration, SkillsBuildTheirDialogsUnderTheScreensPropertyIDs) {
    VSWorld world;
    struct Case {
        std::string mDialogID;
        // An untyped pointer lets dialogs of unrelated classes share one table. It is only tested
        // for null, since its address need not equal that of the ComponentBase part of the same
        // object.
        const void* mHeld;
    };
    auto* audit = world.SkillOf<VSAuditSkill>("VSAuditSkill");
    auto* behead = world.SkillOf<VSBeheadSkill>("VSBeheadSkill");
    auto* rectify = world.SkillOf<VSRectifySkill>("VSRectifySkill");
    auto* slut = world.SkillOf<VSSlutSkill>("VSSlutSkill");
    auto* rob = world.SkillOf<VSRobSkill>("VSRobSkill");
    auto* inspect = world.SkillOf<VSInspectSkill>("VSInspectMaxSkill");
    // The order of the name parts is not uniform: audit, behead, rob and inspect put the skill
    // first, while rectify and slut put the dialog first. The getters run while the table is being
    // filled, so they come before the lookup below.
    const std::vector<Case> cases = {
        {"VSAuditSkill_VSAuditDialog", audit->GetVSAuditDialog()},
        {"VSAuditSkill_DiscardCardButtonSet", audit->GetVSAuditDiscardCardButtonSet()},
        {"VSBeheadSkill_VSBeheadDialog", behead->GetVSBeheadDialog()},
        {"VSRectifyDialog_VSRectifySkill", rectify->GetVSRectifyDialog()},
        {"VSSlutDialog_VSSlutSkill", slut->GetVSSlutDialog()},
        {"VSRobSkill_RobDialog", static_cast<const void*>(rob->GetRobDialog())},
        {"VSInspectMaxSkill_InspectResultDialog", inspect->GetInspectResultDialog()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDialogID);
        ComponentBase* registered =
            world.Instance()->GetKeyDictHandler()->GetRegisteredComponent(c.mDialogID, true);
        ASSERT_NE(registered, nullptr);
        EXPECT_NE(c.mHeld, nullptr);
    }
}

// Covers the fallback inside the skill: with empty makers registered, CreateActorPhase and
// CreateWaiterPhase must still return the rob phases.
TEST(VSRobSkill, WithoutAPhaseMakerTheSharedRobPhasesAreMade) {
    VSWorld world;
    world.AddScene("Temple", {{"VSBaronCard", 11}}, {{"VSBaronCard", 12}});
    world.StartPhase();
    auto* rob = world.SkillOf<VSRobSkill>("VSRobSkill");
    // Registering returns the maker that was there before, which is kept to be put back.
    auto actor = VSSkillPhaseFactory::RegisterActor(VSRobSkill::ACTOR_PHASE, {});
    auto waiter = VSSkillPhaseFactory::RegisterWaiter(VSRobSkill::WAITER_PHASE, {});
    const std::shared_ptr<TurnPhaseBase> actorPhase = rob->CreateActorPhase(world.Card(11));
    const std::shared_ptr<TurnPhaseBase> waiterPhase = rob->CreateWaiterPhase(world.Card(12));
    // The makers are shared beyond this test, so they are restored before the first ASSERT; a
    // failure there returns early and would leave later tests with empty makers.
    VSSkillPhaseFactory::RegisterActor(VSRobSkill::ACTOR_PHASE, std::move(actor));
    VSSkillPhaseFactory::RegisterWaiter(VSRobSkill::WAITER_PHASE, std::move(waiter));
    ASSERT_NE(actorPhase, nullptr);
    ASSERT_NE(waiterPhase, nullptr);
    EXPECT_EQ(actorPhase->GetClassName(), "VSSkillRobPhase");
    EXPECT_EQ(waiterPhase->GetClassName(), "VSWaitForRobPhase");
}

// The source card has HP 2 and the only opposing card HP 5, so nothing lies below the limit. The
// action must still be sent with an empty list and the event must still fire, or the phase would
// wait for a move that never comes.
TEST(VSPileCardRemoveASkill, NothingToRemoveStillEndsTheUse) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {{"VSDukeCard", 11, 2}}, {{"VSSlaveMaleCard", 21, 5}});
    world.StartPhase<SkillPileCardRemovePhase>();
    world.SkillOf<VSPileCardRemoveASkill>("VSPurgeSkill")->TriggerSkill(world.Card(11));
    world.Digest();
    const auto sent = world.Sent<Actions::VSPileCardRemoveAction>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->mRemovedCardList.empty());
    EXPECT_TRUE(scene->HasCard(world.Card(21)));
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), 1);
}

} // namespace
} // namespace VSSkillsTest
