/*
 * Checks how cards lying on a scene gain and lose HP through a buff, and which reward action a
 * settlement or end-game skill produces from the HP each seat has there. A test deals cards to a
 * seat, moves them with the fixture's helpers, which digest the move before returning, and then
 * reads card HP or the action. The number given to Deal becomes the card's ID, so 4 is looked up
 * as Card_4, and a card must be dealt before it is played. Settlement and end-game rewards are
 * examined as actions and not applied to a player's HP here.
 */
#include "engine/cards/vs/SceneBuffSkill.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/SceneActions.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/SceneEndGameSkill.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/cards/PileTestSupport.h"
#include "tests/engine/cards/SkillTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace SkillTest {
namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;

// GetCardHP hands its result back through the argument; this wrapper lets the value be used inside
// an expectation.
int TotalHP(const ICard* card) {
    int hp = 0;
    card->GetCardHP(hp);
    return hp;
}

// A VS board on the owner seat's client, with the shipped skill objects of the instance.
class SceneSkillsTest : public ::testing::Test {
protected:
    // The owner seat's turn waits in a present phase while the cards move, as it does in a match.
    void SetUp() override {
        mWorld.StartOwnerTurn({mWorld.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd})});
    }
    void TearDown() override { QVExceptionWorker::RestException(); }

    // Gives null both for an unknown ID and for a skill of another type, so callers assert on the
    // result before using it. The skill stays owned by the instance's dictionary.
    template <class T>
    T* ShippedSkill(const std::string& skillID) {
        auto it = mWorld.Instance()->GetSkillDict()->find(skillID);
        return it == mWorld.Instance()->GetSkillDict()->end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    // Moves the seat's hand cards (ID and class; another seat's hand holds them face down here) onto the
    // scene as one received move.
    void Play(PlayerBase* seat, ScenePileBase* scene,
              const std::vector<std::pair<std::string, std::string>>& cards) {
        std::vector<Actions::CardRawInfo> raw;
        // The card info is built from the class name the caller gives, not read from the card, so
        // the same helper serves the other seat's face-down cards.
        for (const auto& [id, cardClass] : cards) {
            raw.push_back(Actions::CardRawInfo{
                id, ClassicCardInfoReader::GetCardInfo(CardClassFullName(cardClass), 1)});
        }
        mWorld.FireRawMove(seat->GetHandCardPile(), scene->GetID(), raw);
        mWorld.Digest();
    }
    // Unlike Play, this takes the info from the card objects themselves, so it suits cards whose
    // class this client already knows, such as those lying on a scene.
    void MoveRaw(CardPileBase* from, const std::string& toID, const std::vector<CardBase*>& cards) {
        std::vector<Actions::CardRawInfo> raw;
        for (CardBase* card : cards) {
            raw.push_back(Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()});
        }
        mWorld.FireRawMove(from, toID, raw);
        mWorld.Digest();
    }
    CardBase* Card(const std::string& id) { return CardUtil::GetCard(id, mWorld.Instance()); }

    // The actions this thread queued for local digestion, taken out of the queues.
    std::vector<Actions::EngineActionPtr> TakeClientActions() {
        // Dispatching comes first because it passes this thread's actions on to the queue that is
        // then emptied; extracting alone could miss them.
        mWorld.Instance()->GetActionManager()->DispatchThreadActions();
        return mWorld.Instance()->GetActionManager()->ExtractClientQueue();
    }

    PileTest::PileWorld mWorld{PileTest::PileWorldOptions{true, 2, 10}};
};

TEST_F(SceneSkillsTest, BuffRewardsTheEnteringCardsItsFilterSelectsAndTakesItBackOnLeaving) {
    auto* buff = ShippedSkill<SceneBuffSkill>("BarracksBuff");
    ASSERT_NE(buff, nullptr);
    ASSERT_EQ(buff->GetRewardHP(), 2);
    ScenePileBase* barracks = mWorld.AddScene("Barracks");
    mWorld.Deal(mWorld.Owner(), 1, "VSGuardCard");
    mWorld.Deal(mWorld.Owner(), 2, "VSMaidCard");
    // Both values are read while the cards are still in hand, so they hold no buff.
    const int guardHP = TotalHP(Card("Card_1"));
    const int maidHP = TotalHP(Card("Card_2"));

    // One move, two cards: only the military card passes the barracks' filter.
    Play(mWorld.Owner(), barracks, {{"Card_1", "VSGuardCard"}, {"Card_2", "VSMaidCard"}});
    EXPECT_EQ(TotalHP(Card("Card_1")), guardHP + 2);
    EXPECT_EQ(TotalHP(Card("Card_2")), maidHP);

    // Leaving has to apply the filter as well: the guard gives back its 2, while a maid charged
    // without that test would end 2 below her starting HP.
    MoveRaw(barracks, mWorld.Owner()->GetHandCardPile()->GetID(), {Card("Card_1"), Card("Card_2")});
    EXPECT_EQ(TotalHP(Card("Card_1")), guardHP) << "the buff leaves with the card";
    EXPECT_EQ(TotalHP(Card("Card_2")), maidHP) << "nothing is taken from a card the buff never gave to";
}

TEST_F(SceneSkillsTest, BuffWithoutRewardChangesNothingAndAnUnselectedLeavingCardKeepsItsHP) {
    // A buff whose filter refuses the owner's cards, called by hand on cards that lie on a scene.
    SceneBuffSkill skill("TestBuff", mWorld.Instance());
    // This skill is a local object outside the instance's dictionary, so the test calls its enter
    // and leave handlers directly.
    skill.InitAttributes("mRewardHP:3;UnAvailablePlayers:'self'");
    ScenePileBase* court = mWorld.AddScene("Court");
    mWorld.Deal(mWorld.Owner(), 3, "VSGeneralCard");
    Play(mWorld.Owner(), court, {{"Card_3", "VSGeneralCard"}});
    // Read after the card has entered, so whatever the move itself did to its HP is already part
    // of the baseline.
    const int before = TotalHP(Card("Card_3"));
    skill.OnCardEnterScene({Card("Card_3")}, court);
    EXPECT_EQ(TotalHP(Card("Card_3")), before);

    // Stands in for a reward the skill did not give. If leaving ignored the filter, the 3 would be
    // taken off again and the HP would fall back to the baseline.
    Card("Card_3")->AddCardHP(3);
    skill.OnCardLeaveScene({Card("Card_3")}, court);
    EXPECT_EQ(TotalHP(Card("Card_3")), before + 3) << "the filter's player test refuses the owner's card";
}

TEST_F(SceneSkillsTest, SettlementRewardsTheOnlyStrongestPlayerAndNobodyOnATie) {
    auto* settlement = ShippedSkill<SceneSettlementSkill>("Settlement12");
    ASSERT_NE(settlement, nullptr);
    ScenePileBase* treasury = mWorld.AddScene("Treasury");
    mWorld.Deal(mWorld.Owner(), 4, "VSGeneralCard");
    Play(mWorld.Owner(), treasury, {{"Card_4", "VSGeneralCard"}});

    // This Start returns its action to the caller, whereas the end-game skill's action has to be
    // fetched from the queue.
    std::shared_ptr<Actions::SceneSettlementAction> action = settlement->Start(treasury, mWorld.Owner());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->mTargetID, treasury->GetID());
    EXPECT_EQ(action->mHPReward, 12);
    EXPECT_EQ(action->mPlayerID, "1001");
    EXPECT_EQ(action->mSceneID, treasury->GetID());
    EXPECT_EQ(settlement->CreateExtraActorPhase(treasury), nullptr);
    EXPECT_EQ(settlement->CreateExtraWaiterPhase(treasury, mWorld.Seat(1)), nullptr);

    mWorld.Deal(mWorld.Seat(1), 5, "VSGeneralCard");
    Play(mWorld.Seat(1), treasury, {{"Card_5", "VSGeneralCard"}});
    // Pins the premise of the tie: both seats have one card of the same class on the scene.
    ASSERT_EQ(treasury->GetTotalHP(mWorld.Owner()), treasury->GetTotalHP(mWorld.Seat(1)));
    // The capture must exist before Start runs, or the log line would be missed.
    PalaceTest::LogLineCapture log;
    action = settlement->Start(treasury, mWorld.Owner());
    // A tie still returns an action, with a reward of 0 instead of 12.
    EXPECT_EQ(action->mHPReward, 0);
    EXPECT_EQ(action->mPlayerID, "");
    EXPECT_TRUE(log.Has("No highest HP player, no scene settlement reward"));
    EXPECT_FALSE(settlement->IsSkillActivated(nullptr));
}

TEST_F(SceneSkillsTest, EndGameSkillNeedsItsActivationHPAndSendsTheRewardOfTheStrongest) {
    auto* endGame = ShippedSkill<SceneEndGameSkill>("TempleEndGame");
    ASSERT_NE(endGame, nullptr);
    ASSERT_EQ(endGame->GetActivatedHP(), 12);
    ASSERT_EQ(endGame->GetRewardHP(), 10);
    ScenePileBase* temple = mWorld.AddScene("Temple");
    mWorld.Deal(mWorld.Owner(), 6, "VSGeneralCard");
    mWorld.Deal(mWorld.Owner(), 7, "VSEunuchCard");
    Play(mWorld.Owner(), temple, {{"Card_6", "VSGeneralCard"}, {"Card_7", "VSEunuchCard"}});

    // Built once, before the HP is changed, yet it serves both checks below: activation follows
    // the scene's current total, not a value copied here.
    const VSEndGameSkillCondition onTemple(temple);
    // Sets the second card to whatever brings the total to 11, one short of activation, without
    // relying on the classes' own HP. The single point added afterwards makes 12 and shows that
    // the limit itself counts.
    Card("Card_7")->SetCardHP(12 - TotalHP(Card("Card_6")) - 1);
    ASSERT_EQ(temple->GetTotalHP(), 11);
    EXPECT_FALSE(endGame->IsSkillActivated(&onTemple));
    Card("Card_7")->AddCardHP(1);
    ASSERT_EQ(temple->GetTotalHP(), 12);
    EXPECT_TRUE(endGame->IsSkillActivated(&onTemple));
    // Two refusals: a condition of another kind, and an end-game condition that carries no scene.
    ConditionSet others;
    EXPECT_FALSE(endGame->IsSkillActivated(&others.mPileHold));
    EXPECT_FALSE(endGame->IsSkillActivated(&others.mEndGame)) << "no scene";

    using RewardType = Actions::SceneEndGameRewardAction::EndGameRewardType;
    // Empties the queue of anything left by playing the cards, so that the count of one below
    // covers Start alone.
    TakeClientActions();
    endGame->Start(temple);
    std::vector<Actions::EngineActionPtr> sent = TakeClientActions();
    ASSERT_EQ(sent.size(), 1u);
    auto reward = std::dynamic_pointer_cast<Actions::SceneEndGameRewardAction>(sent.front());
    ASSERT_NE(reward, nullptr);
    // The action is addressed to the skill by its ID; the rewarded player and the scene travel in
    // fields of their own.
    EXPECT_EQ(reward->mTargetID, "TempleEndGame");
    EXPECT_EQ(reward->mTargetPlayerID, "1001");
    EXPECT_EQ(reward->mTargetSceneID, temple->GetID());
    EXPECT_EQ(reward->mRewardType, RewardType::Normal);

    mWorld.Deal(mWorld.Seat(1), 8, "VSGeneralCard");
    mWorld.Deal(mWorld.Seat(1), 9, "VSEunuchCard");
    Play(mWorld.Seat(1), temple, {{"Card_8", "VSGeneralCard"}, {"Card_9", "VSEunuchCard"}});
    // The owner's second card had its HP edited above, so equal classes would not be enough for a
    // tie. Copying that value brings both seats to the same total.
    Card("Card_9")->SetCardHP(TotalHP(Card("Card_7")));
    ASSERT_EQ(temple->GetTotalHP(mWorld.Owner()), temple->GetTotalHP(mWorld.Seat(1)));
    // The equal totals still send exactly one action, and its type carries the outcome.
    endGame->Start(temple);
    sent = TakeClientActions();
    ASSERT_EQ(sent.size(), 1u);
    reward = std::dynamic_pointer_cast<Actions::SceneEndGameRewardAction>(sent.front());
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->mRewardType, RewardType::NoRewardHPEqual);
}

} // namespace
} // namespace SkillTest
