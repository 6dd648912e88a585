/*
 * Loads recorded matches from the data folder and makes them appear in the accounts' match
 * histories. ReadRecordings turns each folder into a Recording and sorts them by time;
 * SeedRecordings then writes the database rows and stores the command logs. ReplayPairs later
 * reads the rows back in the order they were inserted, so the sorting decides the order of the
 * history.
 */
#include "tools/devserver/MatchHistoryStandIn.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"
#include "tools/devserver/ReplayStorage.h"

namespace Palace::DevServer::MatchHistoryStandIn {

namespace fs = std::filesystem;

// Lists one user's replays as JSON objects, oldest row first. A null column becomes an empty
// string, and a user without replays gets an empty array.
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

namespace {

// Gives no value when the file cannot be opened, and an empty string when it is there but empty;
// ReadRecording treats the two differently.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A match time names a storage file and starts a record id: digits and dashes only.
bool IsMatchTime(const std::string& text) {
    // "12-30" passes, while an empty text, "12:30" or "../12" does not, so no separator can get
    // into a file name.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// Gives a recording only when the folder is complete: a log with content and a result with every
// field of the right type. Everything else gives no value, and the caller reports the folder.
std::optional<Recording> ReadRecording(const fs::path& folder) {
    const auto log = ReadWhole(folder / "CommandList.txt");
    const auto result = ReadWhole(folder / "Result.json");
    if (!log || log->empty() || !result)
        return std::nullopt;
    // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
    // object and fails the next test.
    const auto json = nlohmann::ordered_json::parse(*result, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    Recording recording;
    recording.mName = folder.filename().string();
    recording.mCommandLog = *log;
    try {
        recording.mMatchTime = json.at("matchTime").get<std::string>();
        recording.mGameType = json.at("gameType").get<std::string>();
        recording.mPlayerIDs = json.at("playerIDList").get<std::vector<std::string>>();
        recording.mScores = json.at("scoreList").get<std::vector<long long>>();
        recording.mWinnerIDs = json.at("winnerIDList").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Scores belong to players by position, so the two lists must be equally long: three players
    // with two scores are refused. The winner list may be empty.
    if (!IsMatchTime(recording.mMatchTime) || recording.mPlayerIDs.size() != recording.mScores.size())
        return std::nullopt;
    return recording;
}

} // namespace

// A missing folder gives an empty list, and one unusable recording is reported without stopping
// the others.
std::vector<Recording> ReadRecordings(const std::string& dataDir) {
    std::vector<Recording> recordings;
    const fs::path root = fs::path(dataDir) / "play" / "replays";
    std::error_code error;
    if (!fs::is_directory(root, error))
        return recordings;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        if (!entry.is_directory(error))
            continue;
        if (std::optional<Recording> recording = ReadRecording(entry.path())) {
            recordings.push_back(std::move(*recording));
        } else {
            std::cerr << "devserver: the recorded match " << entry.path().string()
                      << " is left out: it needs CommandList.txt and a Result.json with matchTime, gameType, "
                         "playerIDList, scoreList and winnerIDList\n";
        }
    }
    // The folder walk has no order of its own; the history lists in the order the matches were played.
    std::sort(recordings.begin(), recordings.end(), [](const Recording& a, const Recording& b) {
        // Times are compared as text, which matches time order when they all have the same layout.
        // Equal times fall back to the folder name, so the result does not depend on the folder
        // walk.
        return a.mMatchTime != b.mMatchTime ? a.mMatchTime < b.mMatchTime : a.mName < b.mName;
    });
    return recordings;
}

// Adds each recording to the histories of those accounts that played in it; players who are not in
// accountIDs get no replay row and no stored log. With seedRows false the database is left alone
// and only the storage is filled.
void SeedRecordings(Database& db, ReplayStorage& storage, const std::vector<Recording>& recordings,
                    const std::vector<std::string>& accountIDs, bool seedRows) {
    for (const Recording& recording : recordings) {
        if (seedRows) {
            db.Exec(
                "INSERT OR IGNORE INTO match_records (record_name, players, scores, winners) VALUES (?, ?, "
                "?, ?)",
                {recording.RecordName(), nlohmann::ordered_json(recording.mPlayerIDs).dump(),
                 nlohmann::ordered_json(recording.mScores).dump(),
                 nlohmann::ordered_json(recording.mWinnerIDs).dump()});
        }
        for (const std::string& uid : accountIDs) {
            if (std::find(recording.mPlayerIDs.begin(), recording.mPlayerIDs.end(), uid) ==
                recording.mPlayerIDs.end())
                continue;
            // Anyone who is not among the winners is listed with "Lose", so an empty winner list
            // gives every player a loss.
            const bool won = std::find(recording.mWinnerIDs.begin(), recording.mWinnerIDs.end(), uid) !=
                             recording.mWinnerIDs.end();
            if (seedRows) {
                db.Exec(
                    "INSERT INTO replays (uid, mid, file_path, game_type, game_result) VALUES (?, ?, ?, ?, "
                    "?)",
                    {uid, recording.MatchID(uid), recording.FilePath(uid), recording.mGameType,
                     won ? "Win" : "Lose"});
            }
            // The log is stored once per account, under the same path that the account's row
            // names, so the file can be found from the history.
            storage.Store(recording.FilePath(uid), recording.mCommandLog);
        }
    }
}

} // namespace Palace::DevServer::MatchHistoryStandIn
