#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/foundation/QVMath.h"

namespace GameplayEngine {

class IGameplayInstance;
class ACClassicState;
class ACActionBase;
class TurnPhaseBase;

// An ordered map as the decision core keeps it: pairs in insertion (or ranking) order. The keys are
// candidate decisions in play and plain labels in tests, so the helpers are generic in the key.
template <class Key>
using AIOrderedMap = std::vector<std::pair<Key, double>>;

// Static helpers of the computer players.
class AIUtils {
public:
    // How far below the worst value the rescaling puts its zero: candidates that differ by a few points
    // end up nearly equal, so a weak player does not always see the best move as clearly better.
    static constexpr double SCALE_MARGIN = 20.0;
    static constexpr double MIN_SPAN = 0.01;
    // The spread of the choice at difficulty 1; it grows as the difficulty falls.
    static constexpr double SPREAD_AT_FULL_DIFFICULTY = 0.2;
    static constexpr int MAX_THINKING_MS = 300;

    // Rescales the values in place: low = smallest - 20, span = max(largest - low, 0.01), and each value
    // becomes ((v - low) / span + 0.01) / 1.01, so the best is exactly 1 and the worst is never 0.
    template <class Key>
    static void ScaleAndNorm(AIOrderedMap<Key>& values) {
        if (values.empty()) {
            return;
        }
        double smallest = values.front().second;
        double largest = values.front().second;
        for (const auto& entry : values) {
            smallest = std::min(smallest, entry.second);
            largest = std::max(largest, entry.second);
        }
        const double low = smallest - SCALE_MARGIN;
        const double span = std::max(largest - low, MIN_SPAN);
        for (auto& entry : values) {
            entry.second = ((entry.second - low) / span + 0.01) / 1.01;
        }
    }

    // The selection probabilities, in ascending order of value (the best candidate last). A risky
    // candidate gains value above personality 0.5 and loses it below; the difficulty sets how sharply
    // the normal distribution centred on the best value favours it. Each slice of the distribution
    // between two neighbouring values is shared equally by every candidate at or above it.
    //
    // The difficulty must be above 0: the spread 0.2 / difficulty is undefined otherwise, so such a
    // value is treated as the smallest positive difficulty (the flattest choice that is still defined).
    template <class Key>
    static AIOrderedMap<Key> GetProbDict(const AIOrderedMap<Key>& expectations,
                                         const AIOrderedMap<Key>& risks, double difficulty,
                                         double personality) {
        AIOrderedMap<Key> values;
        values.reserve(expectations.size());
        for (const auto& [key, expectation] : expectations) {
            double risk = 0.0;
            for (const auto& [riskKey, riskValue] : risks) {
                if (riskKey == key) {
                    risk = riskValue;
                    break;
                }
            }
            values.emplace_back(key, expectation + (personality - 0.5) * risk * 2.0);
        }
        ScaleAndNorm(values);
        // Stable, so that equal values keep the candidates' own order and a choice can be replayed.
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& left, const auto& right) { return left.second < right.second; });

        const double sigma = SPREAD_AT_FULL_DIFFICULTY / ClampDifficulty(difficulty);
        const std::size_t n = values.size();
        double previous = QVMath::Phi(0.0, 1.0, sigma);
        double total = 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double cumulative = QVMath::Phi(values[i].second, 1.0, sigma);
            total += (cumulative - previous) / static_cast<double>(n - i);
            previous = cumulative;
            values[i].second = total;
            sum += total;
        }
        for (auto& entry : values) {
            entry.second = sum > 0.0 ? entry.second / sum : 1.0 / static_cast<double>(n);
        }
        return values;
    }

    // A difficulty of 0 or below (or not a number) becomes the smallest positive one.
    static double ClampDifficulty(double difficulty);

    // A short random pause of game time, 0 to 299 ms drawn from the instance's generator, so that a
    // computer player does not answer in the same frame as the move it reacts to.
    static void AIFakeThinking(IGameplayInstance* instance);

    // The search-tree family's value of a state for the instance's owner.
    static int Score(const ACClassicState& state, IGameplayInstance* instance);
    // The search-tree actions of a phase: the informer's alternatives for the Classic informer start
    // phase, none for any other phase.
    static std::optional<std::vector<std::shared_ptr<ACActionBase>>>
    PhaseToActions(TurnPhaseBase* phase, const ACClassicState& state, IGameplayInstance* instance);
};

} // namespace GameplayEngine
