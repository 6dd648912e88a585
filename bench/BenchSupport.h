#pragma once

// What the benchmarks share: the shipped tables, settings that are put back, the allocator's bytes in
// use, and offline matches held at a seat's choice.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ai/AIPredictionManager.h"

namespace GameplayEngine {
class ASOfflineMatch;
class GameplayInstance;
class IGameplayInstance;
class PlayerBase;
} // namespace GameplayEngine

namespace PalaceBench {

// Loads the shipped data folder once per process (cards with their skills) and sends the log to a
// temporary folder at error level, so that logging costs what it costs in a quiet game.
void LoadTables();

// Sets one setting for the life of the object and puts the table back as it was afterwards. The bench
// process keeps its settings in the extra table only through these objects, so putting back means
// rebuilding the extra table from the ones still alive.
class ScopedSetting {
public:
    ScopedSetting(std::string key, int value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string mKey;
};

// The allocator's bytes in use now (mallinfo2().uordblks): live heap, not the process's peak.
int64_t HeapBytesInUse();

// An offline match whose human seat (not on computer support) waits at its first present-card phase,
// Classic or VS. Once it is there every engine and the server are slowed to game speed 1, so that their
// loops cost nothing measurable beside what a benchmark runs on top of them.
class WaitingMatch {
public:
    enum class Rules { CLASSIC, VS };
    WaitingMatch(Rules rules, int seats, int32_t seed);
    ~WaitingMatch();

    // True once the human seat is in its present-card phase (bounded wait).
    bool Ready() const { return mReady; }
    GameplayEngine::PlayerBase* Owner() const;
    GameplayEngine::IGameplayInstance* Human() const;
    int Seats() const { return mSeats; }
    // The human seat's phase when the wait gave up (for the error of a benchmark that cannot run).
    const std::string& LastPhase() const { return mLastPhase; }

private:
    bool WaitForPresentPhase(const std::string& phase);

    // The deal follows the seed too, so a position is the same in every run.
    ScopedSetting mDeckSeed;
    std::unique_ptr<GameplayEngine::ASOfflineMatch> mMatch;
    std::shared_ptr<GameplayEngine::GameplayInstance> mHuman;
    int mSeats = 0;
    bool mReady = false;
    std::string mLastPhase;
};

// Counts the roll-outs while it lives: each installs its scripted lists on exactly one copy.
class RollOutCounter {
public:
    RollOutCounter();
    ~RollOutCounter();
    int64_t Count() const { return mCount->load(); }

private:
    std::shared_ptr<std::atomic<int64_t>> mCount = std::make_shared<std::atomic<int64_t>>(0);
    GameplayEngine::AIPredictionManager::ScriptInstaller mPrevious;
};

// The card kinds of a Classic test deck (two copies each).
std::vector<std::string> ClassicKinds();

} // namespace PalaceBench
