/*
 * Checks the course of a VS match: the size of a draw, the countdown that an empty deck sets off
 * with the scoring after it, and the turn that follows a reconnect. The draw size is a plain
 * function tested by a table of cases. The countdown is played on two clients by ending turns and
 * running rounds in alternation, since each turn change has to reach the other client before its
 * state can be read. The reconnect is fed by hand into one instance, which is then stepped frame
 * by frame.
 */
#include "engine/turns/VSTurns.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/HP.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/VSGameResultDialog.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

TEST(VSDrawCardPhaseTest, OneCardInEachOfTheFirstFourTurnsAndTwoFromTheFifthWhileTheDeckLasts) {
    struct Case {
        int mDeck;
        int mTurn;
        int mExpected;
    };
    // Turns 4 and 5 pin the step from one card to two. The deck caps the result: in turn 5 a deck
    // of 1 gives 1 instead of 2, and an empty deck gives 0.
    for (const Case& c :
         {Case{10, 1, 1}, Case{10, 4, 1}, Case{10, 5, 2}, Case{1, 5, 1}, Case{10, 9, 2}, Case{0, 2, 0}}) {
        EXPECT_EQ(VSDrawCardPhase::DrawCount(c.mDeck, c.mTurn), c.mExpected)
            << "deck " << c.mDeck << " turn " << c.mTurn;
    }
}

// A single draw by each seat empties both decks, so the countdown is due as soon as seat 100
// begins its second turn.
std::vector<VSSeat> SmallDecks() {
    // Three cards in hand and one left in each deck.
    return {VSSeat{"100",
                   0,
                   true,
                   20,
                   4,
                   {{"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 2}, {"VSSlaveFemaleCard", 3}}},
            VSSeat{"200",
                   1,
                   false,
                   20,
                   4,
                   {{"VSSlaveMaleCard", 11}, {"VSPeopleFemaleCard", 12}, {"VSSlaveFemaleCard", 13}}}};
}

class VSCountdownTest : public ::testing::Test {
protected:
    // The wait before the results is a setting shared by the whole test program. The exchange
    // shortens it to 2 ticks and hands back the old value in one step, and TearDown must restore
    // that value or later tests would run with the short wait.
    void SetUp() override { mWaitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(2); }
    void TearDown() override { QVSettings::GAME_WAIT_RESULT_TIME.store(mWaitTicks); }
    int mWaitTicks = 90;
};

TEST_F(VSCountdownTest, AnEmptyDeckStartsTheCountdownAndTheVeryLastSeatEndsTheMatchScenebyScene) {
    // Temple: end-game reward 10 from 12 HP, held by 100. Cold palace: 8 of the 10 it needs. Market: no
    // end-game skill.
    VSMatchScenario match(
        SmallDecks(), {VSScene{"Temple", "0", {{"100", {{"VSDukeCard", 50}, {"VSBaronCard", 51}}}}},
                       VSScene{"ColdPalace", "0", {{"200", {{"VSGeneralCard", 60}}}}}, VSScene{"Market"}});
    // One card is prepared for each seat, matching the one card left in its deck.
    match.mDraws["100"] = {{"VSSlaveMaleCard", 4}};
    match.mDraws["200"] = {{"VSSlaveMaleCard", 14}};
    match.Run();
    ASSERT_EQ(match.Turn(0), "VSNormalTurn");
    match.EndTurn(0);
    match.Run();
    ASSERT_EQ(match.Turn(1), "VSNormalTurn");
    // Seat 200 has just drawn its last card, but that alone does not start the countdown; it
    // starts when a seat begins a turn with its deck already empty.
    EXPECT_EQ(match.Owner(1)->GetDeckCardCount(), 0);
    EXPECT_FALSE(match.Manager(0)->IsCountDownStage());
    match.EndTurn(1);
    match.Run();

    // 100 finds its deck empty: the countdown starts with 200, the seat before it, as the very last.
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_TRUE(match.Manager(client)->IsCountDownStage()) << "client " << client;
        EXPECT_EQ(match.Manager(client)->GetVeryLastPlayer(), match.Seat(client, "200"));
    }
    ASSERT_EQ(match.Turn(0), "VSCountdownTurn");
    EXPECT_EQ(match.Turn(1), "VSCountdownWaitTurn");
    // No draw from an empty deck.
    EXPECT_EQ(match.mDrawCounts.size(), 2u);
    EXPECT_EQ(match.Phase(0), "VSPresentCardPhase");
    match.EndTurn(0);
    match.Run();
    // Ending a countdown turn marks the seat as finished, and the other client has to learn of it
    // too.
    EXPECT_TRUE(match.Owner(0)->GetFinishGame());
    EXPECT_TRUE(match.Seat(1, "100")->GetFinishGame());

    ASSERT_EQ(match.Turn(1), "VSCountdownTurn");
    ASSERT_EQ(match.Turn(0), "VSCountdownWaitTurn");
    match.EndTurn(1);
    // Twelve rounds leave room for one end-game phase per scene, the result phase and its
    // shortened wait.
    match.Run(12);

    const std::vector<std::string> actor = match.History(1);
    const std::vector<std::string> expectedTail{"ScenePileEndGamePhase", "ScenePileEndGamePhase",
                                                "ScenePileEndGamePhase", "VSGetGameResultPhase"};
    // The size is asserted first because the next line steps back four entries from the end. Only
    // the tail is compared, as the history also holds the phases of the turn before the scoring.
    ASSERT_GE(actor.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(actor.end() - 4, actor.end()), expectedTail);
    const std::vector<std::string> waiter = match.History(0);
    ASSERT_GE(waiter.size(), 4u);
    EXPECT_EQ(waiter.back(), "VSWaitForGameResultPhase");
    EXPECT_EQ(std::count(waiter.begin(), waiter.end(), "ScenePileEndGameWaitPhase"), 3);

    for (const std::string& client : {std::string("100"), std::string("200")}) {
        // The missing reward is the Cold palace with 8 of 10, the missing skill the Market. The
        // texts are cut at the bracket, so the arguments are not part of the check.
        EXPECT_TRUE(match.HasTip(client, "STRING_PILE_SCENE_ENDGAME_NO_REWARD(")) << client;
        EXPECT_TRUE(match.HasTip(client, "STRING_PILE_SCENE_ENDGAME_NO_SKILL(")) << client;
    }
    for (std::size_t client = 0; client < 2; ++client) {
        VSPlayer* winner = match.Seat(client, "100");
        VSPlayer* loser = match.Seat(client, "200");
        // The 30 is the starting 20 plus the Temple's reward of 10. The result set below still
        // reports 20 as the seat's own HP, without the reward.
        EXPECT_EQ(winner->GetPlayerHP()->GetValue(), 30) << "client " << client;
        ASSERT_EQ(winner->GetEndGameRewardScenes().size(), 1u);
        EXPECT_EQ(winner->GetEndGameRewardScenes()[0]->GetPropertyID(), "Temple_0");
        ASSERT_NE(winner->GetResultSet(), nullptr) << "client " << client;
        ASSERT_NE(loser->GetResultSet(), nullptr) << "client " << client;
        EXPECT_TRUE(winner->GetResultSet()->mIsWinner);
        EXPECT_FALSE(loser->GetResultSet()->mIsWinner);
        EXPECT_EQ(winner->GetResultSet()->mSelfHP, 20);
        EXPECT_TRUE(match.Manager(client)->GetGameResultDialog()->GetShow()) << "client " << client;
    }
    // The result phases ended when the dialogs were shown.
    EXPECT_EQ(match.Owner(1)->GetCurrentPhase(), nullptr);
    EXPECT_EQ(match.Owner(0)->GetCurrentPhase(), nullptr);
}

TEST(VSReconnectTurnTest, TheFirstTurnAfterAReconnectWithTheSkipFlagStartsWithItsPresent) {
    LoadVSTables();
    auto headless = CreateVSInstance("100");
    auto* manager = dynamic_cast<VSGameplayManager*>(headless->GetGameplayManager());
    ASSERT_NE(manager, nullptr);
    ordered_json content = ordered_json::object();
    content["CurrentClassicGameState"] = "NormalStage";
    content["CountdownLastPlayer"] = "";
    content["CurrentTurnCount"] = 3;
    content["SkipFirstDrawCard"] = 1;
    content["CurrentTurn"] = "VSNormalTurn";
    content["CurrentPhase"] = "VSPresentCardPhase";
    const ordered_json init = VSMatchInitContent(
        {VSSeat{"100", 0, true, 20, 6, {{"VSSlaveMaleCard", 1}}}, VSSeat{"200", 1, false, 20, 6, {}}}, "100",
        {VSScene{"Temple"}});
    // The usual match-init content is laid over the reconnect fields, so the reconnect carries
    // both; a key present in both would end up with the init value.
    for (const auto& [key, value] : init.items()) {
        content[key] = value;
    }
    auto read = EngineActionAPIs::CreateActionFromJson(
        ClassicMatchTest::Envelope("ReconnectAction", VSGameplayManager::NAME, content), headless.get(), 1);
    ASSERT_NE(read, nullptr);
    {
        // The action is digested directly here and not by a frame, so the test takes the engine
        // state lock itself. The block releases it before the frames are stepped.
        std::lock_guard<std::recursive_mutex> lock(headless->GetEngineStateMutex());
        manager->DigestOneAction(read, 1);
    }
    for (int frame = 0; frame < 4; ++frame) {
        headless->StepFrame();
    }
    auto* owner = dynamic_cast<VSPlayer*>(manager->GetOwner());
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->GetCurrentTurn(), nullptr);
    EXPECT_EQ(owner->GetCurrentTurn()->GetClassName(), "VSNormalTurn");
    std::vector<std::string> history;
    for (const auto& phase : *owner->GetCurrentTurnPhaseHistory()) {
        history.push_back(phase->GetClassName());
    }
    // The whole history is compared, so a draw phase before the present would fail the test.
    EXPECT_EQ(history, std::vector<std::string>{"VSPresentCardPhase"});
    // The flag is used up by this one turn; left set, it would still be there for a later one.
    EXPECT_FALSE(manager->GetSkipFirstDrawCard());
    // The manager and owner pointers above do not keep the instance alive and must not be used
    // from here on.
    headless.reset();
    PalaceTest::DeleteHeadlessInstances();
}

} // namespace
