#pragma once

#include <cstdint>

namespace GameplayEngine {

// The settings a gameplay instance is built with. The local game server's settings record
// derives from it.
class InstanceSettings {
public:
    // Which logger the instance gets: a GPLogger (lines to the main log with the instance ID as
    // channel), a GPMemoryLogger (lines to the in-memory log) or a GPDummyLogger (lines dropped).
    enum class LoggerType : int32_t { FULL_LOG = 0, MEMORY_LOG = 1, DUMMY_LOG = 2 };

    // A game speed below 1 is raised to 1: a speed of 0 would make every paced wait divide by
    // zero and every engine frame last for ever.
    explicit InstanceSettings(int32_t gameSpeed = 1, LoggerType loggerType = LoggerType::FULL_LOG)
        : mGameSpeed(gameSpeed < 1 ? 1 : gameSpeed), mUseDummyLogger(loggerType) {}
    virtual ~InstanceSettings() = default;

    InstanceSettings(const InstanceSettings&) = default;
    InstanceSettings& operator=(const InstanceSettings&) = default;

    // The game speed, at least 1; an engine frame lasts 33 ms divided by it.
    int32_t mGameSpeed;
    LoggerType mUseDummyLogger;
};

} // namespace GameplayEngine
