// The search-tree family: states from a Classic match, present actions, final states, expectation and
// risk, and the informer's guess table.

#include "engine/ai/ACSearchTree.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ai/AIClientManager.h"
#include "engine/ai/AIUtils.h"
#include "engine/turns/ClassicModePlayer.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/engine/match/stats/StatsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;

ACClassicState HandOf(std::vector<std::pair<int, int>> indexAndType) {
    ACClassicState state;
    for (const auto& [index, type] : indexAndType) {
        state.mOwner.mCardDict[index] = std::make_shared<ACClassicCard>(nullptr, type);
    }
    state.mDiscardPile[7] = 0;
    return state;
}

TEST(ACSearchTreeTest, PresentingACardMovesItFromAHandCopyToTheDiscard) {
    const ACClassicState start = HandOf({{1, 7}, {2, 9}});
    ACPresentCardAction action(nullptr, 1, nullptr);
    const ACStateProbabilityList next = action.NextStates(start);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_DOUBLE_EQ(next[0].mProb, 1.0);
    EXPECT_EQ(next[0].mState->mDiscardPile.at(7), 1);
    EXPECT_TRUE(next[0].mState->IsDiscarded(7));
    ASSERT_EQ(next[0].mState->mOwner.mCardDict.size(), 1u);
    EXPECT_EQ(next[0].mState->mOwner.mCardDict.begin()->second->mTypeID, 9);
    // The state it started from is unchanged, and the copy shares the remaining card object.
    EXPECT_EQ(start.mDiscardPile.at(7), 0);
    EXPECT_FALSE(start.IsDiscarded(7));
    EXPECT_EQ(start.mOwner.mCardDict.size(), 2u);
    EXPECT_EQ(next[0].mState->mOwner.mCardDict.at(2), start.mOwner.mCardDict.at(2));
}

// An action with fixed next states and, optionally, children.
class FixedAction : public ACActionBase {
public:
    FixedAction(ACStateProbabilityList next, std::optional<ACActionList> children)
        : ACActionBase(nullptr), mNext(std::move(next)), mChildren(std::move(children)) {}
    void Execute() override {}
    ACStateProbabilityList NextStates(const ACClassicState&) override { return mNext; }
    std::optional<ACActionList> ChildActions(const ACClassicState&) override { return mChildren; }
    std::string GetDebugInfo() override { return "fixed"; }
    std::string GetClassName() const override { return "FixedAction"; }

    ACStateProbabilityList mNext;
    std::optional<ACActionList> mChildren;
};

std::shared_ptr<ACClassicState> WithOwnerHP(int hp) {
    auto state = std::make_shared<ACClassicState>();
    state->mOwner.mPlayerHP = hp;
    return state;
}

TEST(ACSearchTreeTest, FinalStatesCombineNextStatesWithTheirChildren) {
    ACClassicState start;
    // Without children: exactly the next states.
    FixedAction leaf({{WithOwnerHP(1), 0.25}, {WithOwnerHP(3), 0.75}}, std::nullopt);
    const ACStateProbabilityList leafFinals = leaf.FinalStates(start);
    ASSERT_EQ(leafFinals.size(), 2u);
    EXPECT_EQ(leafFinals[1].mState->mOwner.mPlayerHP, 3);
    // With an empty child list: nothing.
    FixedAction barren({{WithOwnerHP(1), 1.0}}, ACActionList{});
    EXPECT_TRUE(barren.FinalStates(start).empty());
    // Every next state times every child's finals.
    auto child = std::make_shared<FixedAction>(
        ACStateProbabilityList{{WithOwnerHP(10), 0.5}, {WithOwnerHP(20), 0.5}}, std::nullopt);
    FixedAction parent({{WithOwnerHP(0), 0.4}, {WithOwnerHP(0), 0.6}}, ACActionList{child});
    const ACStateProbabilityList finals = parent.FinalStates(start);
    ASSERT_EQ(finals.size(), 4u);
    EXPECT_DOUBLE_EQ(finals[0].mProb, 0.2);
    EXPECT_DOUBLE_EQ(finals[3].mProb, 0.3);
    // Scores are the owner's HP here (empty hands, no deck): SE = 0.5 x 10 + 0.5 x 20.
    EXPECT_DOUBLE_EQ(parent.GetSE(start, nullptr), 15.0);
    // SR around the plain mean 15: 4 states of distance 5, total probability 1.
    EXPECT_DOUBLE_EQ(parent.GetSR(start, nullptr), 25.0);
    FixedAction single({{WithOwnerHP(42), 1.0}}, std::nullopt);
    EXPECT_DOUBLE_EQ(single.GetSR(start, nullptr), 0.0);
}

TEST(ACSearchTreeTest, TheInformerGuessesFromTheTable) {
    const ACEunuchSkillAction::GuessTable table{{"KingCard", 2}, {"MaidCard", 8}};
    EXPECT_NEAR(ACEunuchSkillAction::GuessProb(table, "KingCard", 3), 1.0 - std::pow(0.8, 3), 1e-12);
    EXPECT_NEAR(ACEunuchSkillAction::GuessProb(table, "KingCard", 3), 0.488, 1e-12);
    EXPECT_DOUBLE_EQ(ACEunuchSkillAction::GuessProb(table, "DukeCard", 3), 0.0);
}

// ---- states from a live match ----

class SearchTreeMatchTest : public ClassicMatchTest::ClassicMatchFixture {
protected:
    void SetUp() override {
        StatsTest::EnsureTables();
        ClassicMatchFixture::SetUp();
        SetUpMatch();
    }
};

TEST_F(SearchTreeMatchTest, TheStateModelsTheOwnerItsRivalsAndTheDeckDescription) {
    AIClientManager core(Instance());
    core.SyncState();
    ASSERT_NE(core.mCurrentState, nullptr);
    const ACClassicState& state = *core.mCurrentState;
    EXPECT_EQ(static_cast<PlayerBase*>(state.mOwner.mPlayer), SeatOf("1001"));
    EXPECT_EQ(state.mOwner.mCardDict.size(), 2u);
    EXPECT_FALSE(state.mAlly.has_value());
    ASSERT_EQ(state.rivals.size(), 2u);
    EXPECT_EQ(static_cast<PlayerBase*>(state.rivals[0].mPlayer), SeatOf("1002"));
    EXPECT_EQ(state.mOwner.mPlayerHP, 20);
    // The deck description: 2 Kings and 6 Maids, none discarded.
    EXPECT_EQ(state.mDeck.at(StatsTest::King()->mTypeID), 2);
    EXPECT_EQ(state.mDeck.at(StatsTest::Maid()->mTypeID), 6);
    EXPECT_FALSE(state.IsDiscarded(StatsTest::King()->mTypeID));
    EXPECT_EQ(state.GetACPlayer(SeatOf("1003")), &state.rivals[1]);
    EXPECT_EQ(state.GetACPlayer(SeatOf("1001")), &state.mOwner);

    // Other seats' hands are worth the deck's static HP times min(hand size, 2).
    const int deckHP = 2 * StatsTest::King()->mHP + 6 * StatsTest::Maid()->mHP;
    EXPECT_EQ(state.rivals[0].HandHP(Instance(), state), deckHP * 2);
    EXPECT_EQ(state.rivals[1].HandHP(Instance(), state), deckHP * 1);

    // One present action per card of the owner's hand; a King is no informer, so it expands into nothing.
    const ACActionList presents = ACPresentCardAction::SiblingActions(state, Instance());
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0]->GetDebugInfo(), "{ player: 1001, cardIndex: 1 }");
    EXPECT_TRUE(presents[0]->FinalStates(state).empty());

    // Only the informer start phase has search actions.
    EXPECT_FALSE(AIUtils::PhaseToActions(nullptr, state, Instance()).has_value());

    PalaceTest::LogCapture log;
    core.LogACAction(*presents[0]);
    EXPECT_TRUE(log.Has("ACAction selected: ACPresentCardAction, details: { player: 1001, cardIndex: 1 }"));
    core.ParseSettings();
    EXPECT_DOUBLE_EQ(core.mDifficulty, 0.0);
}

TEST_F(SearchTreeMatchTest, InformerAlternativesCoverEveryRivalHoldingACardAndEveryCategory) {
    ACClassicState state(Instance());
    const ACActionList actions = ACEunuchSkillAction::SiblingActions(state, Instance());
    const size_t categories = mHeadless->GetCategoryIconDict().size();
    ASSERT_GT(categories, 0u);
    EXPECT_EQ(actions.size(), 2 * categories);
    auto* first = dynamic_cast<ACEunuchSkillAction*>(actions.front().get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mTarget, SeatOf("1002"));
    EXPECT_EQ(first->GetDebugInfo().rfind("{ owner: 1001, target: 1002, category: ", 0), 0u);
}

} // namespace
