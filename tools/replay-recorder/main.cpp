// palace-replay-recorder: plays one offline match between computer players through the engine's offline
// host and writes the first seat's command log, as the game records a person's match, and the match's
// result (Result.json: the match time, the game type, the seats, their result hit points, the winners). The
// stand-ins serve such logs as the replays of their seeded players, so the seats carry those players' IDs.
//
//     palace-replay-recorder --mode classic --seats 1001,1002,1003,1004 --out data/play/replays/classic-4
//
// The match is played at a modest game speed with the computer players' look-ahead and present pause
// off: the log then holds the pacing of a match a person can follow, and a replay at speed 1 lasts
// about as long as the match would have on the table.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/OfflineMatchHost.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"

namespace {

using namespace GameplayEngine;
namespace fs = std::filesystem;

bool ResultShown(GameplayInstance& instance) {
    EngineStateGuard guard(instance.GetEngineStateLock());
    GameplayManagerBase* manager = instance.GetGameplayManager();
    GameResultDialogBase* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    return dialog != nullptr && dialog->GetShow();
}

// The match's result as the stand-ins keep a match record: the seats in order, their result hit points
// and the winners, with the game type the upload names and the recording's match time.
nlohmann::ordered_json Results(GameplayInstance& instance, bool vs, const std::string& matchTime) {
    nlohmann::ordered_json record;
    record["matchTime"] = matchTime;
    record["gameType"] = vs ? "VS-AI" : "CLASSIC-Human";
    record["playerIDList"] = nlohmann::ordered_json::array();
    record["scoreList"] = nlohmann::ordered_json::array();
    record["winnerIDList"] = nlohmann::ordered_json::array();
    EngineStateGuard guard(instance.GetEngineStateLock());
    GameplayManagerBase* manager = instance.GetGameplayManager();
    if (manager == nullptr)
        return record;
    for (PlayerBase* seat : manager->GetPlayerList()) {
        if (const ResultSetProperty* result = seat->GetResultSet()) {
            std::cout << "  player " << seat->GetID() << ": " << (result->mIsWinner ? "wins" : "loses")
                      << ", result HP " << result->mResultHP << "\n";
            record["playerIDList"].push_back(seat->GetID());
            record["scoreList"].push_back(result->mResultHP);
            if (result->mIsWinner)
                record["winnerIDList"].push_back(seat->GetID());
        }
    }
    return record;
}

// The Classic deck of every seat: two of each Classic card of the loaded table.
std::vector<std::pair<std::string, int32_t>> ClassicDeck() {
    std::vector<std::pair<std::string, int32_t>> deck;
    for (const std::string& card : OfflineMatchHost::ClassicCardKinds())
        deck.emplace_back(card, 2);
    return deck;
}

int Record(const std::string& mode, const std::vector<std::string>& ids, int seed, int speed,
           const std::string& matchTime, const std::string& dataFolder, const fs::path& out,
           int timeoutSeconds) {
    const fs::path work =
        fs::temp_directory_path() / ("palace-replay-recorder-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::create_directories(out);
    QVPaths::SetPersistentDataPath(work.string());
    QVLogger::Init((work / "log.txt").string(), QVLogger::DEBUG, false, false);
    QVLogger::SetConsoleSink([](const std::string&) {});
    MatchFolder::LoadDataFolder(dataFolder, true);
    SettingsReader::AddExtraSettings("AI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0", "replay recorder");

    const bool vs = mode == "vs";
    std::vector<OfflineSeat> seats;
    if (vs) {
        seats = OfflineMatchHost::VSSeats();
        if (ids.size() != seats.size()) {
            std::cerr << "palace-replay-recorder: a VS match has exactly 2 seats\n";
            return 2;
        }
    } else {
        seats.resize(ids.size());
        for (OfflineSeat& seat : seats)
            seat.mDeck = ClassicDeck();
    }
    for (std::size_t i = 0; i < seats.size(); ++i)
        seats[i].mPlayerID = ids[i];

    const fs::path log = out / "CommandList.txt";
    fs::remove(log);
    QVLogger::CloseReplayLog();
    QVLogger::InitReplay(log.string(), false);
    OfflineMatchHost::Options options;
    options.mGameSpeed = speed;
    options.mHumanOnAISupport = true;
    OfflineMatchHost host(options);
    host.StartFromSetUp(
        vs ? OfflineMatchHost::VSSetUpEnvelope(seats, OfflineMatchHost::DefaultVSScenes(), seed)
           : OfflineMatchHost::ClassicSetUpEnvelope(seats, seed),
        ids);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!ResultShown(*host.GetHuman()) && !QVExceptionWorker::PeekException().mShowException &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool ended = ResultShown(*host.GetHuman());
    if (ended) {
        std::cout << "Recorded " << log.string() << "\n";
        std::ofstream(out / "Result.json", std::ios::binary | std::ios::trunc)
            << Results(*host.GetHuman(), vs, matchTime).dump(2) << "\n";
    }
    host.Stop();
    QVLogger::CloseReplayLog();
    if (!ended) {
        const auto pending = QVExceptionWorker::PeekException();
        std::cerr << "palace-replay-recorder: the match did not end"
                  << (pending.mShowException ? ": " + pending.mQVExceptionMessage : std::string()) << "\n"
                  << "palace-replay-recorder: the engine log is " << (work / "log.txt").string() << "\n";
        fs::remove(log);
        return 1;
    }
    std::error_code error;
    fs::remove_all(work, error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = "classic";
    std::vector<std::string> ids{"1001", "1002", "1003", "1004"};
    int seed = 1;
    int speed = 10;
    int timeoutSeconds = 600;
    std::string matchTime = "2026-12-20-19-30-00";
    std::string dataFolder = PALACE_DATA_DIR;
    std::string out;
    CLI::App app{"palace-replay-recorder: records the command log of an offline match between computer "
                 "players, seen from the first seat."};
    app.add_option("--mode", mode, "Rule set: classic or vs")
        ->check(CLI::IsMember({"classic", "vs"}))
        ->capture_default_str();
    app.add_option("--seats", ids, "Player IDs of the seats, the recorded one first (2 to 4; 2 in VS)")
        ->delimiter(',')
        ->expected(2, 4);
    app.add_option("--seed", seed, "Random seed of the deal and of the match")->capture_default_str();
    app.add_option("--speed", speed, "Game speed of the recorded match")
        ->check(CLI::Range(1, 5000))
        ->capture_default_str();
    app.add_option("--match-time", matchTime,
                   "When the match was played, as a match record id starts (yyyy-MM-dd-HH-mm-ss)")
        ->capture_default_str();
    app.add_option("--data", dataFolder, "The data folder")->capture_default_str();
    app.add_option("--out", out, "Folder the command log CommandList.txt is written to")->required();
    app.add_option("--timeout", timeoutSeconds, "Seconds after which an unfinished match fails")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    try {
        return Record(mode, ids, seed, speed, matchTime, dataFolder, out, timeoutSeconds);
    } catch (const std::exception& failure) {
        std::cerr << "palace-replay-recorder: " << failure.what() << "\n";
        return 1;
    }
}
