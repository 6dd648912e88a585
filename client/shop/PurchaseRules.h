#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/ClientCallsOut.h"

namespace PalaceClient {

// The rules of the item shop and its purchase board, kept apart from the views so each can be checked
// on its own: which price buttons an item gets and where, what each button spends and which balance
// its confirmation shows, the amount's bounds, and the grid of the shop's items.
namespace PurchaseRules {

constexpr int POINT_CURRENCY_ID = -2;
constexpr int GOLD_CURRENCY_ID = -1;
constexpr int MAX_UNITS = 200;
constexpr float BUTTON_SPACING = 110;
constexpr int ITEMS_PER_ROW = 5;
constexpr float GRID_SPACING = 290;
// More items than this can be drag-scrolled.
constexpr std::size_t ITEMS_WITHOUT_DRAG = 10;

enum class PurchaseButtonType { Gold = 0, Point = 1, Conversion = 2 };

// One price button of the board.
struct PurchaseButton {
    PurchaseButtonType mType = PurchaseButtonType::Point;
    // The unit price; none for a conversion of several input items (its cost is not shown).
    std::optional<int64_t> mPrice;
    float mY = 0;
    // What the purchase sends as its currency and asks the balance of.
    int mCurrencyId = POINT_CURRENCY_ID;
    int mBalanceId = POINT_CURRENCY_ID;
    // The conversion a conversion button buys with (0 for the others).
    int32_t mConversionId = 0;
    // The text key of the button's description.
    std::string mDescriptionKey;
    // The currency picture: a built-in path for points and gold, the first input item's thumbnail
    // for a one-input conversion, empty for several inputs.
    std::string mCurrencyPicture;
};

// The buttons of an item, stacked upward 110 apart: its point price, its gold price, then each
// conversion in table order.
std::vector<PurchaseButton> ButtonsFor(const Item& item);
// A conversion's unit price: the first input's quantity over the output quantity, truncated; 0 when
// the output is 0 or the conversion has no input.
int64_t ConversionUnitPrice(const ItemConversion& conversion);

// The amount: + and - stay within 0..200; a typed text that is a whole number is clamped into it, any
// other text leaves the amount as it was.
int AddUnits(int units);
int SubUnits(int units);
int TypedUnits(const std::string& text, int units);

// The active items' ids, sorted ascending, whatever the table's order.
std::vector<int32_t> ListedItems(const std::vector<Item>& items);
// Where the i-th listed item (from 1) sits in the grid: five a row from x -600, rows 290 down from 145.
std::pair<float, float> GridPosition(std::size_t index);
bool DragEnabled(std::size_t listedItems);

} // namespace PurchaseRules

} // namespace PalaceClient
