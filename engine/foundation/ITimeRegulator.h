#pragma once

#include <cstdint>

namespace GameplayEngine {

// The clock of an instance: it counts engine ticks, one per engine frame, and lets the instance's
// other threads block until a later tick or until a span of real time has passed. The engine
// thread advances it and never waits on it.
//
// Every wait takes the calling thread's stop token (QVThread::CurrentStopToken()) and, when stop
// is requested, returns at once by throwing ThreadAborted, which the thread's exception-safe
// wrapper ends quietly.
class ITimeRegulator {
public:
    virtual ~ITimeRegulator() = default;

    // Sets the tick to 0 and releases every thread waiting for a tick.
    virtual void Reset() = 0;
    // Blocks until the clock has advanced by that many ticks from now.
    virtual void SleepTick(int64_t ticks) = 0;
    // Blocks until that much real time has passed.
    virtual void SleepRealTimeMS(int32_t milliseconds) = 0;
    // Advances the clock by one tick and wakes the waiters that are due; called once per frame
    // by the engine thread with the measured length of the previous cycle in milliseconds.
    virtual void AddTick(float frameLengthMS) = 0;
    // The current engine tick.
    virtual int64_t GetTick() const = 0;
    // Tells the loop that advances this clock that work has arrived for it (an action queued, a wait
    // registered), so that a loop blocked on an empty frame wakes. Any thread. Clocks whose loop never
    // blocks ignore it.
    virtual void NotifyWork() {}
};

} // namespace GameplayEngine
