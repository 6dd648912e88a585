/*
 * Runs a real gameplay engine at the pace of a test and records what reaches it.
 * CreateHeadlessInstance makes the frame clock, registers the instance and then starts it, which
 * installs a manager before any engine thread runs. Each engine frame ends in
 * ManualFrameClock::SleepFor, which counts the frame and parks the thread until the test grants
 * more; engine and test meet there through one mutex and one condition variable. ProbeComponent
 * and HeadlessProbeAction give tests labelled actions to send and look up afterwards.
 */
#include "tests/support/HeadlessInstance.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/TempDataFolder.h"

namespace PalaceTest {

// The predicate is tested before the deadline, so a condition that already holds succeeds even
// with a zero bound.
bool SpinUntil(const std::function<bool()>& predicate, std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

ManualFrameClock::ManualFrameClock(bool paced) : mStart(std::chrono::steady_clock::now()), mPaced(paced) {}

ManualFrameClock::~ManualFrameClock() = default;

std::chrono::steady_clock::time_point ManualFrameClock::Now() {
    std::lock_guard<std::mutex> guard(mLock);
    return mStart + mOffset;
}

// The frame counts as finished on entry, before the wait, so a test waiting for it wakes while the
// engine is parked. After RunFrames(3), frames 1 and 2 pass since 1 < 3 and 2 < 3, and frame 3
// parks since 3 < 3 is false.
void ManualFrameClock::SleepFor(int64_t milliseconds) {
    std::unique_lock<std::mutex> guard(mLock);
    mSleepRequests.push_back(milliseconds);
    int64_t finished = ++mFramesFinished;
    // Engine and test wait on this one condition with different predicates, so every waiter must
    // be woken; waking just one could pick the wrong side.
    mCondition.notify_all();
    // The first frame runs freely; after that the engine goes on only while the test has asked for more.
    GameplayEngine::QVThread::Wait(mCondition, guard, [this, finished] {
        return !mPaced || finished < std::max<int64_t>(mFramesAsked, 1);
    });
    // The time passes when the sleep ends, as it would for a real sleep.
    if (milliseconds > 0) {
        // While the engine is parked, Now still shows the time before this sleep. An Advance made
        // meanwhile adds up with it: a parked sleep of 33 and an Advance of 10 move the clock by
        // 43 ms.
        mOffset += std::chrono::milliseconds(milliseconds);
    }
}

void ManualFrameClock::Advance(std::chrono::milliseconds duration) {
    std::lock_guard<std::mutex> guard(mLock);
    mOffset += duration;
}

// The target is the running total of frames asked for, not the argument: RunFrames(3) waits for 3,
// and a following RunFrames(2) waits for 5.
bool ManualFrameClock::RunFrames(int64_t frames) {
    GrantFrames(frames);
    int64_t target = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        target = mFramesAsked;
    }
    return WaitForFrames(target);
}

void ManualFrameClock::GrantFrames(int64_t frames) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mFramesAsked += frames;
    }
    // A parked engine rechecks its predicate only when woken, so a raised grant without this call
    // could go unnoticed.
    mCondition.notify_all();
}

bool ManualFrameClock::WaitForFrames(int64_t frames) {
    std::unique_lock<std::mutex> guard(mLock);
    // The deadline uses the real steady clock, because the manual time stands still while the
    // engine is stuck and would never reach it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    return mCondition.wait_until(guard, deadline, [&] { return mFramesFinished >= frames; });
}

void ManualFrameClock::SetPaced(bool paced) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mPaced = paced;
    }
    mCondition.notify_all();
}

int64_t ManualFrameClock::FramesFinished() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mFramesFinished;
}

std::vector<int64_t> ManualFrameClock::SleepRequests() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSleepRequests;
}

} // namespace PalaceTest

namespace PalaceTest {

using namespace GameplayEngine;

TestGameplayManager::TestGameplayManager(IGameplayInstance* instance) : GameplayManagerBase(NAME, instance) {}

// Answers with no stats component and only counts how often the base asks for one.
GameStatsComponentBase* TestGameplayManager::InitGameStatsComponent() {
    ++mStatsInits;
    return nullptr;
}

void TestGameplayManager::MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) {
    mMatchInits.push_back(action);
}

void TestGameplayManager::UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>& action) {
    (void)action;
    mTurnCountsAtTurnEnd.push_back(GetCurrentTurn());
}

// The base class is initialised before mClock, so it receives its copy of the pointer before the
// parameter is moved from. Both then share one clock.
HeadlessInstance::HeadlessInstance(const std::string& id, const InstanceSettings& settings,
                                   std::shared_ptr<ManualFrameClock> clock)
    : GameplayInstance(id, settings, clock), mClock(std::move(clock)) {}

// The engine is stopped while this object is still whole, since its thread may be using the
// instance and the clock.
HeadlessInstance::~HeadlessInstance() {
    StopEngine();
}

void HeadlessInstance::Start(const GameplayManagerFactory& factory, bool startThread) {
    GameplayManagerFactory make = factory ? factory : [](IGameplayInstance* instance) {
        return std::unique_ptr<GameplayManagerBase>(std::make_unique<TestGameplayManager>(instance));
    };
    GameplayManagerBase* manager = InstallGameplayManager(make);
    if (startThread) {
        manager->Start();
    }
}

// The clock moves first, so code inside the frame that reads it already sees the time at the
// frame's end, in step with the elapsed value passed to SimUpdate.
void HeadlessInstance::StepFrame(int64_t elapsedMS) {
    mClock->Advance(std::chrono::milliseconds(elapsedMS));
    GetGameplayManager()->SimUpdate(elapsedMS);
}

TestGameplayManager* HeadlessInstance::TestManager() {
    return dynamic_cast<TestGameplayManager*>(GetGameplayManager());
}

std::shared_ptr<HeadlessInstance> CreateHeadlessInstance(const HeadlessOptions& options) {
    // Client services are shared by the whole process, so ones that a test installed earlier are
    // kept.
    if (!ClientServices::IsInstalled()) {
        ClientServices::Install(
            std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)));
    }
    auto clock = std::make_shared<ManualFrameClock>(options.mPaced);
    auto instance = InstanceManager::Create<HeadlessInstance>(
        InstanceManager::Registry::GAMEPLAY, options.mID,
        InstanceSettings(options.mGameSpeed, options.mLogger), clock);
    // Starting comes after Create has returned, so the engine thread does not run before the
    // instance is registered.
    instance->Start(options.mManagerFactory, options.mStartThread);
    return instance;
}

void DeleteHeadlessInstances() {
    InstanceManager::DeleteGPInstance();
}

ProbeComponent::ProbeComponent(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance) {}

// Every action is recorded, but only a probe action fills in the label; others keep it empty. The
// reaction runs on the calling thread after the record is stored, so it can already find its own
// action in Records.
void ProbeComponent::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    Record record;
    record.mActionClass = action->GetClassName();
    record.mTick = mBaseGame->GetTimeRegulator()->GetTick();
    if (auto probe = std::dynamic_pointer_cast<Actions::HeadlessProbeAction>(action)) {
        record.mLabel = probe->mLabel;
    }
    Reaction reaction;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRecords.push_back(record);
        auto it = mReactions.find(record.mLabel);
        if (it != mReactions.end()) {
            // The reaction is copied out and called after the lock is released. It may then call
            // Records, TickOf or OnLabel, which take the same non-recursive mutex and would
            // otherwise deadlock.
            reaction = it->second;
        }
    }
    if (reaction) {
        reaction(*this, action);
    }
}

bool ProbeComponent::Update() {
    mUpdates.fetch_add(1);
    // Without a function set, the probe leaves the update loop after its first update.
    return mOnUpdate ? mOnUpdate() : true;
}

void ProbeComponent::OnLabel(const std::string& label, Reaction reaction) {
    std::lock_guard<std::mutex> guard(mLock);
    // A second registration for the same label replaces the first.
    mReactions[label] = std::move(reaction);
}

std::vector<ProbeComponent::Record> ProbeComponent::Records() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords;
}

// With repeated labels the first record wins; -1 means that no such action has arrived.
int64_t ProbeComponent::TickOf(const std::string& label) const {
    std::lock_guard<std::mutex> guard(mLock);
    for (const Record& record : mRecords) {
        if (record.mLabel == label) {
            return record.mTick;
        }
    }
    return -1;
}

nlohmann::ordered_json ProbeEnvelope(const std::string& targetID, const std::string& label, int64_t tick) {
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope["Action"] = "HeadlessProbeAction";
    envelope["Tick"] = tick;
    envelope["TargetID"] = targetID;
    // The doubled braces make an object with one key; a single pair would make a two-element
    // array.
    envelope["Content"] = nlohmann::ordered_json{{"Label", label}};
    return envelope;
}

} // namespace PalaceTest

namespace GameplayEngine::Actions {

REGISTER_ENGINE_ACTION(HeadlessProbeAction)

void HeadlessProbeAction::InitFromJsonData(const nlohmann::ordered_json& envelope) {
    // The key must stay the same here, in ContentWriter and in ProbeEnvelope, or the label is lost
    // on the way.
    mLabel = ReadString(ContentOf(envelope), "Label");
}

void HeadlessProbeAction::ContentWriter(nlohmann::ordered_json& content) const {
    content["Label"] = mLabel;
}

} // namespace GameplayEngine::Actions
