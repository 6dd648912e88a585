/*
 * Answers shop requests from a fixed item table in memory and from the users and packages tables
 * of the database. The reading calls put their result under "data" of the caller's answer; where a
 * call can refuse, it returns a message key, and an empty optional means success. A purchase
 * checks its text input first, then takes the database lock, checks the funds, debits them and
 * adds the item, holding the lock to the end. Stored amounts and request parameters go through the
 * same strict number parser.
 */
#include "tools/devserver/ShopStandIn.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"

namespace Palace::DevServer::ShopStandIn {

namespace {

using Json = nlohmann::ordered_json;

// The whole text has to be a number: "12a" parses as 12 with two of three characters used, and is
// refused. Empty text and values beyond long long make stoll throw, which gives the same empty
// result. A leading minus is accepted, as the currency ids -1 and -2 need it.
std::optional<long long> ToNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used != text.size())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json Conversion(int id, Json inputs, int output) {
    return Json{{"conversionID", id},
                {"inputItems", std::move(inputs)},
                {"outputQuantity", output},
                {"active", true}};
}

Json Input(int itemId, int quantity) {
    return Json{{"item_id", itemId}, {"quantity", quantity}};
}

Json MakeItem(int id, const char* name, Json price, bool active = true, Json conversions = Json::array()) {
    return Json{{"itemID", id},
                {"name", name},
                {"description", std::string(name) + " of the court"},
                {"type", 0},
                {"limit", 0},
                {"price", std::move(price)},
                {"active", active},
                {"conversions", std::move(conversions)}};
}

// The pointer goes into the static table, so it stays valid and the caller frees nothing. Inactive
// items are found too, so Buy checks "active" itself.
const Json* FindItem(int itemId) {
    for (const Json& item : ItemTable()) {
        if (item["itemID"].get<int>() == itemId)
            return &item;
    }
    return nullptr;
}

long long Owned(Database& db, const std::string& uid, int itemId) {
    const auto count =
        db.Scalar("SELECT count FROM packages WHERE uid = ? AND item_id = ?", {uid, std::to_string(itemId)});
    return count ? ToNumber(*count).value_or(0) : 0;
}

// A column name cannot be a bound parameter, so it is joined into the SQL text. Callers pass only
// the literals "point" and "gold"; request text must not get here.
long long Currency(Database& db, const std::string& uid, const char* column) {
    const auto value = db.Scalar(std::string("SELECT ") + column + " FROM users WHERE uid = ?", {uid});
    return value ? ToNumber(*value).value_or(0) : 0;
}

} // namespace

const Json& ItemTable() {
    // Item 2 is the drawing ticket the card drawing spends; item 11 is not on sale.
    static const Json table = Json::array({
        MakeItem(1, "Bag of gold", {{"point", 50}}),
        MakeItem(2, "Chest of silver", {{"point", 20}, {"gold", 2}}),
        MakeItem(3, "Jade", {{"point", 10}}),
        MakeItem(4, "Incense", {{"point", 30}, {"gold", 3}}, true,
                 Json::array({Conversion(401, Json::array({Input(3, 10)}), 3)})),
        MakeItem(5, "Silk", {{"point", 80}}, true,
                 Json::array({Conversion(501, Json::array({Input(3, 4), Input(1, 1)}), 1)})),
        MakeItem(6, "Tea", {{"point", 15}, {"gold", 1}}),
        MakeItem(7, "Fan", {{"point", 40}, {"gold", 4}}, true,
                 Json::array({Conversion(701, Json::array({Input(3, 6)}), 2),
                              Conversion(702, Json::array({Input(1, 2), Input(3, 2)}), 1)})),
        MakeItem(8, "Seal", {{"point", 120}}),
        MakeItem(9, "Scroll", {{"point", 60}}),
        MakeItem(10, "Lantern", {{"point", 25}}),
        MakeItem(11, "Hairpin", {{"point", 200}}, false),
    });
    return table;
}

void Balance(Database& db, const std::string& uid, Json& answer) {
    answer["data"] = {{"point", Currency(db, uid, "point")}, {"gold", Currency(db, uid, "gold")}};
}

void Package(Database& db, const std::string& uid, Json& answer) {
    Json owned = Json::object();
    // The row id keeps the order in which the user first got each item.
    for (const auto& row :
         db.Query("SELECT item_id, count FROM packages WHERE uid = ? ORDER BY rowid", {uid})) {
        // A count of zero is still listed, since spending an input lowers its row and does not
        // delete it.
        if (row[0] && row[1])
            owned[*row[0]] = ToNumber(*row[1]).value_or(0);
    }
    answer["data"] = owned;
}

std::optional<std::string> ItemBalance(Database& db, const std::string& uid, const std::string& itemId,
                                       Json& answer) {
    const std::optional<long long> id = ToNumber(itemId);
    if (!id)
        return std::string("ERROR_INVALID_PARAMETER");
    if (*id == POINT_CURRENCY_ID)
        answer["data"] = Currency(db, uid, "point");
    else if (*id == GOLD_CURRENCY_ID)
        answer["data"] = Currency(db, uid, "gold");
    else
        answer["data"] = Owned(db, uid, static_cast<int>(*id));
    return std::nullopt;
}

std::optional<std::string> Buy(Database& db, const std::string& uid, const std::string& itemIdText,
                               const std::string& quantityText, const std::string& currencyIdText) {
    const std::optional<long long> itemId = ToNumber(itemIdText);
    const std::optional<long long> quantity = ToNumber(quantityText);
    const std::optional<long long> currency = ToNumber(currencyIdText);
    // The ceiling of 100000 keeps the cost far inside long long: at the table's highest point
    // price, 200, it is 20,000,000. Zero passes here to get its own message below.
    if (!itemId || !quantity || !currency || *quantity < 0 || *quantity > 100000)
        return std::string("ERROR_INVALID_PARAMETER");
    if (*quantity == 0)
        return std::string("ERROR_MARKET_ZERO_QUANTITY");
    const Json* item = FindItem(static_cast<int>(*itemId));
    if (item == nullptr || !(*item)["active"].get<bool>())
        return std::string("ERROR_MARKET_PURCHASE_ERROR");

    // Held until the function returns, so that no other holder of the lock can change a balance
    // between the check and the debit.
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    if (*currency == POINT_CURRENCY_ID || *currency == GOLD_CURRENCY_ID) {
        const char* name = *currency == POINT_CURRENCY_ID ? "point" : "gold";
        const Json& price = (*item)["price"];
        // Jade, for one, has no gold price. The test must come before the lookup, because a const
        // JSON object may not be indexed with an absent key.
        if (!price.contains(name))
            return std::string("ERROR_MARKET_PURCHASE_ERROR");
        const long long cost = price[name].get<long long>() * *quantity;
        if (Currency(db, uid, name) < cost)
            return std::string(*currency == POINT_CURRENCY_ID ? "ERROR_NOT_ENOUGH_POINT"
                                                              : "ERROR_NOT_ENOUGH_GOLD");
        db.Exec(std::string("UPDATE users SET ") + name + " = " + name + " - ? WHERE uid = ?",
                {std::to_string(cost), uid});
    } else {
        const Json* conversion = nullptr;
        for (const Json& entry : (*item)["conversions"]) {
            if (entry["conversionID"].get<long long>() == *currency)
                conversion = &entry;
        }
        // Only the bought item's own conversions were searched, so 401 pays for item 4 and no
        // other. The output must be positive because it is the divisor below.
        if (conversion == nullptr || (*conversion)["outputQuantity"].get<int>() <= 0)
            return std::string("ERROR_MARKET_PURCHASE_ERROR");
        const long long output = (*conversion)["outputQuantity"].get<long long>();
        // Each input costs what the board shows: its quantity over the output, truncated, per item bought.
        std::vector<std::pair<int, long long>> costs;
        for (const Json& input : (*conversion)["inputItems"]) {
            const int inputId = input["item_id"].get<int>();
            // The division comes first, on whole numbers: conversion 401 takes 10 of item 3 for an
            // output of 3, so one piece costs 10 / 3 = 3 and four cost 12. Multiplying first would
            // give 40 / 3 = 13.
            const long long cost = input["quantity"].get<long long>() / output * *quantity;
            if (Owned(db, uid, inputId) < cost)
                return std::string("ERROR_MARKET_NOT_ENOUGH_ITEM");
            costs.emplace_back(inputId, cost);
        }
        // Debiting starts only when every input has passed its check; otherwise conversion 702
        // could take item 1 and then fail for want of item 3.
        for (const auto& [inputId, cost] : costs) {
            db.Exec("UPDATE packages SET count = count - ? WHERE uid = ? AND item_id = ?",
                    {std::to_string(cost), uid, std::to_string(inputId)});
        }
    }
    // The bought quantity is added as it is, not times the conversion's output. An existing row
    // keeps its rowid, so buying an item again does not move it in Package's order.
    db.Exec("INSERT INTO packages (uid, item_id, count) VALUES (?, ?, ?) "
            "ON CONFLICT (uid, item_id) DO UPDATE SET count = count + excluded.count",
            {uid, std::to_string(*itemId), std::to_string(*quantity)});
    return std::nullopt;
}

} // namespace Palace::DevServer::ShopStandIn
