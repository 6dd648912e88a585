/*
 * Keeps the server's tick count and does its sleeping and waiting. Ticks come from AddTick, one
 * per call, and from WaitForWork, which converts idle time into frames so that the count keeps up
 * while nothing runs.
 */
#include "engine/server/ASTimeRegulator.h"

#include "engine/foundation/QVException.h"
#include <chrono>

#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

void ASTimeRegulator::SleepTick(int64_t ticks) {
    if (ticks <= 0) {
        return;
    }
    QVThread::InterruptibleSleep(std::chrono::milliseconds(QVThread::TARGET_FRAME_IN_MS * ticks));
}

void ASTimeRegulator::SleepRealTimeMS(int32_t) {
    throw QVNotImplementedException("ASTimeRegulator.SleepRealTimeMS");
}

void ASTimeRegulator::WaitForWork(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until,
                                  float frameLengthMS) {
    // Counting in a destructor covers both a normal return and an exception thrown out of the
    // wait.
    struct CountIdleTicks {
        ASTimeRegulator& mClock;
        std::chrono::steady_clock::time_point mSince;
        float mFrame;
        ~CountIdleTicks() {
            // A frame length of zero or less adds no ticks and avoids the division.
            if (mFrame > 0.0f) {
                const double idle =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mSince)
                        .count();
                // The cast drops the partial frame: 50 ms idle with 16 ms frames is 3.125, so 3
                // ticks are added.
                mClock.mGameTick.fetch_add(static_cast<int64_t>(idle / static_cast<double>(mFrame)));
            }
        }
    } count{*this, std::chrono::steady_clock::now(), frameLengthMS};
    mWork->WaitForChange(seen, until);
}

void ASTimeRegulator::AddTick(float) {
    mGameTick.fetch_add(1);
}

} // namespace GameplayEngine
