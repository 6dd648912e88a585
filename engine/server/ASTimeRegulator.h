#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVWorkSignal.h"

namespace GameplayEngine {

// The local game server's clock: one tick per server frame, whatever the frame's length. Tick sleeps
// are real time (33 ms a tick), not scaled by the game speed, and wake at once on a stop request.
//
// The server loop waits on the clock's work signal when a frame found nothing to do; every client's
// to-server list and the server's received-action list notify it. The idle span's ticks, one per frame
// length of real time, are counted in when the loop wakes, so the tick is what a loop that kept running
// frames would show.
class ASTimeRegulator : public ITimeRegulator {
public:
    void Reset() override {}
    void SleepTick(int64_t ticks) override;
    // The server never sleeps in real milliseconds through its clock.
    void SleepRealTimeMS(int32_t milliseconds) override;
    void AddTick(float frameInMS) override;
    int64_t GetTick() const override { return mGameTick.load(); }
    void NotifyWork() override { mWork->Notify(); }

    // The work generation, read before a frame looks for work.
    uint64_t WorkGeneration() const { return mWork->Generation(); }
    // Blocks until the generation moves past `seen`, `until` comes or stop is requested (ThreadAborted).
    void WaitForWork(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until,
                     float frameLengthMS);
    // The signal the clients' to-server lists notify.
    const std::shared_ptr<QVWorkSignal>& GetWorkSignal() const { return mWork; }

private:
    std::atomic<int64_t> mGameTick{0};
    std::shared_ptr<QVWorkSignal> mWork = std::make_shared<QVWorkSignal>();
};

} // namespace GameplayEngine
