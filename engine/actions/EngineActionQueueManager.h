#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class ActionListener;
class ComponentBase;
class FromServerActionRecorder;
class QVWorkSignal;

// The action queues of one gameplay instance. They carry actions between the instance's threads and
// between the instance and the server:
// - makers on any thread park their actions in a pending list of their own thread (InsertClientAction,
//   InsertServerAction) and later move them into the shared lists (DispatchThreadActions);
// - the engine thread digests the shared client list (ExtractClientQueue); the sender forwards the
//   shared to-server list (ExtractServerQueue);
// - received envelopes are kept in an ordered record (InsertActionDataFromServer) and digested one
//   group per engine frame (ExtractFromServerQueue).
// The manager also owns the instance's listener registry.
//
// Locks: the pending maps, the client list, the to-server list and the received record each have their
// own lock, and no operation holds two of them at once. A thread's pending list is touched only by that
// thread, under the pending map's shared lock; only adding a thread's first list and the clean-ups take
// that lock exclusively. Every lock here comes after the instance's engine-state mutex.
class EngineActionQueueManager : public GameBaseObject {
public:
    // The most actions that a pending list or a shared list may hold. One turn's burst must stay well
    // within it: a VS turn whose combos restart its present phase a dozen times makes about 70 actions
    // before it dispatches, and a refused list is lost.
    static constexpr int MAX_QUEUE_COUNT = 256;

    explicit EngineActionQueueManager(IGameplayInstance* instance);
    ~EngineActionQueueManager() override;

    // ---- making and moving actions ----

    // Append the action to the calling thread's pending client (or to-server) list; one action beyond
    // MAX_QUEUE_COUNT is refused with QVException "Queue size is maximum, too many actions!". Called by
    // EngineActionBase::NeedClientDigest and NeedServerBroadcast.
    void InsertClientAction(Actions::EngineActionPtr action);
    void InsertServerAction(Actions::EngineActionPtr action);
    static void InsertAction(Actions::EngineActionPtr action, Actions::EngineActionList& list);

    // Moves the calling thread's pending actions into the shared lists: the client list first, then the
    // to-server list. A move that would take a shared list beyond MAX_QUEUE_COUNT actions is refused whole
    // with QVException "Queue size is maximum, too many actions!": those pending actions are lost and the
    // shared list keeps what it had. Every thread that makes actions calls it after its work.
    void DispatchThreadActions();

    // ---- taking actions out ----

    // The shared client list's actions in order, emptying it.
    Actions::EngineActionList ExtractClientQueue();
    // The shared to-server list's actions in order, emptying it; when anything was taken the flush is
    // reported to the flush listener (the gameplay instance records it in its UI command stream as
    // OnServerQueueFlush "All", so that a replay flushes at the same point).
    Actions::EngineActionList ExtractServerQueue();
    // Set once by the instance's owner, before the engine thread runs; empty: nobody listens.
    void SetServerQueueFlushListener(std::function<void()> listener) {
        mServerQueueFlushed = std::move(listener);
    }

    // ---- received envelopes ----

    // Files an envelope received from the server (or a relay) under the instance's current tick. When
    // recording is on it is first written to the replay log as an "Action" record, malformed or not.
    // An envelope nested deeper than JsonLimits allows is refused before anything walks it: it is logged
    // as an error (naming the sender) and neither recorded nor filed.
    void InsertActionDataFromServer(const nlohmann::ordered_json& envelope, const std::string& senderID);
    // Removes and returns the earliest waiting group of envelopes, in arrival order; an empty list when
    // none waits. The engine thread calls it once per frame.
    std::vector<nlohmann::ordered_json> ExtractFromServerQueue(IGameplayInstance* instance = nullptr);
    bool HasServerAction() const;
    // Whether the shared client list holds actions.
    bool HasClientActions() const;
    // Whether the calling thread has actions of its own waiting to be dispatched (to the client or the
    // server list). The engine thread asks before it lets an empty frame block: what it queued while
    // digesting sits there until its next frame.
    bool HasThreadPendingActions() const;

    // ---- waking the loops ----
    // Moving actions into the shared client list or filing a received envelope tells the instance's clock
    // (ITimeRegulator::NotifyWork), which wakes an engine loop blocked on an empty frame. Moving actions
    // into the to-server list wakes the server whose signal is installed here (the local game server
    // installs its own when it takes the instance as a client); without one nobody is woken, and whoever
    // relays the list polls it.
    void SetServerWorkSignal(std::shared_ptr<QVWorkSignal> signal);

    // ---- listeners ----

    void AddListener(const std::string& actionClass, ComponentBase* component);
    void RemoveListener(const std::string& actionClass, ComponentBase* component);
    template <class ActionClass>
    void AddListener(ComponentBase* component) {
        AddListener(ClassNameOf<ActionClass>(), component);
    }
    template <class ActionClass>
    void RemoveListener(ComponentBase* component) {
        RemoveListener(ClassNameOf<ActionClass>(), component);
    }
    // Hands the action to the listeners of exactly its class, except its own target.
    void HandleListener(const Actions::EngineActionPtr& action);
    ActionListener& GetActionListener() { return *mActionListener; }

    // ---- clean-up ----

    // Empties every queue and the listener registry; the manager stays usable.
    void Destory();
    // Empties the shared client list and removes every thread's pending client list.
    void CleanClientAction();
    // Replaces the received record with an empty one.
    void CleanFromServerAction();
    // Empties the shared to-server list; the threads' pending to-server lists are kept.
    void CleanServerAction();

    // ---- diagnostics ----

    // Copies of the shared lists.
    Actions::EngineActionList GetClientActions() const;
    Actions::EngineActionList GetToServerActions() const;
    // The number of actions parked in the calling thread's pending lists.
    std::size_t PendingClientActionCount() const;
    std::size_t PendingToServerActionCount() const;
    void PrintDebugInfo() const {}

    // Whether received envelopes are also written to the replay log.
    bool IsRecordingFromServerActions() const;

    // The client's replay-mode flag, as the installed client services answer it.
    static bool IsClientReplayMode();

private:
    std::function<void()> mServerQueueFlushed;
    using PendingActionMap = std::unordered_map<std::int32_t, Actions::EngineActionList>;

    void InsertPendingAction(Actions::EngineActionPtr action, PendingActionMap& map, const char* logFormat);
    // True when actions were moved.
    bool DispatchActionsFromMap(std::int32_t threadID, PendingActionMap& map, std::mutex& lock,
                                Actions::EngineActionList& sharedList);
    bool HasPendingIn(std::int32_t threadID, const PendingActionMap& map) const;
    void WakeEngine() const;
    void WakeServer() const;
    std::int64_t CurrentTick() const;
    void LogInfo(const std::string& text) const;
    void LogError(const std::string& text) const;

    mutable std::shared_mutex mPendingMapLock;
    PendingActionMap mPendingClientActionMap;
    PendingActionMap mPendingToServerActionMap;

    mutable std::mutex clientActionLock;
    Actions::EngineActionList mClientActions;

    mutable std::mutex toServerActionLock;
    Actions::EngineActionList mToServerActions;

    mutable std::mutex fromServerActionLock;
    std::unique_ptr<FromServerActionRecorder> mFromServerActionRecorder;

    std::unique_ptr<ActionListener> mActionListener;

    mutable std::mutex mServerWorkLock;
    std::shared_ptr<QVWorkSignal> mServerWorkSignal;
    mutable std::once_flag mRecordChoiceOnce;
    mutable bool mRecordFromServerActions = false;
};

} // namespace GameplayEngine
