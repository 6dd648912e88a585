/*
 * Supplies an in-memory engine instance for action tests, together with a component that stores
 * what it receives. The instance owns its clock, component registry and queues, so a test can move
 * time by hand, register components and drive the queues without a running game. Actions that the
 * queues deliver end up in a component's record, and an optional callback lets a test react in the
 * middle of the delivery.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/KeyDictHandler.h"
#include "tests/support/FakeInstance.h"

namespace ActionTest {

using namespace GameplayEngine;

// A clock the test moves by hand; the queues only ever read it.
using ManualClock = PalaceTest::FakeClock;

// The smallest instance the action layer needs: an ID, a logger, a clock, a component registry and the
// action queues. Everything else an instance offers is absent.
class ActionTestInstance : public IGameplayInstance {
public:
    // The parts receive this while the constructor is still running. The queue manager is built
    // last, so the logger, clock and registry getters already return live objects by then.
    explicit ActionTestInstance(std::string id = "ActionTestInstance", bool isAI = false)
        : mID(std::move(id)), mIsAI(isAI) {
        mLogger = std::make_unique<GPLogger>(this);
        mClock = std::make_unique<ManualClock>();
        mKeyDict = std::make_unique<KeyDictHandler>();
        mQueues = std::make_unique<EngineActionQueueManager>(this);
    }
    // The explicit order matters: left to themselves, members are destroyed in reverse order of
    // declaration, which would remove the queues before the registry and its components. The clock
    // and logger go after this body has finished, so they outlast both.
    ~ActionTestInstance() override {
        // Components are freed while the queues they may listen on still exist.
        mKeyDict->ReleaseOwnedComponents();
        mQueues.reset();
        mKeyDict.reset();
    }

    const std::string& GetID() const override { return mID; }
    const InstanceSettings& GetSettings() const override { return mSettings; }
    EngineActionQueueManager* GetActionManager() override { return mQueues.get(); }
    KeyDictHandler* GetKeyDictHandler() override { return mKeyDict.get(); }
    // Code that asks this instance for one of the absent services gets null. A test that needs one
    // overrides the getter in a subclass.
    GameplayManagerBase* GetGameplayManager() override { return nullptr; }
    GameplayInfoProvider* GetGameplayInfoProvider() override { return nullptr; }
    TipMessageCollection* GetTipMessageCollection() override { return nullptr; }
    UICommands* GetUICommands() override { return nullptr; }
    SkillDictionary* GetSkillDict() override { return nullptr; }
    StoryJsonParser* GetStoryJsonParser() override { return nullptr; }
    QVDebugRender* GetDebugRender() override { return nullptr; }
    GPLogger* GetLogger() override { return mLogger.get(); }
    ITimeRegulator* GetTimeRegulator() override { return mClock.get(); }
    QVMath* GetMath() override { return nullptr; }
    void Destory() override {}
    bool IsAIInstance() const override { return mIsAI; }

    // Gives the concrete clock, so that a test can set the tick; GetTimeRegulator returns the same
    // object through its interface.
    ManualClock& Clock() { return *mClock; }
    EngineActionQueueManager& Queues() { return *mQueues; }

private:
    std::string mID;
    bool mIsAI;
    InstanceSettings mSettings;
    std::unique_ptr<GPLogger> mLogger;
    std::unique_ptr<ManualClock> mClock;
    std::unique_ptr<KeyDictHandler> mKeyDict;
    std::unique_ptr<EngineActionQueueManager> mQueues;
};

// A component that records every action it is handed.
class RecordingComponent : public ComponentBase {
public:
    RecordingComponent(const std::string& id, IGameplayInstance* instance) : ComponentBase(id, instance) {}

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override {
        // Recorded before the callback runs, so the callback already finds the action in the list,
        // and the record remains even if the callback throws.
        mReceived.push_back(action);
        if (mOnAction) {
            mOnAction(action);
        }
    }
    bool Update() override { return true; }

    // In order of arrival. The shared pointers keep the actions alive after delivery, so a test
    // can inspect them later.
    std::vector<std::shared_ptr<Actions::EngineActionBase>> mReceived;
    // Empty unless a test sets it. It runs inside HandleAction, so it may call back into the
    // queues while a delivery is still in progress.
    std::function<void(const std::shared_ptr<Actions::EngineActionBase>&)> mOnAction;
};

} // namespace ActionTest
