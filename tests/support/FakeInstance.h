#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/InstanceSettings.h"
#include "tests/support/LogCapture.h"

namespace GameplayEngine {
class EngineActionQueueManager;
class KeyDictHandler;
class GPLogger;
} // namespace GameplayEngine

namespace PalaceTest {

// A clock that moves only when the test says so; sleeps return at once.
class FakeClock : public GameplayEngine::ITimeRegulator {
public:
    void Reset() override { mTick.store(0); }
    void SleepTick(int64_t) override {}
    void SleepRealTimeMS(int32_t) override {}
    void AddTick(float) override { mTick.fetch_add(1); }
    int64_t GetTick() const override { return mTick.load(); }
    void SetTick(int64_t tick) { mTick.store(tick); }

private:
    std::atomic<int64_t> mTick{0};
};

// The smallest gameplay instance that engine components can live in: an ID, settings, a logger of the
// chosen kind, a hand-moved clock, a component registry and the action queues. The other services are
// absent (null) unless the test plugs its own in with the setters; the fake does not own those.
//
// It also carries an engine-state mutex, as a real instance does, for tests that read components from
// another thread.
class FakeInstance : public GameplayEngine::IGameplayInstance {
public:
    explicit FakeInstance(std::string id = "FakeInstance",
                          GameplayEngine::InstanceSettings settings = GameplayEngine::InstanceSettings(),
                          bool isAI = false);
    ~FakeInstance() override;

    FakeInstance(const FakeInstance&) = delete;
    FakeInstance& operator=(const FakeInstance&) = delete;

    const std::string& GetID() const override { return mID; }
    const GameplayEngine::InstanceSettings& GetSettings() const override { return mSettings; }
    GameplayEngine::EngineActionQueueManager* GetActionManager() override { return mQueues.get(); }
    GameplayEngine::KeyDictHandler* GetKeyDictHandler() override { return mKeyDict.get(); }
    GameplayEngine::GameplayManagerBase* GetGameplayManager() override { return mGameplayManager; }
    GameplayEngine::GameplayInfoProvider* GetGameplayInfoProvider() override { return mInfoProvider; }
    GameplayEngine::TipMessageCollection* GetTipMessageCollection() override { return mTips; }
    GameplayEngine::UICommands* GetUICommands() override { return mUICommands; }
    GameplayEngine::SkillDictionary* GetSkillDict() override { return &mSkillDict; }
    GameplayEngine::StoryJsonParser* GetStoryJsonParser() override { return mStoryParser; }
    GameplayEngine::QVDebugRender* GetDebugRender() override { return mDebugRender; }
    GameplayEngine::GPLogger* GetLogger() override { return mLogger.get(); }
    GameplayEngine::ITimeRegulator* GetTimeRegulator() override { return &mClock; }
    GameplayEngine::QVMath* GetMath() override { return mMath; }
    void Destory() override;
    bool IsAIInstance() const override { return mIsAI; }

    GameplayEngine::KeyDictHandler& Registry() { return *mKeyDict; }
    GameplayEngine::EngineActionQueueManager& Queues() { return *mQueues; }
    FakeClock& Clock() { return mClock; }
    // A lock tests take around their own reads; the fake does not hand it to the engine (it answers no
    // lock), so only the test's own code and the steps it runs hold it.
    GameplayEngine::EngineStateLock& OwnEngineStateLock() { return mEngineStateLock; }

    // The actions this thread queued for local digestion, moved out of the queues (the thread's pending
    // list is dispatched first). Only the actions of the calling thread are seen.
    std::vector<std::shared_ptr<GameplayEngine::Actions::EngineActionBase>> TakeClientActions();
    // The same for the actions queued for sending.
    std::vector<std::shared_ptr<GameplayEngine::Actions::EngineActionBase>> TakeServerActions();

    void SetGameplayManager(GameplayEngine::GameplayManagerBase* manager) { mGameplayManager = manager; }
    void SetGameplayInfoProvider(GameplayEngine::GameplayInfoProvider* provider) { mInfoProvider = provider; }
    void SetTipMessageCollection(GameplayEngine::TipMessageCollection* tips) { mTips = tips; }
    void SetUICommands(GameplayEngine::UICommands* commands) { mUICommands = commands; }
    void SetStoryJsonParser(GameplayEngine::StoryJsonParser* parser) { mStoryParser = parser; }
    void SetDebugRender(GameplayEngine::QVDebugRender* render) { mDebugRender = render; }
    void SetMath(GameplayEngine::QVMath* math) { mMath = math; }
    GameplayEngine::SkillDictionary& SkillDict() { return mSkillDict; }

private:
    std::string mID;
    GameplayEngine::InstanceSettings mSettings;
    bool mIsAI;
    FakeClock mClock;
    GameplayEngine::EngineStateLock mEngineStateLock;
    std::unique_ptr<GameplayEngine::GPLogger> mLogger;
    std::unique_ptr<GameplayEngine::KeyDictHandler> mKeyDict;
    std::unique_ptr<GameplayEngine::EngineActionQueueManager> mQueues;
    GameplayEngine::SkillDictionary mSkillDict;

    GameplayEngine::GameplayManagerBase* mGameplayManager = nullptr;
    GameplayEngine::GameplayInfoProvider* mInfoProvider = nullptr;
    GameplayEngine::TipMessageCollection* mTips = nullptr;
    GameplayEngine::UICommands* mUICommands = nullptr;
    GameplayEngine::StoryJsonParser* mStoryParser = nullptr;
    GameplayEngine::QVDebugRender* mDebugRender = nullptr;
    GameplayEngine::QVMath* mMath = nullptr;
};

// A component for tests: records the actions it is handed and the frames it is updated in, and answers
// Update with a function the test sets (false, stay in the loop, by default).
class RecordingComponent : public GameplayEngine::ComponentBase {
public:
    RecordingComponent(const std::string& id, GameplayEngine::IGameplayInstance* instance,
                       bool isStatic = false)
        : ComponentBase(id, instance, isStatic) {}

    void HandleAction(const std::shared_ptr<GameplayEngine::Actions::EngineActionBase>& action) override {
        mReceived.push_back(action);
        ComponentBase::HandleAction(action);
    }
    bool Update() override {
        ++mUpdateCount;
        return mOnUpdate ? mOnUpdate(*this) : false;
    }

    std::vector<std::shared_ptr<GameplayEngine::Actions::EngineActionBase>> mReceived;
    int mUpdateCount = 0;
    std::function<bool(RecordingComponent&)> mOnUpdate;
};

// A log capture that makes the main log first, so that the main log's own start-up lines are not taken.
class LogLineCapture : public LogCapture {
public:
    LogLineCapture() : LogCapture(true) {}
};

} // namespace PalaceTest
