/*
 * Checks how the cards in a seat's hand are estimated from what is visible of them. A prediction
 * keeps an expected and a confirmed count for genders, categories and specific cards, plus the
 * hand size. The tests feed it known and hidden cards together with the record of remaining cards,
 * then read the entries back. A hidden card is spread over the entries in proportion to the
 * remaining counts, while a known card confirms its own entries. Linked predictions also take the
 * cards confirmed in the other hands out of the estimate.
 */
#include "engine/match/stats/HandCardPrediction.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/match/stats/StatsTestSupport.h"

namespace {

using namespace StatsTest;
using nlohmann::ordered_json;
using StatsRecorder::CardDeckInfo;
using StatsRecorder::ClassicHandCardPrediction;
using StatsRecorder::HandCardPrediction;

// Searches the gender, category and specific maps in turn, so a test can pass any kind of key. A
// missing entry is recorded as a test failure without stopping the test; the 0.0 only lets it
// carry on.
double Expected(const HandCardPrediction& prediction, CardRecord key) {
    if (auto* entry = prediction.mGenderPrediction.Find(key)) {
        return (*entry)->mCardCount;
    }
    if (auto* entry = prediction.mCategoryPrediction.Find(key)) {
        return (*entry)->mCardCount;
    }
    if (auto* entry = prediction.mSpecificCardPrediction.Find(key)) {
        return (*entry)->mCardCount;
    }
    ADD_FAILURE() << "no entry for " << key->GetSimpleDebugInfo();
    return 0.0;
}

// Searches like Expected, but a missing entry gives -100 without a failure of its own. No count in
// these tests comes near that number, so the caller's comparison fails instead.
int Confirmed(const HandCardPrediction& prediction, CardRecord key) {
    if (auto* entry = prediction.mGenderPrediction.Find(key)) {
        return (*entry)->mConfirmedCardCount;
    }
    if (auto* entry = prediction.mCategoryPrediction.Find(key)) {
        return (*entry)->mConfirmedCardCount;
    }
    if (auto* entry = prediction.mSpecificCardPrediction.Find(key)) {
        return (*entry)->mConfirmedCardCount;
    }
    return -100;
}

// One worked estimate: a scenario builds predictions and returns the one to read.
struct WorkedCase {
    const char* mName;
    // Builds its own remaining record and predictions on every call, so no case can affect
    // another.
    std::function<double()> mScenario;
    double mExpected;
};

class HandCardPredictionTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureTables(); }
};

TEST_F(HandCardPredictionTest, WorkedEstimates) {
    const std::vector<WorkedCase> cases = {
        {"three hidden cards from 20 of which 5 male",
         [] {
             Counts counts{{King(), 5}, {Maid(), 15}};
             CardDeckInfo remaining(20, &counts);
             // No player is given, so the hand starts empty and holds only what the scenario adds.
             HandCardPrediction prediction(nullptr, &remaining);
             // Each hidden card is male with a chance of 5 / 20, so three of them give 3 * 5 / 20
             // = 0.75.
             for (int i = 0; i < 3; ++i) {
                 prediction.AddACard(Hidden(), &remaining);
             }
             return Expected(prediction, GenderCard(Gender::MALE));
         },
         0.75},
        {"shared deck: the other seat's third hidden card, the owner holding one of 8 females",
         [] {
             Counts counts{{Maid(), 8}, {Eunuch(), 12}};
             CardDeckInfo remaining(20, &counts);
             ClassicHandCardPrediction owner(nullptr, &remaining);
             ClassicHandCardPrediction other(nullptr, &remaining);
             // Each prediction is linked to both, itself included, as the seats of a shared deck
             // are. The links are plain pointers, so both objects must outlive the estimates made
             // through them.
             for (ClassicHandCardPrediction* p : {&owner, &other}) {
                 p->AddOtherPlayerPrediction(&owner);
                 p->AddOtherPlayerPrediction(&other);
             }
             owner.AddACard(Maid(), &remaining);
             owner.AddACard(Eunuch(), &remaining);
             owner.AddACard(Eunuch(), &remaining);
             // The owner's three confirmed cards, one of them female, are taken out first: 8 - 1 =
             // 7 females among 20 - 3 = 17 cards. The result is 3 * 7 / 17, about 1.235, in single
             // precision.
             for (int i = 0; i < 3; ++i) {
                 other.AddACard(Hidden(), &remaining);
             }
             return Expected(other, GenderCard(Gender::FEMALE));
         },
         1.2352941036224365},
        {"the same without the links counts the owner's cards as still in play",
         [] {
             Counts counts{{Maid(), 8}, {Eunuch(), 12}};
             CardDeckInfo remaining(20, &counts);
             // A plain prediction knows of no other hand, so the full record applies: 3 * 8 / 20 =
             // 1.2.
             HandCardPrediction other(nullptr, &remaining);
             for (int i = 0; i < 3; ++i) {
                 other.AddACard(Hidden(), &remaining);
             }
             return Expected(other, GenderCard(Gender::FEMALE));
         },
         static_cast<double>(3.0f * 8.0f / 20.0f)},
        {"the first confirmed card of a record takes its entry straight to 1",
         [] {
             Counts counts{{King(), 2}};
             CardDeckInfo remaining(2, &counts);
             HandCardPrediction prediction(nullptr, &remaining);
             prediction.AddACard(King(), &remaining);
             return Expected(prediction, King());
         },
         1.0},
        {"a remaining total of 0 re-estimates nothing",
         [] {
             CardDeckInfo remaining(0);
             HandCardPrediction prediction(nullptr, &remaining);
             // The confirmed card sets MALE to 1. The hidden card after it would need a division
             // by the total of 0, so the estimate is skipped and the 1 stays.
             prediction.AddACard(Duke(), &remaining);
             prediction.AddACard(Hidden(), &remaining);
             return Expected(prediction, GenderCard(Gender::MALE));
         },
         1.0},
    };
    for (const WorkedCase& c : cases) {
        // The comparison allows only a few units in the last place of a double, so the expected
        // values must carry single-precision rounding. A plain 1.2 would fail the third case.
        EXPECT_DOUBLE_EQ(c.mScenario(), c.mExpected) << c.mName;
    }
}

TEST_F(HandCardPredictionTest, AConfirmedCardRaisesItsGenderAndCategoryButReestimatesNothingElse) {
    Counts counts{{King(), 2}, {Maid(), 2}};
    CardDeckInfo remaining(4, &counts);
    HandCardPrediction prediction(nullptr, &remaining);
    prediction.AddACard(King(), &remaining);
    EXPECT_EQ(prediction.mHandCardCount, 1);
    EXPECT_EQ(Confirmed(prediction, King()), 1);
    EXPECT_DOUBLE_EQ(Expected(prediction, GenderCard(Gender::MALE)), 1.0);
    EXPECT_DOUBLE_EQ(Expected(prediction, CategoryCard(CategoryName::RoyalCat)), 1.0);
    // FEMALE keeps the unsure mark it started with, although the record knows of two Maids: only a
    // hidden card brings the remaining counts into play.
    EXPECT_DOUBLE_EQ(Expected(prediction, GenderCard(Gender::FEMALE)), CardDeckInfo::UNSURE_COUNT);
}

TEST_F(HandCardPredictionTest, AHiddenCardLeavingLowersEveryConfirmedCount) {
    Counts counts{{King(), 3}, {Maid(), 3}};
    CardDeckInfo remaining(6, &counts);
    HandCardPrediction prediction(nullptr, &remaining);
    prediction.AddACard(King(), &remaining);
    prediction.AddACard(King(), &remaining);
    prediction.AddACard(Maid(), &remaining);
    // Nobody knows which card left, so a confirmed count may keep only what is still certain. Of
    // two Kings and one Maid, at least one King must remain, but the Maid may be gone: King goes
    // from 2 to 1 and Maid from 1 to 0, and their genders follow.
    prediction.DiscardACard(Hidden(), &remaining);
    EXPECT_EQ(prediction.mHandCardCount, 2);
    EXPECT_EQ(Confirmed(prediction, King()), 1);
    EXPECT_EQ(Confirmed(prediction, Maid()), 0);
    EXPECT_EQ(Confirmed(prediction, GenderCard(Gender::MALE)), 1);
    EXPECT_EQ(Confirmed(prediction, GenderCard(Gender::FEMALE)), 0);
    // King: h 2, T (2 + 1 - 1 already lowered for nothing) ... checked by value: 1 + (2 - 2) * 2 / 6.
    EXPECT_DOUBLE_EQ(Expected(prediction, King()), 1.0);
}

TEST_F(HandCardPredictionTest, ResetKeepsPositiveExpectationsAndMarksUnknownCounts) {
    Counts counts{{King(), 2}};
    CardDeckInfo remaining(5, &counts);
    ClassicHandCardPrediction prediction(nullptr, &remaining);
    prediction.AddOtherPlayerPrediction(&prediction);
    prediction.AddACard(King(), &remaining);
    // Reset also drops the links, the one to itself included, so a seat of a shared deck has to be
    // linked again before its estimates can allow for other hands. The confirmed count goes to 0
    // while the positive expectation stays.
    prediction.Reset(&remaining);
    EXPECT_EQ(prediction.mHandCardCount, 0);
    EXPECT_TRUE(prediction.mSpecificCardPrediction.Empty());
    EXPECT_TRUE(prediction.mOtherPlayerHandCardPrediction.empty());
    EXPECT_DOUBLE_EQ(Expected(prediction, GenderCard(Gender::MALE)), 1.0);
    EXPECT_EQ(Confirmed(prediction, GenderCard(Gender::MALE)), 0);
    // Not estimated, and the remaining record has no female count: the unknown mark.
    EXPECT_DOUBLE_EQ(Expected(prediction, GenderCard(Gender::FEMALE)), CardDeckInfo::UNSURE_COUNT);
    // A count the record knows (Royal after the King was counted) that was not positive becomes 0.
    prediction.mCategoryPrediction.Find(CategoryCard(CategoryName::RoyalCat))->get()->mCardCount = -1.0;
    prediction.Reset(&remaining);
    EXPECT_DOUBLE_EQ(Expected(prediction, CategoryCard(CategoryName::RoyalCat)), 0.0);
}

TEST_F(HandCardPredictionTest, JsonRoundTripInFixedOrder) {
    Counts counts{{King(), 2}, {Maid(), 3}};
    CardDeckInfo remaining(5, &counts);
    HandCardPrediction prediction(nullptr, &remaining);
    prediction.AddACard(Maid(), &remaining);
    prediction.AddACard(Hidden(), &remaining);
    const ordered_json json = prediction.ToJsonData();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mGenderPrediction", "mCategoryPrediction",
                                              "mSpecificCardPrediction", "mHandCardCount"}));
    // One hidden card over 2 males in 5 cards gives 1 * 2 / 5 = 0.4. The long digits are the
    // single-precision value widened to double.
    EXPECT_EQ(json["mGenderPrediction"][0].dump(), R"({"Gender":0,"Count":0.4000000059604645,"CCount":0})");
    // The confirmed Maid counts as 1, and the hidden card adds 1 * (3 - 1) / 5 = 0.4, as one of
    // the three Maids is already accounted for. The hidden card creates no entry for King.
    EXPECT_EQ(json["mSpecificCardPrediction"].dump(),
              R"([{"Type":"MaidCard","Level":1,"Count":1.399999976158142,"CCount":1}])");

    HandCardPrediction read(nullptr, &remaining);
    // Going through text checks that the counts survive being printed and parsed, which handing
    // over the JSON object itself would not.
    read.UpdateFromJsonData(ordered_json::parse(json.dump()));
    EXPECT_EQ(read.ToJsonData(), json);
    EXPECT_EQ(read.GetDebugInfo(), prediction.GetDebugInfo());

    HandCardPrediction fresh(nullptr, &remaining);
    // Clearing the map forces the empty case, which is written as an empty text and not as an
    // empty array.
    fresh.mSpecificCardPrediction.Clear();
    EXPECT_EQ(fresh.ToJsonData()["mSpecificCardPrediction"], "");
    EXPECT_TRUE(fresh.GetDebugInfo().empty());
}

} // namespace
