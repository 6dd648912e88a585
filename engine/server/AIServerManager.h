#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/cards/CardState.h"
#include "engine/server/ASActionHandler.h"
#include "engine/server/ASGameBaseObject.h"

namespace GameplayEngine {

class ASStreamBase;
class ASPlayerBase;
class ASScenePileBase;
namespace Actions {
class ASMatchInitAction;
}

// The server's manager: the received-action list, the server thread and its frame, and the players
// and piles of the server's copy of the match.
class AIServerManagerBase : public ASGameBaseObject {
public:
    AIServerManagerBase(std::unique_ptr<ASStreamBase> stream, ASInstance* asInstance);
    ~AIServerManagerBase() override;

    virtual void SimUpdate() = 0;
    virtual void Start();
    virtual void Abort();
    // Waits for the server thread to end: at most timeoutMs milliseconds, or without limit when
    // timeoutMs <= 0. False when there is no thread or the time ran out. The manager forgets the thread
    // either way; a thread that outlived its wait is still stopped and joined by Abort.
    virtual bool WaitForComplete(int32_t timeoutMs);

    void RecieveAction(const std::string& fromID, const nlohmann::ordered_json& actionJson,
                       const std::string& toID);
    void RecieveAction(const std::string& senderID, const Actions::EngineActionPtr& action);
    void RecieveActions(const std::string& senderID, const Actions::EngineActionList& actionList);
    ServerActionSetList ExtractRecievedActions();
    // Whether received actions wait for the next frame.
    bool HasRecievedActions();

    ASStreamBase* GetASStream() const { return mStreamBase.get(); }
    std::vector<std::shared_ptr<ASPlayerBase>>& GetPlayerList() { return mPlayers; }
    std::vector<std::shared_ptr<ASScenePileBase>>& GetScenePiles() { return mScenePiles; }
    ASPlayerBase* GetPlayerByID(const std::string& playerID) const;
    nlohmann::ordered_json GetPlayerStatsData() const;
    bool IsReconnectedFromRecord() const;
    // Resets the card states of a player's cards at a reset point: on every location first, then in the
    // hand.
    void ResetPlayerCardState(ASPlayerBase& player, Cards::CardStateResetPoint cardStateResetPoint);

    void SetGameSpeed(int32_t gameSpeed);
    int32_t GetGameSpeed() const { return mGameSpeed; }
    float GetRealFrameInMs() const { return mRealFrameInMs; }
    bool IsShutDown() const { return mIsShutDown.load(); }
    // Ends the server loop after its current frame (a loop waiting for work wakes to see it).
    void SetShutDown();
    bool IsVSMode() const { return mIsVSMode; }

    // Requests stop and joins every thread the manager still has, without the registry work of Abort.
    // The instance's destructor uses it so no thread outlives the members it reads.
    void StopThreadQuietly();
    // Whether the server thread was started and has not ended (a failed frame ends it too).
    bool IsThreadRunning();

    // The body of the server thread.
    static void ServerUpdate(ASInstance* asInstance);

    // One lock for the received-action lists of every server of the process.
    static std::mutex& actionListLock();

protected:
    bool mIsVSMode = false;
    std::unique_ptr<ASStreamBase> mStreamBase;
    std::vector<std::shared_ptr<ASPlayerBase>> mPlayers;
    std::vector<std::shared_ptr<ASScenePileBase>> mScenePiles;
    ServerActionSetList mRecievedActionList;
    float mRealFrameInMs = 33.0f;
    int32_t mGameSpeed = 1;
    std::atomic<bool> mIsShutDown{false};

private:
    void MarkThreadEnded();

    std::jthread mThread;
    std::jthread mLingeringThread;
    std::atomic<int32_t> mThreadManagedID{0};
    std::mutex mThreadEndLock;
    // Waited on with the waiting thread's stop token (QVThread::Wait), so a stopped waiter never lingers.
    std::condition_variable_any mThreadEndCondition;
    bool mThreadEnded = false;
};

// The match state the handlers keep, and the handler registrations.
class AIServerManager : public AIServerManagerBase {
public:
    AIServerManager(std::unique_ptr<ASStreamBase> stream, ASInstance* asInstance);

    void SimUpdate() override;
    void Start() override;
    void Abort() override;

    void InitFromASMatchInitAction(Actions::ASMatchInitAction& action);
    void SetCurrentGameState(const std::string& newState);
    const std::string& GetCurrentGameState() const { return mCurrentState; }

    std::string mCurrentState;
    ASPlayerBase* mCountdownLastTurnPlayer = nullptr;
    ASPlayerBase* mPrevTurnPlayer = nullptr;
    ASPlayerBase* mCurrTurnPlayer = nullptr;
    int32_t mTurnCount = 1;
    int32_t mRandSeed = 1;
    bool mHideCardSwitch = false;

private:
    std::vector<std::string> mRegisteredTypes;
};

} // namespace GameplayEngine
