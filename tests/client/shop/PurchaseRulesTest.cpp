/*
 * Tests the purchase and grid rules as plain functions, with no scene, server or sign-in. Items
 * and conversions are built by hand and passed in, and the returned buttons, prices, amounts and
 * positions are compared with fixed numbers. The tests share no state, so they can run in any
 * order.
 */
#include "client/shop/PurchaseRules.h"

#include <gtest/gtest.h>

namespace {

using namespace PalaceClient;
using namespace PalaceClient::PurchaseRules;

// Each input becomes an entry with the keys item_id and quantity. Passing no inputs is allowed and
// is used to test the price of an empty conversion.
ItemConversion Conversion(int32_t id, std::vector<std::pair<int32_t, int32_t>> inputs, int32_t output) {
    ItemConversion conversion;
    conversion.conversionID = id;
    for (const auto& [item, quantity] : inputs)
        conversion.inputItems.push_back({{"item_id", item}, {"quantity", quantity}});
    conversion.outputQuantity = output;
    return conversion;
}

TEST(PurchaseButtons, PointsGoldThenConversionsStackUpward) {
    Item plain;
    plain.price = {{"point", 50}};
    const auto one = ButtonsFor(plain);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].mType, PurchaseButtonType::Point);
    EXPECT_EQ(one[0].mY, 0.0f);
    EXPECT_EQ(one[0].mPrice, std::optional<int64_t>(50));
    EXPECT_EQ(one[0].mDescriptionKey, "BUY_WITH_GOLD");

    Item full;
    // Gold is written first here, yet the point button must still come out at index 0, so the
    // order in the price does not decide.
    full.price = {{"gold", 5}, {"point", 50}};
    full.conversions = {Conversion(31, {{7, 10}}, 3), Conversion(32, {{7, 10}, {8, 2}}, 1)};
    const auto four = ButtonsFor(full);
    ASSERT_EQ(four.size(), 4u);
    const PurchaseButtonType order[] = {PurchaseButtonType::Point, PurchaseButtonType::Gold,
                                        PurchaseButtonType::Conversion, PurchaseButtonType::Conversion};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(four[i].mType, order[i]) << i;
        EXPECT_EQ(four[i].mY, 110.0f * static_cast<float>(i)) << i;
    }
    // What each purchase spends and which balance its confirmation asks for.
    EXPECT_EQ(std::make_pair(four[0].mCurrencyId, four[0].mBalanceId), std::make_pair(-2, -2));
    EXPECT_EQ(std::make_pair(four[1].mCurrencyId, four[1].mBalanceId), std::make_pair(-1, -1));
    EXPECT_EQ(std::make_pair(four[2].mCurrencyId, four[2].mBalanceId), std::make_pair(31, 7));
    // Ten of item 7 make 3, and 10 / 3 is cut to 3.
    EXPECT_EQ(four[2].mPrice, std::optional<int64_t>(3));
    EXPECT_EQ(four[2].mCurrencyPicture, "Texture/Item/item_7_thumbnail.png");
    EXPECT_EQ(four[2].mDescriptionKey, "ITEM_CONVERSION_DESC_31");
    // Two inputs: no price is shown, no picture.
    EXPECT_FALSE(four[3].mPrice.has_value());
    EXPECT_TRUE(four[3].mCurrencyPicture.empty());
}

TEST(PurchaseButtons, ConversionPriceTruncatesAndAZeroOutputCostsNothing) {
    EXPECT_EQ(ConversionUnitPrice(Conversion(1, {{7, 10}}, 3)), 3);
    // An output of 0 must be caught before the division. It gives a price of 0, as does a
    // conversion without inputs.
    EXPECT_EQ(ConversionUnitPrice(Conversion(1, {{7, 10}}, 0)), 0);
    EXPECT_EQ(ConversionUnitPrice(Conversion(1, {}, 4)), 0);
}

TEST(PurchaseAmount, StaysWithinItsBounds) {
    EXPECT_EQ(AddUnits(200), 200);
    EXPECT_EQ(AddUnits(3), 4);
    EXPECT_EQ(SubUnits(0), 0);
    // The second argument, 5, is the amount to keep when the text is no whole number, which
    // includes the empty text and "7x". Numbers too large for an int are not treated that way:
    // they go to the nearer bound, 200 or 0.
    const struct {
        const char* mText;
        int mUnits;
    } typed[] = {{"1000", 200},
                 {"-3", 0},
                 {"12", 12},
                 {"twelve", 5},
                 {"", 5},
                 {"7x", 5},
                 {"99999999999999999999", 200},
                 {"-99999999999999999999", 0}};
    for (const auto& row : typed)
        EXPECT_EQ(TypedUnits(row.mText, 5), row.mUnits) << row.mText;
}

TEST(ShopGrid, ActiveItemsSortedFiveARowAndNoDragUpToTen) {
    std::vector<Item> items;
    // The ids are out of order and 9 is inactive, so both the sorting and the filtering show in
    // the result.
    for (int32_t id : {14, 3, 9, 21}) {
        Item item;
        item.itemID = id;
        item.active = id != 9;
        items.push_back(item);
    }
    EXPECT_EQ(ListedItems(items), (std::vector<int32_t>{3, 14, 21}));
    // Positions count from 1. Columns are 290 apart, so the fifth is at -600 + 4 * 290 = 560, and
    // the sixth starts a new row 290 lower.
    EXPECT_EQ(GridPosition(1), std::make_pair(-600.0f, 145.0f));
    EXPECT_EQ(GridPosition(5), std::make_pair(560.0f, 145.0f));
    EXPECT_EQ(GridPosition(6), std::make_pair(-600.0f, -145.0f));
    // Ten items fill two rows of five; the eleventh starts a third row, and dragging is enabled.
    EXPECT_FALSE(DragEnabled(10));
    EXPECT_TRUE(DragEnabled(11));
}

} // namespace
