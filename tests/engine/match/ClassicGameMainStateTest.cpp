/*
 * Checks the state machine of a match against a transition table written out by hand. The
 * exhaustive test places a new machine in each state through Reconnect, sends one command and
 * compares the outcome with the table. The remaining tests cover the normal road through the
 * stages, the optional supposed state passed to MoveNext, the limits of Reconnect and the
 * comparison of named values.
 */
#include "engine/match/ClassicGameMainState.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/QVException.h"

namespace {

using namespace GameplayEngine;
using State = ClassicGameMainState::State;

// These two lists span the exhaustive test: 8 states times 3 commands give 24 pairs, of which the
// table allows 14 and 10 must raise. A state or command missing here would go unchecked even if
// the table had a row for it.
const std::vector<std::string> ALL_STATES = {"InActive",       "GameStarterPrepare", "NormalStage",
                                             "CountdownStage", "RevealStage",        "SettlementStage",
                                             "TestStage",      "QuitStage"};
const std::vector<std::string> ALL_COMMANDS = {"Next", "Exit", "WinFinalTest"};

// The complete transition table; every other (state, command) pair is invalid.
struct Row {
    std::string mFrom;
    std::string mCommand;
    std::string mTo;
};
// TestStage has no row as a source, so all three commands must fail there. QuitStage can be left
// only with Next, which leads back to InActive.
const std::vector<Row> TABLE = {
    {"InActive", "Next", "GameStarterPrepare"},  {"GameStarterPrepare", "Next", "NormalStage"},
    {"NormalStage", "Next", "CountdownStage"},   {"CountdownStage", "Next", "RevealStage"},
    {"RevealStage", "Next", "SettlementStage"},  {"SettlementStage", "WinFinalTest", "TestStage"},
    {"SettlementStage", "Next", "InActive"},     {"InActive", "Exit", "QuitStage"},
    {"GameStarterPrepare", "Exit", "QuitStage"}, {"NormalStage", "Exit", "QuitStage"},
    {"CountdownStage", "Exit", "QuitStage"},     {"RevealStage", "Exit", "QuitStage"},
    {"SettlementStage", "Exit", "QuitStage"},    {"QuitStage", "Next", "InActive"},
};

// An empty result means that the pair has no row and the machine must refuse it.
std::optional<std::string> Expected(const std::string& from, const std::string& command) {
    for (const Row& row : TABLE) {
        if (row.mFrom == from && row.mCommand == command) {
            return row.mTo;
        }
    }
    return std::nullopt;
}

// Gives the text of the raised QVException, or an empty string if the move succeeds, so a
// comparison with a message also fails when nothing was raised. Other exception types pass through
// and fail the test.
std::string FailureOf(ClassicGameMainState& machine, const Command& command,
                      const std::optional<ProcessStateBase>& supposed = std::nullopt) {
    try {
        machine.MoveNext(command, supposed);
    } catch (const QVException& failure) {
        return failure.what();
    }
    return "";
}

TEST(ClassicGameMainStateTest, ANewMachineStartsInActive) {
    ClassicGameMainState machine;
    EXPECT_EQ(machine.CurrentStateName(), "InActive");
}

// Every pair of state and command: the table's pairs move to their state, all others raise the
// invalid-transition text and leave the state alone.
TEST(ClassicGameMainStateTest, EveryStateAndCommandFollowsTheTable) {
    for (const std::string& from : ALL_STATES) {
        for (const std::string& command : ALL_COMMANDS) {
            SCOPED_TRACE(from + " -> " + command);
            ClassicGameMainState machine;
            // Reconnect is accepted only in InActive, so each pair needs a machine of its own. For
            // the InActive rows it reconnects to the state it is already in.
            machine.Reconnect(ProcessStateBase(from));
            std::optional<std::string> to = Expected(from, command);
            if (to.has_value()) {
                EXPECT_EQ(machine.MoveNext(Command(command)).Value(), *to);
                EXPECT_EQ(machine.CurrentStateName(), *to);
            } else {
                EXPECT_EQ(FailureOf(machine, Command(command)),
                          "Invalid transition: " + from + " -> " + command);
                EXPECT_EQ(machine.CurrentStateName(), from);
            }
        }
    }
}

TEST(ClassicGameMainStateTest, TheMatchRoadRunsThroughEveryStageInOrder) {
    ClassicGameMainState machine;
    for (const ProcessStateBase* next :
         {&State::GameStarterPrepare, &State::NormalStage, &State::CountdownStage, &State::RevealStage,
          &State::SettlementStage}) {
        // Passing the supposed state makes MoveNext itself raise on a wrong landing; the
        // comparison then checks the returned state as well.
        EXPECT_EQ(machine.MoveNext(Command::Next, *next), *next);
    }
    EXPECT_EQ(machine.MoveNext(ClassicGameMainState::Cmd::WinFinalTest, State::TestStage), State::TestStage);
    EXPECT_EQ(FailureOf(machine, Command::Exit), "Invalid transition: TestStage -> Exit")
        << "TestStage is final";
}

TEST(ClassicGameMainStateTest, AMoveThatLandsElsewhereRaisesAfterMoving) {
    ClassicGameMainState machine;
    machine.Reconnect(State::GameStarterPrepare);
    // Next from GameStarterPrepare leads to NormalStage. The supposed state is compared after the
    // move, so the exception does not roll it back and the machine stays in NormalStage.
    EXPECT_EQ(FailureOf(machine, Command::Next, State::CountdownStage),
              "Unexpected Next State: NormalStage Should be CountdownStage");
    EXPECT_EQ(machine.CurrentStateName(), "NormalStage");
}

TEST(ClassicGameMainStateTest, ReconnectOnlyFromInActive) {
    ClassicGameMainState machine;
    machine.Reconnect(State::CountdownStage);
    EXPECT_EQ(machine.CurrentStateName(), "CountdownStage");
    try {
        machine.Reconnect(State::NormalStage);
        FAIL() << "a second reconnect must raise";
    } catch (const QVException& failure) {
        EXPECT_STREQ(failure.what(), "State is not InActive, cannot reconnect!");
    }
    // The refused call must leave the state of the first reconnect in place.
    EXPECT_EQ(machine.CurrentStateName(), "CountdownStage");
}

TEST(ClassicGameMainStateTest, NamedValuesCompareByTextAndAbsentValuesOnlyEqualEachOther) {
    // A value built from a string equals the predefined one of the same name, which lets the tests
    // above build states and commands from plain strings.
    EXPECT_EQ(ProcessStateBase("NormalStage"), State::NormalStage);
    EXPECT_FALSE(ProcessStateBase("NormalStage") == State::RevealStage);
    EXPECT_TRUE(Command("Next") == Command::Next);
    using Maybe = std::optional<ProcessStateBase>;
    // Two absent values are equal, while an absent and a present one differ whichever side is
    // empty.
    EXPECT_TRUE(EnumEquals(Maybe(), Maybe()));
    EXPECT_FALSE(EnumEquals(Maybe(State::InActive), Maybe()));
    EXPECT_FALSE(EnumEquals(Maybe(), Maybe(State::InActive)));
    EXPECT_TRUE(EnumEquals(Maybe(State::InActive), Maybe(ProcessStateBase("InActive"))));
}

} // namespace
