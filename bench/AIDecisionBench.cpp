// A computer player's present-card decision with its look-ahead roll-outs: wall and CPU time per decision,
// roll-outs per decision, and the memory one roll-out adds while it runs (private server, one engine copy
// per seat).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACScriptInstaller.h"
#include "engine/ai/AIClientManager.h"
#include "engine/ai/AIPhaseChoices.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/PlayerBase.h"

namespace {

using namespace GameplayEngine;
using Json = nlohmann::ordered_json;

long ReadStatusKB(const std::string& wanted) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == wanted) {
            return value;
        }
    }
    return 0;
}

// Resets the peak resident set size to the current one (Linux), so a later peak belongs to what ran since.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void LoadTables() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string work = (std::filesystem::temp_directory_path() / "palace-bench-ai").string();
        std::filesystem::create_directories(work);
        QVPaths::SetPersistentDataPath(work);
        QVLogger::Init(work + "/bench_log.txt", QVLogger::ERROR, false, false);
        QVLogger::SetConsoleSink([](const std::string&) {});
        MatchFolder::LoadDataFolder(PALACE_DATA_DIR, true);
    });
}

// An offline Classic match whose human seat (the starter, not on computer support) waits in its first
// present-card phase: the state in which a present choice is made.
class WaitingMatch {
public:
    explicit WaitingMatch(int seats) {
        ASOfflineMatch::Options options;
        options.mHumanOnAISupport = false;
        options.mRecordDeliveries = false;
        options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
        mMatch = std::make_unique<ASOfflineMatch>(options);
        std::vector<OfflineSeat> seatList;
        std::vector<std::string> ids;
        for (int i = 0; i < seats; ++i) {
            OfflineSeat seat;
            seat.mPlayerID = std::to_string(100 * (i + 1));
            for (const char* kind : {"KingCard", "DukeCard", "GeneralCard", "MaidCard", "BaronCard"}) {
                seat.mDeck.emplace_back(kind, 2);
            }
            ids.push_back(seat.mPlayerID);
            seatList.push_back(seat);
        }
        Json envelope = ASOfflineMatch::ClassicSetUpEnvelope(seatList, 11);
        // Presents are chosen by the decision core only while the combo switch is on.
        envelope["Content"]["ComboSwitch"] = 1;
        mMatch->StartFromJson(envelope, ids);
        mHuman = mMatch->GetInstance(ids.front());
    }

    ~WaitingMatch() { mMatch->Stop(); }

    // Waits (bounded) until the human seat is in its present-card phase.
    bool WaitForPresentPhase() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                GameplayEngine::EngineStateGuard lock(mHuman->GetEngineStateLock());
                PlayerBase* owner = Owner();
                if (owner != nullptr && owner->IsCurrentPhase("PresentCardPhase")) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    PlayerBase* Owner() {
        GameplayManagerBase* manager = mHuman->GetGameplayManager();
        return manager != nullptr ? manager->GetOwner() : nullptr;
    }

    IGameplayInstance* Human() { return mHuman.get(); }

private:
    std::unique_ptr<ASOfflineMatch> mMatch;
    std::shared_ptr<GameplayInstance> mHuman;
};

// Counts the roll-outs: each installs its scripted lists on exactly one copy.
struct RollOutCounter {
    RollOutCounter() {
        auto count = mCount;
        mPrevious = AIPredictionManager::SetScriptInstaller(
            [count](IGameplayInstance* copy, const ACScriptedCommandLists* lists) {
                if (lists != nullptr) {
                    count->fetch_add(1);
                }
                ACScriptInstaller::InstallOnCopy(copy, lists);
            });
    }
    ~RollOutCounter() { AIPredictionManager::SetScriptInstaller(mPrevious); }

    std::shared_ptr<std::atomic<int64_t>> mCount = std::make_shared<std::atomic<int64_t>>(0);
    AIPredictionManager::ScriptInstaller mPrevious;
};

void BM_ClassicPresentDecision(benchmark::State& state) {
    LoadTables();
    WaitingMatch match(static_cast<int>(state.range(0)));
    if (!match.WaitForPresentPhase()) {
        state.SkipWithError("the human seat never reached its present-card phase");
        return;
    }
    RollOutCounter counter;
    int64_t decisions = 0;
    int64_t candidates = 0;
    for (auto _ : state) {
        const std::vector<ACDecisionPtr> list =
            AIPhaseChoices::ClassicPresentCandidates(match.Owner(), match.Human());
        AIClientManager core(match.Human());
        benchmark::DoNotOptimize(core.MakeDecision(match.Owner(), list));
        candidates += static_cast<int64_t>(list.size());
        ++decisions;
    }
    const double perDecision = decisions > 0 ? static_cast<double>(counter.mCount->load()) / decisions : 0.0;
    state.counters["rollouts_per_decision"] = perDecision;
    state.counters["candidates_per_decision"] =
        decisions > 0 ? static_cast<double>(candidates) / decisions : 0.0;
    state.SetLabel(std::to_string(state.range(0)) + " seats");
}

BENCHMARK(BM_ClassicPresentDecision)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("seats")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

void BM_RollOutMemory(benchmark::State& state) {
    LoadTables();
    WaitingMatch match(static_cast<int>(state.range(0)));
    if (!match.WaitForPresentPhase()) {
        state.SkipWithError("the human seat never reached its present-card phase");
        return;
    }
    ACPresentCardDecision nothing(nullptr, match.Owner(), match.Human());
    GameStatsComponentBase* stats = match.Human()->GetGameplayManager()->GetGameStats();
    long addedKB = 0;
    int64_t rollOuts = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        Json start;
        {
            EngineStateGuard lock(match.Human());
            start = stats->GetPredictedJsonData();
        }
        const long before = ReadStatusKB("VmRSS:");
        ResetPeakMemory();
        AIPredictionManager manager;
        const std::optional<Json> result =
            manager.TurnPredictor(match.Human(), start, nothing.mCACommandList);
        addedKB = std::max(addedKB, ReadStatusKB("VmHWM:") - before);
        failed += result ? 0 : 1;
        ++rollOuts;
    }
    state.counters["peak_added_kb"] = static_cast<double>(addedKB);
    state.counters["failed_rollouts"] = static_cast<double>(failed);
    state.SetLabel(std::to_string(state.range(0)) + " seats, " + std::to_string(rollOuts) + " roll-outs");
}

BENCHMARK(BM_RollOutMemory)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("seats")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

} // namespace
