#include "tools/devserver/MatchHistoryStandIn.h"

#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"

namespace Palace::DevServer::MatchHistoryStandIn {

nlohmann::ordered_json ReplayPairs(Database& db, const std::string& uid) {
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& row :
         db.Query("SELECT mid, file_path, game_type, game_result FROM replays WHERE uid = ? ORDER BY rowid",
                  {uid})) {
        // The record id comes first: the history reads the time of a match from the first member.
        nlohmann::ordered_json entry;
        entry["MID"] = row[0].value_or("");
        entry["filePath"] = row[1].value_or("");
        entry["gameType"] = row[2].value_or("");
        entry["gameResult"] = row[3].value_or("");
        pairs.push_back(std::move(entry));
    }
    return pairs;
}

} // namespace Palace::DevServer::MatchHistoryStandIn
