// The candidate decisions: the informer formula, the present-card decisions' scripted lists, their seat
// scores and their roll-out scoring.

#include "engine/ai/ACDecisions.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/AIPhaseChoices.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/match/stats/HandCardPrediction.h"
#include "engine/server/ASOfflineMatch.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/engine/match/stats/StatsTestSupport.h"
#include "tests/support/OfflineMatch.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using namespace ClassicMatchTest;
using nlohmann::ordered_json;

// A Classic match of the shipped tables with its statistics; the owner 1001 holds King (Card_1), Maid
// (Card_2) and Maid (Card_3).
class DecisionFixture : public ClassicMatchFixture {
protected:
    // The order matters: the shared card tables come first, then the base fixture, which provides
    // the instance the statistics component is created on, and last the match itself. The
    // component therefore exists before any seat or card is set up. Seats() is virtual, so a
    // derived fixture can change the line-up without repeating these steps.
    void SetUp() override {
        StatsTest::EnsureTables();
        ClassicMatchFixture::SetUp();
        mStats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
        SetUpMatch(Seats());
    }

    virtual std::vector<Seat> Seats() {
        return {{"1002", 1, false, true, {{"DefaultCard", 4}, {"DefaultCard", 5}}},
                {"1001", 0, true, false, {{"KingCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                {"1003", 2, false, false, {{"DefaultCard", 7}}}};
    }

    // Looks a card up by its registered id. The result is null when the component found is not a
    // card, and the tests dereference it unchecked, so an id must belong to a card dealt by
    // Seats().
    Cards::CardBase* Card(const std::string& id) {
        return dynamic_cast<Cards::CardBase*>(
            Instance()->GetKeyDictHandler()->GetRegisteredComponent(id, true));
    }

    PlayerBase* Owner() { return SeatOf("1001"); }

    ClassicGameStatsComponent* mStats = nullptr;
};

// ---- informer ----

struct InformerCase {
    const char* mName;
    int mConfirmed;
    double mExpected;
    // Expected score, compared with mExpectation.
    double mSE;
    // Expected risk, compared with mRiskValue.
    double mSR;
    bool mValid;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const InformerCase& value, std::ostream* out) {
    *out << value.mName;
}

class InformerScoreTest : public DecisionFixture, public ::testing::WithParamInterface<InformerCase> {};

// Plants a known prediction for seat 1002 and lets the informer decision score it. Both counts are
// written after the entry is fetched, so it makes no difference whether the category already had
// an entry. Evaluate gets a null predictor because this score comes from the statistics and needs
// no roll-out.
TEST_P(InformerScoreTest, RoyalCategoryScoresByConfirmedAndExpectedCounts) {
    const InformerCase& c = GetParam();
    auto* prediction = mStats->GetPlayerStats("1002")->GetHandCardPrediction();
    StatsRecorder::CardRecord royal = StatsTest::CategoryCard(CategoryName::RoyalCat);
    auto& entry = prediction->mCategoryPrediction.GetOrAdd(
        royal, std::make_shared<StatsRecorder::CategoryCardPrediction>(royal));
    entry->mConfirmedCardCount = c.mConfirmed;
    entry->mCardCount = c.mExpected;

    ACInformerStartDecision decision(SeatOf("1002"), CategoryName::RoyalCat, Owner(), Instance());
    const DecisionScore score = decision.Evaluate(nullptr);
    EXPECT_NEAR(score.mExpectation, c.mSE, 1e-12);
    EXPECT_NEAR(score.mRiskValue, c.mSR, 1e-12);
    EXPECT_EQ(score.mIsValidScore, c.mValid);
    // GetDebugStr wraps the text of GetDebugStrImpl in "[D: " and "]"; other tests here check the
    // inner text alone.
    EXPECT_EQ(decision.GetDebugStr(), "[D: InformerChooseCat Player 1002, Card RoyalCat]");
}

// An expected count of 0.5 scores 3.0 with risk 1.0, while 1.3 reaches the same 6.0 that two
// confirmed cards give. Two confirmed cards carry the score without risk even though the expected
// count is -1. With one confirmed card the same -1 makes the score invalid, and so does a NaN with
// none confirmed.
INSTANTIATE_TEST_SUITE_P(Cases, InformerScoreTest,
                         ::testing::Values(InformerCase{"half", 0, 0.5, 3.0, 1.0, true},
                                           InformerCase{"overOne", 0, 1.3, 6.0, 0.2, true},
                                           InformerCase{"confirmedTwo", 2, -1.0, 6.0, 0.0, true},
                                           InformerCase{"noEstimate", 1, -1.0, 0.0, 0.0, false},
                                           InformerCase{"notANumber", 0, std::nan(""), 0.0, 0.0, false}),
                         [](const ::testing::TestParamInfo<InformerCase>& info) {
                             // The returned text becomes part of the test's name, so each mName
                             // has to be unique in its suite and made of letters, digits or
                             // underscores.
                             return std::string(info.param.mName);
                         });

TEST_F(DecisionFixture, TheChoosePlayerDecisionKeepsTheDefaultScore) {
    ACInformerChoosePlayerDecision decision(SeatOf("1003"), Owner(), Instance());
    const DecisionScore score = decision.Evaluate(nullptr);
    EXPECT_DOUBLE_EQ(score.mExpectation, DecisionScore::DEFAULT_DECISION_VALUE);
    EXPECT_DOUBLE_EQ(score.mRiskValue, DecisionScore::DEFAULT_DECISION_VALUE);
    EXPECT_EQ(decision.GetDebugStrImpl(), "InformerChoose Player 1003");
}

// ---- Classic present ----

TEST_F(DecisionFixture, WithoutATrustworthyDeckPresentingNothingIsFavoured) {
    // The premise of the test: a freshly set up match has no valid remaining deck. If set-up ever
    // provided one, the fixed scores of 10 and 0 below would no longer be the case under test.
    ASSERT_FALSE(mStats->HasValidRemainingDeck());
    std::vector<ACDecisionPtr> candidates;
    for (const char* id : {"Card_1", "Card_2", "Card_3"}) {
        candidates.push_back(std::make_shared<ACPresentCardDecision>(Card(id), Owner(), Instance()));
    }
    // A null card stands for ending the turn without presenting anything.
    candidates.push_back(std::make_shared<ACPresentCardDecision>(nullptr, Owner(), Instance()));
    AIClientManager core(Instance());
    // One score of 10 against three of 0 gives roughly seven times the weight to presenting
    // nothing. The expected values add up to one within their rounding: 0.6986 + 3 x 0.1005 =
    // 1.0001.
    const DecisionProbabilities probabilities = core.GetDecisionProbablity(candidates, 0.5, 0.5);
    ASSERT_EQ(probabilities.size(), 4u);
    for (const auto& [decision, probability] : probabilities) {
        auto* present = dynamic_cast<ACPresentCardDecision*>(decision.get());
        ASSERT_NE(present, nullptr);
        EXPECT_DOUBLE_EQ(present->mDecisionScore.mExpectation,
                         present->mCardToPresent == nullptr ? 10.0 : 0.0);
        EXPECT_NEAR(probability, present->mCardToPresent == nullptr ? 0.6986 : 0.1005, 5e-5);
    }
    // Compares shared pointers, so the last result must refer to the very object passed in last,
    // not to an equal copy.
    EXPECT_EQ(probabilities.back().first, candidates.back());
}

// Reduces scripted lists to their target phases, so that one vector comparison checks the number,
// the order and the phase of the lists, and a failure prints readable names.
std::vector<std::string> Targets(const ACScriptedCommandLists& lists) {
    std::vector<std::string> targets;
    for (const auto& list : lists) {
        targets.push_back(list.mTargetPhase);
    }
    return targets;
}

std::vector<std::string> Names(const ACScriptedCommandList& list) {
    std::vector<std::string> names;
    for (const auto& command : list.mCommands) {
        names.push_back(command.mName);
    }
    return names;
}

// Builds the condition pair expected on a present-phase list. The vectors are compared element by
// element, so the turn check has to come before the count check.
std::vector<ACScriptCondition> TurnAndCount(int turn, int count) {
    return {{ACScriptCondition::TURN_COUNT_CHECK, turn},
            {ACScriptCondition::PRESENT_PHASE_COUNT_CHECK, count}};
}

// Both lists aim at the same phase and the same turn; the count tells them apart. At count 1 the
// card is selected and, after a 33 ms wait, presented. At count 2 the archive command ends the
// roll-out. The selection is addressed to the card, the click to the player who owns it.
TEST_F(DecisionFixture, APresentedCardIsPlayedAtTheFirstPresentPhaseAndTheRollOutEndsAtTheSecond) {
    ACPresentCardDecision decision(Card("Card_2"), Owner(), Instance());
    const int turn = mManager->GetCurrentTurn();
    ASSERT_EQ(Targets(decision.mCACommandList),
              (std::vector<std::string>{"PresentCardPhase", "PresentCardPhase"}));
    const ACScriptedCommandList& present = decision.mCACommandList[0];
    EXPECT_EQ(present.mConditions, TurnAndCount(turn, 1));
    EXPECT_EQ(Names(present), (std::vector<std::string>{"SelectCardCommand", "WaitGameMSCommand",
                                                        "OnPresentCardClickedCommand"}));
    EXPECT_EQ(present.mCommands[0].mTargetID, "Card_2");
    EXPECT_EQ(present.mCommands[1].mMilliseconds, 33);
    EXPECT_EQ(present.mCommands[2].mTargetID, "1001");
    EXPECT_EQ(decision.mCACommandList[1].mConditions, TurnAndCount(turn, 2));
    EXPECT_EQ(Names(decision.mCACommandList[1]), (std::vector<std::string>{"GameArchiveRequiredCommand"}));
    // Every command takes the next index of the class's counter.
    EXPECT_EQ(present.mCommands[1].mIndex, present.mCommands[0].mIndex + 1);
    // The numbering runs on across lists: the archive command follows directly on the last command
    // of the list before it.
    EXPECT_EQ(decision.mCACommandList[1].mCommands[0].mIndex, present.mCommands[2].mIndex + 1);

    const ClassicCardBaseInfo* record = Card("Card_2")->GetCardBaseInfo();
    EXPECT_EQ(decision.GetDebugStrImpl(), "PresentCard Card Card_2, " + record->GetSimpleDebugInfo());
    ACPresentCardDecision nothing(nullptr, Owner(), Instance());
    EXPECT_EQ(nothing.GetDebugStr(), "[D: Directly Turn End]");
    // With no card to present there is nothing to play first, so the script consists of the
    // closing archive list alone.
    ASSERT_EQ(nothing.mCACommandList.size(), 1u);
    EXPECT_EQ(Names(nothing.mCACommandList[0]), (std::vector<std::string>{"GameArchiveRequiredCommand"}));
}

TEST_F(DecisionFixture, InTheCountdownTheRollOutFirstChoosesToPresent) {
    {
        // The deck count is engine state, so it is changed under the engine-state lock. The inner
        // block releases the lock before the decisions are built.
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->GetCardDeck()->SetCount(0);
    }
    ACPresentCardDecision decision(Card("Card_1"), Owner(), Instance());
    // An empty deck puts a choice phase ahead of the present phase, so the script gains a leading
    // list that picks presenting. That list has one condition, where the ordinary present lists
    // have a turn check and a count check.
    ASSERT_EQ(
        Targets(decision.mCACommandList),
        (std::vector<std::string>{"ChooseTradeOrPresentCardPhase", "PresentCardPhase", "PresentCardPhase"}));
    EXPECT_EQ(Names(decision.mCACommandList[0]),
              (std::vector<std::string>{"OnChoosePresentCardClickedCommand"}));
    EXPECT_EQ(decision.mCACommandList[0].mConditions.size(), 1u);

    ACPresentCardDecision nothing(nullptr, Owner(), Instance());
    // Without a card, the countdown script visits the present phase first and archives at the next
    // choice phase, not at a second present phase.
    ASSERT_EQ(Targets(nothing.mCACommandList),
              (std::vector<std::string>{"PresentCardPhase", "ChooseTradeOrPresentCardPhase"}));
    EXPECT_EQ(Names(nothing.mCACommandList[1]), (std::vector<std::string>{"GameArchiveRequiredCommand"}));
}

// StartHandCount says how many cards from the front of RemainingCardDeck are the hand. Seat 1001
// has 20 x 10 = 200 plus its first King and Maid; the third card is left out. Seat 1002 shows that
// a numeric id is read as text and that a hand count of 0 ignores the deck. Seat 1003 has a string
// where the deck array would be, and scores its hit points alone: 3 x 10 = 30.
TEST_F(DecisionFixture, ClassicSeatScoresAreTenPerHitPointPlusTheHandPart) {
    ACPresentCardDecision decision(nullptr, Owner(), Instance());
    const ordered_json json = ordered_json::parse(R"({"PlayerList": [
        {"playerID": "1001", "startHP": 20, "StartHandCount": 2, "RemainingCardDeck": [
            {"Type": "KingCard", "Level": 1}, {"Type": "MaidCard", "Level": 1}, {"Type": "KingCard", "Level": 1}]},
        {"playerID": 1002, "startHP": 7, "StartHandCount": 0, "RemainingCardDeck": [{"Type": "KingCard", "Level": 1}]},
        {"playerID": "1003", "startHP": 3, "StartHandCount": 1, "RemainingCardDeck": ""}]})");
    const auto scores = decision.GetPlayerScoresFromJson(json);
    ASSERT_EQ(scores.size(), 3u);
    const int king = StatsTest::King()->GetCardScore();
    const int maid = StatsTest::Maid()->GetCardScore();
    EXPECT_EQ(scores[0], (std::pair<std::string, int>{"1001", 200 + king + maid}));
    EXPECT_EQ(scores[1], (std::pair<std::string, int>{"1002", 70}));
    EXPECT_EQ(scores[2], (std::pair<std::string, int>{"1003", 30}));
}

TEST_F(DecisionFixture, ClassicSignsCountTheOwnSideUpAndANonPlayerSeatIsAnError) {
    ACPresentCardDecision decision(nullptr, Owner(), Instance());
    EXPECT_EQ(decision.SeatSign("1001"), 1);
    EXPECT_EQ(decision.SeatSign("1002"), -1);
    // An id that belongs to no player raises an error, so a wrong id cannot pass for a rival with
    // sign -1.
    EXPECT_THROW(decision.SeatSign("CardDeck"), QVException);
}

class FourSeatDecisionFixture : public DecisionFixture {
protected:
    std::vector<Seat> Seats() override {
        return {{"1001", 0, true, true, {{"KingCard", 1}}},
                {"1002", 1, false, false, {{"DefaultCard", 2}}},
                {"1003", 2, false, false, {{"DefaultCard", 3}}},
                {"1004", 3, false, false, {{"DefaultCard", 4}}}};
    }
};

TEST_F(FourSeatDecisionFixture, TheAllyCountsForTheDecidingSide) {
    // The signs below rest on this pairing of 1001 with 1003, so the test stops here if the
    // seating produces another one.
    ASSERT_EQ(Owner()->GetAllyPlayer(), SeatOf("1003"));
    ACPresentCardDecision decision(nullptr, Owner(), Instance());
    EXPECT_EQ(decision.SeatSign("1003"), 1);
    EXPECT_EQ(decision.SeatSign("1002"), -1);
    EXPECT_EQ(decision.SeatSign("1004"), -1);
}

// ---- VS present ----

TEST_F(DecisionFixture, VSScriptsPlaceEachCardThenSeizePowerOrEnd) {
    // Each placement gets its own list at the next present count, and the closing list follows.
    // Two cards give counts 1, 2 and 3 and end with the archive command alone. One card closes at
    // count 2 and no card at count 1, and in both cases the closing list runs the seize-power
    // commands before archiving.
    ScenePileBase* noPile = nullptr;
    const int turn = mManager->GetCurrentTurn();
    ACVSPresentCardDecision two({{Card("Card_1"), noPile}, {Card("Card_2"), noPile}}, Owner(), false,
                                Instance());
    ASSERT_EQ(two.mCACommandList.size(), 3u);
    EXPECT_EQ(two.mCACommandList[1].mConditions, TurnAndCount(turn, 2));
    EXPECT_EQ(
        Names(two.mCACommandList[1]),
        (std::vector<std::string>{"SelectCardCommand", "WaitGameMSCommand", "OnCardMovedToPileCommand"}));
    EXPECT_EQ(two.mCACommandList[1].mCommands[2].mCardIDs, (std::vector<std::string>{"Card_2"}));
    EXPECT_EQ(two.mCACommandList[2].mConditions, TurnAndCount(turn, 3));
    EXPECT_EQ(Names(two.mCACommandList[2]), (std::vector<std::string>{"GameArchiveRequiredCommand"}));

    const std::vector<std::string> seize{"OnSeizePowerDisableDirectEndTurnCommand",
                                         "OnSeizePowerPressedCommand", "WaitGameMSCommand",
                                         "OnSeizePowerConfirmedCommand", "GameArchiveRequiredCommand"};
    ACVSPresentCardDecision one({{Card("Card_1"), noPile}}, Owner(), false, Instance());
    ASSERT_EQ(one.mCACommandList.size(), 2u);
    EXPECT_EQ(one.mCACommandList[1].mConditions, TurnAndCount(turn, 2));
    EXPECT_EQ(Names(one.mCACommandList[1]), seize);

    ACVSPresentCardDecision none({}, Owner(), false, Instance());
    ASSERT_EQ(none.mCACommandList.size(), 1u);
    EXPECT_EQ(none.mCACommandList[0].mTargetPhase, "VSPresentCardPhase");
    EXPECT_EQ(none.mCACommandList[0].mConditions, TurnAndCount(turn, 1));
    EXPECT_EQ(Names(none.mCACommandList[0]), seize);
    EXPECT_EQ(none.GetDebugStr(), "[D: Turn Start:]");
}

TEST_F(DecisionFixture, VSDebugTextListsThePlacementsWithoutATrailingBreak) {
    ScenePileBase* noPile = nullptr;
    ACVSPresentCardDecision two({{Card("Card_1"), noPile}, {Card("Card_2"), noPile}}, Owner(), false,
                                Instance());
    const std::string king = Card("Card_1")->GetCardBaseInfo()->GetSimpleDebugInfo();
    const std::string maid = Card("Card_2")->GetCardBaseInfo()->GetSimpleDebugInfo();
    // The line break stands between placements, not after each one, and a missing pile is written
    // as "null".
    EXPECT_EQ(two.GetDebugStrImpl(), "Turn Start:PresentCard Card [Card_1, " + king +
                                         "] to Pile [null]\nPresentCard Card [Card_2, " + maid +
                                         "] to Pile [null]");
    EXPECT_EQ(VSCardPresentInfo(Card("Card_1"), noPile).GetDebugInfo(),
              "[" + Card("Card_1")->GetDebugStr() + " - null]");
}

// Builds one seat's JSON with a deck that alternates King, Maid, King and so on, so the first
// three cards are worth two Kings and a Maid. A deck size of 0 yields a string in place of an
// array, which the score reader must accept. In the tests below, the plain name Seat means this
// function and not the type used by the fixtures.
ordered_json Seat(const std::string& id, int hp, int handCount, int deckSize) {
    ordered_json seat = {{"playerID", id}, {"startHP", hp}, {"StartHandCount", handCount}};
    ordered_json deck = ordered_json::array();
    for (int i = 0; i < deckSize; ++i) {
        deck.push_back({{"Type", i % 2 == 0 ? "KingCard" : "MaidCard"}, {"Level", 1}});
    }
    seat["RemainingCardDeck"] = deckSize > 0 ? deck : ordered_json("");
    return seat;
}

// Builds one seat's share of a scene. The card list stays empty, so the two totals are what a
// scene score can draw on.
ordered_json Share(const std::string& id, int hp, int lp) {
    return {{"playerID", id}, {"TotalHP", hp}, {"TotalLP", lp}, {"CardList", ordered_json::array()}};
}

// The failure recorded for a missing id does not end the test. The returned 0 merely lets the
// caller go on, and the test still fails when 0 happens to be the expected score.
int ScoreOf(const ACLookAheadDecisionBase::SeatScores& scores, const std::string& id) {
    for (const auto& [playerID, score] : scores) {
        if (playerID == id) {
            return score;
        }
    }
    ADD_FAILURE() << "no score for " << id;
    return 0;
}

// Both seats hold the same three cards and differ in deck size. Six cards halve the hand part,
// with whole-number division, and seven leave it whole, which pins the boundary from both sides.
TEST_F(DecisionFixture, VSHandPartIsHalvedNearTheEndOfTheDeck) {
    ACVSPresentCardDecision decision({}, Owner(), false, Instance());
    const int king = StatsTest::King()->GetCardScore();
    const int maid = StatsTest::Maid()->GetCardScore();
    const int hand = king + maid + king;
    ordered_json json = {
        {"PlayerList", {Seat("1001", 10, 3, 6), Seat("1002", 4, 3, 7), Seat("1003", 0, 0, 0)}}};
    const auto scores = decision.GetPlayerScoresFromJson(json);
    EXPECT_EQ(ScoreOf(scores, "1001"), 100 + hand / 2);
    EXPECT_EQ(ScoreOf(scores, "1002"), 40 + hand);
    EXPECT_EQ(ScoreOf(scores, "1003"), 0);
}

struct SceneCase {
    const char* mName;
    int mTotal;
    int mSettlement;
    // Passed to the decision's constructor. In the case that sets it, the rival's bonus grows from
    // 25 to 37 with the other inputs unchanged.
    bool mCountDown;
    int mSelfHP;
    int mRivalHP;
    // Scene part of each seat's score.
    int mSelfScene;
    int mRivalScene;
};

void PrintTo(const SceneCase& value, std::ostream* out) {
    *out << value.mName;
}

class VSSceneScoreTest : public DecisionFixture, public ::testing::WithParamInterface<SceneCase> {};

// Both seats have 0 hit points and no cards, so their totals consist of the scene part alone. Seat
// 1001 also holds 1 TotalLP, which is the extra 2 in its expected values; seat 1002 holds none.
TEST_P(VSSceneScoreTest, SceneSharesScoreAsWorked) {
    const SceneCase& c = GetParam();
    ACVSPresentCardDecision decision({}, Owner(), c.mCountDown, Instance());
    ordered_json scene = {{"SceneID", 1},
                          {"SettlementHP", c.mSettlement},
                          {"TotalHP", c.mTotal},
                          {"PlayerList", {Share("1001", c.mSelfHP, 1), Share("1002", c.mRivalHP, 0)}}};
    ordered_json json = {{"PlayerList", {Seat("1001", 0, 0, 0), Seat("1002", 0, 0, 0)}},
                         {"SceneList", {scene}}};
    const auto scores = decision.GetPlayerScoresFromJson(json);
    EXPECT_EQ(ScoreOf(scores, "1001"), c.mSelfScene);
    EXPECT_EQ(ScoreOf(scores, "1002"), c.mRivalScene);
}

// The bonus needs a share above the threshold, not equal to it. In longWay, T is 10, so the
// thresholds are 35 for the own seat and 5 for the rival. The own 36 passes and earns 3, while the
// rival's 5 sits exactly on its threshold and stays at 2 x 5 = 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, VSSceneScoreTest,
    ::testing::Values(
        // T 40, S 100: R 60, V 25; thresholds 45 (self) and -10 (others); no +100 since R > 50.
        SceneCase{"farFromSettlingSelfBelow", 40, 100, false, 30, 1, 2 * 30 + 2, 2 * 1 + 25},
        SceneCase{"farFromSettlingSelfAbove", 40, 100, false, 46, 1, 2 * 46 + 2 + 25, 2 * 1 + 25},
        SceneCase{"countdownValue", 40, 100, true, 30, 1, 2 * 30 + 2, 2 * 1 + 37},
        // T 80, S 100: R 20, V 71; a rival with 45 passes 40 - 30 and 45 + 20 > 30 gives +100 more.
        SceneCase{"rivalAboutToSettle", 80, 100, false, 35, 45, 2 * 35 + 2, 2 * 45 + 71 + 100},
        // R 81 or more: thresholds T / 2 + 30 for self and T / 2 for others.
        SceneCase{"longWay", 10, 100, false, 36, 5, 2 * 36 + 2 + 3, 2 * 5}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.mName); });

TEST_F(DecisionFixture, ASceneEntryOfAnUnknownSeatIsAnError) {
    ACVSPresentCardDecision decision({}, Owner(), false, Instance());
    ordered_json json = {
        {"PlayerList", {Seat("1001", 0, 0, 0)}},
        {"SceneList", {{{"TotalHP", 10}, {"SettlementHP", 50}, {"PlayerList", {Share("9999", 1, 0)}}}}}};
    // Seat 9999 has a share in the scene but no entry in the outer PlayerList, so there is no
    // score to add it to.
    EXPECT_THROW(decision.GetPlayerScoresFromJson(json), QVException);
    // A scene without a share list adds nothing.
    ordered_json bare = {{"PlayerList", {Seat("1001", 1, 0, 0)}},
                         {"SceneList", {{{"TotalHP", 10}, {"SettlementHP", 50}, {"PlayerList", "none"}}}}};
    EXPECT_EQ(ScoreOf(decision.GetPlayerScoresFromJson(bare), "1001"), 10);
}

// ---- roll-out scoring ----

// Answers each roll-out with the start in which the deciding seat has gained some hit points, or fails.
class ScriptedPredictor : public AIPredictionManager {
public:
    // Takes one entry per expected roll-out: a number is the hit points seat 1001 gains, and an
    // empty optional makes that roll-out fail.
    explicit ScriptedPredictor(std::vector<std::optional<int>> gains) : mGains(std::move(gains)) {}

    std::optional<ordered_json> TurnPredictor(IGameplayInstance*, const ordered_json& start,
                                              const ACScriptedCommandLists& lists) override {
        mListsSeen = lists.size();
        // at() throws once the script is used up, so a roll-out more than the test planned for
        // shows up as a failure.
        const std::optional<int> gain = mGains.at(mCalls++);
        if (!gain) {
            return std::nullopt;
        }
        // Works on a copy, so the changes of one roll-out do not carry over into the start state
        // of the next.
        ordered_json result = start;
        for (ordered_json& seat : result["PlayerList"]) {
            if (seat["playerID"] == "1001") {
                seat["startHP"] = seat["startHP"].get<int>() + *gain;
            } else {
                // The rivals lose as much: their loss counts for the deciding side too.
                seat["startHP"] = seat["startHP"].get<int>() - 1;
            }
        }
        return result;
    }

    std::vector<std::optional<int>> mGains;
    size_t mCalls = 0;
    size_t mListsSeen = 0;
};

// The gains 1 to 5 give the values 30, 40, 50, 60 and 70 with mean 50. The squared distances 400,
// 100, 0, 100 and 400 add up to 1000; divided by all five values that is 200, where a sample
// variance would be 250.
TEST_F(DecisionFixture, FiveRollOutsGiveTheMeanAndThePopulationVariance) {
    ACVSPresentCardDecision decision({}, Owner(), false, Instance());
    ScriptedPredictor predictor({1, 2, 3, 4, 5});
    const DecisionScore score = decision.Evaluate(&predictor);
    EXPECT_EQ(predictor.mCalls, 5u);
    EXPECT_EQ(predictor.mListsSeen, decision.mCACommandList.size());
    // Each value: 10 x gain for the deciding seat, + 10 for each of the two rivals' lost point.
    EXPECT_DOUBLE_EQ(score.mExpectation, 30.0 + 20.0);
    EXPECT_DOUBLE_EQ(score.mRiskValue, 200.0);
    EXPECT_TRUE(score.mIsValidScore);
}

// The first two roll-outs are worth 60 and 80, yet neither counts once the third fails. Evaluation
// stops at that call, leaving the last two entries unused, and returns 0 for score and risk while
// the result still counts as valid.
TEST_F(DecisionFixture, ARollOutFailingAtTheThirdTryDiscreditsTheWholeEvaluation) {
    ACVSPresentCardDecision decision({}, Owner(), false, Instance());
    ScriptedPredictor predictor({4, 6, std::nullopt, 1, 1});
    const DecisionScore score = decision.Evaluate(&predictor);
    EXPECT_EQ(predictor.mCalls, 3u);
    EXPECT_DOUBLE_EQ(score.mExpectation, 0.0);
    EXPECT_DOUBLE_EQ(score.mRiskValue, 0.0);
    EXPECT_TRUE(score.mIsValidScore);
}

// The look-ahead setting bounds the roll-outs of each candidate; 0 turns the look-ahead off and leaves
// every candidate at the same neutral score.
struct RollOutCountCase {
    const char* mName;
    int mSetting;
    size_t mRollOuts;
    double mExpectation;
    double mRisk;
};

void PrintTo(const RollOutCountCase& value, std::ostream* out) {
    *out << value.mName;
}

class RollOutCountTest : public DecisionFixture, public ::testing::WithParamInterface<RollOutCountCase> {
protected:
    void TearDown() override {
        // Extra settings are static state and would outlive this test, changing the number of
        // roll-outs in later ones.
        SettingsReader::CleanExtraSettings();
        DecisionFixture::TearDown();
    }
};

TEST_P(RollOutCountTest, TheSettingBoundsTheRollOutsOfACandidate) {
    const RollOutCountCase& param = GetParam();
    // The setting is one "key,value" line. It is added before the decision is built, so it applies
    // whether the constructor or Evaluate reads it.
    SettingsReader::AddExtraSettings(std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + "," +
                                     std::to_string(param.mSetting) + "\n");
    ACVSPresentCardDecision decision({}, Owner(), false, Instance());
    // Five gains are on offer, so a smaller call count comes from the setting. With 2, the values
    // 30 and 50 give mean 40 and variance 100; with 1, the single value 30 has no spread. With 0
    // or -3 the predictor is not called at all.
    ScriptedPredictor predictor({1, 3, 5, 7, 9});
    const DecisionScore score = decision.Evaluate(&predictor);
    EXPECT_EQ(predictor.mCalls, param.mRollOuts);
    EXPECT_DOUBLE_EQ(score.mExpectation, param.mExpectation);
    EXPECT_DOUBLE_EQ(score.mRiskValue, param.mRisk);
    EXPECT_TRUE(score.mIsValidScore);
}

// Each value is 10 x gain + 20 (the two rivals' lost points).
INSTANTIATE_TEST_SUITE_P(Counts, RollOutCountTest,
                         ::testing::Values(RollOutCountCase{"two", 2, 2, 40.0, 100.0},
                                           RollOutCountCase{"oneHasNoRisk", 1, 1, 30.0, 0.0},
                                           RollOutCountCase{"offScoresNeutral", 0, 0, 0.0, 0.0},
                                           RollOutCountCase{"negativeIsOff", -3, 0, 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<RollOutCountCase>& info) {
                             return std::string(info.param.mName);
                         });

} // namespace

namespace {

// A whole offline match runs while another thread keeps scoring informer candidates and taking
// predictions from the human instance's statistics, which the engine thread keeps changing: every read
// goes through the engine-state mutex, so the sanitizer sees no race.
TEST(AIDecisionConcurrency, StatisticsAreReadSafelyWhileTheEngineWritesThem) {
    PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::PLAIN);
    PalaceTest::TempDataFolder folder;
    // The present choices need no roll-outs here: the reads are the point.
    SettingsReader::AddExtraSettings(std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + ",0\n");
    const auto ids = PalaceTest::SeatIDs(2);
    ASOfflineMatch match;
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2, 1), 5), ids);
    std::shared_ptr<GameplayInstance> human = match.GetInstance(ids[0]);
    ASSERT_NE(human, nullptr);
    // Shared with the reader thread, which captures by reference. These and the instance pointer
    // are declared before the thread and so outlive it.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::jthread reader([&] {
        while (!done.load()) {
            PlayerBase* owner = nullptr;
            {
                GameplayEngine::EngineStateGuard lock(human->GetEngineStateLock());
                owner = human->GetGameplayManager()->GetOwner();
            }
            // The owner may not be set yet while the match is starting. Such a pass is not counted
            // as a read.
            if (owner == nullptr) {
                std::this_thread::yield();
                continue;
            }
            for (const ACDecisionPtr& candidate : AIPhaseChoices::InformerCandidates(owner, human.get())) {
                candidate->Evaluate(nullptr);
            }
            {
                // The lock is held for the whole use of the statistics pointer, from fetching it
                // to building the JSON, because the engine thread changes the same data.
                GameplayEngine::EngineStateGuard lock(human->GetEngineStateLock());
                if (GameStatsComponentBase* stats = human->GetGameplayManager()->GetGameStats()) {
                    ordered_json predicted = stats->GetPredictedJsonData();
                    EXPECT_TRUE(predicted.contains("PlayerList"));
                }
            }
            reads.fetch_add(1);
            // Room for the match's own steps, which wait for the same mutex.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The reads, not the end of the match, are the point: a slow (sanitized) run may stop it early.
    match.WaitForResult(std::chrono::seconds(20));
    // The loop watches this flag and not the jthread's stop token, so it must be set before the
    // join, which would otherwise wait forever.
    done.store(true);
    reader.join();
    // Guards against an empty pass: without a completed read, the run would have shown nothing
    // about concurrent access. The count is final here because the reader has been joined.
    EXPECT_GT(reads.load(), 0);
    // The match is stopped after the join, so the reader is no longer using the instance while it
    // shuts down.
    match.Stop();
    SettingsReader::CleanExtraSettings();
}

} // namespace
