#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace GameplayEngine {

// The error of a draw whose bounds are out of range. It names the argument and carries the value given,
// so that the log of a failed draw says which bound was wrong.
class ArgumentOutOfRangeException : public std::out_of_range {
public:
    ArgumentOutOfRangeException(std::string paramName, std::int64_t actualValue, const std::string& message);

    const std::string& GetParamName() const { return mParamName; }
    std::int64_t GetActualValue() const { return mActualValue; }
    // The message as the caller gave it, without the argument's name and value.
    const std::string& GetBaseMessage() const { return mBaseMessage; }

private:
    std::string mParamName;
    std::int64_t mActualValue;
    std::string mBaseMessage;
};

// Marsaglia's xorshift generator with 128 bits of state. Every seat of a match and the local game server
// must draw the same numbers from the same state, so every step and every conversion below is exact and
// the state can be read out and restored.
//
// Not thread-safe on its own: QVMath serialises the draws of a gameplay instance.
class FastRandom {
public:
    static constexpr std::uint32_t Y = 842502087u;
    static constexpr std::uint32_t Z = 3579807591u;
    static constexpr std::uint32_t W = 273326509u;
    static constexpr double REAL_UNIT_INT = 1.0 / (static_cast<double>(INT32_MAX) + 1.0);
    static constexpr double REAL_UNIT_UINT = 1.0 / (static_cast<double>(UINT32_MAX) + 1.0);

    // A plain seed: x takes the seed's 32 bits, y, z and w their fixed start values.
    explicit FastRandom(std::int32_t seed);
    // Restores a saved state unchanged.
    FastRandom(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w);

    void GetRandSeeds(std::uint32_t& x, std::uint32_t& y, std::uint32_t& z, std::uint32_t& w) const;

    // An integer from 0 to maxValue - 1 (0 when maxValue is 0). A negative maxValue throws
    // ArgumentOutOfRangeException without stepping the state.
    std::int32_t Next(std::int32_t maxValue);
    // An integer from minValue to maxValue - 1 (minValue when both are equal). maxValue below minValue
    // throws ArgumentOutOfRangeException without stepping the state.
    std::int32_t Next(std::int32_t minValue, std::int32_t maxValue);
    // A double in [0, 1).
    double NextDouble();

private:
    // One xorshift step; the draw then reads the new w.
    std::uint32_t Step();

    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
    std::uint32_t w;
};

} // namespace GameplayEngine
