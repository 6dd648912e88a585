/*
 * Turns shop data and raw player input into plain values, keeping no state between calls. An item
 * becomes a list of price buttons, each carrying its price, position, currency and balance ids,
 * and ConversionUnitPrice supplies the price where a conversion has a single input. Separate
 * helpers keep the purchase amount in bounds and place the listed items in the grid.
 */
#include "client/shop/PurchaseRules.h"

#include <algorithm>
#include <charconv>

namespace PalaceClient::PurchaseRules {

// Integer division drops the remainder: 5 inputs for 2 outputs give 2, and 1 input for 3 outputs
// gives 0. An input without a "quantity" entry also counts as 0.
int64_t ConversionUnitPrice(const ItemConversion& conversion) {
    if (conversion.outputQuantity == 0 || conversion.inputItems.empty())
        return 0;
    const auto& first = conversion.inputItems.front();
    const auto quantity = first.find("quantity");
    if (quantity == first.end())
        return 0;
    return static_cast<int64_t>(quantity->second) / conversion.outputQuantity;
}

std::vector<PurchaseButton> ButtonsFor(const Item& item) {
    std::vector<PurchaseButton> buttons;
    // Shared by reference with the lambda, so a missing price leaves no gap: with point, gold and
    // one conversion the buttons sit at 0, 110 and 220, and without gold the conversion moves down
    // to 110.
    float y = 0;
    auto currencyButton = [&](PurchaseButtonType type, int64_t price, int currency) {
        PurchaseButton button;
        button.mType = type;
        button.mPrice = price;
        button.mY = y;
        button.mCurrencyId = currency;
        button.mBalanceId = currency;
        // Points and gold share the one description and picture.
        button.mDescriptionKey = "BUY_WITH_GOLD";
        button.mCurrencyPicture = "Texture/Shop/GoldNew";
        buttons.push_back(button);
        y += BUTTON_SPACING;
    };
    if (auto point = item.price.find("point"); point != item.price.end())
        currencyButton(PurchaseButtonType::Point, point->second, POINT_CURRENCY_ID);
    if (auto gold = item.price.find("gold"); gold != item.price.end())
        currencyButton(PurchaseButtonType::Gold, gold->second, GOLD_CURRENCY_ID);
    for (const ItemConversion& conversion : item.conversions) {
        PurchaseButton button;
        button.mType = PurchaseButtonType::Conversion;
        button.mY = y;
        button.mConversionId = conversion.conversionID;
        // A conversion sends its own id as the currency, while the balance shown is that of its
        // first input item, or id 0 when no input names one.
        button.mCurrencyId = conversion.conversionID;
        button.mDescriptionKey = "ITEM_CONVERSION_DESC_" + std::to_string(conversion.conversionID);
        int32_t firstInput = 0;
        if (!conversion.inputItems.empty()) {
            if (auto id = conversion.inputItems.front().find("item_id");
                id != conversion.inputItems.front().end())
                firstInput = id->second;
        }
        button.mBalanceId = firstInput;
        // With several inputs, or none, mPrice stays unset and the picture empty, because one
        // number and one thumbnail can stand for a single input only.
        if (conversion.inputItems.size() == 1) {
            button.mPrice = ConversionUnitPrice(conversion);
            button.mCurrencyPicture = "Texture/Item/item_" + std::to_string(firstInput) + "_thumbnail.png";
        }
        buttons.push_back(button);
        y += BUTTON_SPACING;
    }
    return buttons;
}

int AddUnits(int units) {
    return std::min(MAX_UNITS, units + 1);
}

int SubUnits(int units) {
    return std::max(0, units - 1);
}

int TypedUnits(const std::string& text, int units) {
    long long typed = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, typed);
    // A number too big for long long still has a clear direction, so a minus sign gives 0 and
    // anything else gives 200.
    if (error == std::errc::result_out_of_range && stop != begin)
        return text.front() == '-' ? 0 : MAX_UNITS;
    // The whole text must be a number: "12a", "+5" and " 5" all keep the old amount.
    if (error != std::errc() || stop != end || text.empty())
        return units;
    return static_cast<int>(std::clamp<long long>(typed, 0, MAX_UNITS));
}

std::vector<int32_t> ListedItems(const std::vector<Item>& items) {
    std::vector<int32_t> ids;
    for (const Item& item : items) {
        if (item.active)
            ids.push_back(item.itemID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::pair<float, float> GridPosition(std::size_t index) {
    // Positions count from 1, and 0 is treated as 1 so the unsigned subtraction can't wrap. Item 7
    // becomes 6, which is column 1 and row 1, at x -310 and y -145.
    const std::size_t at = index == 0 ? 0 : index - 1;
    const float column = static_cast<float>(at % ITEMS_PER_ROW);
    const float row = static_cast<float>(at / ITEMS_PER_ROW);
    return {column * GRID_SPACING - 600.0f, 145.0f - row * GRID_SPACING};
}

bool DragEnabled(std::size_t listedItems) {
    return listedItems > ITEMS_WITHOUT_DRAG;
}

} // namespace PalaceClient::PurchaseRules
