#include "tools/devserver/ShopStandIn.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace Palace::DevServer;
using Json = nlohmann::ordered_json;

// A seeded database; Alice (1001) has 1000 points, 50 gold and 3 of item 1.
class ShopStandInTest : public ::testing::Test {
protected:
    void SetUp() override { StandInData::CreateAndSeed(mDb, {100100}); }

    Json Balance() {
        Json answer;
        ShopStandIn::Balance(mDb, ALICE, answer);
        return answer["data"];
    }
    Json Package() {
        Json answer;
        ShopStandIn::Package(mDb, ALICE, answer);
        return answer["data"];
    }
    long long ItemBalance(const std::string& item) {
        Json answer;
        EXPECT_FALSE(ShopStandIn::ItemBalance(mDb, ALICE, item, answer).has_value());
        return answer["data"].get<long long>();
    }

    static constexpr const char* ALICE = "1001";
    Database mDb{":memory:"};
};

TEST(ShopStandInTable, ElevenItemsOneInactiveWithEveryKindOfPrice) {
    const Json& table = ShopStandIn::ItemTable();
    ASSERT_EQ(table.size(), 11u);
    int inactive = 0, withGold = 0, oneInput = 0, twoInputs = 0;
    for (const Json& item : table) {
        inactive += item["active"].get<bool>() ? 0 : 1;
        withGold += item["price"].contains("gold") ? 1 : 0;
        // Conversions with exactly one and exactly two inputs are counted apart, so the table has
        // to offer both kinds for the purchase code to handle.
        for (const Json& conversion : item["conversions"]) {
            oneInput += conversion["inputItems"].size() == 1 ? 1 : 0;
            twoInputs += conversion["inputItems"].size() == 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(inactive, 1);
    EXPECT_GT(withGold, 0);
    EXPECT_GT(oneInput, 0);
    EXPECT_GT(twoInputs, 0);
}

TEST_F(ShopStandInTest, PurchasesConsumeTheirCurrencyAndFillThePackageInOrder) {
    EXPECT_EQ(ItemBalance("-2"), 1000);
    EXPECT_EQ(ItemBalance("-1"), 50);
    EXPECT_EQ(ItemBalance("1"), 3);
    EXPECT_EQ(ItemBalance("8"), 0);

    // Points: 3 chests at 20; gold: 2 chests at 2.
    EXPECT_FALSE(ShopStandIn::Buy(mDb, ALICE, "2", "3", "-2").has_value());
    EXPECT_FALSE(ShopStandIn::Buy(mDb, ALICE, "2", "2", "-1").has_value());
    // 1000 - 3 × 20 leaves 940 points and 50 - 2 × 2 leaves 46 gold, so each purchase took only
    // the currency it named.
    EXPECT_EQ(Balance(), (Json{{"point", 940}, {"gold", 46}}));
    // A later item goes after the earlier ones, whatever its id.
    EXPECT_FALSE(ShopStandIn::Buy(mDb, ALICE, "10", "1", "-2").has_value());
    EXPECT_FALSE(ShopStandIn::Buy(mDb, ALICE, "3", "12", "-2").has_value());
    // The text is compared, so the order of the keys counts: 10 stays ahead of 3. The two
    // purchases of item 2 share one entry, 3 + 2 = 5, at the place of the first.
    EXPECT_EQ(Package().dump(), R"({"1":3,"2":5,"10":1,"3":12})");

    // A conversion pays with its input items at the unit price the board shows: 10 / 3 = 3 jade each.
    EXPECT_FALSE(ShopStandIn::Buy(mDb, ALICE, "4", "4", "401").has_value());
    // Four units at 3 each use up all 12 of item 3 bought above.
    EXPECT_EQ(ItemBalance("3"), 0);
    EXPECT_EQ(ItemBalance("4"), 4);
}

TEST_F(ShopStandInTest, RefusedPurchasesSayWhyAndChangeNothing) {
    // Each row fails for a single reason; 26 chests at 2 gold, for example, cost 52 against the 50
    // Alice has.
    const struct {
        const char* mItem;
        const char* mQuantity;
        const char* mCurrency;
        const char* mMessage;
    } rows[] = {
        {"2", "0", "-2", "ERROR_MARKET_ZERO_QUANTITY"},
        {"2", "-1", "-2", "ERROR_INVALID_PARAMETER"},
        {"2", "x", "-2", "ERROR_INVALID_PARAMETER"},
        {"11", "1", "-2", "ERROR_MARKET_PURCHASE_ERROR"}, // not on sale
        {"99", "1", "-2", "ERROR_MARKET_PURCHASE_ERROR"},
        {"1", "1", "-1", "ERROR_MARKET_PURCHASE_ERROR"}, // no gold price
        {"8", "9", "-2", "ERROR_NOT_ENOUGH_POINT"},
        {"2", "26", "-1", "ERROR_NOT_ENOUGH_GOLD"},
        {"4", "1", "999", "ERROR_MARKET_PURCHASE_ERROR"},  // not one of the item's conversions
        {"7", "2", "702", "ERROR_MARKET_NOT_ENOUGH_ITEM"}, // 4 gold bags and 4 jade, Alice has no jade
    };
    // The rows share one database, so a refusal that still took or gave something would show in
    // the checks after the loop.
    for (const auto& row : rows) {
        // An unexpected success turns into the word "bought", which makes the failure message
        // readable.
        EXPECT_EQ(ShopStandIn::Buy(mDb, ALICE, row.mItem, row.mQuantity, row.mCurrency).value_or("bought"),
                  row.mMessage)
            << row.mItem << " " << row.mQuantity << " " << row.mCurrency;
    }
    EXPECT_EQ(Balance(), (Json{{"point", 1000}, {"gold", 50}}));
    EXPECT_EQ(Package().dump(), R"({"1":3})");
    Json answer;
    EXPECT_EQ(ShopStandIn::ItemBalance(mDb, ALICE, "one", answer).value_or(""), "ERROR_INVALID_PARAMETER");
}

} // namespace
