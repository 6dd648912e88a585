#pragma once

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/Registry.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

// A suspended phase with the events it waited for and whether it continues afterwards. The phase tree
// keeps this information in its nodes; the record exists for code that wants to carry it on its own.
struct SuspendedPhaseSet {
    TurnPhasePtr mPhase;
    PhaseEventList mEventList;
    bool mContinue = false;
};

// One node of a turn's phase tree. It runs one phase at a time (mCurrentPhase) with the events that phase
// waits for, and keeps two first-in-first-out lists of phases that run after it in this node: the
// priority list (follow-ups and phases queued to the front) before the next list. A node made by an
// insertion points to the node it interrupted (its parent); when both of its lists are empty the parent
// becomes current again and its interrupted phase resumes or ends.
class PhaseQueue : public std::enable_shared_from_this<PhaseQueue> {
public:
    PhaseQueue(PlayerBase* ownerPlayer, TurnPhasePtr phase, std::shared_ptr<PhaseQueue> parentPhaseQueue);

    // None naming this node's current phase as its first argument is always eligible; otherwise an event
    // is eligible when the current phase's event list holds it. None without arguments never is.
    bool IsEligibleToProcess(TurnBindFunctions event, const TurnArgumentList& arguments) const;
    // Suspends the current phase and returns a new node for the phase, with this node as its parent.
    // This node keeps its lists and its event list.
    std::shared_ptr<PhaseQueue> InsertNewPhase(TurnPhasePtr phase, bool continuePrevPhaseAfterwards);
    // Appends the phase to the priority list (addToPrior) or to the next list.
    void QueueNewPhase(TurnPhasePtr phase, bool addToPrior);
    // Takes the next phase of this node (priority list first, then next list) as the current phase and
    // returns this node; with both lists empty returns the parent (none for the root).
    std::shared_ptr<PhaseQueue> GetNextPhaseQueue();
    // Starts the current phase (its PhaseStartWrap) and keeps the events it returned.
    const PhaseEventList& CurrentPhaseStart();
    // The current phase's class name, or "None".
    std::string GetCurrentPhaseName() const;
    // Asks the current phase for computer support, when it can be supported.
    void TurnAISupport();

    const TurnPhasePtr& GetCurrentPhase() const { return mCurrentPhase; }
    const PhaseEventList& GetCurrentBinderFunctionSet() const { return mCurrentBinderFunctionSet; }
    const std::shared_ptr<PhaseQueue>& GetParentPhaseQueue() const { return mParentPhaseQueue; }
    const std::deque<TurnPhasePtr>& GetPriorityPhaseQueue() const { return mPriorityPhaseQueue; }
    const std::deque<TurnPhasePtr>& GetNextPhaseQueueList() const { return mNextPhaseQueue; }

private:
    TurnPhasePtr mCurrentPhase;
    PhaseEventList mCurrentBinderFunctionSet;
    std::shared_ptr<PhaseQueue> mParentPhaseQueue;
    PlayerBase* mOwnerPlayer;
    std::deque<TurnPhasePtr> mPriorityPhaseQueue;
    std::deque<TurnPhasePtr> mNextPhaseQueue;
};

// The base of every turn of both rule sets. Turns run only on the owner seat: its own turns are active
// turns, and while another seat acts it runs a wait turn (WaitTurnBase) whose phases mirror that seat.
//
// A turn is a tree of phases (PhaseQueue). Concrete turns queue their phases in their constructors; the
// owner seat starts the turn (TurnStart), which starts the first phase. Reported events reach the turn
// through TurnProcess when their deferred PlayerTurnProcessAction is digested: an event the current phase
// waits for ends it, its follow-up (if any) is queued to the front, and the turn moves on; every other
// event is dropped. When the whole tree is exhausted the turn ends (TurnEnd). All of this runs on the
// instance's engine thread.
//
// Turns are held by std::shared_ptr: the owner seat's OwnerPlayerSet holds the current turn until the
// next one replaces it, and the turn holds every phase it started or queued.
class PlayerTurnBase : public GameBaseObject {
public:
    // How the registry of names makes a turn: the owner seat, the seat a wait turn mirrors (ignored by
    // active turns), and the instance.
    using RegistryFactorySignature = std::shared_ptr<PlayerTurnBase>(PlayerBase* ownerPlayer,
                                                                     PlayerBase* processPlayer,
                                                                     IGameplayInstance* instance);

    PlayerTurnBase(PlayerBase* ownerPlayer, IGameplayInstance* instance);
    // Stops the support threads of the phases it started, so that none outlives the seat it plays for.
    ~PlayerTurnBase() override;

    // Queues a phase. Without a current node the phase becomes the current phase of a new root node;
    // otherwise it goes to the end of the current node's priority list (addToPrior) or next list.
    void QueueNewPhase(TurnPhasePtr phase, bool addToPrior);
    // Interrupts the current phase with a new one, which starts at once. Without a current node an
    // assertion is logged and nothing happens (false).
    bool InsertNewPhase(TurnPhasePtr phase, bool continuePrevPhaseAfterwards);
    // Delivers a digested event report; see the class comment.
    void TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments);

    // Reports the turn start (and the owner's turn report) and starts the current phase.
    virtual void TurnStart();
    // Reports the turn end, marks the turn ended and drops the phase tree. Concrete turns extend it to
    // hand the turn on.
    virtual void TurnEnd();

    // The current node's phase, or none.
    TurnPhasePtr GetCurrentPhase() const;
    // The class of the current phase, or null.
    const std::type_info* GetCurrentPhaseType() const;
    // Every phase started in this turn, in the order of starting.
    const std::vector<TurnPhasePtr>& GetHistoryPhaseList() const { return mHistoryPhaseList; }
    // Asks the current phase for computer support; nothing without a node.
    void TurnAISupport();

    bool IsEnd() const { return mIsEnd; }
    PlayerBase* GetOwnerPlayer() const { return mOwnerPlayer; }
    const std::shared_ptr<PhaseQueue>& GetPhaseQueue() const { return mPhaseQueue; }
    // The simple class name, as the logs and the reports name the turn.
    std::string GetClassName() const;

protected:
    // Starts the current node's phase by its state: resumes a suspended-to-continue phase, reports None
    // for a suspended-to-end one, starts a normal one (PhaseStartProcess).
    void StartNewPhase();
    void PhaseStartProcess();
    void TurnProcessImpl(TurnBindFunctions event, const TurnArgumentList& arguments);
    // Moves to the next phase of the tree, or ends the turn when the tree is exhausted.
    void UpdateTurn();
    // The deferred None report that ends a phase in a later digestion pass.
    void ReportPhaseEnd(const TurnPhasePtr& phase);

    bool mIsEnd = false;
    std::vector<TurnPhasePtr> mHistoryPhaseList;
    std::shared_ptr<PhaseQueue> mPhaseQueue;
    PlayerBase* mOwnerPlayer;
};

using PlayerTurnPtr = std::shared_ptr<PlayerTurnBase>;

// The registry of turn classes by full name: "GameplayEngine.Players.Turns." + simple class name.
using TurnRegistry = Registry<PlayerTurnBase>;

// The factory the registry gets for a turn class: made from (owner, mirrored seat, instance) when the
// class has that constructor, from (owner, instance) when it has that one, otherwise named only.
template <class T>
TurnRegistry::Factory TurnFactoryFor() {
    if constexpr (std::is_abstract_v<T>) {
        return TurnRegistry::Factory();
    } else if constexpr (std::is_constructible_v<T, PlayerBase*, PlayerBase*, IGameplayInstance*>) {
        return [](PlayerBase* owner, PlayerBase* processPlayer,
                  IGameplayInstance* instance) -> std::shared_ptr<PlayerTurnBase> {
            return std::make_shared<T>(owner, processPlayer, instance);
        };
    } else if constexpr (std::is_constructible_v<T, PlayerBase*, IGameplayInstance*>) {
        return [](PlayerBase* owner, PlayerBase*,
                  IGameplayInstance* instance) -> std::shared_ptr<PlayerTurnBase> {
            return std::make_shared<T>(owner, instance);
        };
    } else {
        return TurnRegistry::Factory();
    }
}

} // namespace GameplayEngine

// Registers a turn class of namespace GameplayEngine under "GameplayEngine.Players.Turns." + its simple
// name. Put it once in the class's .cpp, at file scope: REGISTER_PLAYER_TURN(ClassicNormalTurn).
#define REGISTER_PLAYER_TURN(ClassName)                                                                      \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceTurnRegistered_, __COUNTER__) =                 \
        ::GameplayEngine::TurnRegistry::Register<::GameplayEngine::ClassName>(                               \
            ::GameplayEngine::TurnPhaseFullName(#ClassName),                                                 \
            ::GameplayEngine::TurnFactoryFor<::GameplayEngine::ClassName>());                                \
    }

// Names a turn base class of namespace GameplayEngine for derivation tests; it is never made by name.
#define REGISTER_PLAYER_TURN_BASE(ClassName)                                                                 \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceTurnRegistered_, __COUNTER__) =                 \
        ::GameplayEngine::TurnRegistry::Register<::GameplayEngine::ClassName>(                               \
            ::GameplayEngine::TurnPhaseFullName(#ClassName), ::GameplayEngine::TurnRegistry::Factory());     \
    }
