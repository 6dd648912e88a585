/*
 * Runs the stages of a match as a state machine whose transitions are looked up by the text of
 * state and command. The constructor fills the table; MoveNext finds the target through GetNext,
 * stores and logs it, then compares it with the state the caller expected. Next leads through the
 * stages from InActive and back to it, while Exit leads to QuitStage. Reconnect sets a state
 * without using the table.
 */
#include "engine/match/ClassicGameMainState.h"

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

// The ClassicGameMainState constructor copies these constants and the states below, so a static
// object in another source file must not build a machine: its initialiser could run before they
// exist.
const Command Command::Next("Next");
const Command Command::Exit("Exit");

const ProcessStateBase ClassicGameMainState::State::InActive("InActive");
const ProcessStateBase ClassicGameMainState::State::GameStarterPrepare("GameStarterPrepare");
const ProcessStateBase ClassicGameMainState::State::NormalStage("NormalStage");
const ProcessStateBase ClassicGameMainState::State::CountdownStage("CountdownStage");
const ProcessStateBase ClassicGameMainState::State::RevealStage("RevealStage");
const ProcessStateBase ClassicGameMainState::State::SettlementStage("SettlementStage");
const ProcessStateBase ClassicGameMainState::State::TestStage("TestStage");
const ProcessStateBase ClassicGameMainState::State::QuitStage("QuitStage");
const Command ClassicGameMainState::Cmd::WinFinalTest("WinFinalTest");

ProcessStateBase StateMachineBase::GetNext(const Command& command) const {
    auto it = mTransitions.find(StateTransition{mCurrentState.Value(), command.Value()});
    if (it == mTransitions.end()) {
        throw QVException("Invalid transition: " + mCurrentState.Value() + " -> " + command.Value());
    }
    return it->second;
}

ProcessStateBase StateMachineBase::MoveNext(const Command& command,
                                            const std::optional<ProcessStateBase>& supposedState) {
    // GetNext throws before anything is stored, so a command the table does not know leaves the
    // state as it was.
    ProcessStateBase next = GetNext(command);
    std::string previous = mCurrentState.Value();
    mCurrentState = next;
    // The thread-routed logger writes on the instance's channel when called on an instance's thread.
    QVLogger::ThreadDebug(QVString::Format("Move from state {0} to {1}", {previous, next.Value()}));
    if (supposedState.has_value() && !supposedState->Equals(next)) {
        throw QVException("Unexpected Next State: " + next.Value() + " Should be " + supposedState->Value());
    }
    return next;
}

bool StateMachineBase::HasTransition(const std::string& state, const std::string& command) const {
    return mTransitions.count(StateTransition{state, command}) != 0;
}

void StateMachineBase::AddTransition(const ProcessStateBase& from, const Command& command,
                                     const ProcessStateBase& to) {
    // A second entry for the same state and command replaces the first.
    mTransitions.insert_or_assign(StateTransition{from.Value(), command.Value()}, to);
}

ClassicGameMainState::ClassicGameMainState() : StateMachineBase(State::InActive) {
    AddTransition(State::InActive, Command::Next, State::GameStarterPrepare);
    AddTransition(State::GameStarterPrepare, Command::Next, State::NormalStage);
    AddTransition(State::NormalStage, Command::Next, State::CountdownStage);
    AddTransition(State::CountdownStage, Command::Next, State::RevealStage);
    AddTransition(State::RevealStage, Command::Next, State::SettlementStage);
    AddTransition(State::SettlementStage, Cmd::WinFinalTest, State::TestStage);
    AddTransition(State::SettlementStage, Command::Next, State::InActive);
    // Exit works from these six stages only; in TestStage or QuitStage it raises the
    // invalid-transition exception.
    for (const ProcessStateBase* state :
         {&State::InActive, &State::GameStarterPrepare, &State::NormalStage, &State::CountdownStage,
          &State::RevealStage, &State::SettlementStage}) {
        AddTransition(*state, Command::Exit, State::QuitStage);
    }
    AddTransition(State::QuitStage, Command::Next, State::InActive);
}

void ClassicGameMainState::Reconnect(const ProcessStateBase& state) {
    if (!mCurrentState.Equals(State::InActive)) {
        throw QVException("State is not InActive, cannot reconnect!");
    }
    // The state is not looked up in the table. A name without transitions is accepted here and
    // makes the next MoveNext throw.
    mCurrentState = state;
}

} // namespace GameplayEngine
