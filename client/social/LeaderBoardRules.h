#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace PalaceClient {

// The rules of the leaderboard screen, apart from its views: which rows a board answer draws and how
// many empty rows pad it, the player's own position in the board last read, and the win rate text.
namespace LeaderBoardRules {

constexpr int MIN_ROWS = 5;
constexpr float ROW_SPACING = 150;

// Rows drawn for a board asked from `start` to `end` whose answer has `entries` entries, and the empty
// rows after them (the board always shows at least five rows).
struct RowCount {
    int mDrawn = 0;
    int mEmpty = 0;
};
RowCount RowsFor(int start, int end, std::size_t entries);

// One entry of the board's "content": [uid, score], both read as text; none for an entry of another
// shape.
std::optional<std::pair<std::string, std::string>> Entry(const nlohmann::ordered_json& entry);

// The player's position: the last entry with the player's uid gives the rank (1-based) and the score.
struct Position {
    std::string mRank;
    std::string mScore;
};
std::optional<Position> OwnPosition(const nlohmann::ordered_json& content, const std::string& uid);
// What the own-position tab shows for a player outside the board.
inline Position Outside() {
    return {"N/A", "Unknown"};
}

// totalWin x 100 / totalGame as a whole number and "%", or " - " without games.
std::string WinRateText(int64_t totalWin, int64_t totalGame);

} // namespace LeaderBoardRules

} // namespace PalaceClient
