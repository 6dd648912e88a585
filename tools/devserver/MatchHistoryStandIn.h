#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Palace::DevServer {

class Database;
class ReplayStorage;

// The match history's answers of the REST stand-in.
namespace MatchHistoryStandIn {

// A user's recorded matches for "getmatchreplay", oldest first (the order they were recorded in): each
// with its record id "MID", where its command log lies in the replay storage "filePath", its "gameType"
// (the mode and the opponents, as the upload wrote them) and its "gameResult".
nlohmann::ordered_json ReplayPairs(Database& db, const std::string& uid);

// A match recorded from a real engine match (tools/replay-recorder): its command log and its result.
struct Recording {
    std::string mName;      // the folder's name
    std::string mMatchTime; // "yyyy-MM-dd-HH-mm-ss": the record id's start
    std::string mGameType;  // "CLASSIC-Human", "VS-AI", ...
    std::vector<std::string> mPlayerIDs;
    std::vector<long long> mScores;
    std::vector<std::string> mWinnerIDs;
    std::string mCommandLog;

    // The record id of one player's copy: the match time and the uid.
    std::string MatchID(const std::string& uid) const { return mMatchTime + "-" + uid; }
    // The match record the detail asks for: the record id without its uid, and "-matchRecord".
    std::string RecordName() const { return mMatchTime + "-matchRecord"; }
    // Where a player's copy of the log lies in the replay storage.
    std::string FilePath(const std::string& uid) const { return "replay/" + uid + "/" + mMatchTime + ".txt"; }
};

// The recordings under <data>/play/replays/, each folder holding "CommandList.txt" and "Result.json",
// ordered by match time (oldest first). A folder whose files are missing or malformed is left out with a
// message on stderr; no folder at all gives none.
std::vector<Recording> ReadRecordings(const std::string& dataDir);

// Gives every seeded account that played in a recording its copy: the history entry and the match
// record (only when `seedRows`, i.e. on a new database) and the command log in the storage (always: the
// storage lives in memory).
void SeedRecordings(Database& db, ReplayStorage& storage, const std::vector<Recording>& recordings,
                    const std::vector<std::string>& accountIDs, bool seedRows);

} // namespace MatchHistoryStandIn

} // namespace Palace::DevServer
