#include "engine/actions/EngineActionQueueManager.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/ActionListener.h"
#include "engine/actions/FromServerActionRecorder.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/QVWorkSignal.h"

namespace GameplayEngine {

using Actions::EngineActionList;
using Actions::EngineActionPtr;
using nlohmann::ordered_json;

namespace {

constexpr const char* QUEUE_FULL_TEXT = "Queue size is maximum, too many actions!";

} // namespace

bool EngineActionQueueManager::IsClientReplayMode() {
    return ClientServices::Get()->IsReplayMode();
}

EngineActionQueueManager::EngineActionQueueManager(IGameplayInstance* instance)
    : GameBaseObject(instance), mFromServerActionRecorder(std::make_unique<FromServerActionRecorder>()),
      mActionListener(std::make_unique<ActionListener>(instance)) {}

bool EngineActionQueueManager::IsRecordingFromServerActions() const {
    // Received envelopes go to the replay log for a replay of the human player's match. A computer
    // player's or look-ahead instance records only when the settings name it, and nothing records while
    // the client is itself playing a replay back. The queues are built inside the instance's constructor,
    // where a computer instance does not yet answer as one, so the choice is made on first use and kept.
    std::call_once(mRecordChoiceOnce, [this] {
        const std::string replayPlayerID = SettingKeys::PVE_REPLAY_PLAYER_ID.Read();
        const bool namedBySettings = mBaseGame != nullptr && replayPlayerID == mBaseGame->GetID();
        const bool isAIInstance = mBaseGame != nullptr && mBaseGame->IsAIInstance();
        mRecordFromServerActions = namedBySettings || (!isAIInstance && !IsClientReplayMode());
    });
    return mRecordFromServerActions;
}

EngineActionQueueManager::~EngineActionQueueManager() = default;

void EngineActionQueueManager::LogInfo(const std::string& text) const {
    if (GPLogger* logger = mBaseGame != nullptr ? GELogger() : nullptr) {
        logger->Info(text);
    } else {
        QVLogger::Info(text);
    }
}

void EngineActionQueueManager::LogError(const std::string& text) const {
    if (GPLogger* logger = mBaseGame != nullptr ? GELogger() : nullptr) {
        logger->Error(text);
    } else {
        QVLogger::Error(text);
    }
}

std::int64_t EngineActionQueueManager::CurrentTick() const {
    ITimeRegulator* clock = mBaseGame != nullptr ? mBaseGame->GetTimeRegulator() : nullptr;
    return clock != nullptr ? clock->GetTick() : 0;
}

// ---- making and moving actions ----

void EngineActionQueueManager::InsertAction(EngineActionPtr action, EngineActionList& list) {
    if (list.size() >= static_cast<std::size_t>(MAX_QUEUE_COUNT)) {
        throw QVException(QUEUE_FULL_TEXT);
    }
    list.push_back(std::move(action));
}

void EngineActionQueueManager::InsertPendingAction(EngineActionPtr action, PendingActionMap& map,
                                                   const char* logFormat) {
    if (!action) {
        throw QVException("An empty action cannot be queued");
    }
    const std::int32_t threadID = QVThread::GetManagedThreadID();
    LogInfo(QVLogger::FormatText(logFormat, action->GetClassName(), threadID));

    bool full = false;
    {
        std::shared_lock reader(mPendingMapLock);
        auto found = map.find(threadID);
        if (found != map.end()) {
            // Only this thread touches its own list, so the shared lock is enough to append to it.
            full = found->second.size() >= static_cast<std::size_t>(MAX_QUEUE_COUNT);
            if (!full) {
                found->second.push_back(std::move(action));
            }
        }
    }
    if (full) {
        // Raised outside the lock: constructing the exception logs and flushes.
        throw QVException(QUEUE_FULL_TEXT);
    }
    if (action) {
        // The thread's first action: its list is created now and kept.
        std::unique_lock writer(mPendingMapLock);
        map[threadID].push_back(std::move(action));
    }
}

void EngineActionQueueManager::InsertClientAction(EngineActionPtr action) {
    InsertPendingAction(std::move(action), mPendingClientActionMap, "InsertClientAction Type: {0}, t:{1}");
}

void EngineActionQueueManager::InsertServerAction(EngineActionPtr action) {
    InsertPendingAction(std::move(action), mPendingToServerActionMap, "InsertServerAction Type: {0}, t:{1}");
}

bool EngineActionQueueManager::DispatchActionsFromMap(std::int32_t threadID, PendingActionMap& map,
                                                      std::mutex& lock, EngineActionList& sharedList) {
    EngineActionList moved;
    {
        std::shared_lock reader(mPendingMapLock);
        auto found = map.find(threadID);
        if (found == map.end() || found->second.empty()) {
            return false;
        }
        moved.swap(found->second);
    }
    bool accepted = false;
    {
        std::lock_guard guard(lock);
        if (sharedList.size() + moved.size() <= static_cast<std::size_t>(MAX_QUEUE_COUNT)) {
            sharedList.insert(sharedList.end(), std::make_move_iterator(moved.begin()),
                              std::make_move_iterator(moved.end()));
            accepted = true;
        }
    }
    if (!accepted) {
        // The moved actions are dropped whole; the shared list keeps what it had.
        throw QVException(QUEUE_FULL_TEXT);
    }
    return true;
}

void EngineActionQueueManager::DispatchThreadActions() {
    const std::int32_t threadID = QVThread::GetManagedThreadID();
    // The server-bound copies go first: once the client copies are out, the engine thread may digest
    // them at once and queue what they cause (a click's draw request), which must not overtake the
    // click itself on its way to the other seats.
    const bool toServer =
        DispatchActionsFromMap(threadID, mPendingToServerActionMap, toServerActionLock, mToServerActions);
    const bool toClient =
        DispatchActionsFromMap(threadID, mPendingClientActionMap, clientActionLock, mClientActions);
    if (toServer) {
        WakeServer();
    }
    if (toClient) {
        WakeEngine();
    }
}

bool EngineActionQueueManager::HasPendingIn(std::int32_t threadID, const PendingActionMap& map) const {
    std::shared_lock reader(mPendingMapLock);
    auto found = map.find(threadID);
    return found != map.end() && !found->second.empty();
}

bool EngineActionQueueManager::HasThreadPendingActions() const {
    const std::int32_t threadID = QVThread::GetManagedThreadID();
    return HasPendingIn(threadID, mPendingClientActionMap) ||
           HasPendingIn(threadID, mPendingToServerActionMap);
}

void EngineActionQueueManager::WakeEngine() const {
    if (ITimeRegulator* clock = mBaseGame != nullptr ? mBaseGame->GetTimeRegulator() : nullptr) {
        clock->NotifyWork();
    }
}

void EngineActionQueueManager::WakeServer() const {
    std::shared_ptr<QVWorkSignal> signal;
    {
        std::lock_guard guard(mServerWorkLock);
        signal = mServerWorkSignal;
    }
    if (signal) {
        signal->Notify();
    }
}

void EngineActionQueueManager::SetServerWorkSignal(std::shared_ptr<QVWorkSignal> signal) {
    std::lock_guard guard(mServerWorkLock);
    mServerWorkSignal = std::move(signal);
}

// ---- taking actions out ----

EngineActionList EngineActionQueueManager::ExtractClientQueue() {
    EngineActionList taken;
    std::lock_guard guard(clientActionLock);
    taken.swap(mClientActions);
    return taken;
}

EngineActionList EngineActionQueueManager::ExtractServerQueue() {
    EngineActionList taken;
    {
        std::lock_guard guard(toServerActionLock);
        taken.swap(mToServerActions);
    }
    if (!taken.empty() && mServerQueueFlushed) {
        mServerQueueFlushed();
    }
    return taken;
}

// ---- received envelopes ----

void EngineActionQueueManager::InsertActionDataFromServer(const ordered_json& envelope,
                                                          const std::string& senderID) {
    std::string actionName;
    if (envelope.is_object()) {
        auto found = envelope.find("Action");
        if (found != envelope.end() && found->is_string()) {
            actionName = found->get<std::string>();
        }
    }
    LogInfo("InsertActionDataFromServer Type: " + actionName);
    // An envelope comes from outside the process. Recording, copying and later dumping it recurse once per
    // level of nesting, so one nested beyond the limit is refused here, before anything walks it.
    if (!JsonLimits::IsWithinDepth(envelope, JsonLimits::MaxDepth())) {
        LogError("Refused a received " + (actionName.empty() ? std::string("envelope") : actionName) +
                 " from " + (senderID.empty() ? std::string("the server") : senderID) + ": " +
                 JsonLimits::DepthRefusal("the envelope", JsonLimits::MaxDepth()));
        return;
    }
    const std::int64_t tick = CurrentTick();
    if (IsRecordingFromServerActions()) {
        // Recorded before the lock is taken, and whether or not the envelope turns out to be valid, so
        // that a replay meets the same input.
        QVLogger::ReplayerLog(envelope, "Action", tick);
    }
    {
        std::lock_guard guard(fromServerActionLock);
        mFromServerActionRecorder->Insert(envelope, tick);
    }
    WakeEngine();
}

std::vector<ordered_json> EngineActionQueueManager::ExtractFromServerQueue(IGameplayInstance* instance) {
    (void)instance;
    std::lock_guard guard(fromServerActionLock);
    return mFromServerActionRecorder->ExtractFirstGroup();
}

bool EngineActionQueueManager::HasClientActions() const {
    std::lock_guard guard(clientActionLock);
    return !mClientActions.empty();
}

bool EngineActionQueueManager::HasServerAction() const {
    std::lock_guard guard(fromServerActionLock);
    return mFromServerActionRecorder->HasGroup();
}

// ---- listeners ----

void EngineActionQueueManager::AddListener(const std::string& actionClass, ComponentBase* component) {
    mActionListener->AddListener(actionClass, component);
}

void EngineActionQueueManager::RemoveListener(const std::string& actionClass, ComponentBase* component) {
    mActionListener->RemoveListener(actionClass, component);
}

void EngineActionQueueManager::HandleListener(const EngineActionPtr& action) {
    mActionListener->HandleAction(action);
}

// ---- clean-up ----

void EngineActionQueueManager::Destory() {
    CleanClientAction();
    CleanFromServerAction();
    CleanServerAction();
    mActionListener->SelfDelete();
}

void EngineActionQueueManager::CleanClientAction() {
    LogInfo("Clean up client action queue");
    {
        std::lock_guard guard(clientActionLock);
        mClientActions.clear();
    }
    std::unique_lock writer(mPendingMapLock);
    mPendingClientActionMap.clear();
}

void EngineActionQueueManager::CleanFromServerAction() {
    LogInfo("Clean up client action queue");
    auto fresh = std::make_unique<FromServerActionRecorder>();
    std::lock_guard guard(fromServerActionLock);
    mFromServerActionRecorder.swap(fresh);
}

void EngineActionQueueManager::CleanServerAction() {
    LogInfo("Clean up server action queue");
    std::lock_guard guard(toServerActionLock);
    mToServerActions.clear();
}

// ---- diagnostics ----

EngineActionList EngineActionQueueManager::GetClientActions() const {
    std::lock_guard guard(clientActionLock);
    return mClientActions;
}

EngineActionList EngineActionQueueManager::GetToServerActions() const {
    std::lock_guard guard(toServerActionLock);
    return mToServerActions;
}

std::size_t EngineActionQueueManager::PendingClientActionCount() const {
    std::shared_lock reader(mPendingMapLock);
    auto found = mPendingClientActionMap.find(QVThread::GetManagedThreadID());
    return found == mPendingClientActionMap.end() ? 0 : found->second.size();
}

std::size_t EngineActionQueueManager::PendingToServerActionCount() const {
    std::shared_lock reader(mPendingMapLock);
    auto found = mPendingToServerActionMap.find(QVThread::GetManagedThreadID());
    return found == mPendingToServerActionMap.end() ? 0 : found->second.size();
}

} // namespace GameplayEngine
