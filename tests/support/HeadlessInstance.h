#pragma once

// A headless gameplay instance for engine tests: a real GameplayInstance with a small test manager and a
// frame clock the test drives, so tests can step the engine frame by frame (or let it run fast) without
// depending on the machine's speed. Scenario tests of later layers build on it.
//
//     auto headless = PalaceTest::CreateHeadlessInstance({.mID = "100"});
//     headless->Clock().RunFrames(3);          // the engine thread ran three frames and waits
//     ... inspect headless->GetKeyDictHandler(), headless->Manager() ...
//     PalaceTest::DeleteHeadlessInstances();    // stops and joins every engine thread
//
// Without an engine thread (mStartThread false) the test runs frames itself with StepFrame.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/NormalAction.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/match/EngineFrameClock.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "tests/support/LogCapture.h"

namespace PalaceTest {

// Yields until the predicate holds. The bound only turns a broken engine into a failed test instead of a
// hung one; no test measures time with it. Returns whether the predicate came true.
bool SpinUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds bound = std::chrono::milliseconds(20000));

// The log capture under the name the headless tests use.
using LogLines = LogCapture;

// A frame clock the test drives. Its time moves only by the sleeps the engine asks for and by Advance,
// so an instance's real-time waits end on a known frame. Each sleep request is recorded.
//
// Paced (the default), the engine thread parks in each frame's sleep until the test lets it go on with
// RunFrames, so the test inspects the instance between frames while the engine waits. Unpaced, the
// engine runs frame after frame without blocking (a fast clock).
class ManualFrameClock : public GameplayEngine::EngineFrameClock {
public:
    explicit ManualFrameClock(bool paced = true);
    ~ManualFrameClock() override;

    std::chrono::steady_clock::time_point Now() override;
    // Records the request, waits (when paced) until the test grants the next frame, then advances the
    // time by the request, as a real sleep would have. A stop request ends the wait (ThreadAborted).
    void SleepFor(int64_t milliseconds) override;

    // Moves the time forward without a frame: work that took time, or a deadline passing.
    void Advance(std::chrono::milliseconds duration);

    // Asks for `frames` more frames and waits until the engine has finished them (it then waits in the
    // sleep of the last one). The frames are counted from the engine's start: the first RunFrames(3)
    // after Start gives frames 1 to 3, the next RunFrames(2) frames 4 and 5. The engine runs its first
    // frame by itself and waits after it until frames are asked for. False when the engine did not get
    // there (it stopped or failed).
    bool RunFrames(int64_t frames);
    // Asks for `frames` more frames without waiting for them.
    void GrantFrames(int64_t frames);
    // Waits until the engine has finished that many frames in all.
    bool WaitForFrames(int64_t frames);
    // Stops or resumes pacing; stopping releases a parked engine.
    void SetPaced(bool paced);

    // Frames finished so far (sleeps entered).
    int64_t FramesFinished() const;
    // Every sleep request, in order.
    std::vector<int64_t> SleepRequests() const;

private:
    mutable std::mutex mLock;
    std::condition_variable_any mCondition;
    std::chrono::steady_clock::time_point mStart;
    std::chrono::nanoseconds mOffset{0};
    bool mPaced;
    int64_t mFramesFinished = 0;
    // Frames the test asked for in all.
    int64_t mFramesAsked = 0;
    std::vector<int64_t> mSleepRequests;
};

// The match manager of a headless instance: no rule set, it records what the base hands its hooks.
// Read its records while the engine is parked or stopped.
class TestGameplayManager : public GameplayEngine::GameplayManagerBase {
public:
    static constexpr const char* NAME = "TestGameplayManager";

    explicit TestGameplayManager(GameplayEngine::IGameplayInstance* instance);

    GameplayEngine::GameStatsComponentBase* InitGameStatsComponent() override;
    bool IsCountDownStage() override { return mCountDownStage.load(); }
    void MatchInit(const std::shared_ptr<GameplayEngine::Actions::MatchInitAction>& action) override;
    void UpdateAtPlayerTurnEnd(
        const std::shared_ptr<GameplayEngine::Actions::PlayerTurnEndAction>& action) override;

    std::atomic<bool> mCountDownStage{false};
    int mStatsInits = 0;
    std::vector<std::shared_ptr<GameplayEngine::Actions::MatchInitAction>> mMatchInits;
    // The turn count the base had reached when each turn end arrived.
    std::vector<int32_t> mTurnCountsAtTurnEnd;
};

// A client instance with a TestGameplayManager (or a manager of the test's choice).
class HeadlessInstance : public GameplayEngine::GameplayInstance {
public:
    HeadlessInstance(const std::string& id, const GameplayEngine::InstanceSettings& settings,
                     std::shared_ptr<ManualFrameClock> clock);
    ~HeadlessInstance() override;

    // Makes the manager (a TestGameplayManager unless a factory is given) and, with startThread, starts
    // the engine thread.
    void Start(const GameplayEngine::GameplayManagerFactory& factory = {}, bool startThread = true);

    // Runs one frame on the calling thread, as the engine thread would, with that elapsed time. Only for
    // instances started without an engine thread.
    void StepFrame(int64_t elapsedMS = 33);

    ManualFrameClock& Clock() { return *mClock; }
    GameplayEngine::GameplayManagerBase& Manager() { return *GetGameplayManager(); }
    // The manager as a TestGameplayManager, or null when the test gave another one.
    TestGameplayManager* TestManager();

private:
    std::shared_ptr<ManualFrameClock> mClock;
};

struct HeadlessOptions {
    std::string mID = "Headless";
    int32_t mGameSpeed = 1;
    GameplayEngine::InstanceSettings::LoggerType mLogger =
        GameplayEngine::InstanceSettings::LoggerType::FULL_LOG;
    // Paced: the engine waits in every frame's sleep until the test runs more frames.
    bool mPaced = true;
    bool mStartThread = true;
    GameplayEngine::GameplayManagerFactory mManagerFactory;
};

// Registers a headless instance through InstanceManager (so it is in the registry and the creating
// thread is mapped to it) and starts it. Installs the shipped data folder as table loader first when no
// loader is installed.
std::shared_ptr<HeadlessInstance> CreateHeadlessInstance(const HeadlessOptions& options = {});
// Deletes every gameplay instance of the registry (stops and joins their engine threads).
void DeleteHeadlessInstances();

// A component that records the probe actions it is handed, with the tick and frame on which each was
// digested, and runs the reaction registered for an action's label.
class ProbeComponent : public GameplayEngine::ComponentBase {
public:
    struct Record {
        std::string mLabel;
        std::string mActionClass;
        int64_t mTick = 0;
    };
    using Reaction = std::function<void(ProbeComponent&, const GameplayEngine::Actions::EngineActionPtr&)>;

    ProbeComponent(const std::string& id, GameplayEngine::IGameplayInstance* instance);

    void HandleAction(const std::shared_ptr<GameplayEngine::Actions::EngineActionBase>& action) override;
    bool Update() override;

    // Reactions run on the engine thread during digestion; register them before the actions arrive.
    void OnLabel(const std::string& label, Reaction reaction);
    // Runs every frame while the probe is in the update loop; returning true leaves the loop.
    std::function<bool()> mOnUpdate;

    // Guarded: the test reads them while the engine may be running.
    std::vector<Record> Records() const;
    int64_t TickOf(const std::string& label) const;
    int UpdateCount() const { return mUpdates.load(); }

private:
    mutable std::mutex mLock;
    std::vector<Record> mRecords;
    std::map<std::string, Reaction> mReactions;
    std::atomic<int> mUpdates{0};
};

} // namespace PalaceTest

namespace GameplayEngine::Actions {

// A test action carrying a label ({"Label": text}), digested locally and readable from an envelope, so
// tests can feed it both as a local action and as a received one.
class HeadlessProbeAction : public NormalAction {
public:
    using NormalAction::NormalAction;
    HeadlessProbeAction(const std::string& targetID, IGameplayInstance* instance, std::string label)
        : NormalAction(targetID, instance), mLabel(std::move(label)) {}

    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    void ContentWriter(nlohmann::ordered_json& content) const override;

    std::string mLabel;
};

} // namespace GameplayEngine::Actions

namespace PalaceTest {

// The envelope of a probe action as the server would send it.
nlohmann::ordered_json ProbeEnvelope(const std::string& targetID, const std::string& label, int64_t tick);

} // namespace PalaceTest
