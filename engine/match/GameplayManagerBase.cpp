#include "engine/match/GameplayManagerBase.h"

#include "engine/foundation/EngineStateLock.h"
#include "engine/turns/AISupportThread.h"

#include <algorithm>
#include <chrono>
#include <latch>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/QVWorkSignal.h"
#include "engine/match/ClientTimeRegulator.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/EngineFrameClock.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InGameStatus.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/TurnPhaseInfoComponent.h"

namespace GameplayEngine {

namespace {

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

std::map<GameplayManagerKind, GameplayManagerFactory>& Factories() {
    static std::map<GameplayManagerKind, GameplayManagerFactory> factories;
    return factories;
}

int64_t WholeMilliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

float FractionalMilliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<float, std::milli>(duration).count();
}

// The end of an idle wait that starts now: the setting's bound (none for 0) or the earliest real-time
// deadline of a waiting thread, whichever comes first.
std::optional<std::chrono::steady_clock::time_point>
IdleWaitEnd(int boundMS, std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (boundMS <= 0) {
        return deadline;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMS);
    return deadline ? std::min(end, *deadline) : end;
}

} // namespace

GameplayManagerBase::GameplayManagerBase(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance, false) {
    EngineStateLock* instanceLock = instance->GetEngineStateLock();
    mEngineStateLock = instanceLock != nullptr ? instanceLock : &mOwnEngineStateLock;
    auto* gameplayInstance = dynamic_cast<GameplayInstance*>(instance);
    mFrameClock = gameplayInstance != nullptr && gameplayInstance->GetFrameClock()
                      ? gameplayInstance->GetFrameClock()
                      : EngineFrameClock::System();

    // The seat list is empty, the turn count 1, the result wait idle and the frame 33 ms at speed 1 (the
    // members' initial values); the component registered itself above.
    if (ITimeRegulator* clock = instance->GetTimeRegulator()) {
        clock->Reset();
    }
    mTurnPhaseInfoComponent = KeyDictHandler::Create<TurnPhaseInfoComponent>(instance);
    mDiscardedCardSet = KeyDictHandler::Create<DiscardedCardSet>(
        "GameplayManagerBase_ID_" + id + "_DiscardedCardSet", instance);
    mInGameStatus = KeyDictHandler::Create<InGameStatus>(instance);
    // The statistics component is made by the derived manager's InitGameStatsComponent when the engine
    // starts: a virtual call from this constructor would not reach the derived class.
    SetGameSpeed(instance->GetSettings().mGameSpeed);
    // The computer players' decision core (AIClientManager) is created here once its class exists.
    mCurrentTurn.store(1);
    if (EngineActionQueueManager* queues = instance->GetActionManager()) {
        queues->AddListener<Actions::PlayerTurnEndAction>(this);
        queues->AddListener<Actions::PhaseStartAction>(this);
    }
}

GameplayManagerBase::~GameplayManagerBase() {
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->RemoveListener<Actions::PlayerTurnEndAction>(this);
        queues->RemoveListener<Actions::PhaseStartAction>(this);
    }
}

void GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind kind, GameplayManagerFactory factory) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factories()[kind] = std::move(factory);
}

GameplayManagerFactory GameplayManagerBase::GetManagerFactory(GameplayManagerKind kind) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    auto it = Factories().find(kind);
    return it != Factories().end() ? it->second : GameplayManagerFactory();
}

void GameplayManagerBase::SetFrameClock(std::shared_ptr<EngineFrameClock> frameClock) {
    if (mThread.joinable()) {
        throw QVException("The frame clock cannot change while the engine thread runs!");
    }
    mFrameClock = frameClock ? std::move(frameClock) : EngineFrameClock::System();
}

void GameplayManagerBase::SetGameSpeed(int32_t speed) {
    // A speed below 1 would make a frame last for ever; it counts as 1.
    int32_t effective = std::max<int32_t>(1, speed);
    if (mGameSpeed.exchange(effective) != effective) {
        mRealFrameInMs.store(static_cast<float>(QVSettings::TARGET_FRAME_IN_MS) /
                             static_cast<float>(effective));
    }
}

bool GameplayManagerBase::IsEngineThread() const {
    return mThread.joinable() && mThread.get_id() == std::this_thread::get_id();
}

void GameplayManagerBase::Start() {
    GELogger()->Debug("Start");
    if (mThread.joinable()) {
        throw QVException("mThread has already been inited!");
    }
    if (mGameStats == nullptr) {
        mGameStats = InitGameStatsComponent();
    }
    IGameplayInstance* instance = mBaseGame;
    // The thread maps itself to the instance before anything else; Start waits for that, so that every
    // line the thread logs carries the instance's channel and Delete finds its entry.
    auto mapped = std::make_shared<std::latch>(1);
    mThread = QVThread::ThreadSafeCreate(
        [this, instance, mapped] {
            mEngineThreadManagedID.store(QVThread::GetManagedThreadID());
            InstanceManager::AddThreadInstance(mEngineThreadManagedID.load(), instance);
            mapped->count_down();
            GameplayUpdate(instance);
        },
        instance->GetID());
    mapped->wait();
}

void GameplayManagerBase::GameplayUpdate(IGameplayInstance* instance) {
    instance->GetLogger()->Info("GameplayUpdate Start");
    GameplayManagerBase* manager = instance->GetGameplayManager();
    std::shared_ptr<EngineFrameClock> clock = manager->mFrameClock;
    // A frame that leaves nothing to do blocks until work arrives rather than running empty frames. Only
    // on the system clock: a test that steps a manual clock counts every frame's sleep request.
    auto* regulator = dynamic_cast<ClientTimeRegulator*>(instance->GetTimeRegulator());
    const bool mayBlock = regulator != nullptr && clock == EngineFrameClock::System();
    const int idleBoundMS = QVWorkSignal::IdleBoundMS();
    auto stopwatch = clock->Now();
    while (!instance->GetGameplayManager()->mIsShutDown.load()) {
        // The full length of the previous cycle, work and sleep together (about 0 on the first pass).
        auto cycleStart = clock->Now();
        int64_t elapsed = WholeMilliseconds(cycleStart - stopwatch);
        stopwatch = cycleStart;
        // Read before the frame looks for work: whatever arrives after it moves the generation on, and
        // the wait below then returns at once.
        const uint64_t seen = mayBlock ? regulator->WorkGeneration() : 0;
        instance->GetGameplayManager()->SimUpdate(elapsed);
        // SimUpdate let go of the engine-state lock; a thread waiting for it goes first, or a frame with
        // no rest would take it back before that thread ever woke.
        manager->mEngineStateLock->HandOverToWaiters(manager->mIsShutDown);
        const float frameLength = instance->GetGameplayManager()->mRealFrameInMs.load();
        if (mayBlock && manager->FrameLeftNothingToDo()) {
            regulator->WaitForWork(seen, IdleWaitEnd(idleBoundMS, regulator->EarliestRealTimeDeadline()),
                                   frameLength);
            // The blocked span is no frame's work; the next frame starts its measure here.
            stopwatch = clock->Now();
            continue;
        }
        float work = FractionalMilliseconds(clock->Now() - stopwatch);
        float rest = std::max(0.0f, frameLength - work);
        clock->SleepFor(static_cast<int64_t>(rest));
    }
}

bool GameplayManagerBase::FrameLeftNothingToDo() const {
    if (mImmediateUpdate.load() || mIsShutDown.load()) {
        return false;
    }
    if (mBaseGame->GetKeyDictHandler()->UpdateLoopComponentCount() != 0) {
        return false;
    }
    if (auto* regulator = dynamic_cast<ClientTimeRegulator*>(mBaseGame->GetTimeRegulator());
        regulator == nullptr || regulator->HasTickWaiters()) {
        return false;
    }
    EngineActionQueueManager* queues = mBaseGame->GetActionManager();
    return queues == nullptr ||
           (!queues->HasThreadPendingActions() && !queues->HasClientActions() && !queues->HasServerAction());
}

void GameplayManagerBase::DoImmediateUpdate() {
    mImmediateUpdate.store(true);
    if (ITimeRegulator* regulator = mBaseGame->GetTimeRegulator()) {
        regulator->NotifyWork();
    }
}

void GameplayManagerBase::SimUpdate(int64_t elapsedMS) {
    EngineStateGuard engineState(mEngineStateLock);
    mFrameCount.fetch_add(1, std::memory_order_relaxed);
    mBaseGame->GetTimeRegulator()->AddTick(static_cast<float>(elapsedMS));
    DigestActions();
    while (mImmediateUpdate.exchange(false)) {
        DigestActions();
    }
    mBaseGame->GetKeyDictHandler()->UpdateLoopComponentDict();
}

void GameplayManagerBase::DigestActions() {
    int64_t tick = mBaseGame->GetTimeRegulator()->GetTick();
    DigestClientActions(tick);
    std::vector<nlohmann::ordered_json> group =
        mBaseGame->GetActionManager()->ExtractFromServerQueue(mBaseGame);
    for (const nlohmann::ordered_json& envelope : group) {
        Actions::EngineActionPtr action;
        try {
            action = EngineActionAPIs::CreateReceivedActionFromJson(
                envelope, mBaseGame, EngineActionAPIs::GetEnvelopeTick(envelope));
        } catch (const QVException& failure) {
            // A received envelope comes from outside the process. One that cannot be read has been reported
            // (the exception's construction logged it and raised the error flag); it is dropped so that the
            // match goes on with the next one.
            GELogger()->Error("Dropped a received action that cannot be read: " +
                              std::string(failure.what()));
            continue;
        }
        try {
            DigestOneAction(action, tick);
        } catch (const QVException& failure) {
            // Applying it failed on what another seat or the server sent (a target this instance does not
            // know, a request its rules refuse). That was reported when the exception was made; the rest of
            // the action is dropped and the engine goes on with the next one. What this instance queued
            // itself is digested below as always, and a failure there still ends the thread.
            GELogger()->Error("Dropped a received " + action->GetClassName() +
                              " that failed while applied: " + std::string(failure.what()));
        }
        DigestClientActions(tick);
    }
}

void GameplayManagerBase::DigestClientActions(int64_t tick) {
    EngineActionQueueManager* queues = mBaseGame->GetActionManager();
    queues->DispatchThreadActions();
    for (;;) {
        Actions::EngineActionList actions = queues->ExtractClientQueue();
        if (actions.empty()) {
            break;
        }
        for (const Actions::EngineActionPtr& action : actions) {
            DigestOneAction(action, tick);
        }
    }
}

void GameplayManagerBase::DigestOneAction(const Actions::EngineActionPtr& action, int64_t tick) {
    GELogger()->Info("PendingAction Update  {0} Target: {1}. FTK: {2} GTK: {3}", action->GetClassName(),
                     action->mTargetID, action->mGameTick, tick);
    mBaseGame->GetKeyDictHandler()->HandleAction(action->mTargetID, action);
    mBaseGame->GetActionManager()->HandleListener(action);
}

void GameplayManagerBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto matchInit = std::dynamic_pointer_cast<Actions::MatchInitAction>(action)) {
        MatchInit(matchInit);
    } else if (auto turnEnd = std::dynamic_pointer_cast<Actions::PlayerTurnEndAction>(action)) {
        mCurrentTurn.fetch_add(1);
        UpdateAtPlayerTurnEnd(turnEnd);
    } else if (std::dynamic_pointer_cast<Actions::PhaseStartAction>(action)) {
        NeedsRenderUpdate();
    } else {
        ComponentBase::HandleAction(action);
    }
}

bool GameplayManagerBase::Update() {
    if (mUpdateTicks >= 1) {
        --mUpdateTicks;
        return false;
    }
    if (mWaitCallback) {
        mWaitCallback();
    }
    return true;
}

void GameplayManagerBase::Delete() {
    if (IsEngineThread()) {
        // Joining itself would never end; instances are deleted by the thread that owns them.
        throw QVException("GameplayManager cannot be deleted on its own engine thread!");
    }
    mIsShutDown.store(true);
    const std::string& instanceID = mBaseGame->GetID();
    GELogger()->Debug("Destory GameplayManager {0}!", instanceID);
    if (mThread.joinable()) {
        mThread.request_stop();
        mThread.join();
        InstanceManager::RemoveThreadInstance(mEngineThreadManagedID.load(), false);
    }
    mThread = std::jthread();
    GELogger()->Debug("mThread Destroyed {0}!", instanceID);
    // Support runs may be waiting for the engine-state lock; stop and join them before taking it.
    AISupportThread::StopThreadsOf(mBaseGame);
    {
        // The engine thread is gone; other threads may still read components until they see them leave.
        EngineStateGuard engineState(mEngineStateLock);
        if (TipMessageCollection* tips = mBaseGame->GetTipMessageCollection()) {
            tips->CleanAll();
        }
        mBaseGame->GetActionManager()->Destory();
        mBaseGame->GetKeyDictHandler()->UnRegisterAll();
    }
    mBaseGame->GetTimeRegulator()->Reset();
}

} // namespace GameplayEngine
