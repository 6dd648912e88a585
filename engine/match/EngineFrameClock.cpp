/*
 * Supplies the steady-clock frame timing, shared by all callers of System() through one object
 * made on first use.
 */
#include "engine/match/EngineFrameClock.h"

#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

namespace {

class SystemFrameClock final : public EngineFrameClock {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

    void SleepFor(int64_t milliseconds) override {
        // A frame with no time left still checks for a stop request, so a thread that never sleeps
        // can be ended too.
        if (milliseconds <= 0) {
            QVThread::ThrowIfStopRequested();
            return;
        }
        QVThread::InterruptibleSleep(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

std::shared_ptr<EngineFrameClock> EngineFrameClock::System() {
    static const std::shared_ptr<EngineFrameClock> clock = std::make_shared<SystemFrameClock>();
    return clock;
}

} // namespace GameplayEngine
