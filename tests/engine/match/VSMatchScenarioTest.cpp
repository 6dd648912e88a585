// Scripted VS matches over the envelope relay: every client runs its own VS manager from the set-up the
// server sends it, and the test plays the server's part for the draws.

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ai/ACDecisions.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "engine/turns/vs/VSTurns.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// Cards without skills, so only the turn flow and the scenes act: base HP 4, 3 and 2.
const std::string SLAVE_MALE = "VSSlaveMaleCard";
const std::string PEOPLE_FEMALE = "VSPeopleFemaleCard";
const std::string SLAVE_FEMALE = "VSSlaveFemaleCard";

std::vector<VSSeat> TwoSeats(int deckCount = 10) {
    return {
        VSSeat{"100", 0, true, 20, deckCount, {{SLAVE_MALE, 1}, {PEOPLE_FEMALE, 2}, {SLAVE_FEMALE, 3}}},
        VSSeat{"200", 1, false, 20, deckCount, {{SLAVE_MALE, 11}, {PEOPLE_FEMALE, 12}, {SLAVE_FEMALE, 13}}}};
}

VSPresentCardPhase* PresentPhase(VSMatchScenario& match, std::size_t client) {
    return dynamic_cast<VSPresentCardPhase*>(match.Owner(client)->GetCurrentPhase().get());
}

TEST(VSMatchScenarioTest, PresentsChainUnderAFallingLimitAndSeizePowerIsOfferedBeforeTheThirdPresent) {
    VSMatchScenario match(TwoSeats(), {VSScene{"Temple"}, VSScene{"ColdPalace"}});
    match.mDraws["100"] = {{SLAVE_MALE, 4}};
    match.Run();

    ASSERT_EQ(match.Turn(0), "VSNormalTurn");
    EXPECT_EQ(match.Turn(1), "VSWaitTurn");
    ASSERT_EQ(match.mDrawCounts.size(), 1u);
    EXPECT_EQ(match.mDrawCounts[0], (std::pair<std::string, int>{"100", 1}));
    EXPECT_EQ(match.Owner(0)->GetHandCardCount(), 4);
    EXPECT_EQ(match.Seat(1, "100")->GetHandCardCount(), 4);
    EXPECT_EQ(match.Owner(0)->GetDeckCardCount(), 6);

    VSPresentCardPhase* first = PresentPhase(match, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPhaseCount(), 1);
    SeizePowerButton* seize = match.Owner(0)->GetVSOwnerPlayerSet()->GetSeizePowerButton();
    EXPECT_TRUE(seize->GetShow());
    EXPECT_FALSE(seize->GetDisable());
    EXPECT_TRUE(match.Owner(0)->GetOwnerPlayerSet()->GetTurnEndButton()->GetShow());

    match.Present(0, 1, "Temple_0");
    match.Run();
    VSPresentCardPhase* second = PresentPhase(match, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPhaseCount(), 2);
    EXPECT_EQ(second->mLimitedCardHP, 4);
    EXPECT_FALSE(seize->GetDisable());
    // The other client saw the card arrive with its real class, and mirrors the chain.
    ASSERT_NE(match.Card(1, 1), nullptr);
    EXPECT_EQ(match.Card(1, 1)->GetClassName(), SLAVE_MALE);
    EXPECT_EQ(match.Scene(1, "Temple_0")->GetTotalHP(), 4);
    EXPECT_EQ(match.Phase(1), "VSWaitForPresentCardPhase");
    // A card of base HP 4 is no longer presentable under the limit 4; one of 3 is.
    EXPECT_FALSE(match.Card(0, 4)->GetIsDiscardable());
    EXPECT_TRUE(match.Card(0, 2)->GetIsDiscardable());

    match.Present(0, 2, "ColdPalace_0");
    match.Run();
    VSPresentCardPhase* third = PresentPhase(match, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetPhaseCount(), 3);
    EXPECT_EQ(third->mLimitedCardHP, 3);
    EXPECT_TRUE(seize->GetShow());
    EXPECT_TRUE(seize->GetDisable());
    EXPECT_TRUE(match.Owner(0)->GetOwnerPlayerSet()->GetTurnEndButton()->GetShow());

    match.mDraws["200"] = {{SLAVE_MALE, 14}};
    match.EndTurn(0);
    match.Run();
    EXPECT_EQ(match.Turn(0), "VSWaitTurn");
    EXPECT_EQ(match.Turn(1), "VSNormalTurn");
    EXPECT_EQ(match.Phase(1), "VSPresentCardPhase");
    EXPECT_FALSE(seize->GetShow());
    EXPECT_EQ(match.Owner(1)->GetHandCardCount(), 4);
}

// A draw script of skill-less cards (base HP 4, 3, 2 in turn) from the index given on.
std::deque<CardSpec> DrawScript(int firstIndex, int count) {
    const std::string kinds[] = {SLAVE_MALE, PEOPLE_FEMALE, SLAVE_FEMALE};
    std::deque<CardSpec> cards;
    for (int i = 0; i < count; ++i) {
        cards.emplace_back(kinds[i % 3], firstIndex + i);
    }
    return cards;
}

TEST(VSComputerMatchConcurrency, ComputerSupportedSeatsPlayAWholeMatchToTheResult) {
    const int waitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(3);
    // The match runs, not the quality of the choices: without look-ahead every present decision is quick.
    SettingsReader::AddExtraSettings(std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + ",0\n");
    {
        VSMatchScenario match(TwoSeats(12), {VSScene{"Temple"}, VSScene{"Market"}, VSScene{"Dungeon"},
                                             VSScene{"HallOfHarmony"}});
        match.mDraws["100"] = DrawScript(100, 12);
        match.mDraws["200"] = DrawScript(200, 12);
        // The computer's decisions read the match statistics, which an engine thread makes when it starts;
        // these clients run without one, so they are made here, before the set-up arrives.
        for (std::size_t client = 0; client < 2; ++client) {
            ASSERT_NE(match.Manager(client)->InitGameStatsComponent(), nullptr);
        }
        // The set-up reaches both clients, then both owners hand their seats to computer support.
        match.Run(1);
        for (std::size_t client = 0; client < 2; ++client) {
            match.Owner(client)->SetConnectionStatus(ConnectionStatus::AISupport);
        }
        bool finished = false;
        // Computer support plays on its own threads, which wake after the frames they wait for; the frames
        // are stepped until both clients show their results (the bound only turns a hang into a failure).
        for (int round = 0; round < 400000 && !finished; ++round) {
            match.Run(1);
            std::this_thread::yield();
            finished = match.Manager(0)->GetGameResultDialog()->GetShow() &&
                       match.Manager(1)->GetGameResultDialog()->GetShow();
        }
        ASSERT_TRUE(finished) << "client 0 in " << match.Turn(0) << "/" << match.Phase(0) << ", client 1 in "
                              << match.Turn(1) << "/" << match.Phase(1) << ", draws "
                              << match.mDrawCounts.size();
        EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
            << QVExceptionWorker::PeekException().mQVExceptionMessage;
        // Both clients saw the same board events and agree on every result.
        EXPECT_FALSE(match.Relay().Sent("SceneSettlementAction").empty());
        EXPECT_FALSE(match.Relay().Sent("VSSceneFinalRewardAction").empty());
        int winners = 0;
        for (const std::string& seat : {std::string("100"), std::string("200")}) {
            ResultSetProperty* first = match.Seat(0, seat)->GetResultSet();
            ResultSetProperty* second = match.Seat(1, seat)->GetResultSet();
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(first->mResultHP, second->mResultHP) << seat;
            EXPECT_EQ(first->mIsWinner, second->mIsWinner) << seat;
            winners += first->mIsWinner ? 1 : 0;
        }
        EXPECT_EQ(winners, 1);
        // Settlements and seizures of power both came up in this match.
        EXPECT_FALSE(match.Relay().Sent("SeizePowerAction").empty());
    }
    SettingsReader::CleanExtraSettings();
    QVSettings::GAME_WAIT_RESULT_TIME.store(waitTicks);
}

} // namespace
