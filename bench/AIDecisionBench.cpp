// The computer players' look-ahead, measured on real positions: the human seat of an offline match at
// game speed 1 waits in its first present phase (Classic with the combo switch on, or VS), and from there
// a benchmark plays one roll-out of a move that presents a card, or a whole present decision with the
// decision core. Each runs from several seeded positions, with wall and process CPU time.

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACScriptInstaller.h"
#include "engine/ai/AIClientManager.h"
#include "engine/ai/AIPhaseChoices.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/ai/GameStatsComponentBase.h"
#include "engine/ai/VSPresentCandidates.h"
#include "engine/cards/CardBase.h"

namespace {

using namespace PalaceBench;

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

int32_t SeedOf(const benchmark::State& state) {
    return static_cast<int32_t>(Seeds().at(static_cast<size_t>(state.range(1))));
}

// The VS present candidates of the waiting seat, as its phase builds them.
std::vector<ACDecisionPtr> VSCandidates(WaitingMatch& match) {
    std::lock_guard<std::recursive_mutex> lock(match.Human()->GetEngineStateMutex());
    PlayerBase* owner = match.Owner();
    std::vector<Cards::CardBase*> cards;
    for (Cards::CardBase* card : owner->GetSortedCardList()) {
        if (card != nullptr && card->GetIsDiscardable()) {
            cards.push_back(card);
        }
    }
    const std::vector<ScenePileBase*>* piles = match.Human()->GetGameplayManager()->GetScenePiles();
    return VSPresentCardSearch::MakeDecisions(cards, piles != nullptr ? *piles : std::vector<ScenePileBase*>(),
                                              owner, false, match.Human());
}

std::vector<ACDecisionPtr> Candidates(WaitingMatch& match, bool vs) {
    return vs ? VSCandidates(match) : AIPhaseChoices::ClassicPresentCandidates(match.Owner(), match.Human());
}

// The first candidate that presents a card: a roll-out of it plays the move out.
std::shared_ptr<ACLookAheadDecisionBase> PresentingCandidate(const std::vector<ACDecisionPtr>& candidates) {
    for (const ACDecisionPtr& candidate : candidates) {
        if (auto classic = std::dynamic_pointer_cast<ACPresentCardDecision>(candidate)) {
            if (classic->mCardToPresent != nullptr) {
                return classic;
            }
        } else if (auto vs = std::dynamic_pointer_cast<ACVSPresentCardDecision>(candidate)) {
            if (!vs->mCardPresentList.empty()) {
                return vs;
            }
        }
    }
    return nullptr;
}

// One roll-out of a move that presents a card: the private server and one copy per seat, played until
// the server ends.
void RollOut(benchmark::State& state, bool vs) {
    LoadTables();
    const int seats = vs ? 2 : static_cast<int>(state.range(0));
    WaitingMatch match(vs, seats, SeedOf(state));
    if (!match.WaitForPresentPhase()) {
        state.SkipWithError("the human seat never reached its present phase");
        return;
    }
    const std::shared_ptr<ACLookAheadDecisionBase> move = PresentingCandidate(Candidates(match, vs));
    if (move == nullptr) {
        state.SkipWithError("no candidate presents a card");
        return;
    }
    GameStatsComponentBase* stats = match.Human()->GetGameplayManager()->GetGameStats();
    RollOutCounter counter;
    int64_t failed = 0;
    for (auto _ : state) {
        Json start;
        {
            std::lock_guard<std::recursive_mutex> lock(match.Human()->GetEngineStateMutex());
            start = stats->GetPredictedJsonData();
        }
        AIPredictionManager manager;
        const std::optional<Json> result = manager.TurnPredictor(match.Human(), start, move->mCACommandList);
        failed += result ? 0 : 1;
    }
    state.counters["failed_rollouts"] = static_cast<double>(failed);
    state.SetLabel(std::string(vs ? "VS" : "Classic") + ", " + std::to_string(seats) + " seats, seed " +
                   std::to_string(SeedOf(state)));
}

void BM_ClassicRollOut(benchmark::State& state) {
    RollOut(state, false);
}
BENCHMARK(BM_ClassicRollOut)
    ->ArgsProduct({{2, 3, 4}, {0, 1, 2}})
    ->ArgNames({"seats", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

void BM_VSRollOut(benchmark::State& state) {
    RollOut(state, true);
}
BENCHMARK(BM_VSRollOut)
    ->ArgsProduct({{2}, {0, 1, 2}})
    ->ArgNames({"seats", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

// A whole present decision as the phase makes it (the pause before it not included): every candidate
// scored by its roll-outs (the engine's 5 per candidate), then the weighted choice.
void PresentDecision(benchmark::State& state, bool vs) {
    LoadTables();
    ScopedSetting rollOuts(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING, ACLookAheadDecisionBase::ROLL_OUT_COUNT);
    const int seats = vs ? 2 : static_cast<int>(state.range(0));
    WaitingMatch match(vs, seats, SeedOf(state));
    if (!match.WaitForPresentPhase()) {
        state.SkipWithError("the human seat never reached its present phase");
        return;
    }
    RollOutCounter counter;
    int64_t decisions = 0;
    int64_t candidates = 0;
    for (auto _ : state) {
        const std::vector<ACDecisionPtr> list = Candidates(match, vs);
        AIClientManager core(match.Human());
        benchmark::DoNotOptimize(core.MakeDecision(match.Owner(), list));
        candidates += static_cast<int64_t>(list.size());
        ++decisions;
    }
    state.counters["rollouts_per_decision"] =
        decisions > 0 ? static_cast<double>(counter.mCount->load()) / static_cast<double>(decisions) : 0.0;
    state.counters["candidates"] =
        decisions > 0 ? static_cast<double>(candidates) / static_cast<double>(decisions) : 0.0;
    state.SetLabel(std::string(vs ? "VS" : "Classic") + ", " + std::to_string(seats) + " seats, seed " +
                   std::to_string(SeedOf(state)));
}

void BM_ClassicPresentDecision(benchmark::State& state) {
    PresentDecision(state, false);
}
BENCHMARK(BM_ClassicPresentDecision)
    ->ArgsProduct({{2, 3, 4}, {0, 1, 2}})
    ->ArgNames({"seats", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_VSPresentDecision(benchmark::State& state) {
    PresentDecision(state, true);
}
BENCHMARK(BM_VSPresentDecision)
    ->ArgsProduct({{2}, {0, 1, 2}})
    ->ArgNames({"seats", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The heap one gameplay instance holds in a match under way: the allocator's bytes in use with a
// waiting match of that many seats (every seat's instance and the server) less those before it, per
// instance.
void BM_InstanceHeap(benchmark::State& state) {
    LoadTables();
    const int seats = static_cast<int>(state.range(0));
    double perInstance = 0.0;
    for (auto _ : state) {
        const double before = HeapBytesInUse();
        WaitingMatch match(false, seats, SeedOf(state));
        if (!match.WaitForPresentPhase()) {
            state.SkipWithError("the human seat never reached its present phase");
            return;
        }
        perInstance = (HeapBytesInUse() - before) / static_cast<double>(match.InstanceCount());
    }
    state.counters["heap_bytes_per_instance"] = perInstance;
    state.counters["heap_MiB_per_instance"] = perInstance / (1024.0 * 1024.0);
    state.SetLabel("Classic, " + std::to_string(seats) + " seats and the server");
}
BENCHMARK(BM_InstanceHeap)
    ->ArgsProduct({{2, 4}, {0, 1, 2}})
    ->ArgNames({"seats", "position"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
