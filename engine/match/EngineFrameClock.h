#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace GameplayEngine {

// Where an engine thread reads the time of its frames and sleeps the rest of each frame. The instance's
// clock reads the same time for its real-time deadlines, so both agree on how much time has passed.
//
// The system clock is the steady clock with a sleep that a stop request ends at once. Tests install a
// manual clock (tests/support/HeadlessInstance.h) that records every sleep request and lets the test
// step the engine frame by frame, independent of the machine's load.
class EngineFrameClock {
public:
    virtual ~EngineFrameClock() = default;

    virtual std::chrono::steady_clock::time_point Now() = 0;

    // Sleeps the rest of a frame. Called once per frame, also with 0 when the frame has no time left (a
    // look-ahead copy at game speed 5000), in which case it returns at once. Throws ThreadAborted when
    // stop is requested on the calling thread.
    virtual void SleepFor(int64_t milliseconds) = 0;

    // The shared system clock.
    static std::shared_ptr<EngineFrameClock> System();
};

} // namespace GameplayEngine
