#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Palace::DevServer {

class Database;

// The collection's answers of the REST stand-in: card drawing. The drawn cards are the first-level cards
// of the VS classes of the shipped card table, drawn from one seeded generator per process, so a walk
// draws the same cards every run.
namespace CollectionStandIn {

// Every pool draws with the drawing ticket: one ticket per card.
constexpr int DRAW_TICKET_ITEM_ID = 2;
// An account that never had tickets receives this many with its first draw, so a new player can draw.
constexpr int STARTER_DRAW_TICKETS = 20;
constexpr unsigned DRAW_SEED = 20261228;

// A player's first draw of ten starts with these cards, a leader and the followers it needs, so the first
// card group can always be built; the other six are drawn as usual.
const std::vector<int>& StarterTypeIds();

// Reads the drawable type ids from the card table of the data folder (once per folder).
void UseDataFolder(const std::string& dataDir);
const std::vector<int>& DrawableTypeIds();
// What raising a card costs, read from the same card table: the price is the client's own, level x
// (rarity + 1) x 50 silver, times 1.5 for a leader class, truncated; a card at its class's highest level,
// or of a class the table lacks, cannot be raised.
struct LevelUpTerms {
    bool mAtMaxLevel = true;
    int mSilverCost = 0;
};
// `typeId` and `level` are the card's stored ones; a VS card's type id moves up with its level.
LevelUpTerms LevelUpTermsOf(int typeId, int level);
// Starts the draws again from the seed (tests).
void Reseed();

// Fills the answer of a draw of `quantityText` cards from `poolId` for the user: "rewards", the drawn
// type ids joined by ","; or "fail" with "ERROR_NOT_ENOUGH_ITEM" and the item's id, the count asked
// for and the count left; or "ERROR_INVALID_PARAMETER".
void Gacha(Database& db, const std::string& uid, const std::string& quantityText, const std::string& poolId,
           nlohmann::ordered_json& answer);

} // namespace CollectionStandIn

} // namespace Palace::DevServer
