#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

class AISupportThread;
class PlayerBase;
class UICommands;

namespace Cards {
class PhaseBasedSkillCondition;
}

// The base of every phase of every turn of both rule sets.
//
// A phase starts (PhaseStartWrap, which calls the phase's own PhaseStart), returns the events it waits
// for, and ends when one of them is reported to the owner seat (PhaseEndWrap, which calls PhaseEnd); its
// PhaseEnd may name a follow-up phase. While it waits, a skill or pile may insert another phase in front
// of it: it is then suspended, and when the turn comes back to it, it either resumes and waits for its old
// events again, or ends through a None report. The turn (PlayerTurnBase) drives all of this.
//
// Phases are always held by std::shared_ptr (create them with std::make_shared): the turn keeps them in
// its phase tree and history, a None report carries the phase it ends, and a computer-support thread
// holds its phase for as long as it runs.
//
// Threads. Phase state changes only on the instance's engine thread. The computer-support thread of a
// phase (at most one at a time) plays the phase for the owner seat through the UI commands; it is stopped
// when the phase ends, when it is suspended and when it is destroyed, and once stopped it issues nothing
// more (see AISupportThread).
class TurnPhaseBase : public GameBaseObject, public std::enable_shared_from_this<TurnPhaseBase> {
public:
    enum class PhaseState : int32_t { Normal = 0, SuspendedToEnd = 1, SuspendedToContinue = 2 };

    // How the registry of names makes a phase: the seat whose action the phase mirrors (wait phases)
    // and the instance. Classes whose constructor takes other arguments are registered by name only,
    // for lookups and derivation tests.
    using RegistryFactorySignature = std::shared_ptr<TurnPhaseBase>(PlayerBase* processPlayer,
                                                                    IGameplayInstance* instance);

    // The grace the engine thread gives a running support thread to end by itself before it stops it.
    static constexpr std::chrono::milliseconds AI_SUPPORT_RESET_GRACE{10};
    // Game time a support run waits before and after it plays the phase.
    static constexpr int64_t AI_SUPPORT_WAIT_BEFORE_MS = 300;
    static constexpr int64_t AI_SUPPORT_WAIT_AFTER_MS = 500;

    explicit TurnPhaseBase(IGameplayInstance* instance);
    // Stops the support thread first.
    ~TurnPhaseBase() override;

    // ---- the phase's own start and end ----

    // The phase's own start: the events it waits for, or none when it has nothing to wait for (it then
    // ends in a later digestion pass).
    virtual PhaseEventList PhaseStart(PlayerBase* owner) = 0;
    // The phase's own end for the event that ended it; returns the follow-up phase or none. The base
    // returns none.
    virtual std::shared_ptr<TurnPhaseBase> PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                                    const TurnArgumentList& arguments);
    // An inserted phase interrupts this one: the state becomes SuspendedToContinue or SuspendedToEnd and
    // the support thread is stopped.
    virtual void PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards);
    // The turn came back to this phase and it goes on waiting: support is requested again when a running
    // support thread had to be stopped for the suspension; the state becomes Normal.
    virtual void PhaseUnSuspended(PlayerBase* owner);

    // ---- the wraps the turn calls ----

    // Stops the owner's shown countdown, reports the start, runs PhaseStart and then, unless a story
    // script plays the phase or the phase was suspended during its own start, asks for computer support
    // when the owner seat is on AISupport or the instance is a computer player's.
    virtual PhaseEventList PhaseStartWrap(PlayerBase* owner);
    // Stops the support thread, clears the phase tips, reports the end and returns PhaseEnd's result.
    virtual std::shared_ptr<TurnPhaseBase> PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                                                        const TurnArgumentList& arguments);
    // A new skill condition naming this phase; skill scoring asks the owner seat's current phase for it.
    virtual std::shared_ptr<Cards::PhaseBasedSkillCondition> GetSkillCondition();

    // ---- computer support ----

    // With isSingleThread false (a request): starts the phase's support thread unless it already has one,
    // alive or finished. With isSingleThread true: plays the phase on the calling thread, as the support
    // thread does. Refused (logged) while a story script runs its actions.
    void PhaseAISupportWrap(PlayerBase* owner, bool isSingleThread);
    // Stops and drops the support thread: a live one gets AI_SUPPORT_RESET_GRACE to end, is then stopped
    // and the owner seat's saved status is restored; the phase is marked so that a resumed phase is
    // supported again.
    void ResetAISupportThread();
    // Puts back the owner's connection status saved by a support run, if one is saved.
    void ResumeOwnerConnectionStatus(PlayerBase* owner);

    // ---- queries ----

    // The instance's UI commands, for support routines. On a support thread that has been stopped it
    // raises ThreadAborted instead, so that a stopped run issues no further command.
    UICommands* GetUICommands() const;
    PhaseState GetPhaseState() const { return mPhaseState.load(); }
    // A support thread exists and is still running.
    bool IsAISupportThreadRunning() const;
    // A support thread exists, running or finished.
    bool HasAISupportThread() const;
    bool IsAISupportThreadForceReset() const { return mIsAISupportThreadForceReset.load(); }
    // The connection status saved by a support run; -1 (Invalid) when none is saved.
    int32_t GetCachedOwnerStatus() const { return mCachedOwnerStatus.load(); }
    // Whether the phase has ended (PhaseEndWrap ran). An ended phase gets no further computer support.
    bool IsPhaseEnded() const { return mIsPhaseEnded.load(); }
    // The simple class name, as the logs and the reports name the phase.
    std::string GetClassName() const;

    static std::string PhaseStateName(PhaseState state);

protected:
    // The body of a support run; see PhaseAISupportWrap.
    void RunAISupport(PlayerBase* owner);

    std::atomic<PhaseState> mPhaseState{PhaseState::Normal};
    // A ConnectionStatus value saved while computer support runs; -1 (Invalid) when nothing is saved.
    std::atomic<int32_t> mCachedOwnerStatus{-1};
    std::atomic<bool> mIsAISupportThreadForceReset{false};
    std::atomic<bool> mIsPhaseEnded{false};

private:
    // Guards the thread slot; never held while waiting for the thread.
    mutable std::mutex mAISupportThreadLock;
    std::unique_ptr<AISupportThread> mAISupportThread;
};

using TurnPhasePtr = std::shared_ptr<TurnPhaseBase>;

// A None report names the phase it ends as its first argument. These build and read that argument; a
// phase given as a derived pointer type is stored as TurnPhasePtr so that it can be read back.
std::any MakePhaseArgument(const TurnPhasePtr& phase);
// The phase named by an argument (a TurnPhasePtr or a plain TurnPhaseBase*), or null.
TurnPhaseBase* PhaseOfArgument(const std::any& argument);

// The registry of phase classes by full name: "GameplayEngine.Players.Turns." + simple class name.
using PhaseRegistry = Registry<TurnPhaseBase>;

// The factory the registry gets for a phase class: made from (seat, instance) when the class has that
// constructor, from (instance) when it has that one, otherwise named only.
template <class T>
PhaseRegistry::Factory PhaseFactoryFor() {
    if constexpr (std::is_abstract_v<T>) {
        return PhaseRegistry::Factory();
    } else if constexpr (std::is_constructible_v<T, PlayerBase*, IGameplayInstance*>) {
        return [](PlayerBase* processPlayer, IGameplayInstance* instance) -> std::shared_ptr<TurnPhaseBase> {
            return std::make_shared<T>(processPlayer, instance);
        };
    } else if constexpr (std::is_constructible_v<T, IGameplayInstance*>) {
        return [](PlayerBase*, IGameplayInstance* instance) -> std::shared_ptr<TurnPhaseBase> {
            return std::make_shared<T>(instance);
        };
    } else {
        return PhaseRegistry::Factory();
    }
}

// The full registry name of a phase or turn class from its simple name.
inline std::string TurnPhaseFullName(std::string_view simpleName) {
    return std::string(Constants::TURN_PHASE_NAMESPACE) + std::string(simpleName);
}

} // namespace GameplayEngine

// Registers a phase class of namespace GameplayEngine under "GameplayEngine.Players.Turns." + its simple
// name. Put it once in the class's .cpp, at file scope: REGISTER_TURN_PHASE(DrawCardPhase).
#define REGISTER_TURN_PHASE(ClassName)                                                                       \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palacePhaseRegistered_, __COUNTER__) =                \
        ::GameplayEngine::PhaseRegistry::Register<::GameplayEngine::ClassName>(                              \
            ::GameplayEngine::TurnPhaseFullName(#ClassName),                                                 \
            ::GameplayEngine::PhaseFactoryFor<::GameplayEngine::ClassName>());                               \
    }

// Names a phase base class of namespace GameplayEngine, so that data can ask whether a phase derives from
// it; it is never made by name: REGISTER_TURN_PHASE_BASE(WaitPhaseBase).
#define REGISTER_TURN_PHASE_BASE(ClassName)                                                                  \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palacePhaseRegistered_, __COUNTER__) =                \
        ::GameplayEngine::PhaseRegistry::Register<::GameplayEngine::ClassName>(                              \
            ::GameplayEngine::TurnPhaseFullName(#ClassName), ::GameplayEngine::PhaseRegistry::Factory());    \
    }
