/*
 * Draws reproducible numbers from four 32-bit state words. Each draw checks its bounds first, then
 * steps the state exactly once and scales the resulting word to the requested range. Two
 * generators with equal state therefore stay in step as long as they make the same sequence of
 * successful draws.
 */
#include "engine/foundation/FastRandom.h"

#include <limits>
#include <utility>

namespace GameplayEngine {

// The base class is built before the members, so the message can still read paramName before it is
// moved. A bound of -3 gives "upperBound must be >=0 (Parameter 'upperBound', actual value was
// -3)".
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName, std::int64_t actualValue,
                                                         const std::string& message)
    : std::out_of_range(message + " (Parameter '" + paramName + "', actual value was " +
                        std::to_string(actualValue) + ")"),
      mParamName(std::move(paramName)), mActualValue(actualValue), mBaseMessage(message) {}

// A negative seed keeps its bit pattern, so -1 becomes 0xFFFFFFFF. The fixed words keep the state
// from being all zero, from which Step would yield nothing but 0.
FastRandom::FastRandom(std::int32_t seed) : x(static_cast<std::uint32_t>(seed)), y(Y), z(Z), w(W) {}

FastRandom::FastRandom(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w)
    : x(x), y(y), z(z), w(w) {}

// The words come out in the order the four-word constructor takes them, so passing them back
// resumes the sequence.
void FastRandom::GetRandSeeds(std::uint32_t& outX, std::uint32_t& outY, std::uint32_t& outZ,
                              std::uint32_t& outW) const {
    outX = x;
    outY = y;
    outZ = z;
    outW = w;
}

std::uint32_t FastRandom::Step() {
    std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
    return w;
}

std::int32_t FastRandom::Next(std::int32_t maxValue) {
    if (maxValue < 0) {
        throw ArgumentOutOfRangeException("upperBound", maxValue, "upperBound must be >=0");
    }
    // Stepped even when maxValue is 0, so the state advances regardless of the bound. If the low
    // 31 bits are 0x40000000, the factor is 0.5 and Next(10) gives 5.
    std::uint32_t word = Step();
    // The product is below maxValue, so the truncation always fits.
    return static_cast<std::int32_t>(static_cast<double>(word & 0x7FFFFFFFu) * REAL_UNIT_INT *
                                     static_cast<double>(maxValue));
}

std::int32_t FastRandom::Next(std::int32_t minValue, std::int32_t maxValue) {
    if (maxValue < minValue) {
        throw ArgumentOutOfRangeException("upperBound", maxValue, "upperBound must be >=lowerBound");
    }
    std::uint32_t word = Step();
    // The range is taken in 32-bit signed arithmetic first; when it overflows (the bounds are more than
    // 2^31 - 1 apart) the draw uses all 32 bits of the word and a 64-bit range instead.
    std::int32_t range = static_cast<std::int32_t>(static_cast<std::uint32_t>(maxValue) -
                                                   static_cast<std::uint32_t>(minValue));
    // Bounds -2000000000 and 2000000000 are 4000000000 apart, which wraps to -294967296 and so
    // takes the wide path below.
    if (range >= 0) {
        auto offset = static_cast<std::int32_t>(static_cast<double>(word & 0x7FFFFFFFu) * REAL_UNIT_INT *
                                                static_cast<double>(range));
        return minValue + offset;
    }
    std::int64_t wideRange = static_cast<std::int64_t>(maxValue) - static_cast<std::int64_t>(minValue);
    // With those bounds and the word 0x40000000, the factor is 0.25, the offset 1000000000 and the
    // result -1000000000.
    double product = static_cast<double>(word) * REAL_UNIT_UINT * static_cast<double>(wideRange);
    // The conversion to 32 bits saturates; the final addition wraps in 32 bits.
    std::int32_t offset;
    // Checked before the cast, because converting a double outside the 32-bit range is undefined
    // behaviour in C++.
    if (product >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        offset = std::numeric_limits<std::int32_t>::max();
    } else {
        offset = static_cast<std::int32_t>(product);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(minValue) +
                                     static_cast<std::uint32_t>(offset));
}

double FastRandom::NextDouble() {
    std::uint32_t word = Step();
    return static_cast<double>(word & 0x7FFFFFFFu) * REAL_UNIT_INT;
}

} // namespace GameplayEngine
