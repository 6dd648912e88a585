/*
 * Checks how deck content given as JSON, with keys made of a class and a level, becomes counts per
 * card, per category and in total, and how CardDeckProperty carries such items as a registered
 * component. Keys are resolved through the static card tables, so the fixture loads these before
 * each test and forgets them afterwards.
 */
#include "engine/foundation/CardDeckProperty.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

class CardDeckPropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loader lives only until SetUp returns. That is enough because the tables stay loaded
        // without it, and the tests here read no further files.
        GameDataTest::ScopedLoader loader("basic");
        GameDataTest::LoadBasicTables();
    }
    void TearDown() override { GameDataTest::ForgetBasicTables(); }
};

TEST_F(CardDeckPropertyTest, DeckContentCountsRecordsCategoriesAndTotal) {
    // Minister_2 appears twice: the later 1 replaces the 3 but keeps the first position, so the
    // total is 1 + 2 + 4 = 7 and the minister still leads mCardCountInfo.
    const CardDeckInfoItem item(
        ordered_json::parse(R"x({"Minister_2": 3, "Maid_1": 2, "Minister_2": 1, "General_1": 4})x"), nullptr);
    const ClassicCardBaseInfo* minister = ClassicCardInfoReader::GetCardInfo("Minister", 2);
    const ClassicCardBaseInfo* maid = ClassicCardInfoReader::GetCardInfo("Maid", 1);

    EXPECT_EQ(item.mOwnerPlayer, nullptr);
    EXPECT_EQ(item.GetCardCount(minister), 1 + 0) << "a repeated JSON key keeps its last value";
    EXPECT_EQ(item.GetCardCount(maid), 2);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::OfficialCat), 1);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::PeopleCat), 2);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::MilitaryCat), 4);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::RoyalCat), 0);
    EXPECT_EQ(item.mTotalCardCount, 7);
    ASSERT_EQ(item.mCardCountInfo.size(), 3u);
    EXPECT_EQ(item.mCardCountInfo[0].first, minister);
}

TEST_F(CardDeckPropertyTest, MalformedDeckContentIsRefused) {
    const std::vector<std::string> contents = {
        R"x({"Nobody_1": 2})x",   // not a card class
        R"x({"Minister_x": 2})x", // level is not a number
        R"x({"Minister": 2})x",   // no level
        R"x({"Minister_2": "two"})x", R"x([1, 2])x",
    };
    for (const std::string& content : contents) {
        // FailureOf gives an empty string when nothing fails, so any text at all passes. The last
        // two contents are a count that is not a number and an array where an object is needed.
        const std::string failure =
            GameDataTest::FailureOf([&] { CardDeckInfoItem item(ordered_json::parse(content), nullptr); });
        EXPECT_NE(failure, "") << content;
    }
}

TEST_F(CardDeckPropertyTest, DeckPropertyKeepsCountAndContent) {
    FakeInstance instance("DeckInstance");
    std::vector<CardDeckInfoItem> items;
    items.emplace_back(ordered_json::parse(R"x({"Maid_1": 2})x"), nullptr);
    // The count of 40 and the content total of 2 are kept side by side, and neither is derived
    // from the other.
    CardDeckProperty* deck =
        KeyDictHandler::Create<CardDeckProperty>("CardDeck", 40, std::move(items), &instance);

    EXPECT_EQ(instance.Registry().GetRegisteredComponent("CardDeck"), deck);
    EXPECT_EQ(deck->GetCount(), 40);
    ASSERT_EQ(deck->mCardDeckInfoItem.size(), 1u);
    EXPECT_EQ(deck->mCardDeckInfoItem[0].mTotalCardCount, 2);
    EXPECT_TRUE(instance.Registry().IsInRenderUpdateComponentDict("CardDeck"));
    EXPECT_FALSE(deck->Update());
    EXPECT_NO_THROW(deck->ValidateAttributes(ordered_json::parse(R"x({"mCount": 40})x")));
}

} // namespace
