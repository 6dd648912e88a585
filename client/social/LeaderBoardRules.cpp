/*
 * Holds the leaderboard's calculations apart from its screen: how many rows to draw, how to read
 * an entry, where a player stands and how a win rate reads. The functions work on their arguments
 * alone and report unusable data as an empty optional. OwnPosition reads entries through Entry, so
 * both accept the same shapes.
 */
#include "client/social/LeaderBoardRules.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace PalaceClient::LeaderBoardRules {

namespace {

std::optional<std::string> AsText(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<int64_t>());
    // Fractions keep their JSON spelling; null, booleans, lists and objects count as no text.
    if (value.is_number())
        return value.dump();
    return std::nullopt;
}

} // namespace

RowCount RowsFor(int start, int end, std::size_t entries) {
    // A reversed range must stop at zero, since a negative count would become huge in the cast to
    // size_t below.
    const int wanted = std::max(0, end - start + 1);
    RowCount rows;
    rows.mDrawn = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), entries));
    rows.mEmpty = std::max(0, MIN_ROWS - rows.mDrawn);
    return rows;
}

std::optional<std::pair<std::string, std::string>> Entry(const nlohmann::ordered_json& entry) {
    if (!entry.is_array() || entry.size() < 2)
        return std::nullopt;
    auto uid = AsText(entry[0]);
    auto score = AsText(entry[1]);
    if (!uid || !score)
        return std::nullopt;
    return std::make_pair(*uid, *score);
}

std::optional<Position> OwnPosition(const nlohmann::ordered_json& content, const std::string& uid) {
    if (!content.is_array())
        return std::nullopt;
    std::optional<Position> found;
    // The search runs to the end, so of several entries with one uid the last counts: indexes 2
    // and 5 give rank "6".
    for (std::size_t i = 0; i < content.size(); ++i) {
        auto entry = Entry(content[i]);
        if (entry && entry->first == uid)
            found = Position{std::to_string(i + 1), entry->second};
    }
    return found;
}

std::string WinRateText(int64_t totalWin, int64_t totalGame) {
    if (totalGame == 0)
        return " - ";
    // For example, 2 wins in 3 games give "67%", and 1 in 8 is 12.5 and gives "13%".
    const double rate = static_cast<double>(totalWin) * 100.0 / static_cast<double>(totalGame);
    // The "0" format rounds half away from zero.
    return std::to_string(static_cast<int64_t>(std::round(rate))) + "%";
}

} // namespace PalaceClient::LeaderBoardRules
