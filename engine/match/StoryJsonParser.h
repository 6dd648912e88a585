#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/match/NeedCheckComponent.h"
#include "engine/match/TBCommand.h"

namespace GameplayEngine {

class StoryJsonParser;

// One trigger: the turn phase whose start, or the engine action whose digestion, fires it (simple class
// names; at most one is set), the checks that must all hold then, and the commands to run.
class ConditionalActionCommandList {
public:
    // Builds the condition list from a JSON array of component checks; anything else raises QVException.
    void initConditionList(const nlohmann::ordered_json& conditions);

    std::string mTargetPhase;
    std::string mTargetAction;
    std::vector<NeedCheckComponent> mConditionList;
    TBCommandList mResponseList;
};
using ConditionalActionCommandListPtr = std::shared_ptr<ConditionalActionCommandList>;
using ConditionalActionCommandLists = std::vector<ConditionalActionCommandListPtr>;

// The action side of one parser's triggers: it listens to the action classes its triggers name and
// matches them when the engine thread digests such an action. Each parser has its own handler (a handler
// shared by the whole process would be left pointing at a deleted look-ahead copy), registered as the
// static component "AITurnHandler" of the parser's instance.
class AITurnHandler : public ComponentBase {
public:
    static constexpr const char* NAME = "AITurnHandler";

    AITurnHandler(IGameplayInstance* instance, StoryJsonParser* parser);
    ~AITurnHandler() override;

    // Appends the trigger to its action class's list; the first trigger of a class makes the handler a
    // listener of that class.
    void AddActionListener(const ConditionalActionCommandListPtr& trigger);
    // Stops listening to every class and forgets every trigger.
    void Reset();
    // On the engine thread, for every digested action of a listened class: matches that class's triggers.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    bool Update() override { return false; }

    // The classes listened to, sorted.
    std::vector<std::string> GetListenedActionClasses() const;

    StoryJsonParser* mStoryJsonParser;

private:
    friend class StoryJsonParser;
    mutable std::mutex mDictLock;
    std::map<std::string, ConditionalActionCommandLists> mActionListenerDict;
};

// An instance's story triggers and the worker that plays their responses. The phase machinery asks it at
// every phase start whether a trigger takes the phase over; the handler asks it when a listened action is
// digested. Matching runs on the engine thread; a matched trigger is queued and the worker thread
// "StoryJsonParser_" + instance ID runs its response commands one after another, 15 ticks apart, so that
// a script never blocks the engine thread.
class StoryJsonParser : public GameBaseObject {
public:
    static constexpr const char* KEY_TRIGGER_PHASE = "Phase";
    static constexpr const char* KEY_TRIGGER_ACTION = "Action";
    static constexpr const char* KEY_CONDITION = "Condition";
    static constexpr const char* KEY_RESPONSE = "Response";

    explicit StoryJsonParser(IGameplayInstance* instance);
    // Stops the worker; the handler is left without triggers.
    ~StoryJsonParser() override;

    // Reset, load "AIAutoTurns_" + instance ID + ".txt" of the script folder, start the worker.
    void InitAndStart(const std::string& scriptFolder);
    // Reset, register the triggers built in code (none for a null list), start the worker.
    void InitAndStart(const ConditionalActionCommandLists* triggers);
    // Stops the worker and forgets every trigger and every queued match.
    void Reset();

    // Called at every phase start with the phase's simple class name: queues the first trigger of exactly
    // that class whose conditions hold, and says whether one was queued.
    bool RunAutoPhaseActions(const std::string& phaseClassName);
    // The worker runs a response list (outside its waits), or matched triggers wait for it. Never true
    // once the worker has died.
    bool HasActiveActions() const;
    // A computer-support request that the phase machinery refuses while a script runs. When the worker
    // is busy the request is kept and true is returned: the worker runs it, under the instance's
    // engine-state mutex, at the moment it next goes idle (the end of a response list with nothing
    // queued after it, or its death), so a phase that starts while a script's last command is still being
    // handed over is supported after all. When the worker is idle nothing is kept and false is returned; the
    // caller then goes ahead at once. Busy and idle change under one lock, so no request falls between.
    using SupportRequest = std::function<void()>;
    bool DeferWhileBusy(SupportRequest request);
    // Requests kept and not yet run.
    int DeferredRequestCount() const;
    // Whether the worker ended through an error. Its queue was dropped then, no trigger is matched any
    // more, and it counts as idle; the next InitAndStart starts a fresh worker.
    bool IsWorkerDead() const { return mWorkerDead.load(); }
    IGameplayInstance* GetGameplayInstance() const { return mBaseGame; }

    // Loads the trigger file of the instance from the folder; returns how many triggers it added.
    int ParseTriggerList(const std::string& scriptFolder);
    // Parses a JSON array of triggers and registers each; returns their number.
    int AddTriggersFromText(const std::string& text);
    // One trigger from its JSON object; the responses become commands of category "Story".
    ConditionalActionCommandListPtr ParseTrigger(const nlohmann::ordered_json& trigger) const;
    // A phase trigger goes to the phase list, an action trigger to the handler; one with neither class
    // raises QVException "Invalid ConditionalActionCommandList".
    void RegisterTrigger(const ConditionalActionCommandListPtr& trigger);
    // Queues the first trigger of the list whose conditions all hold; whether one was queued. A condition
    // naming a component that is not registered is a script error and raises.
    bool RunMatchedActionSet(const ConditionalActionCommandLists& triggers);

    // The handler, made on first use.
    AITurnHandler* GetAITurnHandler();
    // The phase triggers of a class (a copy).
    ConditionalActionCommandLists GetPhaseTriggers(const std::string& phaseClassName) const;
    bool HasWorker() const;
    // Matched triggers waiting for the worker.
    int QueuedTriggerCount() const { return mQueuedCount.load(); }

    // One lock for the queues of every parser.
    static std::mutex& StoryJsonParserLock();

private:
    void ThreadStart();
    void ThreadAbort();
    void WorkerBody();
    void RunResponses(const ConditionalActionCommandListPtr& pending, EngineActionQueueManager* queues);
    // Marks the worker idle (or dead) and runs the requests kept while it was busy.
    void GoIdle(bool died);
    void RunDeferredRequests(std::vector<SupportRequest> requests);
    bool ConditionsHold(const ConditionalActionCommandList& trigger) const;

    mutable std::mutex mDictLock;
    std::map<std::string, ConditionalActionCommandLists> mStoryCommandDict;
    // Guarded by the static lock.
    std::deque<ConditionalActionCommandListPtr> mAIRunningList;
    std::condition_variable_any mAIRunningListSemaphore;
    std::atomic<int> mQueuedCount{0};
    std::atomic<bool> mIsRunningActions{false};
    std::atomic<bool> mWorkerDead{false};
    // Guarded by the static lock as well.
    std::vector<SupportRequest> mDeferredRequests;

    mutable std::mutex mThreadLock;
    std::jthread mJobThread;
    std::atomic<int32_t> mJobThreadID{0};

    std::mutex mHandlerLock;
    AITurnHandler* mAITurnHandler = nullptr;
};

} // namespace GameplayEngine
