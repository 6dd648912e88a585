// A whole Classic match between computer players through the in-app game server, at the look-ahead speed:
// wall and CPU time per match, envelopes the clients digest per second and peak memory per instance.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/ASOfflineMatch.h"

namespace {

using namespace GameplayEngine;

// The process's resident set size now and at its peak, in kilobytes (Linux /proc).
struct Memory {
    long mCurrentKB = 0;
    long mPeakKB = 0;
};

Memory ReadMemory() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "VmRSS:") {
            memory.mCurrentKB = value;
        } else if (key == "VmHWM:") {
            memory.mPeakKB = value;
        }
    }
    return memory;
}

// Loads the shipped tables once; the Classic cards without skills (with_skills 0) or with them.
void LoadTables(bool withSkills) {
    static bool pathsSet = false;
    if (!pathsSet) {
        const std::string work = (std::filesystem::temp_directory_path() / "palace-bench").string();
        std::filesystem::create_directories(work);
        QVPaths::SetPersistentDataPath(work);
        QVLogger::Init(work + "/bench_log.txt", QVLogger::ERROR, false, false);
        QVLogger::SetConsoleSink([](const std::string&) {});
        pathsSet = true;
    }
    MatchFolder::LoadDataFolder(PALACE_DATA_DIR, withSkills);
}

std::vector<std::string> ClassicKinds() {
    return {"KingCard",      "QueenCard",     "DowagerCard",   "PrinceCard", "DukeCard",
            "BaronCard",     "GeneralCard",   "OrsavelCard",   "EunuchCard", "MaidCard",
            "PhysicianCard", "ConcubineCard", "DuskPoisonCard"};
}

void BM_ClassicComputerMatch(benchmark::State& state) {
    const int seats = static_cast<int>(state.range(0));
    const bool withSkills = state.range(1) != 0;
    LoadTables(withSkills);
    const long baselineKB = ReadMemory().mCurrentKB;
    int64_t digested = 0;
    int64_t matches = 0;
    int32_t seed = 1;
    for (auto _ : state) {
        std::vector<OfflineSeat> seatList;
        std::vector<std::string> ids;
        for (int i = 0; i < seats; ++i) {
            OfflineSeat seat;
            seat.mPlayerID = std::to_string(100 * (i + 1));
            for (const std::string& kind : ClassicKinds()) {
                seat.mDeck.emplace_back(kind, 2);
            }
            ids.push_back(seat.mPlayerID);
            seatList.push_back(seat);
        }
        auto delivered = std::make_shared<std::atomic<int64_t>>(0);
        ASOfflineMatch::Options options;
        options.mGameSpeed = QVSettings::SUPER_FAST_SPEED;
        options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
        options.mRecordDeliveries = false;
        options.mDeliveryObserver = [delivered](ASInstance&, const std::string&,
                                                const nlohmann::ordered_json&,
                                                const std::string&) { delivered->fetch_add(1); };
        ASOfflineMatch match(options);
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed++), ids);
        if (!match.WaitForResult(std::chrono::seconds(60))) {
            state.SkipWithError(("the match did not finish: " + match.Describe()).c_str());
            match.Stop();
            break;
        }
        match.Stop();
        digested += delivered->load();
        ++matches;
    }
    const Memory memory = ReadMemory();
    state.counters["envelopes_digested_per_s"] =
        benchmark::Counter(static_cast<double>(digested), benchmark::Counter::kIsRate);
    state.counters["envelopes_per_match"] =
        matches > 0 ? static_cast<double>(digested) / static_cast<double>(matches) : 0.0;
    // Each seat is one gameplay instance; the server counts as one more.
    state.counters["peak_kb_per_instance"] =
        static_cast<double>(memory.mPeakKB - baselineKB) / static_cast<double>(seats + 1);
    state.SetLabel(std::to_string(seats) + " seats, " + (withSkills ? "shipped skills" : "no skills"));
}

BENCHMARK(BM_ClassicComputerMatch)
    ->ArgsProduct({{2, 4}, {0, 1}})
    ->ArgNames({"seats", "skills"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace
