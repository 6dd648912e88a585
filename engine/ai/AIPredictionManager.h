#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ai/ACScriptedCommands.h"

namespace GameplayEngine {

class IGameplayInstance;

// The roll-outs of one candidate evaluation. A roll-out plays the candidate out on a private copy of the
// match: the deciding player's view of it (the predicted match of its statistics) is set up again on a
// private local game server with one look-ahead copy of the engine per seat, all at game speed 5000 with
// no network delay. The deciding player's copy replays the candidate from its scripted lists, the other
// seats play under computer support, and the scripts end the match with an archive request at the
// deciding player's next own choice. The roll-out returns the server's statistics snapshot and deletes
// everything it made.
//
// Threads and ownership. A roll-out runs on the deciding thread (the phase's computer-support thread) and
// blocks it until the private server ends or the wait times out. The copies and the server are held by
// the instance registry; the roll-out deletes them (which stops and joins their threads) before it
// returns, so two roll-outs of one candidate reuse the same IDs. The deciding instance's engine-state
// mutex must not be held by the caller: deleting an instance joins engine threads.
class AIPredictionManager {
public:
    // The game speed of the copies and the private server.
    static constexpr int32_t LOOK_AHEAD_GAME_SPEED = 5000;
    // How long a roll-out waits for its private server.
    static constexpr int32_t DEFAULT_WAIT_MS = 30000;

    // Made on the deciding thread, whose name becomes part of the predictor ID.
    AIPredictionManager();
    // Waits for the debug dumps still being written.
    virtual ~AIPredictionManager();

    AIPredictionManager(const AIPredictionManager&) = delete;
    AIPredictionManager& operator=(const AIPredictionManager&) = delete;

    // The snapshot {"PlayerList", "SceneList"} of the private match once its server has shut down, or
    // none when the server failed or did not end in time. An exception while the copies are created goes
    // up to the caller (the copies made so far are deleted first).
    virtual std::optional<nlohmann::ordered_json> TurnPredictor(IGameplayInstance* decidingInstance,
                                                                const nlohmann::ordered_json& startJson,
                                                                const ACScriptedCommandLists& scriptedLists);

    // Writes a debug dump in the background when "AI_VERBOSE_DEBUG" is above 0; returns at once.
    void DebugPrint(const std::string& predictorID, const nlohmann::ordered_json* json, bool isResult);

    // The names the roll-outs use.
    const std::string& GetPredictorID() const { return mPredictorID; }
    std::string CopyID(const std::string& playerID) const { return playerID + "_" + mPredictorID; }
    std::string ServerID() const { return "AS_" + mPredictorID; }

    // The wait for the private server; tests shorten it to force a time-out.
    static void SetWaitMilliseconds(int32_t milliseconds);
    static int32_t GetWaitMilliseconds();

    // Installs the scripted lists on the deciding player's copy (null lists for the other seats) and
    // starts its trigger runner. The default hands them to the copy's story parser; a test may replace
    // it. Returns the previous installer.
    using ScriptInstaller = std::function<void(IGameplayInstance* copy, const ACScriptedCommandLists* lists)>;
    static ScriptInstaller SetScriptInstaller(ScriptInstaller installer);

    // The process-wide count of managers made so far.
    static std::atomic<int32_t> gPredictorCount;

    const std::string mPredictorID;

private:
    // Deletes the private server (when created) and every copy, then closes the memory-cached log.
    void TerminatePrediction(const std::optional<std::string>& serverID,
                             const std::vector<std::string>& copyIDs);

    std::mutex mDumpLock;
    std::vector<std::jthread> mDumpWriters;
};

} // namespace GameplayEngine
