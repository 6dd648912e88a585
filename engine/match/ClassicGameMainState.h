#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace GameplayEngine {

// A named value of the string-state machines. Values compare by their text: the names are also what the
// clients report to the server and what reconnect data names, so the text is the identity.
class EnumBase {
public:
    explicit EnumBase(std::string value) : mValue(std::move(value)) {}
    virtual ~EnumBase() = default;

    const std::string& Value() const { return mValue; }
    bool Equals(const EnumBase& other) const { return mValue == other.mValue; }
    bool operator==(const EnumBase& other) const { return Equals(other); }

private:
    std::string mValue;
};

// A state of a string-state machine.
class ProcessStateBase : public EnumBase {
public:
    using EnumBase::EnumBase;
};

// A command that moves a string-state machine on.
class Command : public EnumBase {
public:
    using EnumBase::EnumBase;

    static const Command Next;
    static const Command Exit;
};

// An absent value is held as an empty optional: two absent values are equal, an absent and a present one
// are not, and two present ones compare by text.
template <class T>
bool EnumEquals(const std::optional<T>& left, const std::optional<T>& right) {
    if (!left.has_value() || !right.has_value()) {
        return left.has_value() == right.has_value();
    }
    return left->Equals(*right);
}

// The key of a transition: the state it leaves and the command that moves it.
struct StateTransition {
    std::string mCurrentState;
    std::string mCommand;

    bool operator==(const StateTransition& other) const = default;
};

struct StateTransitionHash {
    std::size_t operator()(const StateTransition& transition) const {
        return std::hash<std::string>()(transition.mCurrentState) * 31u ^
               std::hash<std::string>()(transition.mCommand);
    }
};

// A small machine of named states and commands with a fixed transition table. It has no lock: the
// Classic manager drives it on its engine thread only.
class StateMachineBase {
public:
    explicit StateMachineBase(ProcessStateBase initial) : mCurrentState(std::move(initial)) {}
    virtual ~StateMachineBase() = default;

    const ProcessStateBase& CurrentState() const { return mCurrentState; }
    const std::string& CurrentStateName() const { return mCurrentState.Value(); }

    // The state the table gives for (current state, command); QVException "Invalid transition: " + state
    // + " -> " + command when there is none.
    ProcessStateBase GetNext(const Command& command) const;
    // Moves by GetNext and logs the move. When a supposed state is given and the move landed elsewhere,
    // QVException "Unexpected Next State: " + new + " Should be " + supposed; the move has happened.
    ProcessStateBase MoveNext(const Command& command,
                              const std::optional<ProcessStateBase>& supposedState = std::nullopt);

    bool HasTransition(const std::string& state, const std::string& command) const;

protected:
    void AddTransition(const ProcessStateBase& from, const Command& command, const ProcessStateBase& to);

    ProcessStateBase mCurrentState;
    std::unordered_map<StateTransition, ProcessStateBase, StateTransitionHash> mTransitions;
};

// The stages of a Classic match.
class ClassicGameMainState : public StateMachineBase {
public:
    struct State {
        static const ProcessStateBase InActive;
        static const ProcessStateBase GameStarterPrepare;
        static const ProcessStateBase NormalStage;
        static const ProcessStateBase CountdownStage;
        static const ProcessStateBase RevealStage;
        static const ProcessStateBase SettlementStage;
        static const ProcessStateBase TestStage;
        static const ProcessStateBase QuitStage;
    };
    struct Cmd {
        static const Command WinFinalTest;
    };

    // A new machine starts in "InActive".
    ClassicGameMainState();

    // Puts a machine that is still "InActive" straight into the given state, without a transition (a
    // reconnecting client); QVException "State is not InActive, cannot reconnect!" otherwise.
    void Reconnect(const ProcessStateBase& state);
};

} // namespace GameplayEngine
