/*
 * Stores the ID and settings, then picks the logger class from the settings; a value outside the
 * known kinds gets the full logger.
 */
#include "engine/match/InstanceBase.h"

#include "engine/foundation/GPLogger.h"

namespace GameplayEngine {

InstanceBase::InstanceBase(const std::string& id, const InstanceSettings& settings)
    : mSettings(settings), mID(id) {
    switch (settings.mUseDummyLogger) {
    case InstanceSettings::LoggerType::MEMORY_LOG:
        mGPLogger = std::make_unique<GPMemoryLogger>(this);
        break;
    case InstanceSettings::LoggerType::DUMMY_LOG:
        mGPLogger = std::make_unique<GPDummyLogger>(this);
        break;
    case InstanceSettings::LoggerType::FULL_LOG:
    default:
        mGPLogger = std::make_unique<GPLogger>(this);
        break;
    }
}

// Defined here, where GPLogger.h is included, because unique_ptr needs the complete type to delete
// it.
InstanceBase::~InstanceBase() = default;

} // namespace GameplayEngine
