/*
 * Picks the logger class from the settings when the stub is built.
 */
#include "tests/support/StubInstance.h"

#include <utility>

namespace PalaceTest {

using namespace GameplayEngine;

std::unique_ptr<GPLogger> MakeLogger(IGameplayInstance* instance, InstanceSettings::LoggerType kind) {
    switch (kind) {
    case InstanceSettings::LoggerType::MEMORY_LOG:
        return std::make_unique<GPMemoryLogger>(instance);
    case InstanceSettings::LoggerType::DUMMY_LOG:
        return std::make_unique<GPDummyLogger>(instance);
    case InstanceSettings::LoggerType::FULL_LOG:
    // A value outside the enum falls through to the full logger, so the result is never null.
    default:
        return std::make_unique<GPLogger>(instance);
    }
}

// The logger comes last because it is built from mSettings, which must be set by then.
StubInstance::StubInstance(std::string id, InstanceSettings settings)
    : mID(std::move(id)), mSettings(settings), mLogger(MakeLogger(this, mSettings.mUseDummyLogger)) {}

} // namespace PalaceTest
