/*
 * Pins down the exact numbers FastRandom gives: the four state words after seeding and after a
 * step, the integers drawn from them, and the exceptions for bad bounds. The tests read the state
 * through StateOf and compare it with fixed numbers, or run two generators from one seed side by
 * side. Such a pair agrees only while both have taken the same number of steps, so an extra or a
 * missing draw shows up as a mismatch later on.
 */
#include "engine/foundation/FastRandom.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace GameplayEngine {
namespace {

struct State {
    std::uint32_t x, y, z, w;
    bool operator==(const State&) const = default;
};

// Copies the words out through the reference parameters of GetRandSeeds. This takes no step, so a
// test may call it between draws without changing what comes next.
State StateOf(const FastRandom& random) {
    State s{};
    random.GetRandSeeds(s.x, s.y, s.z, s.w);
    return s;
}

TEST(FastRandomTest, PlainSeedStartsFromTheFixedWords) {
    EXPECT_EQ(StateOf(FastRandom(0)), (State{0u, FastRandom::Y, FastRandom::Z, FastRandom::W}));
    // A negative seed keeps its 32 bits.
    EXPECT_EQ(StateOf(FastRandom(-1)).x, 0xFFFFFFFFu);
}

TEST(FastRandomTest, FirstStepOfSeedZeroShiftsTheWords) {
    FastRandom random(0);
    random.NextDouble();
    // The old y, z and w move down to x, y and z, and only w is new. With x at 0 nothing is mixed
    // in from the seed, so w becomes w ^ (w >> 19): 273326509 ^ 521 = 273327012.
    EXPECT_EQ(StateOf(random), (State{842502087u, 3579807591u, 273326509u, 273327012u}));
}

// The reference sequences every seat of a match must reproduce.
TEST(FastRandomTest, ReferenceVectors) {
    struct Case {
        const char* mName;
        std::int32_t mSeed;
        std::vector<std::uint32_t> mWWords; // the w word after each step
        std::vector<std::int32_t> mNext0To100;
    };
    // An empty vector switches off its half of the check: the words loop does not run, or the
    // draws loop leaves got empty, which equals the empty expectation.
    const std::vector<Case> cases = {
        {"seed 0 words", 0, {273327012u, 2660065245u, 3082852308u, 4072804168u}, {}},
        {"seed 7 draws", 7, {}, {12, 23, 43, 89, 42, 52, 88, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        FastRandom words(c.mSeed);
        for (std::uint32_t expected : c.mWWords) {
            // Called for its step alone; the returned number is not needed.
            words.NextDouble();
            EXPECT_EQ(StateOf(words).w, expected);
        }
        // A fresh generator from the same seed, because the loop above may have moved the first
        // one on.
        FastRandom draws(c.mSeed);
        std::vector<std::int32_t> got;
        for (std::size_t i = 0; i < c.mNext0To100.size(); ++i) {
            got.push_back(draws.Next(0, 100));
        }
        EXPECT_EQ(got, c.mNext0To100);
    }
}

TEST(FastRandomTest, StateAfterFirstDrawOfSeedSeven) {
    FastRandom random(7);
    EXPECT_EQ(random.Next(0, 100), 12);
    // From seed 7 the step mixes 14399 into the 273327012 that seed 0 gives, which makes w
    // 273324955. That word divided by 2^31 is about 0.127, and times 100 it is cut down to the 12
    // drawn above.
    EXPECT_EQ(StateOf(random), (State{842502087u, 3579807591u, 273326509u, 273324955u}));
}

TEST(FastRandomTest, RestoredStateContinuesTheSameSequence) {
    FastRandom original(123456);
    for (int i = 0; i < 5; ++i) {
        // Five steps push the seed and the three fixed words out of the state, so the copy can go
        // on correctly only if all four words are restored.
        original.Next(1000);
    }
    State saved = StateOf(original);
    FastRandom restored(saved.x, saved.y, saved.z, saved.w);
    EXPECT_EQ(StateOf(restored), saved);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(restored.Next(-50, 50), original.Next(-50, 50)) << "draw " << i;
        ASSERT_EQ(restored.NextDouble(), original.NextDouble()) << "draw " << i;
    }
}

TEST(FastRandomTest, ReadingTheStateDoesNotAdvanceIt) {
    FastRandom a(42);
    FastRandom b(42);
    StateOf(a);
    StateOf(a);
    EXPECT_EQ(a.Next(1000), b.Next(1000));
}

TEST(FastRandomTest, NextWithOneBoundMatchesNextFromZero) {
    FastRandom a(99);
    FastRandom b(99);
    for (int n : {1, 2, 3, 10, 52, 1000, std::numeric_limits<std::int32_t>::max()}) {
        // Both generators go on through the whole list, so a form that took a different number of
        // steps would also spoil the later rounds.
        EXPECT_EQ(a.Next(n), b.Next(0, n)) << n;
    }
}

TEST(FastRandomTest, NextZeroReturnsZeroAndAdvances) {
    FastRandom random(5);
    State before = StateOf(random);
    EXPECT_EQ(random.Next(0), 0);
    // A draw with only one possible result still takes a step. Skipping it would shift all later
    // draws against a generator that did take it.
    EXPECT_NE(StateOf(random), before);
}

TEST(FastRandomTest, EqualBoundsReturnTheBoundAndAdvance) {
    FastRandom random(5);
    State before = StateOf(random);
    EXPECT_EQ(random.Next(5, 5), 5);
    EXPECT_NE(StateOf(random), before);
}

// The bounds are checked before the state moves, so a caller that catches the exception goes on
// with the same sequence. Both overloads name the upper bound as the bad argument, even when the
// lower one is the odd value.
TEST(FastRandomTest, BadBoundsThrowWithoutConsumingADraw) {
    struct Case {
        const char* mName;
        bool mTwoBounds;
        std::int32_t mMin, mMax;
        const char* mMessage;
    };
    const std::vector<Case> cases = {
        {"negative max", false, 0, -1, "upperBound must be >=0"},
        {"max below min", true, 5, 4, "upperBound must be >=lowerBound"},
        {"far below", true, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::min(), "upperBound must be >=lowerBound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        FastRandom random(17);
        State before = StateOf(random);
        try {
            if (c.mTwoBounds) {
                random.Next(c.mMin, c.mMax);
            } else {
                random.Next(c.mMax);
            }
            ADD_FAILURE() << "no exception";
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.GetParamName(), "upperBound");
            EXPECT_EQ(e.GetActualValue(), c.mMax);
            EXPECT_EQ(e.GetBaseMessage(), c.mMessage);
        }
        EXPECT_EQ(StateOf(random), before);
    }
}

TEST(FastRandomTest, WideRangeUsesAllThirtyTwoBitsOfTheWord) {
    // With both 32-bit limits as bounds the range overflows, so the draw scales the whole word by the
    // 64-bit range, saturates at the 32-bit maximum and wraps when adding the lower bound.
    FastRandom random(7);
    // Has the same seed and takes one step per draw, which exposes the very word that the draw
    // used.
    FastRandom shadow(7);
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < 50; ++i) {
        std::int32_t got = random.Next(lo, hi);
        shadow.NextDouble();
        std::uint32_t word = StateOf(shadow).w;
        double product = static_cast<double>(word) * FastRandom::REAL_UNIT_UINT * 4294967295.0;
        // Words from 2^31 up reach the cap, so the upper half of all words gives the same result,
        // -2147483648 + 2147483647 = -1.
        std::int64_t offset = product >= 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(product);
        auto expected =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + static_cast<std::uint32_t>(offset));
        ASSERT_EQ(got, expected) << "draw " << i << " word " << word;
    }
    FastRandom seven(7);
    // The first word is 273324955; scaled by slightly less than 1 it is cut down to 273324954, and
    // -2147483648 + 273324954 = -1874158694.
    EXPECT_EQ(seven.Next(lo, hi), -1874158694);
}

TEST(FastRandomTest, DrawsStayWithinTheirBounds) {
    FastRandom random(2024);
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive: the possible results are -3 to 3.
        std::int32_t v = random.Next(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        double d = random.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

} // namespace
} // namespace GameplayEngine
