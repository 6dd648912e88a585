#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/FastRandom.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

// The per-instance math service: it owns the match generator from which every random choice that must
// come out the same on every seat is drawn, and a few statistics the computer players use.
//
// The engine thread and the instance's computer-support threads draw from the one generator, so every
// draw (and every shuffle, as a whole) runs under the generator's own lock: each step updates the four
// words together, and the draws of one thread keep their order.
class QVMath : public GameBaseObject {
public:
    explicit QVMath(IGameplayInstance* instance);
    ~QVMath() override;

    // Creates the generator. A second word of 0 means the four words are a plain seed (the match's
    // "RandSeed" in x); otherwise they are a saved state to restore. Replaces an earlier generator.
    void RandInit(std::uint32_t seedX, std::uint32_t seedY, std::uint32_t seedZ, std::uint32_t seedW);

    // RandInit from a seed JSON array [x, y, z, w] as GetRandSeedsJson writes it, each word read with
    // QVDataReader::ParseToUInt. Anything but an array of four items is refused with a logged error and
    // leaves the generator as it was; returns whether the generator was created.
    bool RandInitFromJson(const nlohmann::ordered_json& seeds);

    // True once RandInit has created the generator.
    bool HasRand() const;

    // The draws below raise a QVException when no generator has been created yet, and pass on the
    // generator's ArgumentOutOfRangeException for bad bounds.
    std::int32_t RandNext(std::int32_t minValue, std::int32_t maxValue);
    double NextDouble();

    void GetRandSeeds(std::uint32_t& x, std::uint32_t& y, std::uint32_t& z, std::uint32_t& w) const;
    // The state as [x, y, z, w], each a non-negative integer.
    nlohmann::ordered_json GetRandSeedsJson() const;

    // Fisher-Yates from the end with the match generator: a list of n elements draws n - 1 numbers,
    // RandNext(0, n), RandNext(0, n - 1), ..., RandNext(0, 2), all under one hold of the lock.
    template <class T>
    void Shuffle(std::vector<T>& list) {
        std::lock_guard<std::mutex> lock(mRandLock);
        FastRandom& random = RequireRandLocked();
        std::size_t n = list.size();
        while (n > 1) {
            auto k = static_cast<std::size_t>(random.Next(0, static_cast<std::int32_t>(n)));
            --n;
            std::swap(list[k], list[n]);
        }
    }

    // The same steps with a fresh, non-reproducible generator, for screen-only orderings.
    template <class T>
    static void ShuffleStatic(std::vector<T>& list) {
        std::mt19937 engine{std::random_device{}()};
        std::size_t n = list.size();
        while (n > 1) {
            std::uniform_int_distribution<std::size_t> pick(0, n - 1);
            std::size_t k = pick(engine);
            --n;
            std::swap(list[k], list[n]);
        }
    }

    // The mean; an empty list raises a QVException "Cannot get average value from empty list".
    static double GetAvg(const std::vector<double>& values);
    // The population variance around the given average; an empty list raises the same QVException.
    static double GetVariance(const std::vector<double>& values, double average);
    // The normal distribution's cumulative probability of x (Abramowitz and Stegun 7.1.26 for erf).
    static double Phi(double x, double mean, double stdDev);

    // minimum <= value <= maximum, both ends included.
    template <class T>
    static bool IsWithin(const T& value, const T& minimum, const T& maximum) {
        return minimum <= value && value <= maximum;
    }

    // Box-Muller from two draws of the match generator (taken together under the lock).
    double NextRandomFromGaussian(double mean, double stdDev);

    // Rounds to the nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), the
    // rounding the rules use wherever they round.
    static double RoundHalfToEven(double value);

private:
    FastRandom& RequireRandLocked();
    const FastRandom& RequireRandLocked() const;
    void LogInfo(const std::string& text) const;

    mutable std::mutex mRandLock;
    std::optional<FastRandom> mRand;
};

} // namespace GameplayEngine
