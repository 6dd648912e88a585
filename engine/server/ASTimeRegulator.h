#pragma once

#include <atomic>
#include <cstdint>

#include "engine/foundation/ITimeRegulator.h"

namespace GameplayEngine {

// The local game server's clock: one tick per server frame, whatever the frame's length. Tick sleeps
// are real time (33 ms a tick), not scaled by the game speed, and wake at once on a stop request.
class ASTimeRegulator : public ITimeRegulator {
public:
    void Reset() override {}
    void SleepTick(int64_t ticks) override;
    // The server never sleeps in real milliseconds through its clock.
    void SleepRealTimeMS(int32_t milliseconds) override;
    void AddTick(float frameInMS) override;
    int64_t GetTick() const override { return mGameTick.load(); }

private:
    std::atomic<int64_t> mGameTick{0};
};

} // namespace GameplayEngine
