/*
 * Plays scripted responses when a turn phase or an action meets a trigger's conditions. Triggers
 * are parsed from JSON or handed in, then filed by phase in the parser or by action class in
 * AITurnHandler. A match is decided on the caller's thread and only queued there; one worker
 * thread per parser takes the queue in order and runs the commands. While the worker is busy,
 * computer-support requests can be held back, and they run once the queue is empty. Starting goes
 * through Reset, which stops the old worker before its data is cleared.
 */
#include "engine/match/StoryJsonParser.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TBCommmandParser.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

// Ticks before each response command.
constexpr int64_t RESPONSE_GAP_TICKS = QVSettings::PARSER_INTERVAL_TIME / 33;

// The lock lasts as long as the returned guard, so the caller has to keep it in a variable.
EngineStateGuard LockEngineState(IGameplayInstance* instance) {
    return EngineStateGuard(instance);
}

std::string ReadFileText(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, without line-end translation on platforms that
    // would do it.
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw QVException("Cannot read " + path.string());
    }
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

} // namespace

// ---- ConditionalActionCommandList ----

void ConditionalActionCommandList::initConditionList(const ordered_json& conditions) {
    if (!conditions.is_array()) {
        throw QVException("A trigger's \"Condition\" must be an array, got " + conditions.dump());
    }
    // Earlier conditions are replaced, not added to. A refused check throws out of the loop with
    // the checks before it already in the list, so the trigger should be dropped on failure, as
    // ParseTrigger does.
    mConditionList.clear();
    for (const ordered_json& check : conditions) {
        mConditionList.emplace_back(check);
    }
}

// ---- AITurnHandler ----

AITurnHandler::AITurnHandler(IGameplayInstance* instance, StoryJsonParser* parser)
    : ComponentBase(NAME, instance, true), mStoryJsonParser(parser) {}

// The action queues hold this handler as a plain pointer, so it must leave them before it is gone.
AITurnHandler::~AITurnHandler() {
    Reset();
}

void AITurnHandler::AddActionListener(const ConditionalActionCommandListPtr& trigger) {
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(mDictLock);
        ConditionalActionCommandLists& list = mActionListenerDict[trigger->mTargetAction];
        // The handler listens once per action class. With three triggers for one class only the
        // first sees an empty list and registers; otherwise a single action would reach
        // HandleAction several times.
        first = list.empty();
        list.push_back(trigger);
    }
    // Registration happens after mDictLock is released, because the queues call back into
    // HandleAction, which takes the same non-recursive mutex.
    if (first) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->AddListener(trigger->mTargetAction, this);
        }
    }
}

void AITurnHandler::Reset() {
    std::map<std::string, ConditionalActionCommandLists> dropped;
    {
        std::lock_guard<std::mutex> guard(mDictLock);
        // The swap empties the dictionary under the lock and leaves the class names in a local
        // map, so the listeners can be removed without holding it.
        dropped.swap(mActionListenerDict);
    }
    if (EngineActionQueueManager* queues = GetActionManager()) {
        for (const auto& [actionClass, triggers] : dropped) {
            queues->RemoveListener(actionClass, this);
        }
    }
}

void AITurnHandler::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (action == nullptr || mStoryJsonParser == nullptr) {
        return;
    }
    const std::string actionClass = action->GetClassName();
    ConditionalActionCommandLists triggers;
    {
        std::lock_guard<std::mutex> guard(mDictLock);
        auto it = mActionListenerDict.find(actionClass);
        if (it == mActionListenerDict.end()) {
            return;
        }
        // Copying the shared pointers lets the lock go before conditions are evaluated, and keeps
        // the triggers alive if Reset clears the dictionary meanwhile.
        triggers = it->second;
    }
    GELogger()->Debug("RunAutoActions for Action: {0}", actionClass);
    mStoryJsonParser->RunMatchedActionSet(triggers);
}

std::vector<std::string> AITurnHandler::GetListenedActionClasses() const {
    // The classes come out in alphabetical order, since the dictionary is a sorted map.
    std::lock_guard<std::mutex> guard(mDictLock);
    std::vector<std::string> classes;
    for (const auto& [actionClass, triggers] : mActionListenerDict) {
        classes.push_back(actionClass);
    }
    return classes;
}

// ---- StoryJsonParser ----

std::mutex& StoryJsonParser::StoryJsonParserLock() {
    // This one mutex is shared by the parsers of all instances in the process. It guards their
    // running lists and deferred requests, so it should be held briefly and not while commands or
    // requests run.
    static std::mutex lock;
    return lock;
}

StoryJsonParser::StoryJsonParser(IGameplayInstance* instance) : GameBaseObject(instance) {}

StoryJsonParser::~StoryJsonParser() {
    // The worker runs members of this object, so it has to be joined before anything here is torn
    // down.
    ThreadAbort();
    std::lock_guard<std::mutex> guard(mHandlerLock);
    if (mAITurnHandler != nullptr) {
        // The registry owns the handler and may keep it a little longer; it must not reach this parser.
        mAITurnHandler->Reset();
        mAITurnHandler->mStoryJsonParser = nullptr;
    }
}

AITurnHandler* StoryJsonParser::GetAITurnHandler() {
    std::lock_guard<std::mutex> guard(mHandlerLock);
    // The handler is made on first use, so a script with phase triggers alone registers none. The
    // registry owns it and this class keeps a plain pointer; mHandlerLock stops two threads from
    // creating it twice.
    if (mAITurnHandler == nullptr) {
        auto lock = LockEngineState(mBaseGame);
        mAITurnHandler = KeyDictHandler::Create<AITurnHandler>(mBaseGame, this);
        if (mAITurnHandler == nullptr) {
            throw QVException("Instance " + mBaseGame->GetID() + " has no registry for its AITurnHandler");
        }
    }
    return mAITurnHandler;
}

void StoryJsonParser::InitAndStart(const std::string& scriptFolder) {
    // Reset must come first, because ThreadStart throws while an old worker is still held. Parsing
    // comes before the start, so if it throws, no worker is left running on a half-read script.
    Reset();
    ParseTriggerList(scriptFolder);
    ThreadStart();
}

void StoryJsonParser::InitAndStart(const ConditionalActionCommandLists* triggers) {
    Reset();
    // A null list is allowed and starts a worker without triggers. A null entry inside the list
    // throws from RegisterTrigger, before any worker exists.
    if (triggers != nullptr) {
        for (const ConditionalActionCommandListPtr& trigger : *triggers) {
            RegisterTrigger(trigger);
        }
        GELogger()->Info("Add {0} conditional sections", triggers->size());
    }
    ThreadStart();
}

void StoryJsonParser::Reset() {
    GELogger()->Debug("StoryJsonParser Reset");
    // The worker is stopped before the lists are cleared; otherwise it could take another entry in
    // between and play a response of the old script.
    ThreadAbort();
    {
        std::lock_guard<std::mutex> guard(mDictLock);
        mStoryCommandDict.clear();
    }
    {
        // Matches queued for the old triggers must not run on the next worker.
        std::lock_guard<std::mutex> guard(StoryJsonParserLock());
        mAIRunningList.clear();
        mQueuedCount.store(0);
        // Support asked of the old script's phases is not carried over to the next one.
        mDeferredRequests.clear();
    }
    std::lock_guard<std::mutex> guard(mHandlerLock);
    if (mAITurnHandler != nullptr) {
        mAITurnHandler->Reset();
    }
}

bool StoryJsonParser::HasActiveActions() const {
    // The answer comes from atomics alone, so it can be asked with or without StoryJsonParserLock
    // held. During a wait command the running flag is false: with an empty queue the parser counts
    // as idle, with two lists queued it is still busy.
    return !mWorkerDead.load() && (mIsRunningActions.load() || mQueuedCount.load() > 0);
}

bool StoryJsonParser::DeferWhileBusy(SupportRequest request) {
    // The busy test and the push share the lock under which GoIdle goes idle and collects the
    // requests. A request is thus either stored in time to be collected or refused with false, in
    // which case the caller must act on it itself.
    std::lock_guard<std::mutex> guard(StoryJsonParserLock());
    if (!HasActiveActions()) {
        return false;
    }
    mDeferredRequests.push_back(std::move(request));
    return true;
}

int StoryJsonParser::DeferredRequestCount() const {
    std::lock_guard<std::mutex> guard(StoryJsonParserLock());
    return static_cast<int>(mDeferredRequests.size());
}

bool StoryJsonParser::HasWorker() const {
    std::lock_guard<std::mutex> guard(mThreadLock);
    // A thread stays joinable after its body has ended, so a worker that died still counts until
    // ThreadAbort takes it away.
    return mJobThread.joinable();
}

int StoryJsonParser::AddTriggersFromText(const std::string& text) {
    const ordered_json triggers = JsonLimits::Parse(text, "AIAutoTurns_" + mBaseGame->GetID() + ".txt");
    if (!triggers.is_array()) {
        throw QVException("A trigger file must hold a JSON array");
    }
    // Triggers are registered one at a time, so those ahead of a malformed entry are already in
    // place when it throws.
    for (const ordered_json& trigger : triggers) {
        RegisterTrigger(ParseTrigger(trigger));
    }
    return static_cast<int>(triggers.size());
}

int StoryJsonParser::ParseTriggerList(const std::string& scriptFolder) {
    const std::string fileName = "AIAutoTurns_" + mBaseGame->GetID();
    int count = 0;
    if (SettingKeys::LOCAL_GP_TEST.Read()) {
        // Failures here reach the caller: a developer's own test folder should fail loudly.
        const std::regex pattern(fileName);
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(scriptFolder)) {
            // The pattern may match anywhere in the path, so one instance can have several trigger
            // files, for example with "_a" and "_b" after its ID.
            if (entry.is_regular_file() && entry.path().extension() == ".txt" &&
                std::regex_search(entry.path().string(), pattern)) {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no defined order, and the order matters: triggers are tried in
        // the order they were registered and the first match wins.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            GELogger()->Info("Parse {0}", file.string());
            count += AddTriggersFromText(ReadFileText(file));
        }
    } else {
        const std::string path =
            scriptFolder.empty() ? fileName + ".txt" : scriptFolder + "/" + fileName + ".txt";
        try {
            std::shared_ptr<IClientServices> loader = ClientServices::Get();
            // Without client services there is no text, which is treated like an absent or empty
            // file: no triggers and no error.
            std::optional<std::string> text =
                loader ? loader->LoadTextFile(path, false) : std::optional<std::string>();
            if (text && !text->empty()) {
                count = AddTriggersFromText(*text);
            }
        } catch (const std::exception&) {
            // Outside local test mode a bad script does not stop the match; the failure is logged
            // and the parser starts regardless.
            QVLogger::Debug("ParseTriggerList:" + path + " is invalid");
            count = 0;
        }
    }
    GELogger()->Info("Load {0}, add {1} conditional sections", fileName, count);
    return count;
}

ConditionalActionCommandListPtr StoryJsonParser::ParseTrigger(const ordered_json& trigger) const {
    if (!trigger.is_object()) {
        throw QVException("A trigger must be a JSON object, got " + trigger.dump());
    }
    auto result = std::make_shared<ConditionalActionCommandList>();
    // The phase key takes precedence: when it is present the action key is not looked at, even if
    // the phase name is unknown. The registry is asked for the full name, but the short name from
    // the script is what gets stored.
    if (auto phase = trigger.find(KEY_TRIGGER_PHASE); phase != trigger.end()) {
        if (phase->is_string() && PhaseRegistry::Contains(TurnPhaseFullName(phase->get<std::string>()))) {
            result->mTargetPhase = phase->get<std::string>();
        }
    } else if (auto action = trigger.find(KEY_TRIGGER_ACTION); action != trigger.end()) {
        if (action->is_string() &&
            Actions::ActionRegistry::Contains(std::string(Constants::ACTION_NAMESPACE) +
                                              action->get<std::string>())) {
            result->mTargetAction = action->get<std::string>();
        }
    }
    auto conditions = trigger.find(KEY_CONDITION);
    // The key is required, but an empty array is accepted. Such a trigger matches each time,
    // because ConditionsHold has nothing to test and returns true.
    if (conditions == trigger.end()) {
        throw QVException("A trigger needs a \"Condition\" array");
    }
    result->initConditionList(*conditions);
    auto responses = trigger.find(KEY_RESPONSE);
    if (responses == trigger.end() || !responses->is_array()) {
        throw QVException("A trigger needs a \"Response\" array");
    }
    for (std::size_t i = 0; i < responses->size(); ++i) {
        TBCommmandParser::AddInfoToCmdList(result->mResponseList, (*responses)[i], static_cast<int>(i),
                                           "Story");
    }
    GELogger()->Info("Parsed {0} actions", responses->size());
    return result;
}

void StoryJsonParser::RegisterTrigger(const ConditionalActionCommandListPtr& trigger) {
    if (trigger == nullptr) {
        throw QVException("Invalid ConditionalActionCommandList");
    }
    // A trigger with both targets is filed by phase only. One with neither, which is what
    // ParseTrigger returns for an unknown phase or action name, is refused here.
    if (!trigger->mTargetPhase.empty()) {
        std::lock_guard<std::mutex> guard(mDictLock);
        mStoryCommandDict[trigger->mTargetPhase].push_back(trigger);
    } else if (!trigger->mTargetAction.empty()) {
        GetAITurnHandler()->AddActionListener(trigger);
    } else {
        throw QVException("Invalid ConditionalActionCommandList");
    }
}

ConditionalActionCommandLists StoryJsonParser::GetPhaseTriggers(const std::string& phaseClassName) const {
    // Returns a copy, so the caller can walk the list while other threads register triggers.
    std::lock_guard<std::mutex> guard(mDictLock);
    auto it = mStoryCommandDict.find(phaseClassName);
    return it == mStoryCommandDict.end() ? ConditionalActionCommandLists() : it->second;
}

bool StoryJsonParser::RunAutoPhaseActions(const std::string& phaseClassName) {
    ConditionalActionCommandLists triggers;
    {
        std::lock_guard<std::mutex> guard(mDictLock);
        auto it = mStoryCommandDict.find(phaseClassName);
        if (it == mStoryCommandDict.end()) {
            return false;
        }
        // The list is copied so that mDictLock is free while conditions run. A false result means
        // that no response was queued and the phase is still open for its player or computer
        // support.
        triggers = it->second;
    }
    GELogger()->Debug("RunAutoActions for Phase: {0}", phaseClassName);
    return RunMatchedActionSet(triggers);
}

bool StoryJsonParser::ConditionsHold(const ConditionalActionCommandList& trigger) const {
    KeyDictHandler* registry = mBaseGame->GetKeyDictHandler();
    for (const NeedCheckComponent& check : trigger.mConditionList) {
        // Registration is tested ahead of Validate because the catch below turns its exceptions
        // into "does not hold". Without this test a misspelled property ID would look like a
        // condition that is simply not met yet.
        if (registry == nullptr || !registry->IsRegistered(check.propertyID)) {
            throw QVException("A trigger condition names " + check.propertyID +
                              ", which is not registered in instance " + mBaseGame->GetID());
        }
        try {
            check.Validate(mBaseGame);
        } catch (const std::exception&) {
            // A failing check reports itself by throwing, so an exception here is the normal "no".
            // The remaining checks are skipped, as all of them must hold.
            return false;
        }
    }
    return true;
}

bool StoryJsonParser::RunMatchedActionSet(const ConditionalActionCommandLists& triggers) {
    if (mWorkerDead.load()) {
        // Nothing would ever play a queued response: the phase is left to its player or to computer
        // support.
        return false;
    }
    // At most one trigger is queued per call, the first whose conditions hold. It stays
    // registered, so it can match again the next time the phase or action comes up.
    for (const ConditionalActionCommandListPtr& trigger : triggers) {
        if (!ConditionsHold(*trigger)) {
            continue;
        }
        GELogger()->Info("Action set found! {0}",
                         trigger->mTargetPhase.empty() ? trigger->mTargetAction : trigger->mTargetPhase);
        {
            std::lock_guard<std::mutex> guard(StoryJsonParserLock());
            mAIRunningList.push_back(trigger);
            // The count mirrors the list size and is updated under the same lock, which lets
            // HasActiveActions read it without locking.
            mQueuedCount.store(static_cast<int>(mAIRunningList.size()));
        }
        mAIRunningListSemaphore.notify_all();
        return true;
    }
    return false;
}

void StoryJsonParser::ThreadStart() {
    GELogger()->Debug("StoryJsonParser Start");
    std::lock_guard<std::mutex> guard(mThreadLock);
    // Refusing is deliberate: assigning over a running std::jthread would stop and join the old
    // worker while mThreadLock is held.
    if (mJobThread.joinable()) {
        throw QVException("mJobThread has already been inited!");
    }
    // Cleared before the thread is created, so a worker that dies at once cannot have its mark
    // overwritten by a late store.
    mWorkerDead.store(false);
    mJobThread =
        QVThread::ThreadSafeCreate([this] { WorkerBody(); }, "StoryJsonParser_" + mBaseGame->GetID());
}

void StoryJsonParser::ThreadAbort() {
    std::jthread worker;
    {
        std::lock_guard<std::mutex> guard(mThreadLock);
        // The thread is moved out under the lock and joined outside it, so HasWorker does not
        // block for the length of the join and a second call finds nothing to stop. The worker
        // itself must not call this, since a thread cannot join itself.
        worker.swap(mJobThread);
    }
    if (!worker.joinable()) {
        return;
    }
    worker.request_stop();
    // The worker may be asleep on an empty queue, so it is woken after the stop request is set.
    mAIRunningListSemaphore.notify_all();
    worker.join();
    // The ID is 0 if the worker had not recorded one. The exchange also makes sure the entry is
    // removed just once, and after the join, when the thread no longer needs it.
    const int32_t threadID = mJobThreadID.exchange(0);
    if (threadID != 0) {
        InstanceManager::RemoveThreadInstance(threadID, true);
    }
    // A worker stopped in the middle of a list can leave the flag set, and the parser would then
    // look busy with nobody working.
    mIsRunningActions.store(false);
}

void StoryJsonParser::WorkerBody() {
    const int32_t threadID = QVThread::GetManagedThreadID();
    mJobThreadID.store(threadID);
    // The thread is tied to its instance before any command runs; ThreadAbort removes the entry
    // again.
    InstanceManager::AddThreadInstance(threadID, mBaseGame);
    EngineActionQueueManager* queues = mBaseGame->GetActionManager();
    while (true) {
        ConditionalActionCommandListPtr pending;
        {
            std::unique_lock<std::mutex> guard(StoryJsonParserLock());
            // The wait gives up the lock while it sleeps and holds it again on return, so the test
            // for a non-empty list and the pop below form one step.
            QVThread::Wait(mAIRunningListSemaphore, guard, [this] { return !mAIRunningList.empty(); });
            pending = mAIRunningList.front();
            mAIRunningList.pop_front();
            // Set before the queue shrinks, so HasActiveActions never sees an idle gap between the two.
            mIsRunningActions.store(true);
            mQueuedCount.store(static_cast<int>(mAIRunningList.size()));
        }
        try {
            if (pending == nullptr) {
                throw QVException("pendingList is null, something wrong with mAIRunningList!");
            }
            GELogger()->Debug("Digest pendingList");
            // Commands run without StoryJsonParserLock, so other threads can keep queuing matches
            // and deferring requests meanwhile.
            RunResponses(pending, queues);
        } catch (const ThreadAborted&) {
            // This handler stands first so that a stop is not taken for a death: the worker is not
            // marked dead and the held requests are not run, but left for Reset to drop.
            mIsRunningActions.store(false);
            throw;
        } catch (const std::exception& failure) {
            // A dead worker that still counted as busy would refuse computer support to every later
            // phase, and its queue would never drain: it is marked dead, its queue dropped, and the
            // requests it held are answered before the failure is reported.
            GELogger()->Error("The story worker of instance {0} died: {1}; its queued triggers are dropped "
                              "and no trigger is matched any more",
                              mBaseGame->GetID(), std::string(failure.what()));
            GoIdle(true);
            throw;
        }
        // Called after each finished list, even with more queued; GoIdle itself decides whether
        // the held requests may run yet.
        GoIdle(false);
    }
}

void StoryJsonParser::RunResponses(const ConditionalActionCommandListPtr& pending,
                                   EngineActionQueueManager* queues) {
    for (const TBCommandPtr& command : pending->mResponseList) {
        // The instance is set at play time, since the command objects belong to the trigger and
        // are used again whenever it matches.
        command->SetGameplayInstance(mBaseGame);
        // The gap comes before each command, the first included, so a list of three responses
        // sleeps three times.
        command->Sleep(RESPONSE_GAP_TICKS);
        if (command->IsWaitCommand()) {
            // Inside a wait the script leaves the match to its players and to computer support; requests
            // kept earlier wait for the end of the list, since the phase they ask for may be the one the
            // script is playing.
            mIsRunningActions.store(false);
            command->Parse();
            command->Digest();
            // The flag is set again for the commands that follow the wait. If the wait throws, it
            // stays false, which is also what the handlers in WorkerBody set.
            mIsRunningActions.store(true);
        } else {
            command->Parse();
            command->Digest();
        }
        // Dispatching follows each command and does not wait for the end of the list, so it
        // happens before the next gap begins.
        if (queues != nullptr) {
            queues->DispatchThreadActions();
        }
    }
}

void StoryJsonParser::GoIdle(bool died) {
    std::vector<SupportRequest> requests;
    {
        std::lock_guard<std::mutex> guard(StoryJsonParserLock());
        mIsRunningActions.store(false);
        if (died) {
            mWorkerDead.store(true);
            mAIRunningList.clear();
            mQueuedCount.store(0);
        }
        // Requests are released only when no list is left. With one still queued they stay where
        // they are and the GoIdle after that list takes them; after a death the queue was just
        // emptied, so they are released at once.
        if (mAIRunningList.empty()) {
            requests.swap(mDeferredRequests);
        }
    }
    // Runs after the lock is released: a request that reached DeferWhileBusy would otherwise block
    // on a mutex its own thread holds.
    RunDeferredRequests(std::move(requests));
}

void StoryJsonParser::RunDeferredRequests(std::vector<SupportRequest> requests) {
    if (requests.empty()) {
        return;
    }
    // The engine thread may hold the engine-state lock while it stops this worker, so the lock is
    // tried rather than waited for, and a stop request drops the requests (their match is going away).
    EngineStateGuard engineLock(mBaseGame, std::defer_lock);
    while (!engineLock.TryLock()) {
        if (QVThread::CurrentStopToken().stop_requested()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Requests run in the order they were deferred, all under one hold of the engine-state lock.
    for (const SupportRequest& request : requests) {
        try {
            // Each request has its own try block, so one that fails is logged and the later ones
            // still get their turn.
            request();
        } catch (const std::exception& failure) {
            GELogger()->Error("A computer-support request kept for the story worker failed: {0}",
                              std::string(failure.what()));
        }
    }
}

} // namespace GameplayEngine
