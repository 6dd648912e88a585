/*
 * Checks QVMath mainly by running it beside a FastRandom built from the same seed. Equal draws
 * show that both follow one sequence, and equal state words show that an operation used exactly
 * the expected number of steps. A state can be set from a plain seed, from four saved words or
 * from JSON, and it must stay unchanged when an input is refused. The static functions need no
 * generator and are compared with fixed values. The last test shares one generator between two
 * threads and looks up their draws in a sequence produced by a single thread.
 */
#include "engine/foundation/QVMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/FoundationLogCapture.h"

namespace GameplayEngine {
namespace {

// Snapshot of the four state words. The defaulted comparison covers all four, so one EXPECT_EQ
// tells whether two generators stand at the same step.
struct Words {
    std::uint32_t x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Words&) const = default;
};

// The two overloads share a name so that a QVMath and its reference FastRandom can be compared in
// one expression.
Words WordsOf(const QVMath& math) {
    Words s;
    math.GetRandSeeds(s.x, s.y, s.z, s.w);
    return s;
}

Words WordsOf(const FastRandom& random) {
    Words s;
    random.GetRandSeeds(s.x, s.y, s.z, s.w);
    return s;
}

TEST(QVMathTest, PlainSeedDrawsTheGeneratorSequenceAndLogsTheSeedUnsigned) {
    FoundationTest::LogCapture log;
    QVMath math(nullptr);
    // The same 32 bits are 4294967295 as the unsigned seed here and -1 as the signed seed of the
    // reference below. The log must show the unsigned reading.
    math.RandInit(0xFFFFFFFFu, 0, 0, 0);
    EXPECT_TRUE(log.Has({"[INFO]", "Random init with RandSeed = 4294967295"}));
    FastRandom reference(-1);
    for (int i = 0; i < 10; ++i) {
        // Whole and fractional draws alternate because both must advance the same sequence. ASSERT
        // stops at the first mismatch, since a generator that is out of step would make the later
        // comparisons meaningless.
        ASSERT_EQ(math.RandNext(0, 100), reference.Next(0, 100));
        ASSERT_EQ(math.NextDouble(), reference.NextDouble());
    }
}

TEST(QVMathTest, SavedStateIsRestoredAndLoggedInBrackets) {
    FoundationTest::LogCapture log;
    QVMath math(nullptr);
    // A second word other than zero marks the arguments as a saved state, so all four words are
    // taken as they are.
    math.RandInit(1, 2, 3, 4);
    EXPECT_TRUE(log.Has({"[INFO]", "Random init with RandSeed [1, 2, 3, 4]"}));
    EXPECT_EQ(WordsOf(math), (Words{1, 2, 3, 4}));
}

TEST(QVMathTest, SavedStateWithZeroSecondWordIsTakenForAPlainSeed) {
    QVMath math(nullptr);
    // The second word alone decides: with y = 0 the 9 becomes the seed, while 5 and 6 are dropped
    // in favour of the FastRandom constants.
    math.RandInit(9, 0, 5, 6);
    EXPECT_EQ(WordsOf(math), (Words{9, FastRandom::Y, FastRandom::Z, FastRandom::W}));
}

TEST(QVMathTest, RandInitReplacesTheGenerator) {
    QVMath math(nullptr);
    math.RandInit(7, 0, 0, 0);
    // Moves the generator off its start. If the next RandInit kept the old state, the final draw
    // would be the second value of the sequence instead of the first.
    math.RandNext(0, 10);
    math.RandInit(7, 0, 0, 0);
    EXPECT_EQ(math.RandNext(0, 100), 12);
}

TEST(QVMathTest, SeedJsonWritesWordsAboveTwoToThe31AsUnsigned) {
    QVMath math(nullptr);
    // 2147483648 is the smallest word that no longer fits a signed 32-bit integer; written as
    // signed it would appear as -2147483648.
    math.RandInit(4000000000u, 3000000000u, 1, 2147483648u);
    nlohmann::ordered_json seeds = math.GetRandSeedsJson();
    EXPECT_EQ(seeds.dump(), "[4000000000,3000000000,1,2147483648]");
    for (const auto& word : seeds) {
        EXPECT_TRUE(word.is_number_integer());
        EXPECT_GE(word.get<std::int64_t>(), 0);
    }
}

TEST(QVMathTest, SeedJsonRoundTripContinuesTheSequence) {
    QVMath first(nullptr);
    first.RandInit(31337, 0, 0, 0);
    // Seven draws take the state away from its seed, so carrying over only the seed would not
    // pass.
    for (int i = 0; i < 7; ++i) {
        first.RandNext(0, 52);
    }
    // The state travels as text in the match data and is read back through the data reader.
    auto travelled = nlohmann::ordered_json::parse(first.GetRandSeedsJson().dump());
    QVMath second(nullptr);
    // ASSERT, because the comparisons below mean nothing if the second generator was not restored.
    ASSERT_TRUE(second.RandInitFromJson(travelled));
    EXPECT_EQ(WordsOf(second), WordsOf(first));
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(second.RandNext(-5, 5), first.RandNext(-5, 5));
    }
}

TEST(QVMathTest, MalformedSeedJsonIsRefusedAndKeepsTheGenerator) {
    FoundationTest::LogCapture log;
    QVMath math(nullptr);
    math.RandInit(1, 2, 3, 4);
    // One array too short, one too long, then an object, a null and a bare number. Each must be
    // refused by returning false, and the state is checked after each one so that a partial write
    // would show.
    for (const char* text : {"[1, 2, 3]", "[1, 2, 3, 4, 5]", "{\"x\": 1}", "null", "7"}) {
        EXPECT_FALSE(math.RandInitFromJson(nlohmann::ordered_json::parse(text))) << text;
        EXPECT_EQ(WordsOf(math), (Words{1, 2, 3, 4})) << text;
    }
    EXPECT_TRUE(log.Has({"[ERROR]", "RandInitFromJson"}));
}

TEST(QVMathTest, DrawingBeforeRandInitRaisesAQVException) {
    FoundationTest::LogCapture log;
    QVMath math(nullptr);
    EXPECT_FALSE(math.HasRand());
    EXPECT_THROW(math.RandNext(0, 3), QVException);
    EXPECT_THROW(math.NextDouble(), QVException);
    EXPECT_THROW(math.GetRandSeedsJson(), QVException);
    // Two elements are needed here: a list of one requires no draw, so it could not show that the
    // generator is missing.
    std::vector<int> list{1, 2};
    EXPECT_THROW(math.Shuffle(list), QVException);
}

TEST(QVMathTest, BadBoundsPassTheRangeErrorOnWithoutADraw) {
    QVMath math(nullptr);
    math.RandInit(3, 0, 0, 0);
    // The lower bound 5 lies above the upper bound 4. The refused call must leave these words as
    // they are, otherwise one bad call would shift all later draws.
    Words before = WordsOf(math);
    EXPECT_THROW(math.RandNext(5, 4), ArgumentOutOfRangeException);
    EXPECT_EQ(WordsOf(math), before);
}

TEST(QVMathTest, ShuffleDrawsOncePerSwapFromTheEnd) {
    // Sizes 0 and 1 cover the lists that need no swap; 3 and 7 need two and six draws.
    for (const std::vector<int>& list :
         std::vector<std::vector<int>>{{}, {1}, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}}) {
        SCOPED_TRACE(list.size());
        QVMath math(nullptr);
        math.RandInit(2024, 0, 0, 0);
        FastRandom reference(2024);
        std::vector<int> expected = list;
        // Fisher-Yates from the end: k in [0, n), then swap k with n - 1.
        for (std::size_t n = expected.size(); n > 1; --n) {
            // The upper bound is exclusive, so k may equal n - 1 and the element then stays in
            // place. For three elements the draws are Next(0, 3) and then Next(0, 2); another
            // order of bounds would give another permutation.
            auto k = static_cast<std::size_t>(reference.Next(0, static_cast<std::int32_t>(n)));
            std::swap(expected[k], expected[n - 1]);
        }
        std::vector<int> shuffled = list;
        math.Shuffle(shuffled);
        EXPECT_EQ(shuffled, expected);
        // The same number of draws were consumed: the states agree.
        EXPECT_EQ(WordsOf(math), WordsOf(reference));
    }
}

TEST(QVMathTest, ShuffleOfOneElementDrawsNothingAndOfThreeDrawsTwice) {
    QVMath math(nullptr);
    math.RandInit(11, 0, 0, 0);
    Words start = WordsOf(math);
    std::vector<std::string> one{"a"};
    math.Shuffle(one);
    EXPECT_EQ(WordsOf(math), start);

    std::vector<std::string> three{"a", "b", "c"};
    math.Shuffle(three);
    // Starts from the same seed and repeats the bounds Shuffle needs for three elements: n = 3,
    // then n = 2. There is no draw for n = 1.
    FastRandom twoDraws(11);
    twoDraws.Next(0, 3);
    twoDraws.Next(0, 2);
    EXPECT_EQ(WordsOf(math), WordsOf(twoDraws));
}

TEST(QVMathTest, ShuffleStaticKeepsTheElements) {
    std::vector<int> list(40);
    for (int i = 0; i < 40; ++i) {
        list[static_cast<std::size_t>(i)] = i;
    }
    std::vector<int> shuffled = list;
    // No seed is given, so the resulting order cannot be predicted. Sorting the 40 distinct values
    // back to the original list still reveals a lost or duplicated element.
    QVMath::ShuffleStatic(shuffled);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, list);
}

TEST(QVMathTest, AverageAndPopulationVariance) {
    // The sum is 40 over 8 values, so the average is 5. The squared distances add up to 32, and 32
    // / 8 = 4; dividing by n - 1 would give about 4.57. For {1, 3} around 0 the result is (1 + 9)
    // / 2 = 5, where their own average of 2 would give 1.
    const std::vector<double> values{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(QVMath::GetAvg(values), 5.0);
    EXPECT_DOUBLE_EQ(QVMath::GetVariance(values, 5.0), 4.0);
    EXPECT_DOUBLE_EQ(QVMath::GetAvg({-1.5}), -1.5);
    EXPECT_DOUBLE_EQ(QVMath::GetVariance({-1.5}, -1.5), 0.0);
    // The variance is taken around the average it is given.
    EXPECT_DOUBLE_EQ(QVMath::GetVariance({1, 3}, 0.0), 5.0);
}

TEST(QVMathTest, EmptyListsRaiseTheAverageError) {
    FoundationTest::LogCapture log;
    // Pass 0 tries the average and pass 1 the variance, because both must raise the same message.
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0) {
                QVMath::GetAvg({});
            } else {
                QVMath::GetVariance({}, 1.0);
            }
            ADD_FAILURE() << "no exception for " << which;
        } catch (const QVException& e) {
            EXPECT_STREQ(e.what(), "Cannot get average value from empty list");
        }
    }
}

TEST(QVMathTest, PhiFollowsTheNormalDistribution) {
    struct Case {
        double mX, mMean, mStdDev, mExpected;
    };
    // Reference values of the exact normal distribution; the approximation is within 1.5e-7 of erf.
    const std::vector<Case> cases = {
        {3.0, 3.0, 2.0, 0.5},           {0.0, 0.0, 1.0, 0.5},           {1.0, 0.0, 1.0, 0.8413447461},
        {-1.0, 0.0, 1.0, 0.1586552539}, {1.96, 0.0, 1.0, 0.9750021049}, {1.2, 1.0, 0.1, 0.9772498681},
        {0.8, 1.0, 0.1, 0.0227501319},  {10.0, 0.0, 1.0, 1.0},          {-10.0, 0.0, 1.0, 0.0},
    };
    // Phi depends on the distance from the mean in standard deviations: 1.2 with mean 1.0 and
    // deviation 0.1 lies two deviations above, which gives about 0.97725.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mX) + " " + std::to_string(c.mMean) + " " + std::to_string(c.mStdDev));
        EXPECT_NEAR(QVMath::Phi(c.mX, c.mMean, c.mStdDev), c.mExpected, 1.5e-7);
    }
    // The curve is symmetric, so the two values must add up to 1. This tolerance is far tighter
    // than the one above, so the approximation errors at x and -x have to cancel.
    for (double x : {0.1, 0.7, 1.5, 2.9}) {
        EXPECT_NEAR(QVMath::Phi(x, 0, 1) + QVMath::Phi(-x, 0, 1), 1.0, 1e-12) << x;
    }
}

TEST(QVMathTest, IsWithinIncludesBothEnds) {
    EXPECT_TRUE(QVMath::IsWithin(1, 1, 3));
    EXPECT_TRUE(QVMath::IsWithin(3, 1, 3));
    EXPECT_FALSE(QVMath::IsWithin(0, 1, 3));
    // Converting 3.5 to a whole number before comparing would give 3 and wrongly pass.
    EXPECT_FALSE(QVMath::IsWithin(3.5, 1.0, 3.0));
}

TEST(QVMathTest, GaussianUsesTwoDrawsInOrder) {
    QVMath math(nullptr);
    math.RandInit(5, 0, 0, 0);
    FastRandom reference(5);
    // The draws go into named variables because C++ does not fix the order in which operands of
    // one expression are evaluated, and swapping u1 and u2 changes the result. Using 1.0 - u1
    // keeps the logarithm away from zero when a draw is 0.
    double u1 = reference.NextDouble();
    double u2 = reference.NextDouble();
    double expected =
        10.0 + 2.0 * std::sqrt(-2.0 * std::log(1.0 - u1)) * std::sin(2.0 * std::numbers::pi * (1.0 - u2));
    EXPECT_DOUBLE_EQ(math.NextRandomFromGaussian(10.0, 2.0), expected);
    EXPECT_EQ(WordsOf(math), WordsOf(reference));
}

TEST(QVMathTest, RoundHalfToEven) {
    struct Case {
        double mValue, mExpected;
    };
    // Values ending in .5 are exact in binary, so they are true ties: 2.5 goes down to 2 and 3.5
    // up to 4. The neighbours 2.4999 and 2.5001 are no ties and go to the nearest whole number. A
    // result of -0.0 for -0.5 would also pass, as it compares equal to 0.0.
    const std::vector<Case> cases = {
        {0.5, 0.0},   {1.5, 2.0},    {2.5, 2.0},    {3.5, 4.0},   {-0.5, 0.0}, {-1.5, -2.0},
        {-2.5, -2.0}, {2.4999, 2.0}, {2.5001, 3.0}, {-2.6, -3.0}, {7.0, 7.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVMath::RoundHalfToEven(c.mValue), c.mExpected) << c.mValue;
    }
}

// Two threads draw from one generator: every draw must be one step of the single shared sequence (no
// torn state), and each thread must see its draws in the sequence's order.
TEST(QVMathConcurrency, TwoThreadsDrawOneSequenceWithoutTearingTheState) {
    constexpr int DRAWS_PER_THREAD = 20000;
    QVMath math(nullptr);
    math.RandInit(77, 0, 0, 0);

    std::vector<double> drawsA;
    std::vector<double> drawsB;
    drawsA.reserve(DRAWS_PER_THREAD);
    drawsB.reserve(DRAWS_PER_THREAD);
    {
        // Each thread writes only its own vector, so the generator is the only contested state. A
        // jthread joins when destroyed, so the enclosing block ends only after both threads have
        // finished and the results can be read.
        std::jthread a([&] {
            for (int i = 0; i < DRAWS_PER_THREAD; ++i) {
                drawsA.push_back(math.NextDouble());
            }
        });
        std::jthread b([&] {
            // Half as many passes, because each pass draws twice: once directly and once in the
            // shuffle. Both threads thus take 20000 steps, 40000 together.
            for (int i = 0; i < DRAWS_PER_THREAD / 2; ++i) {
                drawsB.push_back(math.NextDouble());
                std::vector<int> pair{0, 1};
                math.Shuffle(pair); // one draw, under the same lock
                // A negative marker records the shuffle's outcome, -1 for unchanged and -2 for
                // swapped, and cannot be confused with a draw from NextDouble.
                drawsB.push_back(pair[0] == 0 ? -1.0 : -2.0);
            }
        });
    }

    FastRandom reference(77);
    std::vector<double> sequence;
    // NextDouble also stands in for the steps used by the shuffles, since each kind of draw
    // advances the state by one step.
    for (int i = 0; i < 2 * DRAWS_PER_THREAD; ++i) {
        sequence.push_back(reference.NextDouble());
    }
    EXPECT_EQ(WordsOf(math), WordsOf(reference));

    // Thread A's draws appear in the sequence in order.
    std::size_t pos = 0;
    // The position only moves forward, so a draw that came out of order runs off the end and
    // fails. Stepping past each match keeps one entry from serving two draws.
    for (double d : drawsA) {
        while (pos < sequence.size() && sequence[pos] != d) {
            ++pos;
        }
        ASSERT_LT(pos, sequence.size()) << "a draw of thread A is not in the shared sequence";
        ++pos;
    }
    // Thread B's plain draws appear in order as well.
    pos = 0;
    for (double d : drawsB) {
        // Markers are not values of the sequence. The entries used by the shuffles are stepped
        // over by the search below.
        if (d < 0) {
            continue;
        }
        while (pos < sequence.size() && sequence[pos] != d) {
            ++pos;
        }
        ASSERT_LT(pos, sequence.size()) << "a draw of thread B is not in the shared sequence";
        ++pos;
    }
}

} // namespace
} // namespace GameplayEngine
