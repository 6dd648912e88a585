/*
 * Runs a local game server on a thread of its own and keeps that server's players, piles and turn
 * state. Actions arrive from other threads or are pulled from the clients' queues at the start of
 * a frame; both ways end in one received list, which the frame empties and hands to the stream one
 * by one. Each arrival also notifies the time regulator, so a loop with nothing to do can wait
 * instead of spinning. Handlers must be registered before the thread starts and removed only after
 * it is joined, and the Start and Abort overrides keep that order.
 */
#include "engine/server/AIServerManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/QVWorkSignal.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASHandlerTable.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASMatchInitAction.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASStream.h"

namespace GameplayEngine {

// Shared by every server, so it is held only while a list is appended to, tested or taken. Work
// done under it would stall the other servers too.
std::mutex& AIServerManagerBase::actionListLock() {
    static std::mutex lock;
    return lock;
}

AIServerManagerBase::AIServerManagerBase(std::unique_ptr<ASStreamBase> stream, ASInstance* asInstance)
    : ASGameBaseObject(asInstance), mStreamBase(std::move(stream)) {
    SetGameSpeed(asInstance->GetSettings().mGameSpeed);
}

AIServerManagerBase::~AIServerManagerBase() {
    StopThreadQuietly();
}

// The flag is stored before the notification, so a loop woken by it already reads true and leaves
// instead of waiting again.
void AIServerManagerBase::SetShutDown() {
    mIsShutDown.store(true);
    mASInstance->GetTimeRegulator()->NotifyWork();
}

// The frame length is 33 ms divided by the speed: speed 1 gives 33 ms, 2 gives 16.5 ms and 4 gives
// 8.25 ms. Values below 1 are ignored and keep the previous speed, which also rules out a division
// by zero.
void AIServerManagerBase::SetGameSpeed(int32_t gameSpeed) {
    if (gameSpeed == mGameSpeed || gameSpeed < 1) {
        return;
    }
    mGameSpeed = gameSpeed;
    mRealFrameInMs = 33.0f / static_cast<float>(gameSpeed);
}

void AIServerManagerBase::Start() {
    ASLogger()->Debug("Start");
    // A thread that has ended but was not joined is still joinable, so a second Start raises until
    // WaitForComplete or Abort has let go of the first thread.
    if (mThread.joinable()) {
        throw QVException("mThread has already been inited!");
    }
    {
        // Cleared before the thread exists. Done afterwards, it could overwrite the mark of a
        // thread that ended quickly, and an unlimited wait would never return.
        std::lock_guard<std::mutex> guard(mThreadEndLock);
        mThreadEnded = false;
    }
    ASInstance* instance = mASInstance;
    mThread = QVThread::ThreadSafeCreate(
        [this, instance] {
            // The ID is only known inside the thread. Abort reads it later to take this thread's
            // entry out of the instance registry.
            mThreadManagedID.store(QVThread::GetManagedThreadID());
            InstanceManager::AddThreadInstance(mThreadManagedID.load(), instance);
            // The destructor marks the end on a normal return and also while an exception unwinds,
            // so a failed server still wakes those waiting in WaitForComplete.
            struct EndMark {
                AIServerManagerBase* manager;
                ~EndMark() { manager->MarkThreadEnded(); }
            } endMark{this};
            ServerUpdate(instance);
        },
        "AIServer" + mASInstance->GetID());
}

void AIServerManagerBase::MarkThreadEnded() {
    // The flag changes under the lock the waiters test it with; otherwise a waiter could miss the
    // notification between its test and its sleep.
    std::lock_guard<std::mutex> guard(mThreadEndLock);
    mThreadEnded = true;
    mThreadEndCondition.notify_all();
}

bool AIServerManagerBase::WaitForComplete(int32_t timeoutMs) {
    ASLogger()->Info("Wait for AIServer {0} to complete", mASInstance->GetID());
    if (!mThread.joinable()) {
        return false;
    }
    bool ended = true;
    {
        // A stop request on the waiting thread ends the wait at once (ThreadAborted); the server thread
        // is left as it is, for Abort or the destructor to stop and join.
        std::unique_lock<std::mutex> guard(mThreadEndLock);
        if (timeoutMs <= 0) {
            QVThread::Wait(mThreadEndCondition, guard, [this] { return mThreadEnded; });
        } else {
            ended =
                QVThread::WaitUntil(mThreadEndCondition, guard,
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                                    [this] { return mThreadEnded; });
        }
    }
    if (ended) {
        // The end mark is set as the thread's body is left, so this join waits only for the
        // thread's last steps.
        mThread.join();
        mThread = std::jthread();
    } else {
        // The thread is forgotten as far as waits go, but it is kept so Abort can still stop and join it.
        if (mLingeringThread.joinable()) {
            // There is one slot for a thread that outlived its wait, so an earlier occupant is
            // stopped and joined first, without a time limit. The end lock is already released
            // here, as it must be: a finishing thread takes it in MarkThreadEnded.
            mLingeringThread.request_stop();
            mLingeringThread.join();
        }
        mLingeringThread = std::move(mThread);
    }
    return ended;
}

bool AIServerManagerBase::IsThreadRunning() {
    std::lock_guard<std::mutex> guard(mThreadEndLock);
    // Both parts are needed: an ended thread stays joinable until it is joined, and the end flag
    // is also false before the first Start.
    return (mThread.joinable() || mLingeringThread.joinable()) && !mThreadEnded;
}

// The flag ends the loop at its next check, and the stop request ends it at ThrowIfStopRequested.
// Unlike SetShutDown, this does not touch the instance's time regulator.
void AIServerManagerBase::StopThreadQuietly() {
    mIsShutDown.store(true);
    for (std::jthread* thread : {&mThread, &mLingeringThread}) {
        if (thread->joinable()) {
            thread->request_stop();
            thread->join();
        }
    }
}

void AIServerManagerBase::Abort() {
    mIsShutDown.store(true);
    // Remembers whether this call joined a thread, so a repeated Abort skips the registry. The
    // threads are joined before the registry entry and the components go, because a running frame
    // may still use both.
    bool hadThread = false;
    for (std::jthread* thread : {&mThread, &mLingeringThread}) {
        if (thread->joinable()) {
            hadThread = true;
            thread->request_stop();
            thread->join();
            *thread = std::jthread();
        }
    }
    if (hadThread && mThreadManagedID.load() != 0) {
        InstanceManager::RemoveThreadInstance(mThreadManagedID.load(), false);
        mThreadManagedID.store(0);
    }
    mASInstance->GetASComponentDict().UnRegisterAllComponents();
}

void AIServerManagerBase::RecieveAction(const std::string& fromID, const nlohmann::ordered_json& actionJson,
                                        const std::string& toID) {
    {
        std::lock_guard<std::mutex> guard(actionListLock());
        mRecievedActionList.emplace_back(fromID, actionJson, toID);
    }
    // Notified after the append and outside the lock, so a server woken by it finds the action and
    // does not block on a lock still held here.
    mASInstance->GetTimeRegulator()->NotifyWork();
}

void AIServerManagerBase::RecieveAction(const std::string& senderID, const Actions::EngineActionPtr& action) {
    // The action is written to JSON text and parsed again, so the list holds a separate envelope
    // rather than the sender's action object. This happens before the lock, and a failure leaves
    // the list unchanged.
    nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(action->ToJson());
    std::string to = action->GetSendToClientID();
    {
        std::lock_guard<std::mutex> guard(actionListLock());
        mRecievedActionList.emplace_back(senderID, envelope, to);
    }
    mASInstance->GetTimeRegulator()->NotifyWork();
}

void AIServerManagerBase::RecieveActions(const std::string& senderID,
                                         const Actions::EngineActionList& actionList) {
    // The envelopes are written before the lock is taken: writing may run engine code and logs.
    ServerActionSetList sets;
    // The batch is built completely first, so if one action cannot be written, none of them is
    // queued. One lock for the whole append keeps the batch together and in order among actions
    // from other threads.
    sets.reserve(actionList.size());
    for (const Actions::EngineActionPtr& action : actionList) {
        sets.emplace_back(senderID, nlohmann::ordered_json::parse(action->ToJson()),
                          action->GetSendToClientID());
    }
    {
        std::lock_guard<std::mutex> guard(actionListLock());
        for (ServerActionSet& set : sets) {
            mRecievedActionList.push_back(std::move(set));
        }
    }
    mASInstance->GetTimeRegulator()->NotifyWork();
}

bool AIServerManagerBase::HasRecievedActions() {
    std::lock_guard<std::mutex> guard(actionListLock());
    return !mRecievedActionList.empty();
}

ServerActionSetList AIServerManagerBase::ExtractRecievedActions() {
    std::lock_guard<std::mutex> guard(actionListLock());
    // Takes the whole list at once, so actions that arrive while these are applied wait for the
    // next frame. The clear is needed because a moved-from list is only guaranteed to be valid,
    // not empty.
    ServerActionSetList taken = std::move(mRecievedActionList);
    mRecievedActionList.clear();
    return taken;
}

// The pointer stays owned by mPlayers; an ID that no player has gives null.
ASPlayerBase* AIServerManagerBase::GetPlayerByID(const std::string& playerID) const {
    for (const auto& player : mPlayers) {
        if (player->GetID() == playerID) {
            return player.get();
        }
    }
    return nullptr;
}

nlohmann::ordered_json AIServerManagerBase::GetPlayerStatsData() const {
    // Sorted by a hash fixed for the process, so snapshots are reproducible; readers find entries by ID.
    auto byHash = [](const std::string& a, const std::string& b) {
        size_t ha = std::hash<std::string>()(a);
        size_t hb = std::hash<std::string>()(b);
        // Equal hashes fall back to comparing the IDs, so two different IDs never count as equal
        // and their order stays fixed.
        return ha != hb ? ha < hb : a < b;
    };
    std::vector<ASPlayerBase*> players;
    for (const auto& player : mPlayers) {
        players.push_back(player.get());
    }
    std::sort(players.begin(), players.end(),
              [&](ASPlayerBase* a, ASPlayerBase* b) { return byHash(a->GetID(), b->GetID()); });
    nlohmann::ordered_json snapshot;
    // Set explicitly so that a match without players yields an empty array; an untouched JSON
    // value would be null.
    snapshot["PlayerList"] = nlohmann::ordered_json::array();
    for (ASPlayerBase* player : players) {
        snapshot["PlayerList"].push_back(player->ToJsonData());
    }
    std::vector<ASScenePileBase*> piles;
    for (const auto& pile : mScenePiles) {
        piles.push_back(pile.get());
    }
    std::sort(piles.begin(), piles.end(),
              [&](ASScenePileBase* a, ASScenePileBase* b) { return byHash(a->GetID(), b->GetID()); });
    snapshot["SceneList"] = nlohmann::ordered_json::array();
    for (ASScenePileBase* pile : piles) {
        snapshot["SceneList"].push_back(pile->ToJsonData());
    }
    return snapshot;
}

bool AIServerManagerBase::IsReconnectedFromRecord() const {
    return mASInstance->IsReconnectFromTurnRecord();
}

void AIServerManagerBase::ResetPlayerCardState(ASPlayerBase& player,
                                               Cards::CardStateResetPoint cardStateResetPoint) {
    ASLogger()->Debug("ResetPlayerCardState at {0}", std::string(Cards::ToString(cardStateResetPoint)));
    for (const auto& pile : mScenePiles) {
        for (Cards::ICard* card : pile->GetPlayerCardsOnScene(&player)) {
            card->ResetCardState(cardStateResetPoint);
        }
    }
    for (Cards::ICard* card : player.GetHandCardList()) {
        card->ResetCardState(cardStateResetPoint);
    }
}

void AIServerManagerBase::ServerUpdate(ASInstance* asInstance) {
    AIServerManagerBase* manager = asInstance->GetAIServerManager();
    asInstance->GetLogger()->Info("AIServer {0} Start", asInstance->GetID());
    try {
        ASTimeRegulator& clock = asInstance->GetASTimeRegulator();
        const int idleBoundMS = QVWorkSignal::IdleBoundMS();
        while (!manager->mIsShutDown.load()) {
            auto frameStart = std::chrono::steady_clock::now();
            // Read before the frame looks for work: an action queued after it moves the generation on.
            const uint64_t seen = clock.WorkGeneration();
            // Match time moves by the fixed frame length, not by the time measured, and before the
            // frame's work is done.
            clock.AddTick(manager->mRealFrameInMs);
            manager->SimUpdate();
            // The list is tested as well as the generation because a sender appends first and
            // notifies afterwards: in between, an action is queued while the generation still
            // equals the value seen.
            if (!manager->mIsShutDown.load() && clock.WorkGeneration() == seen &&
                !manager->HasRecievedActions()) {
                // Nothing arrived since the frame took everything queued: wait for the next action instead
                // of running empty frames (IDLE_WAIT_BOUND_MS bounds the wait).
                std::optional<std::chrono::steady_clock::time_point> until;
                // A bound of 0 or less leaves the time point empty, so the wait has no deadline.
                if (idleBoundMS > 0) {
                    until = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleBoundMS);
                }
                clock.WaitForWork(seen, until, manager->mRealFrameInMs);
                QVThread::ThrowIfStopRequested();
                continue;
            }
            double elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                    .count();
            // Sleeps for what is left of the frame, cut to whole milliseconds: 33 ms with 12.4 ms
            // used leaves 20. A frame that took 40 ms gives -7, so the next starts at once and the
            // overrun is not made up.
            auto sleepMs =
                static_cast<int64_t>(std::trunc(static_cast<double>(manager->mRealFrameInMs) - elapsed));
            if (sleepMs > 0) {
                QVThread::InterruptibleSleep(std::chrono::milliseconds(sleepMs));
            }
            QVThread::ThrowIfStopRequested();
        }
    } catch (const ThreadAborted&) {
        // An abort ends the loop quietly.
    } catch (const std::exception& exception) {
        // Any other failure ends the loop and is raised again with the stack trace added; the end
        // mark in Start is still set on the way out.
        throw QVException(std::string("AIServer Fail: ") + exception.what() + "\n" +
                          QVException::CurrentStackTrace());
    }
}

AIServerManager::AIServerManager(std::unique_ptr<ASStreamBase> stream, ASInstance* asInstance)
    : AIServerManagerBase(std::move(stream), asInstance) {}

void AIServerManager::Start() {
    // Registered before the base starts the thread, since its first frame may already apply
    // actions. The types are remembered so Abort removes exactly these.
    for (const auto& [type, factory] : ASHandlerRegistrations()) {
        mASInstance->GetASHandlerDict().AddHandler(type, factory(mASInstance));
        mRegisteredTypes.push_back(type);
    }
    AIServerManagerBase::Start();
}

void AIServerManager::Abort() {
    // The base joins the thread first, so no frame is still applying an action when the handlers
    // are removed below.
    AIServerManagerBase::Abort();
    // Only what Start registered is removed, once: deleting a server that never started (its set-up
    // was not a match set-up) or one that a caller already aborted must not raise from the registry's
    // delete path.
    for (const std::string& type : mRegisteredTypes) {
        mASInstance->GetASHandlerDict().RemoveHandler(type);
    }
    mRegisteredTypes.clear();
}

void AIServerManager::SimUpdate() {
    for (const auto& [playerID, client] : mASInstance->GetClientInstanceDict()) {
        EngineActionQueueManager* queues = client->GetActionManager();
        if (queues == nullptr) {
            continue;
        }
        Actions::EngineActionList actions = queues->ExtractServerQueue();
        if (actions.empty()) {
            continue;
        }
        // Queuing also notifies the regulator, so a frame that took client actions is followed by
        // another frame rather than by the idle wait.
        RecieveActions(client->GetID(), actions);
        // The delay holds the server thread once for each client that had actions: with 100 ms and
        // two such clients, the actions are applied 200 ms later.
        if (mASInstance->GetSimulateDelay() > 0) {
            QVThread::InterruptibleSleep(std::chrono::milliseconds(mASInstance->GetSimulateDelay()));
        }
    }
    // The list is taken before any action is applied, so the lock is free while the stream works
    // and a handler can queue further actions without deadlocking; those are applied in a later
    // frame.
    for (const ServerActionSet& set : ExtractRecievedActions()) {
        ASLogger()->Info("AS digest PendingAction {0}, from sender {1}, to {2}, target {3}",
                         set.GetActionName(), set.mFrom, set.mTo, set.GetTargetID());
        try {
            mStreamBase->DigestAction(set, mASInstance);
        } catch (const std::exception& failure) {
            // A client's action that fails while the server applies it (an answer the rules did not
            // expect at that moment, a target that is gone) must not end the server thread: the match
            // would hang for every seat. It is logged and dropped, and the server goes on with the next.
            ASLogger()->Error("AS dropped {0} from {1} that failed while applied: {2}", set.GetActionName(),
                              set.mFrom, std::string(failure.what()));
        }
    }
}

void AIServerManager::InitFromASMatchInitAction(Actions::ASMatchInitAction& action) {
    mIsVSMode = action.mIsVSMode;
    mPlayers = action.mPlayerList;
    mScenePiles = action.mScenePiles;
    mTurnCount = action.mTurnCount;
    // Runs after mPlayers is filled, because the lookup below searches that list. A set-up that is
    // not a reconnect leaves the current state and the countdown player as they were.
    if (auto* reconnect = dynamic_cast<Actions::ASReconnectAction*>(&action)) {
        mCurrentState = reconnect->mCurrentState;
        // The countdown's last player is restored as well: otherwise the next dump of a match rebuilt in
        // the countdown would name none, and a reconnect from that dump could not end the countdown.
        mCountdownLastTurnPlayer = GetPlayerByID(reconnect->mLastPlayerID);
    }
}

void AIServerManager::SetCurrentGameState(const std::string& newState) {
    mCurrentState = newState;
    // Captures the previous turn's player at this moment, so mPrevTurnPlayer must be up to date
    // before the countdown is entered. Other states leave the captured player unchanged.
    if (newState == "CountdownStage") {
        mCountdownLastTurnPlayer = mPrevTurnPlayer;
    }
}

} // namespace GameplayEngine
