#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

// The ordered record of envelopes received from the server. Envelopes are grouped so that what a sender
// stamped on different ticks is digested on different frames of the receiver: within one receiver tick a
// new group begins whenever the sender tick changes from that of the envelope before it, and the first
// envelope of a later receiver tick starts that tick's group 0. Groups are taken out lowest key first.
//
// The recorder has no lock of its own: its owner (EngineActionQueueManager) guards it.
class FromServerActionRecorder {
public:
    // Groups of one receiver tick sort before those of any later tick as long as one receiver tick never
    // collects this many groups.
    static constexpr std::int64_t TICK_KEY_FACTOR = 10'000'000;

    FromServerActionRecorder();
    ~FromServerActionRecorder();
    FromServerActionRecorder(const FromServerActionRecorder&) = delete;
    FromServerActionRecorder& operator=(const FromServerActionRecorder&) = delete;

    // Files the envelope received on the receiver tick. Its sender tick is its "Tick" (a missing or
    // non-integer value counts as -1), raised to 0 when negative.
    void Insert(const nlohmann::ordered_json& envelope, std::int64_t receiverTick);

    // Whether a group is waiting.
    bool HasGroup() const { return !mFromServerActionDataList.empty(); }

    // Removes the group with the lowest key and returns its envelopes in arrival order; an empty list
    // when no group waits.
    std::vector<nlohmann::ordered_json> ExtractFirstGroup();

    // The sender tick of an envelope as the recorder counts it.
    static std::int64_t SenderTickOf(const nlohmann::ordered_json& envelope);

    // Key -> envelopes in arrival order; one entry is one group.
    std::map<std::int64_t, std::vector<nlohmann::ordered_json>> mFromServerActionDataList;
    std::int64_t mPrevFromTick = -1;
    std::int64_t mPrevClientTick = -1;
    std::int64_t mCurrentTickActionIndex = 0;
};

} // namespace GameplayEngine
