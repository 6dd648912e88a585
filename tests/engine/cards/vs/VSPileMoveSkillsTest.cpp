/*
 * Drives card-move skills through their three stages: the attributes they load with, the phase a
 * client builds once the skill is queued, and the effect of a result action when it arrives.
 * VSWorld stands in for the whole game and records phase-maker calls and delivered events, so the
 * checks can read mMakers and mEvents instead of looking inside phases. Within a test, cards are
 * dealt before a result names them, and StartPhase comes before SkillQueued or Receive.
 */
#include "engine/cards/vs/VSPileMoveSkills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardState.h"
#include "engine/cards/SkillCondition.h"
#include "tests/engine/cards/VSSkillsTestSupport.h"

namespace VSSkillsTest {
namespace {

// Cards are matched by address, so another card of the same class does not count as held, and an
// empty pile gives false.
bool PileHolds(ICardPileBase* pile, const CardBase* card) {
    for (ICard* held : pile->GetPlayerCards(nullptr)) {
        if (held == card) {
            return true;
        }
    }
    return false;
}

// ---- configuration ----

TEST(VSPileMoveSkills, ShippedAttributesConfigureEachSkill) {
    // Both heal IDs resolve to VSHealSkill and both inspect IDs to VSInspectSkill, so within each
    // pair the attributes alone tell the skills apart.
    VSWorld world;
    EXPECT_EQ(world.SkillOf<VSHealSkill>("VSHealSkill")->GetIncreaseHP(), 1);
    EXPECT_EQ(world.SkillOf<VSHealSkill>("VSGreatHealSkill")->GetIncreaseHP(), 2);
    EXPECT_EQ(world.SkillOf<VSInspectSkill>("VSInspectRandomSkill")->GetInspectType(),
              VSInspectSkill::InspectType::Random);
    EXPECT_EQ(world.SkillOf<VSInspectSkill>("VSInspectMaxSkill")->GetInspectType(),
              VSInspectSkill::InspectType::MaxHP);
    EXPECT_EQ(world.SkillOf<VSRespectSkill>("VSRespectSkill")->mIncreaseHP, 10);
    EXPECT_EQ(world.SkillOf<VSAssassinateSkill>("VSAssassinateSkill")->mIncreaseHP, 10);
    EXPECT_EQ(world.SkillOf<VSPeopleRageSkill>("VSPeopleRageSkill")->mIncreaseHP, 10);
}

// A foreign key such as mRewardHP must not fail the load or leak its 30 into the heal, which stays
// at 0. The second case shows that spaces around a value and empty entries are tolerated and that
// a negative sign survives.
TEST(VSPileMoveSkills, HealReadsOnlyItsOwnKey) {
    VSWorld world;
    struct Case {
        std::string mAttributes;
        int mExpected;
    };
    for (const Case& c :
         {Case{"mRewardHP:30;UnAvailablePlayers:'self'", 0}, Case{"mIncreaseHP: -3 ;;", -3}}) {
        SCOPED_TRACE(c.mAttributes);
        VSHealSkill heal("HealUnderTest", world.Instance());
        heal.InitAttributes(c.mAttributes);
        EXPECT_EQ(heal.GetIncreaseHP(), c.mExpected);
        // Both cases share one world and one component name, so the first skill is given up before
        // the second is built under that name.
        heal.SelfDelete();
    }
}

// ---- which phase each client builds ----

struct PhaseCase {
    std::string mSkillID;
    bool mOwnersCard;
    std::string mPhaseClass;
    bool mIsActor;
    // For waiting phases: whether they wait for the opponent (else for the owner seat).
    bool mWaitsForOpponent;
};

TEST(VSPileMoveSkills, EachClientBuildsThePhaseOfItsSide) {
    // The side that owns the card usually decides between acting and waiting, but the two heal
    // rows expect the same action phase with mIsActor true for both sides, and the shame rows swap
    // the roles.
    const std::vector<PhaseCase> cases = {
        {"VSExpeditionSkill", true, "VSExpeditionActionPhase", true, false},
        {"VSExpeditionSkill", false, "VSExpeditionTargetedPhase", false, true},
        {"VSHealSkill", true, "SkillVSHealActionPhase", true, false},
        {"VSHealSkill", false, "SkillVSHealActionPhase", true, false},
        {"VSInspectRandomSkill", true, "SkillVSInspectPhase", true, false},
        {"VSInspectRandomSkill", false, "VSInspectTargetedPhase", false, true},
        {"VSRespectSkill", false, "SkillVSRespectActionWaitPhase", false, true},
        {"VSReviveSkill", true, "VSReviveActionPhase", true, false},
        {"VSReviveSkill", false, "VSReviveWaitPhase", false, true},
        // Discard-enter skills: the waiting side waits for its owner seat's next seat.
        {"VSAssassinateSkill", true, "SkillVSAssassinateActionPhase", true, false},
        {"VSAssassinateSkill", false, "SkillVSAssassinateWaitPhase", false, true},
        {"VSPeopleRageSkill", false, "SkillVSPeopleRageActionWaitPhase", false, true},
        // Shame is reversed: the card owner's client waits, the opponent's acts.
        {"VSShameSkill", true, "SkillVSShameActionWaitPhase", false, true},
        {"VSShameSkill", false, "SkillVSShameActionPhase", true, false},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.mSkillID + (c.mOwnersCard ? " owner's card" : " opponent's card"));
        VSWorld world;
        CardBase* card = world.Deal(c.mOwnersCard ? world.Owner() : world.Opponent(), 30, "VSSlaveMaleCard");
        world.StartPhase();
        auto* skill = world.SkillOf<QueuedSkillBase>(c.mSkillID);
        ASSERT_NE(skill, nullptr);
        skill->SkillQueued(card, 0);
        ASSERT_EQ(world.mMakers.mCalls.size(), 1u);
        const MakerCall& call = world.mMakers.mCalls[0];
        EXPECT_EQ(call.mPhaseClass, c.mPhaseClass);
        EXPECT_EQ(call.mIsActor, c.mIsActor);
        EXPECT_EQ(call.mSourceCard, card);
        // Only waiting phases have their awaited player checked. In actor rows mWaitsForOpponent
        // is never read, so the false there carries no meaning.
        if (!c.mIsActor) {
            EXPECT_EQ(call.mActingPlayer, c.mWaitsForOpponent ? world.Opponent() : world.Owner());
        }
    }
}

TEST(VSPileMoveSkills, SceneEnterAndDiscardEnterSkillsApplyToTheirMovesOnly) {
    VSWorld world;
    ScenePileBase* scene = world.AddScene("Temple", {}, {});
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    // Both moves take the same card out of the same hand, which leaves the destination pile as the
    // one thing that can change the answer.
    PileMoveSkillCondition toScene(world.Owner()->GetHandCardPile(), scene, card);
    PileMoveSkillCondition toDiscard(world.Owner()->GetHandCardPile(), world.Owner()->GetDiscardPile(), card);
    auto* heal = world.SkillOf<SkillBase>("VSHealSkill");
    auto* rage = world.SkillOf<SkillBase>("VSPeopleRageSkill");
    EXPECT_TRUE(heal->IsSkillActivated(&toScene));
    EXPECT_FALSE(heal->IsSkillActivated(&toDiscard));
    EXPECT_TRUE(rage->IsSkillActivated(&toDiscard));
    EXPECT_FALSE(rage->IsSkillActivated(&toScene));
}

// ---- results ----

TEST(VSExpeditionSkill, ResultFlagChoosesTheEvent) {
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success);
        VSWorld world;
        world.StartPhase();
        auto action =
            std::make_shared<Actions::VSExpeditionResultAction>("VSExpeditionSkill", world.Instance());
        // The flag travels inside the action and picks one of two events. Counting both in a fresh
        // world proves that exactly one of them fires, and fires once.
        action->Init(success);
        world.Receive(action);
        EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSExpeditionSuccess), success ? 1 : 0);
        EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSExpeditionFail), success ? 0 : 1);
    }
}

TEST(VSInspectSkill, InspectedCardIsFrozenUntilItsOwnersTurnEnds) {
    VSWorld world;
    world.StartPhase();
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    auto action = std::make_shared<Actions::VSInspectResultAction>("VSInspectRandomSkill", world.Instance());
    // The action carries a property ID and base info, not a card pointer. Getting the same card
    // back as argument 0 below shows that the dealt card was found again.
    action->Init(Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()});
    world.Receive(action);

    EXPECT_TRUE(card->HasState(CardState::Frozen));
    ASSERT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillInspectResult), 1);
    const TurnArgumentList arguments = world.mEvents.Last(TurnBindFunctions::OnSkillInspectResult);
    EXPECT_EQ(ArgumentAs<CardBase*>(arguments, 0), card);
    EXPECT_EQ(ArgumentAs<const ClassicCardBaseInfo*>(arguments, 1), card->GetCardBaseInfo());
    // Frozen is tied to the end of the turn: a reset for a pile update passes it by, and the
    // YourTurnEnd reset removes it.
    card->ResetCardState(CardStateResetPoint::CardPileStatusUpdate);
    EXPECT_TRUE(card->HasState(CardState::Frozen));
    card->ResetCardState(CardStateResetPoint::YourTurnEnd);
    EXPECT_FALSE(card->HasState(CardState::Frozen));
}

// Listeners receive the event with a null card instead of no event, so a handler has to accept
// null in argument 0.
TEST(VSInspectSkill, ResultWithoutACardStillDeliversTheEvent) {
    VSWorld world;
    world.StartPhase();
    auto action = std::make_shared<Actions::VSInspectResultAction>("VSInspectMaxSkill", world.Instance());
    action->Init(Actions::CardRawInfo{});
    world.Receive(action);
    ASSERT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillInspectResult), 1);
    EXPECT_EQ(ArgumentAs<CardBase*>(world.mEvents.Last(TurnBindFunctions::OnSkillInspectResult), 0), nullptr);
}

TEST(VSReviveSkill, FilterRefusesRoyalAndHiddenCards) {
    VSWorld world;
    auto* revive = world.SkillOf<VSReviveSkill>("VSReviveSkill");
    CardBase* royal = world.Deal(world.Owner(), 30, "VSKingCard");
    CardBase* commoner = world.Deal(world.Owner(), 31, "VSPeopleFemaleCard");
    CardBase* hidden = world.Deal(world.Owner(), 32, "VSSlaveMaleCard");
    // Hidden is a state added at run time rather than a trait of the class, so the filter has to
    // look at the card's current states as well as its kind.
    hidden->AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    EXPECT_FALSE(revive->IsCardValid(royal));
    EXPECT_TRUE(revive->IsCardValid(commoner));
    EXPECT_FALSE(revive->IsCardValid(hidden));
    EXPECT_FALSE(revive->IsCardValid(nullptr));
}

TEST(VSReviveSkill, ResultDeliversTheRevivedCardOrNone) {
    VSWorld world;
    world.StartPhase();
    CardBase* card = world.Deal(world.Owner(), 30, "VSSlaveMaleCard");
    // Both results go through one world, so the count after the loop is 2 while Last gives the
    // latest. A result without an ID delivers null in place of a card.
    for (const std::string& id : {card->GetPropertyID(), std::string()}) {
        auto action = std::make_shared<Actions::VSReviveResultAction>("VSReviveSkill", world.Instance());
        action->Init(id);
        world.Receive(action);
        EXPECT_EQ(ArgumentAs<CardBase*>(world.mEvents.Last(TurnBindFunctions::OnSkillVSReviveResult), 0),
                  id.empty() ? nullptr : card);
    }
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSReviveResult), 2);
}

TEST(VSAssassinateSkill, OnlyTheActionPhasesClientMovesTheVictim) {
    for (const bool acting : {true, false}) {
        SCOPED_TRACE(acting);
        VSWorld world;
        // Card 21 starts in the scene and the action names it Card_21. Both clients receive the
        // same action, but only the one running SkillVSAssassinateActionPhase puts the card in the
        // opponent's discard pile and raises the handled event; on the other, neither happens.
        ScenePileBase* scene = world.AddScene("Temple", {}, {{"VSSlaveMaleCard", 21}});
        if (acting) {
            world.StartPhase<SkillVSAssassinateActionPhase>();
        } else {
            world.StartPhase();
        }
        auto action =
            std::make_shared<Actions::VSPileCardRemoveAction>("VSAssassinateSkill", world.Instance());
        action->Init(scene->GetID(), {"Card_21"});
        world.Receive(action);
        EXPECT_EQ(PileHolds(world.Opponent()->GetDiscardPile(), world.Card(21)), acting);
        EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), acting ? 1 : 0);
    }
}

TEST(VSAssassinateSkill, RemovalNamingNoPileEndsAtOnce) {
    VSWorld world;
    // A plain phase is enough here. Unlike the non-acting case above, a removal that lists no
    // cards raises the handled event without SkillVSAssassinateActionPhase.
    world.StartPhase();
    auto action = std::make_shared<Actions::VSPileCardRemoveAction>("VSAssassinateSkill", world.Instance());
    action->Init("", {});
    world.Receive(action);
    EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSPileCardRemoveHandled), 1);
}

} // namespace
} // namespace VSSkillsTest
