/*
 * Sorts incoming server envelopes into numbered groups and hands them back one group at a time.
 * Insert compares each envelope with the one before it, so the result depends on call order, and
 * receiver ticks should not go backwards. The ordered map then makes the lowest key the next group
 * out.
 */
#include "engine/actions/FromServerActionRecorder.h"

#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace GameplayEngine {

using nlohmann::ordered_json;

FromServerActionRecorder::FromServerActionRecorder() = default;

FromServerActionRecorder::~FromServerActionRecorder() = default;

std::int64_t FromServerActionRecorder::SenderTickOf(const ordered_json& envelope) {
    std::int64_t tick = -1;
    if (envelope.is_object()) {
        auto found = envelope.find("Tick");
        if (found != envelope.end()) {
            // The unsigned test comes first because the library's integer test also accepts
            // unsigned values.
            if (found->is_number_unsigned()) {
                // A tick beyond the signed range is nonsense from the wire; it is clamped rather than
                // wrapped to a negative number.
                const auto value = found->get<std::uint64_t>();
                tick = value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(value);
            } else if (found->is_number_integer()) {
                tick = found->get<std::int64_t>();
            }
        }
    }
    return tick < 0 ? 0 : tick;
}

void FromServerActionRecorder::Insert(const ordered_json& envelope, std::int64_t receiverTick) {
    const std::int64_t fromTick = SenderTickOf(envelope);
    if (receiverTick == mPrevClientTick) {
        if (fromTick != mPrevFromTick) {
            ++mCurrentTickActionIndex;
        }
    } else {
        mCurrentTickActionIndex = 0;
    }
    mPrevFromTick = fromTick;
    mPrevClientTick = receiverTick;

    // With envelopes of sender ticks 3, 3, 4, 3 arriving on receiver tick 5, the keys are 50000000
    // twice, then 50000001 and 50000002: a returning sender tick does not rejoin its earlier
    // group.
    const std::int64_t key = receiverTick * TICK_KEY_FACTOR + mCurrentTickActionIndex;
    mFromServerActionDataList[key].push_back(envelope);
}

std::vector<ordered_json> FromServerActionRecorder::ExtractFirstGroup() {
    if (mFromServerActionDataList.empty()) {
        return {};
    }
    auto first = mFromServerActionDataList.begin();
    // Moved out before the erase, which destroys the map's entry.
    std::vector<ordered_json> group = std::move(first->second);
    mFromServerActionDataList.erase(first);
    return group;
}

} // namespace GameplayEngine
