/*
 * Seeds a random generator, draws numbers from it and exports its state, all under one mutex, and
 * computes some statistics that keep no state. RandInit or RandInitFromJson has to succeed before
 * the first draw or state export. Those calls take mRandLock and then reach the generator through
 * RequireRandLocked, which throws while there is none.
 */
#include "engine/foundation/QVMath.h"

#include <cmath>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

namespace {
const char* const EMPTY_LIST_TEXT = "Cannot get average value from empty list";
const char* const NO_GENERATOR_TEXT = "QVMath: the match generator is used before RandInit";
} // namespace

QVMath::QVMath(IGameplayInstance* instance) : GameBaseObject(instance) {}

QVMath::~QVMath() = default;

void QVMath::LogInfo(const std::string& text) const {
    // Tests and tools may build the service without an instance; the line then goes to the main log.
    if (GPLogger* logger = mBaseGame != nullptr ? GELogger() : nullptr) {
        logger->Info(text);
    } else {
        QVLogger::Info(text, "DEFAULT");
    }
}

void QVMath::RandInit(std::uint32_t seedX, std::uint32_t seedY, std::uint32_t seedZ, std::uint32_t seedW) {
    if (seedY == 0) {
        LogInfo("Random init with RandSeed = " + std::to_string(seedX));
        // The lock is taken after the log line is written, so drawing threads do not wait for the
        // log.
        std::lock_guard<std::mutex> lock(mRandLock);
        // The signed cast selects the one-seed constructor; seedZ and seedW are ignored here. A
        // seed of 4294967295 is logged as such but reaches the generator as -1.
        mRand.emplace(static_cast<std::int32_t>(seedX));
    } else {
        LogInfo(
            QVString::Format("Random init with RandSeed [{0}, {1}, {2}, {3}]", {seedX, seedY, seedZ, seedW}));
        std::lock_guard<std::mutex> lock(mRandLock);
        mRand.emplace(seedX, seedY, seedZ, seedW);
    }
}

bool QVMath::RandInitFromJson(const nlohmann::ordered_json& seeds) {
    if (!seeds.is_array() || seeds.size() != 4) {
        QVLogger::Error("RandInitFromJson: the seeds are not an array of four words: " + seeds.dump(),
                        QVLogger::DEFAULT_CHANNEL);
        return false;
    }
    // The second word still decides the path: [7, 0, 0, 0] starts from the plain seed 7.
    RandInit(QVDataReader::ParseToUInt(seeds[0], 0), QVDataReader::ParseToUInt(seeds[1], 0),
             QVDataReader::ParseToUInt(seeds[2], 0), QVDataReader::ParseToUInt(seeds[3], 0));
    return true;
}

bool QVMath::HasRand() const {
    std::lock_guard<std::mutex> lock(mRandLock);
    return mRand.has_value();
}

// The caller must hold mRandLock and keep it while using the reference, because RandInit replaces
// the generator in place.
FastRandom& QVMath::RequireRandLocked() {
    if (!mRand) {
        throw QVException(NO_GENERATOR_TEXT);
    }
    return *mRand;
}

const FastRandom& QVMath::RequireRandLocked() const {
    if (!mRand) {
        throw QVException(NO_GENERATOR_TEXT);
    }
    return *mRand;
}

std::int32_t QVMath::RandNext(std::int32_t minValue, std::int32_t maxValue) {
    std::lock_guard<std::mutex> lock(mRandLock);
    return RequireRandLocked().Next(minValue, maxValue);
}

double QVMath::NextDouble() {
    std::lock_guard<std::mutex> lock(mRandLock);
    return RequireRandLocked().NextDouble();
}

void QVMath::GetRandSeeds(std::uint32_t& x, std::uint32_t& y, std::uint32_t& z, std::uint32_t& w) const {
    // One hold of the lock covers all four words, so they belong to the same step of the
    // generator.
    std::lock_guard<std::mutex> lock(mRandLock);
    RequireRandLocked().GetRandSeeds(x, y, z, w);
}

nlohmann::ordered_json QVMath::GetRandSeedsJson() const {
    std::uint32_t x = 0, y = 0, z = 0, w = 0;
    // GetRandSeeds locks by itself. Holding mRandLock here would deadlock, as std::mutex is not
    // recursive.
    GetRandSeeds(x, y, z, w);
    // Unsigned JSON numbers, so words above 2^31 are written as they are and never as negative ones.
    nlohmann::ordered_json seeds = nlohmann::ordered_json::array();
    for (std::uint32_t word : {x, y, z, w}) {
        seeds.push_back(static_cast<std::uint64_t>(word));
    }
    return seeds;
}

double QVMath::GetAvg(const std::vector<double>& values) {
    if (values.empty()) {
        throw QVException(EMPTY_LIST_TEXT);
    }
    double sum = 0.0;
    for (double v : values) {
        sum += v;
    }
    return sum / static_cast<double>(values.size());
}

// Divides by n, not n - 1: {1, 3} around 2 gives (1 + 1) / 2 = 1. The average is taken as given,
// not checked against the values.
double QVMath::GetVariance(const std::vector<double>& values, double average) {
    if (values.empty()) {
        throw QVException(EMPTY_LIST_TEXT);
    }
    double sum = 0.0;
    for (double v : values) {
        sum += (v - average) * (v - average);
    }
    return sum / static_cast<double>(values.size());
}

// stdDev must be positive; with 0 and x equal to mean the result is NaN.
double QVMath::Phi(double x, double mean, double stdDev) {
    double z = (x - mean) / stdDev;
    double a = std::fabs(z) / std::sqrt(2.0);
    double t = 1.0 / (1.0 + 0.3275911 * a);
    double y =
        1.0 -
        t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
            std::exp(-a * a);
    // The polynomial was evaluated on |z|, so the sign picks the half of the curve: z = 1 gives
    // about 0.841, z = -1 about 0.159.
    return z >= 0 ? 0.5 * (1.0 + y) : 0.5 * (1.0 - y);
}

double QVMath::NextRandomFromGaussian(double mean, double stdDev) {
    double u1 = 0.0;
    double u2 = 0.0;
    {
        std::lock_guard<std::mutex> lock(mRandLock);
        FastRandom& random = RequireRandLocked();
        // Each call consumes two draws, u1 first; changing their number or order would change what
        // later draws return for the same seed.
        u1 = random.NextDouble();
        u2 = random.NextDouble();
    }
    // For draws in [0, 1), 1 - u1 stays above 0, which keeps the logarithm finite. u1 = 0 returns
    // the mean itself.
    return mean +
           stdDev * std::sqrt(-2.0 * std::log(1.0 - u1)) * std::sin(2.0 * std::numbers::pi * (1.0 - u2));
}

double QVMath::RoundHalfToEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    // Floor goes toward negative infinity, so diff is not negative even for negative input: -2.5
    // gives lower -3 and diff 0.5.
    double lower = std::floor(value);
    double diff = value - lower;
    if (diff < 0.5) {
        return lower;
    }
    if (diff > 0.5) {
        return lower + 1.0;
    }
    // Exact tie: an even lower stays, an odd one moves up. For -2.5, fmod(-3, 2) is -1, not 0, so
    // the result is -2.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

} // namespace GameplayEngine
