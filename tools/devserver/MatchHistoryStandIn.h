#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Palace::DevServer {

class Database;

// The match history's answers of the REST stand-in.
namespace MatchHistoryStandIn {

// A user's recorded matches for "getmatchreplay", oldest first (the order they were recorded in): each
// with its record id "MID", where its command log lies in the replay storage "filePath", its "gameType"
// (the mode and the opponents, as the upload wrote them) and its "gameResult".
nlohmann::ordered_json ReplayPairs(Database& db, const std::string& uid);

} // namespace MatchHistoryStandIn

} // namespace Palace::DevServer
