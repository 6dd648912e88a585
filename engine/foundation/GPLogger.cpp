/*
 * Routes an instance's log lines to the main log or the memory log, tagging each with the channel
 * that Channel picks.
 */
#include "engine/foundation/GPLogger.h"

#include "engine/foundation/IGameplayInstance.h"

namespace GameplayEngine {

GPLogger::GPLogger(IGameplayInstance* instance) : GameBaseObject(instance) {}

const std::string& GPLogger::Channel() const {
    // Static because the function returns a reference, which must outlive the call; it serves
    // loggers built without an instance.
    static const std::string defaultChannel = QVLogger::DEFAULT_CHANNEL;
    return mBaseGame != nullptr ? mBaseGame->GetID() : defaultChannel;
}

bool GPLogger::IsLevelOn(int level) const {
    return QVLogger::IsMainLevelOn(level);
}

void GPLogger::Error(const std::string& text) {
    QVLogger::Error(text, Channel());
}

void GPLogger::Info(const std::string& text) {
    QVLogger::Info(text, Channel());
}

void GPLogger::Debug(const std::string& text) {
    QVLogger::Debug(text, Channel());
}

// Only the destination differs from the base logger. IsLevelOn is overridden to match, so the
// formatting forms ask the log that will receive the line.
void GPMemoryLogger::Error(const std::string& text) {
    QVLogger::MemoryLog(text, Channel(), QVLogger::ERROR);
}

void GPMemoryLogger::Info(const std::string& text) {
    QVLogger::MemoryLog(text, Channel(), QVLogger::INFO);
}

void GPMemoryLogger::Debug(const std::string& text) {
    QVLogger::MemoryLog(text, Channel(), QVLogger::DEBUG);
}

} // namespace GameplayEngine
