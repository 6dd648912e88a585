// The computer players' look-ahead: one played-out roll-out (Classic for 2, 3 and 4 seats, VS), a whole
// present decision with its roll-outs (Classic 2-4 seats, VS at 5 roll-outs per candidate), and the heap a
// roll-out's private match holds. Each runs on several seeded positions: an offline match whose human seat
// waits at its first present-card phase. Time is wall (the figure the Time column shows) and the process's
// CPU, all threads (the copies and the private server run on their own).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/BenchSupport.h"
#include "engine/ai/ACDecisions.h"
#include "engine/ai/AIClientManager.h"
#include "engine/ai/AIPhaseChoices.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/ai/VSPresentCandidates.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/turns/PlayerBase.h"

namespace {

using namespace GameplayEngine;
using namespace PalaceBench;
using Json = nlohmann::ordered_json;

// The keys PresentDecision overrides. It sets the pool on each run, but the look-ahead count only
// when its caller passes one, so the Classic decision runs leave that setting as they find it.
constexpr const char* LOOK_AHEAD_COUNT = "AI_LOOK_AHEAD_COUNT";
constexpr const char* ROLL_OUT_POOL = "AI_ROLL_OUT_POOL";

std::vector<ACDecisionPtr> ClassicCandidates(WaitingMatch& match) {
    return AIPhaseChoices::ClassicPresentCandidates(match.Owner(), match.Human());
}

// The lock is held from the first read of the hand until the search has returned, so cards and
// piles are collected and searched under one hold. Null entries and cards that may not be
// discarded never reach the search.
std::vector<ACDecisionPtr> VSCandidates(WaitingMatch& match) {
    EngineStateGuard lock(match.Human());
    std::vector<Cards::CardBase*> cards;
    for (Cards::CardBase* card : match.Owner()->GetSortedCardList()) {
        if (card != nullptr && card->GetIsDiscardable()) {
            cards.push_back(card);
        }
    }
    // Stays empty when the human's gameplay manager is not a VS one; the search is still called,
    // with no piles.
    std::vector<ScenePileBase*> piles;
    if (auto* manager = dynamic_cast<VSGameplayManager*>(match.Human()->GetGameplayManager())) {
        piles = manager->GetScenePileList();
    }
    return VSPresentCardSearch::MakeDecisions(cards, piles, match.Owner(), false, match.Human());
}

// The first candidate that plays a card: its scripted lists are what the roll-out replays.
std::shared_ptr<ACLookAheadDecisionBase> PlayingCandidate(const std::vector<ACDecisionPtr>& candidates) {
    // List order decides. A Classic candidate with no card to present, or a VS one with an empty
    // card list, is passed over, and null comes back when none is left, which callers turn into a
    // skipped benchmark. The returned pointer shares ownership, so the candidate outlives the
    // temporary list the callers pass in.
    for (const ACDecisionPtr& candidate : candidates) {
        if (auto classic = std::dynamic_pointer_cast<ACPresentCardDecision>(candidate);
            classic && classic->mCardToPresent != nullptr) {
            return classic;
        }
        if (auto vs = std::dynamic_pointer_cast<ACVSPresentCardDecision>(candidate);
            vs && !vs->mCardPresentList.empty()) {
            return vs;
        }
    }
    return nullptr;
}

// The starts of `count` roll-outs, each dealt from its own generator, as the decision core deals them.
std::vector<Json> RollOutStarts(WaitingMatch& match, int32_t seed, int count) {
    std::vector<Json> starts;
    GameStatsComponentBase* stats = match.Human()->GetGameplayManager()->GetGameStats();
    for (int i = 0; i < count; ++i) {
        // A new generator for each start, where only the second seed word changes: with seed 11
        // the first two starts use (11, 1, 7, 11) and (11, 2, 7, 11). The same seed and count
        // therefore seed the deals alike from run to run.
        QVMath generator(match.Human());
        generator.RandInit(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(i) + 1u, 7u, 11u);
        EngineStateGuard lock(match.Human());
        starts.push_back(stats->GetPredictedJsonData(&generator));
    }
    return starts;
}

// Serves both as the number of prepared starts and as the fixed iteration count, so a run plays
// each start exactly once. Changing the iterations alone would leave starts unused or weight some
// more than others.
constexpr int ROLL_OUTS_PER_RUN = 6;

void RollOut(benchmark::State& state, WaitingMatch::Rules rules, int seats, int32_t seed) {
    WaitingMatch match(rules, seats, seed);
    if (!match.Ready()) {
        state.SkipWithError(
            ("the human seat never reached its present-card phase, it is in " + match.LastPhase()).c_str());
        return;
    }
    // Match, candidate and starts are prepared ahead of the loop, so none of their cost is timed,
    // and every iteration replays the same candidate.
    const std::shared_ptr<ACLookAheadDecisionBase> candidate = PlayingCandidate(
        rules == WaitingMatch::Rules::CLASSIC ? ClassicCandidates(match) : VSCandidates(match));
    if (!candidate) {
        state.SkipWithError("no candidate plays a card");
        return;
    }
    const std::vector<Json> starts = RollOutStarts(match, seed, ROLL_OUTS_PER_RUN);
    int64_t rollOuts = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so its construction and destruction are part of the
        // measured time.
        AIPredictionManager manager;
        // The remainder keeps the index valid for any iteration count: with six starts, a seventh
        // roll-out would go back to start 0.
        const std::optional<Json> result = manager.TurnPredictor(
            match.Human(), starts[static_cast<size_t>(rollOuts) % starts.size()], candidate->mCACommandList);
        // A roll-out without a result is still timed. When this counter is not zero, the reported
        // mean mixes finished and failed roll-outs.
        failed += result ? 0 : 1;
        ++rollOuts;
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.SetLabel(std::to_string(match.Seats()) + " seats, seed " + std::to_string(seed));
}

void BM_ClassicRollOut(benchmark::State& state) {
    RollOut(state, WaitingMatch::Rules::CLASSIC, static_cast<int>(state.range(0)),
            static_cast<int32_t>(state.range(1)));
}

BENCHMARK(BM_ClassicRollOut)
    ->ArgsProduct({{2, 3, 4}, {11, 23, 37}})
    ->ArgNames({"seats", "seed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(ROLL_OUTS_PER_RUN);

void BM_VSRollOut(benchmark::State& state) {
    RollOut(state, WaitingMatch::Rules::VS, 2, static_cast<int32_t>(state.range(0)));
}

BENCHMARK(BM_VSRollOut)
    ->Arg(3)
    ->Arg(7)
    ->Arg(13)
    ->ArgName("seed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(ROLL_OUTS_PER_RUN);

// One present decision: the candidates of the phase, each scored by its roll-outs, and the draw among
// them. The pool setting scores candidates side by side.
void PresentDecision(benchmark::State& state, WaitingMatch::Rules rules, int seats, int32_t seed, int pool,
                     std::optional<int> rollOutsPerCandidate) {
    // Both overrides are declared before the match and the decision core, so they exist while
    // those are built and are destroyed after them.
    ScopedSetting poolSetting(ROLL_OUT_POOL, pool);
    // The optional lets an override made inside the if block last until the function ends.
    std::optional<ScopedSetting> countSetting;
    if (rollOutsPerCandidate) {
        countSetting.emplace(LOOK_AHEAD_COUNT, *rollOutsPerCandidate);
    }
    WaitingMatch match(rules, seats, seed);
    if (!match.Ready()) {
        state.SkipWithError(
            ("the human seat never reached its present-card phase, it is in " + match.LastPhase()).c_str());
        return;
    }
    RollOutCounter counter;
    // Held by pointer so that it can be constructed under the lock and outlive that block. The
    // lock is released before the loop, where VSCandidates takes it for itself.
    std::unique_ptr<AIClientManager> core;
    {
        EngineStateGuard lock(match.Human());
        core = std::make_unique<AIClientManager>(match.Human());
    }
    int64_t decisions = 0;
    int64_t candidates = 0;
    for (auto _ : state) {
        // Candidates are rebuilt for every decision, so finding them is part of the measured time
        // and no decision gets a list that was already scored.
        const std::vector<ACDecisionPtr> list =
            rules == WaitingMatch::Rules::CLASSIC ? ClassicCandidates(match) : VSCandidates(match);
        benchmark::DoNotOptimize(core->MakeDecision(match.Owner(), list));
        candidates += static_cast<int64_t>(list.size());
        ++decisions;
    }
    // Both counters are means per decision: two decisions over lists of 12 candidates each give 24
    // / 2 = 12. The test avoids dividing by zero if the loop never ran.
    state.counters["rollouts_per_decision"] =
        decisions > 0 ? static_cast<double>(counter.Count()) / static_cast<double>(decisions) : 0.0;
    state.counters["candidates"] =
        decisions > 0 ? static_cast<double>(candidates) / static_cast<double>(decisions) : 0.0;
    state.SetLabel(std::to_string(match.Seats()) + " seats, seed " + std::to_string(seed) + ", pool " +
                   std::to_string(pool));
}

void BM_ClassicPresentDecision(benchmark::State& state) {
    PresentDecision(state, WaitingMatch::Rules::CLASSIC, static_cast<int>(state.range(0)),
                    static_cast<int32_t>(state.range(1)), static_cast<int>(state.range(2)), std::nullopt);
}

// Three seat counts, two seeds and two pool sizes make 12 cases of two decisions each.
BENCHMARK(BM_ClassicPresentDecision)
    ->ArgsProduct({{2, 3, 4}, {11, 23}, {1, 8}})
    ->ArgNames({"seats", "seed", "pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(2);

void BM_VSPresentDecision(benchmark::State& state) {
    PresentDecision(state, WaitingMatch::Rules::VS, 2, static_cast<int32_t>(state.range(0)),
                    static_cast<int>(state.range(1)), 5);
}

BENCHMARK(BM_VSPresentDecision)
    ->ArgsProduct({{3, 7}, {1, 8}})
    ->ArgNames({"seed", "pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(2);

// The heap a roll-out's private match (its server and one copy per seat) holds at its largest: the
// allocator's bytes in use, sampled every millisecond while the roll-out runs, above what was in use
// before it, per instance of the private match.
void BM_RollOutHeap(benchmark::State& state) {
    const int seats = static_cast<int>(state.range(0));
    WaitingMatch match(WaitingMatch::Rules::CLASSIC, seats, 11);
    if (!match.Ready()) {
        state.SkipWithError(
            ("the human seat never reached its present-card phase, it is in " + match.LastPhase()).c_str());
        return;
    }
    const std::shared_ptr<ACLookAheadDecisionBase> candidate = PlayingCandidate(ClassicCandidates(match));
    if (!candidate) {
        state.SkipWithError("no candidate plays a card");
        return;
    }
    // A single start, so the iterations repeat the same roll-out and their peaks can be compared.
    const std::vector<Json> starts = RollOutStarts(match, 11, 1);
    int64_t peakAdded = 0;
    int64_t leftAfter = 0;
    for (auto _ : state) {
        // Taken afresh in each iteration, so memory left by an earlier one does not count towards
        // the next peak. It comes before the sampler starts, so whatever the thread itself
        // allocates is included.
        const int64_t before = HeapBytesInUse();
        std::atomic<bool> done{false};
        // Starting from the baseline keeps the difference from going below zero, even if no sample
        // rises above it.
        std::atomic<int64_t> peak{before};
        std::thread sampler([&] {
            while (!done.load()) {
                const int64_t now = HeapBytesInUse();
                int64_t seen = peak.load();
                // A failed exchange reloads the stored peak into seen, so the loop ends once the
                // sample is stored or is no longer the larger.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                // A peak that comes and goes between two samples is missed, so the result is a
                // lower bound.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        {
            // The block destroys the manager before the heap is read again, so its own memory is
            // not counted as left over.
            AIPredictionManager manager;
            benchmark::DoNotOptimize(
                manager.TurnPredictor(match.Human(), starts.front(), candidate->mCACommandList));
        }
        done.store(true);
        // The sampler uses done and peak by reference, so it must have ended before they leave
        // scope; joining also makes the peak final before it is read.
        sampler.join();
        // The peak is the largest over all iterations, while the remainder is that of the last one
        // and can be negative if the heap shrank.
        peakAdded = std::max(peakAdded, peak.load() - before);
        leftAfter = HeapBytesInUse() - before;
    }
    // One share per seat copy plus one for the server: with 2 seats, a peak of 6144 KiB gives 6144
    // / 3 = 2048.
    state.counters["peak_heap_kib_per_instance"] =
        static_cast<double>(peakAdded) / 1024.0 / static_cast<double>(seats + 1);
    state.counters["heap_kib_left_after"] = static_cast<double>(leftAfter) / 1024.0;
    state.SetLabel(std::to_string(seats) + " seats (+1 server)");
}

// The time column here also covers starting and joining the sampler, which may first have to
// finish a sleep; use the roll-out benchmarks for speed.
BENCHMARK(BM_RollOutHeap)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("seats")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
