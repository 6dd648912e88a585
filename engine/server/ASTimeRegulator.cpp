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

void ASTimeRegulator::AddTick(float) {
    mGameTick.fetch_add(1);
}

} // namespace GameplayEngine
