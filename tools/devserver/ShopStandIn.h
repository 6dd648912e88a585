#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Palace::DevServer {

class Database;

// The shop's answers of the REST stand-in: the item table, balances, the owned items and purchases.
// Points and gold are the user's balances; every other currency is one of an item's conversions, paid
// with the conversion's input items from the user's package.
namespace ShopStandIn {

constexpr int POINT_CURRENCY_ID = -2;
constexpr int GOLD_CURRENCY_ID = -1;

// The item table as the item list answers it: 11 items, one of them inactive, with point and gold
// prices and conversions of one and of two input items.
const nlohmann::ordered_json& ItemTable();

// "data" of the balance answer: {"point": n, "gold": n}.
void Balance(Database& db, const std::string& uid, nlohmann::ordered_json& answer);
// "data" of the owned items: item id text -> amount, in the order the user first got them.
void Package(Database& db, const std::string& uid, nlohmann::ordered_json& answer);
// "data" = the balance of an item: points for -2, gold for -1, else the owned amount (0 for none).
// Refuses text that is no item id.
std::optional<std::string> ItemBalance(Database& db, const std::string& uid, const std::string& itemId,
                                       nlohmann::ordered_json& answer);
// Buys `quantityText` of an item with a currency (-2 points, -1 gold, else a conversion id of the item),
// consuming the currency and adding the items to the package. The refusal's message key, or nothing.
std::optional<std::string> Buy(Database& db, const std::string& uid, const std::string& itemIdText,
                               const std::string& quantityText, const std::string& currencyIdText);

} // namespace ShopStandIn

} // namespace Palace::DevServer
