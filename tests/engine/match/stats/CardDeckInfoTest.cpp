/*
 * Tests the record of the cards left in a deck, and its discard variant, on small fixed decks. A
 * record holds a total beside three maps of counts, by specific card, by category and by gender,
 * and a hidden card changes the total alone. The tests build a record from a list of counts, add
 * or remove cards, and read the result through lookups, debug text or JSON. The JSON carries no
 * total, so reading it back derives one from the counts.
 */
#include "engine/match/stats/CardDeckInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "tests/engine/match/stats/StatsTestSupport.h"

namespace {

using namespace StatsTest;
using nlohmann::ordered_json;
using StatsRecorder::CardDeckInfo;
using StatsRecorder::DiscardCardDeckInfo;

class CardDeckInfoTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureTables(); }
};

TEST_F(CardDeckInfoTest, ConstructionCountsEachWayWithoutTouchingTheTotal) {
    // Eunuch is listed twice to show that repeated entries add up: 9 + 1 = 10 for the card and for
    // NEUTRAL, and 10 + 4 = 14 for SlaveCat, which Maid shares. The total of 29 is kept as passed
    // although the counts sum to 14.
    Counts counts{{Eunuch(), 9}, {Maid(), 4}, {Eunuch(), 1}};
    CardDeckInfo record(29, &counts);
    EXPECT_EQ(record.mCount, 29);
    EXPECT_EQ(record.GetCardCountByInfo(Eunuch()), 10);
    EXPECT_EQ(record.GetCardCountByInfo(Maid()), 4);
    EXPECT_EQ(record.GetCardCountByInfo(CategoryCard(CategoryName::SlaveCat)), 14);
    EXPECT_EQ(record.GetCardCountByInfo(GenderCard(Gender::NEUTRAL)), 10);
    EXPECT_EQ(record.GetCardCountByInfo(GenderCard(Gender::FEMALE)), 4);
    EXPECT_EQ(record.GetDebugInfo(),
              (std::vector<std::string>{"##CardDeckInfo:29", "EunuchCard_1:10; MaidCard_1:4; ",
                                        "SlaveCat:14; ", "NEUTRAL:10; FEMALE:4; "}));
}

TEST_F(CardDeckInfoTest, AHiddenCardRaisesOnlyTheTotalAndInvalidatesTheRecord) {
    Counts counts{{King(), 2}};
    CardDeckInfo record(2, &counts);
    // Valid here because the counts sum to 2, the same as the total. The hidden card below makes
    // that 3 against 2.
    ASSERT_TRUE(record.IsValidCardDeck());
    record.AddACard(Hidden());
    EXPECT_EQ(record.mCount, 3);
    EXPECT_EQ(record.mSpecificCardDeck.Size(), 1u);
    EXPECT_EQ(record.GetCardCountByInfo(GenderCard(Gender::MALE)), 2);
    EXPECT_FALSE(record.IsValidCardDeck());
    // Removing it again lowers the total only.
    record.RemoveACard(Hidden());
    EXPECT_TRUE(record.IsValidCardDeck());
}

TEST_F(CardDeckInfoTest, RemovingAnUncountedCardCreatesNoEntryAndMayGoNegative) {
    Counts counts{{Maid(), 1}};
    CardDeckInfo record(1, &counts);
    // Eunuch has no entry of its own, and neither has NEUTRAL, so both stay absent. SlaveCat does
    // have one, put there by Maid, and it drops from 1 to 0 along with the total.
    record.RemoveACard(Eunuch());
    EXPECT_EQ(record.mCount, 0);
    EXPECT_FALSE(record.mSpecificCardDeck.Contains(Eunuch()));
    EXPECT_EQ(record.GetCardCountByInfo(Eunuch()), CardDeckInfo::UNSURE_COUNT_INT);
    EXPECT_EQ(record.GetCardCountByInfo(CategoryCard(CategoryName::SlaveCat)), 0);
    EXPECT_FALSE(record.mGenderCardDeck.Contains(GenderCard(Gender::NEUTRAL)));
    // Nothing clamps at zero: Maid goes 1, 0, -1 and the total 0, -1, -2.
    record.RemoveACard(Maid());
    record.RemoveACard(Maid());
    EXPECT_EQ(record.GetCardCountByInfo(Maid()), -1);
    EXPECT_EQ(record.mCount, -2);
}

TEST_F(CardDeckInfoTest, ARecordWithoutCountsCannotGiveAnyCount) {
    CardDeckInfo record(12);
    EXPECT_FALSE(record.IsValidCardDeck());
    // One card of each kind is asked for, since every kind must answer with the unsure mark and
    // not with 0, which would mean that none is left.
    for (CardRecord card :
         {King(), Hidden(), GenderCard(Gender::MALE), CategoryCard(CategoryName::RoyalCat)}) {
        EXPECT_EQ(record.GetCardCountByInfo(card), CardDeckInfo::UNSURE_COUNT_INT)
            << card->GetSimpleDebugInfo();
    }
}

TEST_F(CardDeckInfoTest, JsonKeepsItsKeyOrderWritesEmptyMapsAsTextAndDropsHiddenCardsFromTheTotal) {
    Counts counts{{King(), 2}, {Maid(), 1}};
    CardDeckInfo record(3, &counts);
    record.AddACard(Hidden());
    const ordered_json json = record.ToJsonData();
    EXPECT_EQ(json.dump(), R"({"mCategoryCardDeck":[{"Category":4,"Count":2},{"Category":1,"Count":1}],)"
                           R"("mGenderCardDeck":[{"Gender":0,"Count":2},{"Gender":1,"Count":1}],)"
                           R"("mSpecificCardDeck":[{"Type":"KingCard","Level":1,"Count":2},)"
                           R"({"Type":"MaidCard","Level":1,"Count":1}]})");

    // The 99 must be overwritten: the counts 2 + 1 give 3, while the record that was written stood
    // at 4 with its hidden card.
    CardDeckInfo read(99);
    read.UpdateFromJsonData(json);
    EXPECT_EQ(read.mCount, 3);
    EXPECT_TRUE(read.IsValidCardDeck());
    EXPECT_EQ(read.ToJsonData(), json);

    CardDeckInfo empty(5);
    EXPECT_EQ(empty.ToJsonData().dump(),
              R"({"mCategoryCardDeck":"","mGenderCardDeck":"","mSpecificCardDeck":""})");
    // An empty text in place of a map clears what was held before. The total becomes 0, the sum of
    // no counts, and not the 5 of the record that was written.
    read.UpdateFromJsonData(empty.ToJsonData());
    EXPECT_EQ(read.mCount, 0);
    EXPECT_TRUE(read.mSpecificCardDeck.Empty());
}

TEST_F(CardDeckInfoTest, MalformedJsonIsRefusedAndLeavesTheRecordAsItWas) {
    Counts counts{{King(), 2}};
    CardDeckInfo record(2, &counts);
    const ordered_json before = record.ToJsonData();
    // Each text parses as JSON, so the exception has to come from the record: an unknown card
    // type, a category number that is refused, a count that is not a number, and an array where an
    // object is needed.
    const std::vector<std::string> bad = {
        R"({"mSpecificCardDeck":[{"Type":"NoSuchCard","Level":1,"Count":1}]})",
        R"({"mCategoryCardDeck":[{"Category":9,"Count":1}]})",
        R"({"mGenderCardDeck":[{"Gender":0,"Count":"x"}]})",
        R"([1,2])",
    };
    for (const std::string& text : bad) {
        EXPECT_THROW(record.UpdateFromJsonData(ordered_json::parse(text)), QVException) << text;
        // The same record is used for all the texts, so a refused read that changed a count would
        // show here and in the rounds after it.
        EXPECT_EQ(record.ToJsonData(), before) << text;
    }
}

TEST_F(CardDeckInfoTest, DiscardOrderKeepsDuplicatesAndRemovesOnlyTheFirst) {
    DiscardCardDeckInfo discard;
    discard.AddACard(Maid());
    discard.AddACard(King());
    discard.AddACard(Maid());
    discard.AddACard(Hidden());
    // The order list writes one element for each discard, with Count 1, instead of merging the two
    // Maids as the count maps do. A hidden card is written as DefaultCard.
    EXPECT_EQ(discard.ToDiscardCardDeckData().dump(),
              R"([{"Type":"MaidCard","Level":1,"Count":1},{"Type":"KingCard","Level":1,"Count":1},)"
              R"({"Type":"MaidCard","Level":1,"Count":1},{"Type":"DefaultCard","Level":1,"Count":1}])");
    discard.RemoveACard(Maid());
    EXPECT_EQ(discard.mDiscardCardOrderList, (std::vector<CardRecord>{King(), Maid(), Hidden()}));
    EXPECT_EQ(discard.GetCardCountByInfo(Maid()), 1);

    DiscardCardDeckInfo read;
    read.UpdateFromJsonData(discard.ToJsonData());
    EXPECT_EQ(read.mDiscardCardOrderList, discard.mDiscardCardOrderList);
    // The hidden card survives in the order list but not in the total, which is rebuilt from the
    // counts: King 1 + Maid 1 = 2.
    EXPECT_EQ(read.GetDebugInfo().front(), "##DiscardCardDeckInfo:2");

    DiscardCardDeckInfo none;
    EXPECT_EQ(none.ToJsonData()["mDiscardCardOrderList"], "");
}

} // namespace
