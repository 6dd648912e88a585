// Whole matches and the digestion of received envelopes.
//
// BM_ClassicMatch: a whole 4-seat Classic match between computer players through the in-app game server,
// shipped cards and skills, the present pause at 0, with the look-ahead off or at the engine's 5
// roll-outs; process CPU and wall time per match, from several seeds.
//
// BM_EnvelopeDigestion: the envelopes one seat received in a recorded match, as bytes, fed in order into a
// fresh instance of that seat whose engine digests them (filing, logging, reading and applying each);
// its CPU per envelope against nlohmann::json::parse of the same bytes in the same run, as a ratio.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/ai/ACDecisions.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/InstanceManager.h"

namespace {

using namespace PalaceBench;

constexpr const char* PRESENT_PAUSE_SETTING = "AI_PRESENT_PAUSE_MS";

double CPUSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double ProcessCPUSeconds() {
    return CPUSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
double ThreadCPUSeconds() {
    return CPUSeconds(CLOCK_THREAD_CPUTIME_ID);
}

void BM_ClassicMatch(benchmark::State& state) {
    LoadTables();
    const int seats = static_cast<int>(state.range(0));
    const int lookAhead = static_cast<int>(state.range(1));
    const int32_t seed = static_cast<int32_t>(Seeds().at(static_cast<size_t>(state.range(2))));
    ScopedSetting pause(PRESENT_PAUSE_SETTING, 0);
    ScopedSetting rollOuts(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING, lookAhead);
    for (auto _ : state) {
        const std::vector<OfflineSeat> seatList = ClassicSeats(seats);
        ASOfflineMatch::Options options;
        options.mGameSpeed = QVSettings::SUPER_FAST_SPEED;
        options.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
        options.mRecordDeliveries = false;
        ASOfflineMatch match(options);
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed), IDsOf(seatList));
        // The bound only guards against a hung match; it is no measure.
        if (!match.WaitForResult(std::chrono::minutes(30))) {
            state.SkipWithError(("the match did not finish: " + match.Describe()).c_str());
            match.Stop();
            break;
        }
        match.Stop();
    }
    state.SetLabel(std::to_string(seats) + " seats, look-ahead " + std::to_string(lookAhead) + ", seed " +
                   std::to_string(seed) + ", present pause 0");
}
BENCHMARK(BM_ClassicMatch)
    ->ArgsProduct({{4}, {0, 5}, {0, 1, 2}})
    ->ArgNames({"seats", "lookahead", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The envelopes the first seat received in a 2-seat match of the seed, as the bytes of their text.
std::vector<std::string> RecordedEnvelopes(int32_t seed) {
    ScopedSetting pause(PRESENT_PAUSE_SETTING, 0);
    ScopedSetting rollOuts(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING, 0);
    const std::vector<OfflineSeat> seatList = ClassicSeats(2);
    ASOfflineMatch::Options options;
    options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
    ASOfflineMatch match(options);
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed), IDsOf(seatList));
    std::vector<std::string> bytes;
    if (match.WaitForResult(std::chrono::minutes(5))) {
        for (const Json& envelope : match.Delivered(seatList.front().mPlayerID)) {
            bytes.push_back(envelope.dump());
        }
    }
    match.Stop();
    return bytes;
}

// Waits (bounded) until the instance has digested everything it was given, taking away what it sends to
// the server meanwhile (no server listens). Returns the CPU the waiting itself cost this thread.
double WaitDigested(GameplayInstance& instance) {
    const double start = ThreadCPUSeconds();
    EngineActionQueueManager* queues = instance.GetActionManager();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        queues->ExtractServerQueue();
        if (!queues->HasServerAction() && queues->GetClientActions().empty()) {
            // The group taken last may still be being applied: the engine-state lock waits for its frame.
            std::lock_guard<std::recursive_mutex> lock(instance.GetEngineStateMutex());
            if (!queues->HasServerAction() && queues->GetClientActions().empty()) {
                return ThreadCPUSeconds() - start;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return ThreadCPUSeconds() - start;
}

void BM_EnvelopeDigestion(benchmark::State& state) {
    LoadTables();
    const int32_t seed = static_cast<int32_t>(Seeds().at(static_cast<size_t>(state.range(0))));
    const std::vector<std::string> envelopes = RecordedEnvelopes(seed);
    if (envelopes.empty()) {
        state.SkipWithError("the recorded match did not finish");
        return;
    }
    // A handful at a time, as a server delivers them; the instance's to-server list is emptied in between.
    constexpr size_t BATCH = 4;
    double digestCPU = 0.0;
    double parseCPU = 0.0;
    int64_t digested = 0;
    for (auto _ : state) {
        const std::string id = "100";
        InstanceSettings settings(1, InstanceSettings::LoggerType::FULL_LOG);
        std::shared_ptr<HumanGameplayInstance> instance = InstanceManager::CreateClassicGPInstance(id, settings);
        const double start = ProcessCPUSeconds();
        double waiting = 0.0;
        for (size_t i = 0; i < envelopes.size(); i += BATCH) {
            for (size_t k = i; k < std::min(envelopes.size(), i + BATCH); ++k) {
                instance->GetActionManager()->InsertActionDataFromServer(Json::parse(envelopes[k]), "AS");
            }
            waiting += WaitDigested(*instance);
        }
        // The bytes' parse, the filing and the engine's digestion count; this thread's polling does not.
        digestCPU += ProcessCPUSeconds() - start - waiting;
        digested += static_cast<int64_t>(envelopes.size());
        InstanceManager::DeleteGPInstance(id);
        instance.reset();

        // The bare parse of the same bytes, in the same run.
        const double parseStart = ProcessCPUSeconds();
        for (const std::string& text : envelopes) {
            benchmark::DoNotOptimize(nlohmann::json::parse(text));
        }
        parseCPU += ProcessCPUSeconds() - parseStart;
    }
    const double perDigest = digested > 0 ? digestCPU / static_cast<double>(digested) : 0.0;
    const double perParse = digested > 0 ? parseCPU / static_cast<double>(digested) : 0.0;
    state.counters["digest_us_per_envelope"] = perDigest * 1e6;
    state.counters["parse_us_per_envelope"] = perParse * 1e6;
    state.counters["digest_to_parse_ratio"] = perParse > 0.0 ? perDigest / perParse : 0.0;
    state.counters["envelopes"] = static_cast<double>(envelopes.size());
    state.SetLabel("seat 100 of a 2-seat match, seed " + std::to_string(seed));
}
BENCHMARK(BM_EnvelopeDigestion)
    ->ArgsProduct({{0, 1, 2}})
    ->ArgNames({"position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace
