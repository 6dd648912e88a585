// The decision core: the probability rule by difficulty and personality, the admission of invalid
// scores, the draw, and the probe component of the test-bed scripts.

#include "engine/ai/AIClientManager.h"

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACUnitTestOutput.h"
#include "engine/ai/AIUtils.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/SettingsReader.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

// ---- the probability rule on plain labels ----

struct ProbCase {
    const char* mName;
    std::vector<double> mSE;
    std::vector<double> mSR;
    double mDifficulty;
    double mPersonality;
    // Expected probability per label (in label order, not ranking order).
    std::vector<double> mExpected;
};

void PrintTo(const ProbCase& value, std::ostream* out) {
    *out << value.mName;
}

class ProbDictTest : public ::testing::TestWithParam<ProbCase> {};

TEST_P(ProbDictTest, ProbabilitiesComeOutAsWorked) {
    const ProbCase& c = GetParam();
    AIOrderedMap<std::string> se;
    AIOrderedMap<std::string> sr;
    for (size_t i = 0; i < c.mSE.size(); ++i) {
        se.emplace_back("c" + std::to_string(i), c.mSE[i]);
        sr.emplace_back("c" + std::to_string(i), c.mSR[i]);
    }
    const AIOrderedMap<std::string> result = AIUtils::GetProbDict(se, sr, c.mDifficulty, c.mPersonality);
    ASSERT_EQ(result.size(), c.mSE.size());
    double sum = 0.0;
    double previous = -1.0;
    for (const auto& [label, probability] : result) {
        const size_t index = std::stoul(label.substr(1));
        EXPECT_NEAR(probability, c.mExpected[index], 5e-5) << c.mName << " " << label;
        // The result runs from the worst candidate to the best.
        EXPECT_GE(probability, previous - 1e-12) << c.mName;
        previous = probability;
        sum += probability;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, ProbDictTest,
    ::testing::Values(ProbCase{"d05", {0, 10, 20}, {0, 0, 0}, 0.5, 0.5, {0.0687, 0.2308, 0.7006}},
                      ProbCase{"d1", {0, 10, 20}, {0, 0, 0}, 1.0, 0.5, {0.0044, 0.1057, 0.8899}},
                      ProbCase{"d025", {0, 10, 20}, {0, 0, 0}, 0.25, 0.5, {0.1372, 0.2773, 0.5854}},
                      // A risk-seeking player values the first candidate at 0 + 30 = 30, the best.
                      ProbCase{"riskSeeking", {0, 10, 20}, {30, 0, 0}, 0.5, 1.0, {0.7006, 0.0687, 0.2308}},
                      ProbCase{"single", {7}, {3}, 0.5, 0.5, {1.0}},
                      ProbCase{"equal", {4, 4, 4, 4}, {0, 0, 0, 0}, 0.8, 0.5, {0.25, 0.25, 0.25, 0.25}}),
    [](const ::testing::TestParamInfo<ProbCase>& info) { return std::string(info.param.mName); });

TEST(AIUtilsTest, ScaleAndNormPutsTheBestAtOneAndTheWorstAboveZero) {
    AIOrderedMap<int> values{{1, 0.0}, {2, 10.0}, {3, 20.0}};
    AIUtils::ScaleAndNorm(values);
    EXPECT_NEAR(values[0].second, 0.50495, 1e-5);
    EXPECT_NEAR(values[1].second, 0.75248, 1e-5);
    EXPECT_DOUBLE_EQ(values[2].second, 1.0);
    // One candidate: the span is the margin alone and the value is exactly 1.
    AIOrderedMap<int> single{{1, -5.0}};
    AIUtils::ScaleAndNorm(single);
    EXPECT_DOUBLE_EQ(single[0].second, 1.0);
}

TEST(AIUtilsTest, ADifficultyOfZeroOrBelowStillGivesAProbabilityTable) {
    AIOrderedMap<int> se{{1, 0.0}, {2, 20.0}};
    AIOrderedMap<int> sr{{1, 0.0}, {2, 0.0}};
    for (double difficulty : {0.0, -1.0}) {
        const AIOrderedMap<int> result = AIUtils::GetProbDict(se, sr, difficulty, 0.5);
        ASSERT_EQ(result.size(), 2u);
        EXPECT_NEAR(result[0].second + result[1].second, 1.0, 1e-9) << difficulty;
        EXPECT_FALSE(std::isnan(result[0].second)) << difficulty;
    }
}

// ---- the core on an instance ----

// A candidate with a fixed score that counts its evaluations.
class FixedDecision : public ACDecisionBase {
public:
    FixedDecision(std::string id, double se, double sr, bool valid, IGameplayInstance* instance)
        : ACDecisionBase(nullptr, instance), mID(std::move(id)) {
        mDecisionScore.SetDecisionScore(se, sr, valid);
    }
    DecisionScore Evaluate(AIPredictionManager*) override {
        ++mEvaluations;
        return mDecisionScore;
    }
    std::string GetDebugStrImpl() override { return mID; }

    std::string mID;
    int mEvaluations = 0;
};

class DecisionCoreTest : public ClassicMatchTest::ClassicMatchFixture {
protected:
    void SetUp() override {
        ClassicMatchFixture::SetUp();
        Instance()->GetMath()->RandInit(4242, 0, 0, 0);
        mCore = std::make_unique<AIClientManager>(Instance());
    }

    std::shared_ptr<FixedDecision> Fixed(const std::string& id, double se, bool valid = true) {
        return std::make_shared<FixedDecision>(id, se, 0.0, valid, Instance());
    }

    // The draws a fresh generator with the same seed would give.
    std::vector<double> Draws(int count) {
        QVMath math(Instance());
        math.RandInit(4242, 0, 0, 0);
        std::vector<double> draws;
        for (int i = 0; i < count; ++i) {
            draws.push_back(math.NextDouble());
        }
        return draws;
    }

    std::unique_ptr<AIClientManager> mCore;
};

TEST_F(DecisionCoreTest, TheDrawPicksTheFirstCandidateWhoseRunningSumReachesIt) {
    PalaceTest::LogCapture log;
    auto low = Fixed("low", 0);
    auto mid = Fixed("mid", 10);
    auto high = Fixed("high", 20);
    const double r = Draws(1)[0];
    // Ascending order: low 0.0687, mid 0.2308, high 0.7006 at the default difficulty 0.5.
    const std::string expected = r <= 0.0687 ? "low" : r <= 0.0687 + 0.2308 ? "mid" : "high";
    ACDecisionPtr chosen = mCore->MakeDecision(nullptr, {low, mid, high});
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetDebugStrImpl(), expected);
    EXPECT_TRUE(log.Has("Make Decision: [D: " + expected + "] r:"));
    EXPECT_TRUE(log.Has("Evaluate Start: [D: low]"));
    EXPECT_TRUE(log.Has("[D: high], SE: 20, SR: 0"));
    EXPECT_EQ(low->mEvaluations + mid->mEvaluations + high->mEvaluations, 3);
}

TEST_F(DecisionCoreTest, NoCandidateOrNoneAdmittedGivesNoDecision) {
    EXPECT_EQ(mCore->MakeDecision(nullptr, {}), nullptr);
    // Difficulty 0.61 (seat 1001's default is 0.5, so the rule is driven directly here).
    EXPECT_TRUE(mCore->GetDecisionProbablity({Fixed("bad", 5, false)}, 0.61, 0.5).empty());
}

TEST_F(DecisionCoreTest, ASingleAdmittedCandidateIsAlwaysChosen) {
    for (int i = 0; i < 5; ++i) {
        ACDecisionPtr only = Fixed("only", 3);
        EXPECT_EQ(mCore->MakeDecision(nullptr, {only}), only);
    }
}

TEST_F(DecisionCoreTest, InvalidScoresEnterOnlyAtLowDifficultyAndOnlyOnce) {
    // Above 0.6 no draw is made for an invalid candidate: the generator is untouched.
    {
        DecisionProbabilities result =
            mCore->GetDecisionProbablity({Fixed("a", 1), Fixed("bad", 9, false)}, 0.61, 0.5);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].first->GetDebugStrImpl(), "a");
        EXPECT_DOUBLE_EQ(Instance()->GetMath()->NextDouble(), Draws(1)[0]);
    }
    // At 0.6 and below the invalid candidates draw in turn until one is admitted (draw > 0.5); every later
    // invalid candidate is refused without a draw.
    for (double difficulty : {0.6, 0.5}) {
        Instance()->GetMath()->RandInit(4242, 0, 0, 0);
        const std::vector<double> draws = Draws(4);
        DecisionProbabilities result = mCore->GetDecisionProbablity(
            {Fixed("bad1", 1, false), Fixed("bad2", 2, false), Fixed("bad3", 3, false)}, difficulty, 0.5);
        std::vector<std::string> expectedAdmitted;
        size_t drawsUsed = 0;
        for (const char* name : {"bad1", "bad2", "bad3"}) {
            const double draw = draws[drawsUsed++];
            if (draw > 0.5) {
                expectedAdmitted.push_back(name);
                break;
            }
        }
        ASSERT_EQ(result.size(), expectedAdmitted.size()) << difficulty;
        if (!expectedAdmitted.empty()) {
            EXPECT_EQ(result[0].first->GetDebugStrImpl(), expectedAdmitted[0]);
        }
        // The next draw of the instance follows the ones the admission made.
        EXPECT_DOUBLE_EQ(Instance()->GetMath()->NextDouble(), draws[drawsUsed]) << difficulty;
    }
}

TEST_F(DecisionCoreTest, AdmissionOfAnInvalidScoreHasChanceOneHalfAtDifficultyPointSix) {
    int admitted = 0;
    constexpr int TRIES = 400;
    for (int i = 0; i < TRIES; ++i) {
        admitted += mCore->GetDecisionProbablity({Fixed("bad", 1, false)}, 0.6, 0.5).size();
    }
    EXPECT_GT(admitted, TRIES * 2 / 5);
    EXPECT_LT(admitted, TRIES * 3 / 5);
}

TEST_F(DecisionCoreTest, AnEvaluationFailureEndsTheChoice) {
    class Failing : public ACDecisionBase {
    public:
        using ACDecisionBase::ACDecisionBase;
        DecisionScore Evaluate(AIPredictionManager*) override { throw QVException("evaluation failed"); }
        std::string GetDebugStrImpl() override { return "failing"; }
    };
    EXPECT_THROW(
        mCore->MakeDecision(nullptr, {Fixed("a", 1), std::make_shared<Failing>(nullptr, Instance())}),
        QVException);
}

// A candidate scored from its roll-out seed alone, as a roll-out that draws only from it is; it notes the
// thread that scored it.
class SeededDecision : public ACDecisionBase {
public:
    SeededDecision(std::string id, IGameplayInstance* instance)
        : ACDecisionBase(nullptr, instance), mID(std::move(id)) {}
    DecisionScore Evaluate(AIPredictionManager*) override {
        mThread = std::this_thread::get_id();
        const double value = static_cast<double>(mRollOutSeed.value_or(0) % 1000);
        mDecisionScore.SetDecisionScore(value, value / 10.0, true);
        return mDecisionScore;
    }
    std::string GetDebugStrImpl() override { return mID; }

    std::string mID;
    std::thread::id mThread;
};

class DecisionPoolConcurrency : public DecisionCoreTest {
protected:
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        DecisionCoreTest::TearDown();
    }
    // The probabilities of a choice among the labels, in the given order, with the pool size given.
    std::map<std::string, double> Choice(const std::vector<std::string>& labels, int pool,
                                         std::set<std::thread::id>* threads = nullptr) {
        SettingsReader::CleanExtraSettings();
        SettingsReader::AddExtraSettings(std::string(AIClientManager::ROLL_OUT_POOL_SETTING) + "," +
                                         std::to_string(pool) + "\n");
        Instance()->GetMath()->RandInit(4242, 0, 0, 0);
        std::vector<ACDecisionPtr> candidates;
        for (const std::string& label : labels) {
            candidates.push_back(std::make_shared<SeededDecision>(label, Instance()));
        }
        std::map<std::string, double> result;
        for (const auto& [decision, probability] : mCore->GetDecisionProbablity(candidates, 0.8, 0.5)) {
            result[decision->GetDebugStrImpl()] = probability;
        }
        for (const ACDecisionPtr& candidate : candidates) {
            if (threads != nullptr) {
                threads->insert(std::static_pointer_cast<SeededDecision>(candidate)->mThread);
            }
        }
        return result;
    }
};

// Each candidate's roll-outs are seeded from the match and the candidate alone: scoring them one after
// another, side by side on a pool, or in another order gives the same choice; a pool of three uses more
// than the deciding thread and never more than three threads.
TEST_F(DecisionPoolConcurrency, APoolOfCandidatesGivesTheSameChoiceAsOneThread) {
    const std::vector<std::string> labels{"a", "b", "c", "d", "e", "f", "g"};
    const std::map<std::string, double> alone = Choice(labels, 1);
    ASSERT_EQ(alone.size(), labels.size());
    std::set<std::thread::id> threads;
    EXPECT_EQ(Choice(labels, 3, &threads), alone);
    EXPECT_LE(threads.size(), 3u);
    EXPECT_GE(threads.size(), 1u);
    EXPECT_EQ(Choice({"g", "f", "e", "d", "c", "b", "a"}, 2), alone);
    // Another match state seeds every candidate anew.
    Instance()->GetMath()->RandInit(777, 0, 0, 0);
    EXPECT_NE(AIClientManager::RollOutSeed(Instance()->GetMath()->GetRandSeedsJson(), "[D: a]"),
              AIClientManager::RollOutSeed(ordered_json::parse("[4242,0,0,0]"), "[D: a]"));
}

TEST_F(DecisionCoreTest, SimpleTestDecisionsKeepTheirScoreAndNameThemselves) {
    auto decision = std::make_shared<ACSimpleTestDecision>("Case_A", 12.0, 3.0, nullptr, Instance());
    EXPECT_EQ(decision->GetDebugStr(), "[D: Case_A]");
    const DecisionScore score = decision->Evaluate(nullptr);
    EXPECT_DOUBLE_EQ(score.mExpectation, 12.0);
    EXPECT_DOUBLE_EQ(score.mRiskValue, 3.0);
    EXPECT_TRUE(score.mIsValidScore);
    // A new score is 0.5, 0.5, valid.
    DecisionScore fresh;
    EXPECT_DOUBLE_EQ(fresh.mExpectation, 0.5);
    EXPECT_DOUBLE_EQ(fresh.mRiskValue, 0.5);
    EXPECT_TRUE(fresh.mIsValidScore);
}

// ---- the probe ----

TEST_F(DecisionCoreTest, TheProbeIsRegisteredOnceAndChecksItsListWithinATolerance) {
    ACUnitTestOutput* probe = mCore->GetACUnitTestOutput();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(Instance()->GetKeyDictHandler()->GetRegisteredComponent(ACUnitTestOutput::NAME, true), probe);
    // A second core on the same instance shares the probe.
    AIClientManager second(Instance());
    EXPECT_EQ(second.GetACUnitTestOutput(), probe);

    probe->mDoubleList = {0.0687, 0.2308, 0.7006};
    EXPECT_NO_THROW(probe->ValidateAttributes(ordered_json::parse(R"({"mDoubleList": [0.07, 0.23, 0.7]})")));
    EXPECT_NO_THROW(probe->ValidateAttributes(ordered_json::parse(R"({"mDoubleList": "not a list"})")));
    try {
        probe->ValidateAttributes(ordered_json::parse(R"({"mDoubleList": [0.2, 0.23, 0.7]})"));
        ADD_FAILURE() << "expected a failed check";
    } catch (const LocalTestFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("mDoubleList[0] expects 0.2"), std::string::npos)
            << failure.what();
    }
    // An expected list longer than the recorded one fails at the first missing element.
    try {
        probe->ValidateAttributes(ordered_json::parse(R"({"mDoubleList": [0.07, 0.23, 0.7, 0.1]})"));
        ADD_FAILURE() << "expected a failed check";
    } catch (const LocalTestFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("mDoubleList[3]"), std::string::npos) << failure.what();
    }
}

} // namespace
