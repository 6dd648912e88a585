#include "tests/support/FakeInstance.h"

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVLogger.h"
#include "tests/support/TempDataFolder.h"

namespace PalaceTest {

using namespace GameplayEngine;

FakeInstance::FakeInstance(std::string id, InstanceSettings settings, bool isAI)
    : mID(std::move(id)), mSettings(settings), mIsAI(isAI) {
    switch (mSettings.mUseDummyLogger) {
    case InstanceSettings::LoggerType::MEMORY_LOG:
        mLogger = std::make_unique<GPMemoryLogger>(this);
        break;
    case InstanceSettings::LoggerType::DUMMY_LOG:
        mLogger = std::make_unique<GPDummyLogger>(this);
        break;
    case InstanceSettings::LoggerType::FULL_LOG:
    default:
        mLogger = std::make_unique<GPLogger>(this);
        break;
    }
    mKeyDict = std::make_unique<KeyDictHandler>();
    mQueues = std::make_unique<EngineActionQueueManager>(this);
}

FakeInstance::~FakeInstance() {
    // Components are freed while the queues they may listen on still exist.
    mKeyDict->ReleaseOwnedComponents();
    mQueues.reset();
    mKeyDict.reset();
}

void FakeInstance::Destory() {
    mKeyDict->UnRegisterAll();
    mQueues->Destory();
}

std::vector<std::shared_ptr<Actions::EngineActionBase>> FakeInstance::TakeClientActions() {
    mQueues->DispatchThreadActions();
    return mQueues->ExtractClientQueue();
}

std::vector<std::shared_ptr<Actions::EngineActionBase>> FakeInstance::TakeServerActions() {
    mQueues->DispatchThreadActions();
    return mQueues->ExtractServerQueue();
}

LogLineCapture::LogLineCapture() {
    // The main log must exist before the sink is swapped, so that its own start-up lines are not taken.
    (void)QVLogger::GetLogger();
    QVLogger::SetConsoleSink([this](const std::string& line) {
        std::lock_guard lock(mLock);
        mLines.push_back(line);
    });
}

LogLineCapture::~LogLineCapture() {
    ApplyTestConsoleSink();
}

std::vector<std::string> LogLineCapture::Lines() const {
    std::lock_guard lock(mLock);
    return mLines;
}

std::vector<std::string> LogLineCapture::Matching(const std::string& piece) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
        if (line.find(piece) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

void LogLineCapture::Clear() {
    std::lock_guard lock(mLock);
    mLines.clear();
}

} // namespace PalaceTest
