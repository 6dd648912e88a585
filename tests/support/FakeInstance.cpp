/*
 * A light game instance for tests that owns a logger, a component dictionary and action queues,
 * and lets a test take out the actions queued for the client or the server.
 */
#include "tests/support/FakeInstance.h"

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVLogger.h"
#include "tests/support/StubInstance.h"
#include "tests/support/TempDataFolder.h"

namespace PalaceTest {

using namespace GameplayEngine;

FakeInstance::FakeInstance(std::string id, InstanceSettings settings, bool isAI)
    : mID(std::move(id)), mSettings(settings), mIsAI(isAI) {
    mLogger = MakeLogger(this, mSettings.mUseDummyLogger);
    mKeyDict = std::make_unique<KeyDictHandler>();
    mQueues = std::make_unique<EngineActionQueueManager>(this);
}

FakeInstance::~FakeInstance() {
    // Components are freed while the queues they may listen on still exist.
    mKeyDict->ReleaseOwnedComponents();
    // The order is spelled out here so that it does not depend on how the members are declared.
    mQueues.reset();
    mKeyDict.reset();
}

// Clears the registrations and shuts down the queues but frees neither object. That is left to the
// destructor.
void FakeInstance::Destory() {
    mKeyDict->UnRegisterAll();
    mQueues->Destory();
}

// Only the calling thread's parked actions are handed over first, so call this on the thread that
// queued them.
std::vector<std::shared_ptr<Actions::EngineActionBase>> FakeInstance::TakeClientActions() {
    mQueues->DispatchThreadActions();
    return mQueues->ExtractClientQueue();
}

std::vector<std::shared_ptr<Actions::EngineActionBase>> FakeInstance::TakeServerActions() {
    mQueues->DispatchThreadActions();
    return mQueues->ExtractServerQueue();
}

} // namespace PalaceTest
