#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"

namespace GameplayEngine {

class IPhaseDecisions;
class CardDeckProperty;
class ClassicSkillInfo;
class DiscardedCardSet;
class EngineFrameClock;
class GameResultDialogBase;
class GameStatsComponentBase;
class InGameStatus;
class PlayerBase;
class ScenePileBase;
class TurnPhaseInfoComponent;

namespace Actions {
class MatchInitAction;
class PlayerTurnEndAction;
} // namespace Actions

// The match manager of one gameplay instance: an engine component that owns the seats and the match-wide
// objects and runs the instance's engine thread. Each frame the thread advances the instance clock by one
// tick, digests the queued actions and runs the components that asked to be updated every frame, then
// sleeps the rest of the frame (33 ms divided by the game speed). Every change of the match therefore
// happens on this one thread, in digestion order. The Classic and VS managers derive from it.
//
// Threads. The engine thread holds the instance's engine-state lock for each frame's work (SimUpdate)
// and never while it sleeps. Delete requests stop on the thread, which ends its sleep at once, and joins
// it; the thread is never detached and Delete never runs on the engine thread itself.
// One phase of a seat's current turn as a screen reads it: a copy taken under the engine-state lock, so
// the reader holds no phase object.
struct TurnPhaseRecord {
    // The phase object, only to tell records of one phase from another between passes; never dereferenced.
    const void* mIdentity = nullptr;
    // The phase's class name, as GetClassName gives it.
    std::string mClassName;
    // A VS card-skill phase: it has a source card and a source skill.
    bool mIsCardSkillPhase = false;
    // The source card's property ID; empty without one.
    std::string mSourceCardID;
    // The source skill's table record; null without one.
    const ClassicSkillInfo* mSourceSkill = nullptr;
};

class GameplayManagerBase : public ComponentBase {
public:
    // The operation to run when the result wait ends.
    using WaitCallBack = std::function<void()>;

    // Registers the manager under the ID and builds the match-wide objects (see the .cpp for the order).
    GameplayManagerBase(const std::string& id, IGameplayInstance* instance);
    // Stops listening. The instance deletes the manager (Delete) before it destroys it.
    ~GameplayManagerBase() override;

    // ---- manager classes ----

    // The factory of each rule set's manager; the Classic and VS managers register theirs when they are
    // loaded, and computer instances are built with the factory of their main instance's rule set.
    static void RegisterManagerFactory(GameplayManagerKind kind, GameplayManagerFactory factory);
    // The registered factory, or an empty one.
    static GameplayManagerFactory GetManagerFactory(GameplayManagerKind kind);

    // ---- the engine thread ----

    // Starts the engine thread, named after the instance and mapped to it in the thread map before Start
    // returns. A second Start raises QVException "mThread has already been inited!".
    void Start();
    // Stops the engine: sets the shut-down flag, stops and joins the thread and removes it from the thread
    // map, clears the tips, empties the action queues, unregisters every component and resets the clock
    // (which releases every thread still waiting on it).
    void Delete();

    // The body of the engine thread: frames until the shut-down flag is set.
    static void GameplayUpdate(IGameplayInstance* instance);
    // One frame's work, under the engine-state lock: one tick, the digestion passes (repeated while an
    // immediate update was asked), then the update loop.
    void SimUpdate(int64_t elapsedMS);
    // One digestion pass: the local actions, then at most one group of received actions, each followed
    // by the local actions it caused.
    void DigestActions();
    void DigestClientActions(int64_t tick);
    void DigestOneAction(const Actions::EngineActionPtr& action, int64_t tick);
    // Asks the current frame for one more digestion pass (a hit-point change, a card leaving a hand).
    void DoImmediateUpdate();
    // Diagnostics: the frames the engine has run (an idle engine runs none).
    uint64_t GetFrameCount() const { return mFrameCount.load(std::memory_order_relaxed); }

    // ---- actions and the update loop ----

    // Match initialisation, turn end (counts the turn) and phase start (marks a render update); anything
    // else as any component.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // The result wait: counts down the update passes, then runs the wait callback and leaves the loop.
    bool Update() override;

    // ---- the end of the match ----

    void ShowResult();
    void WaitForShowResult();
    void ShowResultDialog();

    // ---- seats ----

    // The owner seat: the stored one, else the last seat whose IsOwner holds (stored); null when none.
    PlayerBase* GetOwner();
    // A new list of every seat but the given one, in seat order.
    std::vector<PlayerBase*> GetOtherPlayers(const PlayerBase* seat) const;
    // The owner seat's phases of the current turn, oldest first; empty without an owner or a history.
    // The caller holds the engine-state lock.
    std::vector<TurnPhaseRecord> GetOwnerCurrentTurnPhaseHistory();
    // The last seat in order that is the starter, or null.
    PlayerBase* GetStarter() const;
    const std::vector<PlayerBase*>& GetPlayerList() const { return mPlayerList; }

    // ---- accessors ----

    // The deck component; logs "mCardDeck is null!" at ERROR and returns null before match
    // initialisation.
    CardDeckProperty* GetCardDeck();
    int32_t GetCurrentTurn() const { return mCurrentTurn.load(); }
    DiscardedCardSet* GetDiscardedCardSet() const { return mDiscardedCardSet; }
    InGameStatus* GetInGameStatus() const { return mInGameStatus; }
    // The computer players' decision core, through the interface the phases use; null for a manager
    // made without one (a test manager).
    IPhaseDecisions* GetPhaseDecisions() const { return mPhaseDecisions; }
    PlayerBase* GetVeryLastPlayer() const { return mVeryLastPlayer; }
    GameStatsComponentBase* GetGameStats() const { return mGameStats; }
    TurnPhaseInfoComponent* GetTurnPhaseInfoComponent() const { return mTurnPhaseInfoComponent; }
    GameResultDialogBase* GetGameResultDialog() const { return mGameResultDialog; }

    // The game speed, at least 1; setting another value also makes a frame last 33 / speed ms.
    int32_t GetGameSpeed() const { return mGameSpeed.load(); }
    void SetGameSpeed(int32_t speed);
    float GetRealFrameInMs() const { return mRealFrameInMs.load(); }
    bool IsShutDown() const { return mIsShutDown.load(); }
    bool GetSkipFirstDrawCard() const { return mSkipFirstDrawCard.load(); }
    void SetSkipFirstDrawCard(bool skip) { mSkipFirstDrawCard.store(skip); }
    int32_t GetUpdateTicks() const { return mUpdateTicks; }

    // The scene piles of a VS match; null for any other manager.
    virtual const std::vector<ScenePileBase*>* GetScenePiles() const { return nullptr; }

    // ---- rule-set hooks ----

    // The match statistics component; made when the engine starts, once the derived manager exists.
    virtual GameStatsComponentBase* InitGameStatsComponent() = 0;
    virtual bool IsCountDownStage() = 0;
    // Takes a MatchInitAction or one of its subclasses (ReconnectAction); the rule set reads it.
    virtual void MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) = 0;
    // The manager's snapshot: "RandSeed", "CurrentTurnCount", "CountdownLastPlayer", "PlayerList".
    virtual nlohmann::ordered_json ToJsonData();
    virtual void UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>& action) = 0;

    // ---- threads ----

    // The instance's engine-state lock (the manager's own when the instance has none).
    EngineStateLock& GetEngineStateLock() { return *mEngineStateLock; }
    // Whether the calling thread is this manager's engine thread.
    bool IsEngineThread() const;
    bool HasThread() const { return mThread.joinable(); }
    // The engine thread's managed ID; 0 before it runs.
    int32_t GetEngineThreadManagedID() const { return mEngineThreadManagedID.load(); }
    // Where the engine thread reads the time and sleeps; set before Start.
    void SetFrameClock(std::shared_ptr<EngineFrameClock> frameClock);
    const std::shared_ptr<EngineFrameClock>& GetFrameClock() const { return mFrameClock; }

protected:
    // Made by the match initialisation: the seats sorted by player index.
    std::vector<PlayerBase*> mPlayerList;
    DiscardedCardSet* mDiscardedCardSet = nullptr;
    std::jthread mThread;
    std::atomic<int32_t> mCurrentTurn{1};
    CardDeckProperty* mCardDeck = nullptr;
    InGameStatus* mInGameStatus = nullptr;
    // Made by InitGameStatsComponent.
    GameStatsComponentBase* mGameStats = nullptr;
    // The turn and phase report target, "TurnPhaseInfo" (static: it stays registered through Delete).
    TurnPhaseInfoComponent* mTurnPhaseInfoComponent = nullptr;
    std::atomic<bool> mImmediateUpdate{false};
    std::atomic<bool> mIsShutDown{false};
    PlayerBase* mOwnerPlayer = nullptr;
    // The decision core of the computer players (owned by the rule set's manager), null until made.
    IPhaseDecisions* mPhaseDecisions = nullptr;
    PlayerBase* mVeryLastPlayer = nullptr;
    std::atomic<bool> mSkipFirstDrawCard{false};
    // Made by the derived manager.
    GameResultDialogBase* mGameResultDialog = nullptr;
    WaitCallBack mWaitCallback;
    int32_t mUpdateTicks = -1;
    std::atomic<float> mRealFrameInMs{33.0f};
    std::atomic<int32_t> mGameSpeed{1};

private:
    // The instance's engine-state lock, or mOwnEngineStateLock for an instance without one.
    EngineStateLock* mEngineStateLock;
    EngineStateLock mOwnEngineStateLock;
    std::shared_ptr<EngineFrameClock> mFrameClock;
    std::atomic<int32_t> mEngineThreadManagedID{0};
    std::atomic<uint64_t> mFrameCount{0};

    // Whether the frame just run left nothing for the next one: nothing queued (the shared client list,
    // the engine thread's own pending lists, received envelopes), no update-loop component, no thread
    // waiting for a tick and no extra pass asked for. Engine thread, after SimUpdate.
    bool FrameLeftNothingToDo() const;
};

} // namespace GameplayEngine
