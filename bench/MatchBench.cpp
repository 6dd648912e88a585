// Whole matches and what one instance costs: a 4-seat Classic match between computer players through the
// in-app game server with the present pause at 0 (CPU of the whole process and wall per match), the heap
// each gameplay instance of a match holds, and the digestion of the envelopes a seat received in a match
// against the bare parse of the same bytes.

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/BenchSupport.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/ASOfflineMatch.h"

namespace {

using namespace GameplayEngine;
using namespace PalaceBench;
using Json = nlohmann::ordered_json;

std::vector<OfflineSeat> ClassicSeats(int seats) {
    std::vector<OfflineSeat> seatList;
    for (int i = 0; i < seats; ++i) {
        OfflineSeat seat;
        seat.mPlayerID = std::to_string(100 * (i + 1));
        for (const std::string& kind : ClassicKinds()) {
            seat.mDeck.emplace_back(kind, 2);
        }
        seatList.push_back(seat);
    }
    return seatList;
}

std::vector<std::string> IDsOf(const std::vector<OfflineSeat>& seats) {
    std::vector<std::string> ids;
    for (const OfflineSeat& seat : seats) {
        ids.push_back(seat.mPlayerID);
    }
    return ids;
}

// A whole 4-seat Classic match, every seat on computer support, no look-ahead, the present pause at 0.
void BM_ClassicComputerMatch(benchmark::State& state) {
    LoadTables();
    ScopedSetting pause("AI_PRESENT_PAUSE_MS", 0);
    ScopedSetting lookAhead("AI_LOOK_AHEAD_COUNT", 0);
    const int seats = static_cast<int>(state.range(0));
    const int32_t seed = static_cast<int32_t>(state.range(1));
    ScopedSetting deal("OVERRIDE_DECK_SEED", seed);
    int64_t envelopes = 0;
    for (auto _ : state) {
        auto delivered = std::make_shared<std::atomic<int64_t>>(0);
        ASOfflineMatch::Options options;
        options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
        options.mRecordDeliveries = false;
        options.mDeliveryObserver = [delivered](ASInstance&, const std::string&, const Json&,
                                                const std::string&) { delivered->fetch_add(1); };
        ASOfflineMatch match(options);
        const std::vector<OfflineSeat> seatList = ClassicSeats(seats);
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed), IDsOf(seatList));
        // Only a guard against a hung match.
        if (!match.WaitForResult(std::chrono::minutes(10))) {
            state.SkipWithError(("the match did not finish: " + match.Describe()).c_str());
            match.Stop();
            break;
        }
        match.Stop();
        envelopes += delivered->load();
    }
    state.counters["envelopes_per_match"] =
        static_cast<double>(envelopes) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.SetLabel(std::to_string(seats) + " seats, seed " + std::to_string(seed) +
                   ", pause 0, look-ahead 0");
}

BENCHMARK(BM_ClassicComputerMatch)
    ->ArgsProduct({{4}, {1, 2, 3}})
    ->ArgNames({"seats", "seed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The heap of a match held at the human's first present phase: the allocator's bytes in use above what
// was in use before the match, per instance (each seat's gameplay instance and the server), and what is
// still in use once the match is deleted.
void BM_HeapPerInstance(benchmark::State& state) {
    LoadTables();
    const bool vs = state.range(0) != 0;
    const int seats = vs ? 2 : static_cast<int>(state.range(1));
    int64_t held = 0;
    int64_t left = 0;
    for (auto _ : state) {
        const int64_t before = HeapBytesInUse();
        {
            WaitingMatch match(vs ? WaitingMatch::Rules::VS : WaitingMatch::Rules::CLASSIC, seats, 11);
            if (!match.Ready()) {
                state.SkipWithError(
                    ("the human seat never reached its present-card phase, it is in " + match.LastPhase())
                        .c_str());
                return;
            }
            held = HeapBytesInUse() - before;
        }
        left = HeapBytesInUse() - before;
    }
    state.counters["heap_kib_per_instance"] =
        static_cast<double>(held) / 1024.0 / static_cast<double>(seats + 1);
    state.counters["heap_kib_left_after"] = static_cast<double>(left) / 1024.0;
    state.SetLabel(std::string(vs ? "VS" : "Classic") + ", " + std::to_string(seats) + " seats (+1 server)");
}

BENCHMARK(BM_HeapPerInstance)
    ->Args({0, 2})
    ->Args({0, 4})
    ->Args({1, 2})
    ->ArgNames({"vs", "seats"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The human seat's instance of a fresh match, whose engine runs no thread: the benchmark thread digests
// each envelope as a frame of the engine would.
class DigestingInstance : public HumanGameplayInstance {
public:
    DigestingInstance(const std::string& id, const InstanceSettings& settings)
        : HumanGameplayInstance(id, settings) {}
    void InstallClassic() {
        InstallGameplayManager(GameplayManagerBase::GetManagerFactory(GameplayManagerKind::CLASSIC));
    }
};

double ThreadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The bytes of every envelope the server delivered to the human seat of a 2-seat Classic match.
const std::vector<std::string>& RecordedEnvelopes() {
    static std::vector<std::string> recorded;
    static std::once_flag once;
    std::call_once(once, [] {
        ScopedSetting pause("AI_PRESENT_PAUSE_MS", 0);
        ScopedSetting lookAhead("AI_LOOK_AHEAD_COUNT", 0);
        ScopedSetting deal("OVERRIDE_DECK_SEED", 5);
        auto log = std::make_shared<std::vector<std::string>>();
        auto lock = std::make_shared<std::mutex>();
        ASOfflineMatch::Options options;
        options.mServerID = "AS_recording";
        options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
        options.mRecordDeliveries = false;
        options.mDeliveryObserver = [log, lock](ASInstance&, const std::string& clientID,
                                                const Json& envelope, const std::string&) {
            if (clientID == "100") {
                std::lock_guard<std::mutex> guard(*lock);
                log->push_back(envelope.dump());
            }
        };
        ASOfflineMatch match(options);
        const std::vector<OfflineSeat> seatList = ClassicSeats(2);
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seatList, 5), IDsOf(seatList));
        match.WaitForResult(std::chrono::minutes(5));
        match.Stop();
        std::lock_guard<std::mutex> guard(*lock);
        recorded = *log;
    });
    return recorded;
}

// Digestion per envelope against the bare parse of its bytes, both on this thread's CPU clock: the parse
// of every recorded envelope, then a fresh instance that is handed each envelope as received and runs the
// frame that digests it. The ratio is digestion over parse. Argument "log": 1 is the seat's full log (as
// a person's seat runs), 0 no log at all, which shows the log's share.
void BM_EnvelopeDigestion(benchmark::State& state) {
    const bool fullLog = state.range(0) != 0;
    LoadTables();
    const std::vector<std::string>& recorded = RecordedEnvelopes();
    if (recorded.empty()) {
        state.SkipWithError("no envelope was recorded");
        return;
    }
    double parseSeconds = 0.0;
    double digestSeconds = 0.0;
    size_t bytes = 0;
    int64_t digested = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        const double parseStart = ThreadCPUSeconds();
        for (const std::string& text : recorded) {
            benchmark::DoNotOptimize(Json::parse(text));
        }
        parseSeconds += ThreadCPUSeconds() - parseStart;

        auto instance = InstanceManager::Create<DigestingInstance>(
            InstanceManager::Registry::GAMEPLAY, "100",
            InstanceSettings(1, fullLog ? InstanceSettings::LoggerType::FULL_LOG
                                        : InstanceSettings::LoggerType::DUMMY_LOG));
        instance->InstallClassic();
        GameplayManagerBase* manager = instance->GetGameplayManager();
        for (const std::string& text : recorded) {
            // The seat's own moves are not among what it received, so the replayed seat drifts from the
            // recorded one and some envelopes fail to apply; only the ones that apply are counted.
            // An envelope that fails is reported (a stack trace and a flush of the log), which is the cost
            // of a failure, not of digestion: it is left out whether it escapes or is dropped inside.
            QVExceptionWorker::RestException();
            const double digestStart = ThreadCPUSeconds();
            try {
                instance->GetActionManager()->InsertActionDataFromServer(Json::parse(text), "AS");
                manager->SimUpdate(33);
            } catch (const std::exception&) {
                ++failed;
                continue;
            }
            const double spent = ThreadCPUSeconds() - digestStart;
            if (QVExceptionWorker::PeekException().mShowException) {
                ++failed;
                continue;
            }
            digestSeconds += spent;
            ++digested;
        }
        instance.reset();
        InstanceManager::DeleteGPInstance("100");
        for (const std::string& text : recorded) {
            bytes += text.size();
        }
    }
    const double n = static_cast<double>(recorded.size()) * static_cast<double>(state.iterations());
    state.counters["parse_us_per_envelope"] = parseSeconds / n * 1e6;
    const double parsePerEnvelope = parseSeconds / n;
    const double digestPerEnvelope = digested > 0 ? digestSeconds / static_cast<double>(digested) : 0.0;
    state.counters["digest_us_per_envelope"] = digestPerEnvelope * 1e6;
    state.counters["digest_over_parse"] = parsePerEnvelope > 0.0 ? digestPerEnvelope / parsePerEnvelope : 0.0;
    state.counters["failed_to_apply"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
    state.counters["envelopes"] = static_cast<double>(recorded.size());
    state.counters["bytes_per_envelope"] = static_cast<double>(bytes) / n;
}

BENCHMARK(BM_EnvelopeDigestion)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
