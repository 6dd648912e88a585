#include "engine/turns/PlayerTurnBase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/turns/TurnTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace TurnTest {
namespace {

using Events = TurnBindFunctionSet;
using Strings = std::vector<std::string>;

constexpr TurnBindFunctions NONE = TurnBindFunctions::None;
constexpr TurnBindFunctions ADD_CARD = TurnBindFunctions::OnAddCardAction;
constexpr TurnBindFunctions DIRECT_END = TurnBindFunctions::OnDirectTurnEnd;
constexpr TurnBindFunctions SKIP_SKILL = TurnBindFunctions::OnSkipSkill;
constexpr TurnBindFunctions HAND_MOVED = TurnBindFunctions::OnHandCardMoved;

Strings Labels(const std::vector<TurnPhasePtr>& phases) {
    Strings labels;
    for (const TurnPhasePtr& phase : phases) {
        labels.push_back(static_cast<RecordingPhase&>(*phase).Label());
    }
    return labels;
}

std::string CurrentLabel(const PlayerTurnBase& turn) {
    TurnPhasePtr phase = turn.GetCurrentPhase();
    return phase != nullptr ? static_cast<RecordingPhase&>(*phase).Label() : std::string("none");
}

// ---- the worked order ----

// A turn queues A and B; a skill inserts X into A; X names Y as its follow-up; Y waits for nothing. With
// continue set A resumes after Y and waits for its own event again; without, A ends through None before B.
// Every step is reported, as in a match, through the deferred reports.
class WorkedOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(WorkedOrderTest, RunsThePhasesInTreeOrder) {
    const bool continuePrev = GetParam();
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    auto b = world.Phase("B", Events{DIRECT_END});
    auto x = world.Phase("X", Events{SKIP_SKILL});
    auto y = world.Phase("Y", std::nullopt);
    x->mFollowUp = y;

    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->QueueNewPhase(b, false);
    world.mTurn->TurnStart();
    world.DigestAll();
    ASSERT_TRUE(world.mTurn->InsertNewPhase(x, continuePrev));
    for (TurnBindFunctions event : {SKIP_SKILL, ADD_CARD, DIRECT_END}) {
        world.Report(event);
        world.DigestAll();
    }

    const Strings expected =
        continuePrev
            ? Strings{"A.Start",   "A.SuspendedToContinue",
                      "X.Start",   "X.End(OnSkipSkill)",
                      "Y.Start",   "Y.End(None)",
                      "A.Resumed", "A.End(OnAddCardAction)",
                      "B.Start",   "B.End(OnDirectTurnEnd)",
                      "Turn.End"}
            : Strings{"A.Start",     "A.SuspendedToEnd", "X.Start", "X.End(OnSkipSkill)",     "Y.Start",
                      "Y.End(None)", "A.End(None)",      "B.Start", "B.End(OnDirectTurnEnd)", "Turn.End"};
    EXPECT_EQ(world.mTrace.Entries(), expected);
    // A resumed phase is neither started again nor added to the history a second time.
    EXPECT_EQ(Labels(world.mTurn->GetHistoryPhaseList()), (Strings{"A", "X", "Y", "B"}));
    EXPECT_EQ(world.DigestedCount("PhaseStartAction"), 4);
    EXPECT_EQ(world.DigestedCount("PhaseEndAction"), 4);
    EXPECT_EQ(world.DigestedCount("TurnEndAction"), 1);
    EXPECT_TRUE(world.mTurn->IsEnd());
    EXPECT_EQ(world.mTurn->GetPhaseQueue(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ContinueOrEnd, WorkedOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Continue") : std::string("End");
                         });

// ---- deferred reports ----

TEST(PlayerTurnBaseTest, APhaseWithoutEventsEndsInTheNextPassThroughNoneNamingItself) {
    TurnWorld world;
    auto a = world.Phase("A", std::nullopt);
    auto b = world.Phase("B", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->QueueNewPhase(b, false);

    world.mTurn->TurnStart();
    // Nothing ends inside the start: the None report waits for the engine's next pass.
    EXPECT_EQ(world.mTrace.Entries(), (Strings{"A.Start"}));
    EXPECT_EQ(CurrentLabel(*world.mTurn), "A");

    world.DigestPass();
    EXPECT_EQ(world.mTrace.Entries(), (Strings{"A.Start", "A.End(None)", "B.Start"}));
    EXPECT_EQ(a->mEndArgumentPhases, std::vector<TurnPhaseBase*>{a.get()});
}

// Two reports made in the same pass: the second is judged against whatever phase is current when it is
// digested, after the first has moved the turn on.
struct TwoReportsCase {
    const char* mName;
    Events mNextPhaseEvents;
    bool mNextPhaseEnds;
};

void PrintTo(const TwoReportsCase& value, std::ostream* out) {
    *out << value.mName;
}

class TwoReportsInOnePassTest : public ::testing::TestWithParam<TwoReportsCase> {};

TEST_P(TwoReportsInOnePassTest, TheSecondIsJudgedAgainstTheNextPhase) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    auto b = world.Phase("B", GetParam().mNextPhaseEvents);
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->QueueNewPhase(b, false);
    world.mTurn->TurnStart();
    world.DigestAll();

    world.Report(ADD_CARD);
    world.Report(HAND_MOVED);
    world.DigestPass();

    EXPECT_EQ(world.mTrace.Count("A.End(OnAddCardAction)"), 1);
    EXPECT_EQ(world.mTrace.Count("B.End(OnHandCardMoved)"), GetParam().mNextPhaseEnds ? 1 : 0);
    EXPECT_EQ(world.mTurn->IsEnd(), GetParam().mNextPhaseEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoReportsInOnePassTest,
    ::testing::Values(TwoReportsCase{"NextPhaseWaitsForIt", Events{HAND_MOVED}, true},
                      TwoReportsCase{"NextPhaseWaitsForOther", Events{DIRECT_END}, false}),
    [](const ::testing::TestParamInfo<TwoReportsCase>& info) { return info.param.mName; });

// ---- eligibility ----

struct EligibilityCase {
    const char* mName;
    Events mCurrentEvents;
    // What the None report names: the current phase, another phase, or nothing.
    enum class Names { Current, Other, Nothing } mNames;
    bool mEnds;
};

void PrintTo(const EligibilityCase& value, std::ostream* out) {
    *out << value.mName;
}

class NoneEligibilityTest : public ::testing::TestWithParam<EligibilityCase> {};

TEST_P(NoneEligibilityTest, NoneEndsThePhaseItNamesOrAPhaseWaitingForNone) {
    const EligibilityCase& c = GetParam();
    TurnWorld world;
    auto a = world.Phase("A", c.mCurrentEvents);
    auto other = world.Phase("Other", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.DigestAll();

    switch (c.mNames) {
    case EligibilityCase::Names::Current:
        world.Report(NONE, {MakePhaseArgument(a)});
        break;
    case EligibilityCase::Names::Other:
        world.Report(NONE, {MakePhaseArgument(other)});
        break;
    case EligibilityCase::Names::Nothing:
        world.Report(NONE);
        break;
    }
    world.DigestAll();

    EXPECT_EQ(world.mTrace.Count("A.End(None)"), c.mEnds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoneEligibilityTest,
    ::testing::Values(
        EligibilityCase{"NamesCurrentPhase", Events{ADD_CARD}, EligibilityCase::Names::Current, true},
        EligibilityCase{"NamesOtherPhase", Events{ADD_CARD}, EligibilityCase::Names::Other, false},
        EligibilityCase{"NamesOtherPhaseCurrentWaitsForNone", Events{NONE, ADD_CARD},
                        EligibilityCase::Names::Other, true},
        EligibilityCase{"NamesNothingCurrentWaitsForNone", Events{NONE}, EligibilityCase::Names::Nothing,
                        false}),
    [](const ::testing::TestParamInfo<EligibilityCase>& info) { return info.param.mName; });

TEST(PlayerTurnBaseTest, AnEventThePhaseDoesNotWaitForIsDroppedAndThePhaseKeepsWaiting) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.DigestAll();

    PalaceTest::LogLineCapture log;
    world.Report(HAND_MOVED);
    world.DigestAll();
    EXPECT_TRUE(log.Has("TurnProcess OnHandCardMoved: !mIsEnd(True) && isEligibleToProcess(False), "
                        "CurrentPhase: RecordingPhase"));
    EXPECT_EQ(world.mTrace.Entries(), (Strings{"A.Start"}));

    // Dropped means gone: the phase still ends on its own event afterwards.
    world.Report(ADD_CARD);
    world.DigestAll();
    EXPECT_EQ(world.mTrace.Count("A.End(OnAddCardAction)"), 1);
}

// ---- follow-ups and queue order ----

TEST(PlayerTurnBaseTest, AFollowUpRunsAfterEarlierPriorityPhasesAndBeforeTheNextList) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    auto c = world.Phase("C", std::nullopt);
    auto p = world.Phase("P", std::nullopt);
    auto f = world.Phase("F", std::nullopt);
    a->mFollowUp = f;
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->QueueNewPhase(c, false);
    world.mTurn->QueueNewPhase(p, true);
    world.mTurn->TurnStart();
    world.DigestAll();

    world.Report(ADD_CARD);
    world.DigestAll();

    EXPECT_EQ(world.mTrace.Entries(),
              (Strings{"A.Start", "A.End(OnAddCardAction)", "P.Start", "P.End(None)", "F.Start",
                       "F.End(None)", "C.Start", "C.End(None)", "Turn.End"}));
}

// ---- nested inserts ----

TEST(PlayerTurnBaseTest, NestedInsertsUnwindInnermostFirstAndOnlyTheInnermostPhaseHearsEvents) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    auto x = world.Phase("X", Events{DIRECT_END});
    auto z = world.Phase("Z", Events{SKIP_SKILL});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.DigestAll();

    world.mTurn->InsertNewPhase(x, true);
    world.mTurn->InsertNewPhase(z, false);
    // The suspended phases' events are dropped while the inserted phase runs.
    world.Report(ADD_CARD);
    world.Report(DIRECT_END);
    world.DigestAll();
    EXPECT_EQ(CurrentLabel(*world.mTurn), "Z");

    world.Report(SKIP_SKILL);
    world.DigestAll();
    EXPECT_EQ(CurrentLabel(*world.mTurn), "A");
    world.Report(ADD_CARD);
    world.DigestAll();

    EXPECT_EQ(
        world.mTrace.Entries(),
        (Strings{"A.Start", "A.SuspendedToContinue", "X.Start", "X.SuspendedToEnd", "Z.Start",
                 "Z.End(OnSkipSkill)", "X.End(None)", "A.Resumed", "A.End(OnAddCardAction)", "Turn.End"}));
}

// A phase that inserts another phase during its own start and returns no events is not ended at its
// start; when the turn comes back to it, it ends through None either way: suspended to end, or resumed
// with nothing to wait for (it would otherwise wait for ever).
class InsertDuringStartTest : public ::testing::TestWithParam<bool> {};

TEST_P(InsertDuringStartTest, ThePhaseEndsOnlyAfterTheInsertedPhase) {
    const bool continuePrev = GetParam();
    TurnWorld world;
    auto a = world.Phase("A", std::nullopt);
    auto x = world.Phase("X", Events{SKIP_SKILL});
    auto b = world.Phase("B", Events{ADD_CARD});
    a->mOnStart = [&](PlayerBase*) { world.mTurn->InsertNewPhase(x, continuePrev); };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->QueueNewPhase(b, false);
    world.mTurn->TurnStart();
    world.DigestAll();
    EXPECT_EQ(world.mTrace.Count("A.End(None)"), 0);
    EXPECT_EQ(CurrentLabel(*world.mTurn), "X");

    world.Report(SKIP_SKILL);
    world.DigestAll();

    const Strings expected =
        continuePrev ? Strings{"A.Start",   "A.SuspendedToContinue", "X.Start", "X.End(OnSkipSkill)",
                               "A.Resumed", "A.End(None)",           "B.Start"}
                     : Strings{"A.Start",     "A.SuspendedToEnd", "X.Start", "X.End(OnSkipSkill)",
                               "A.End(None)", "B.Start"};
    EXPECT_EQ(world.mTrace.Entries(), expected);
    EXPECT_EQ(CurrentLabel(*world.mTurn), "B");
}

INSTANTIATE_TEST_SUITE_P(ContinueOrEnd, InsertDuringStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Continue") : std::string("End");
                         });

TEST(PlayerTurnBaseTest, InsertWithoutACurrentNodeIsRefusedAndStartsNothing) {
    TurnWorld world;
    auto x = world.Phase("X", Events{SKIP_SKILL});
    EXPECT_FALSE(world.mTurn->InsertNewPhase(x, true));
    EXPECT_EQ(world.mTrace.Entries(), Strings{});
    EXPECT_EQ(world.mTurn->GetCurrentPhase(), nullptr);
}

// ---- turn start and end ----

TEST(PlayerTurnBaseTest, TurnStartReportsTheTurnAndSendsTheOwnersTurnReportOnly) {
    TurnWorld world;
    world.mTurn->TurnStart();

    Actions::EngineActionList sent = world.mInstance.TakeServerActions();
    world.DigestAll();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetClassName(), "TurnStartAction");
    EXPECT_EQ(std::static_pointer_cast<Actions::TurnStartAction>(sent[0])->mCurrentTurn, "RecordingTurn");
    EXPECT_EQ(sent[1]->GetClassName(), "OwnerTurnReportAction");
    EXPECT_EQ(sent[1]->mTargetID, "1001");
    // The turn report goes to the server only; a turn without phases does nothing more.
    EXPECT_EQ(world.DigestedClasses(), Strings{"TurnStartAction"});
    EXPECT_FALSE(world.mTurn->IsEnd());
}

TEST(PlayerTurnBaseTest, AnEndedTurnSendsItsEndOnceAndDropsLaterReports) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.Report(ADD_CARD);
    world.DigestAll();
    ASSERT_TRUE(world.mTurn->IsEnd());

    PalaceTest::LogLineCapture log;
    world.Report(ADD_CARD);
    world.Report(NONE, {MakePhaseArgument(a)});
    world.DigestAll();

    EXPECT_EQ(world.DigestedCount("TurnEndAction"), 1);
    EXPECT_EQ(world.mTrace.Count("A.End(OnAddCardAction)"), 1);
    EXPECT_EQ(world.mTrace.Count("Turn.End"), 1);
    EXPECT_TRUE(log.Has(
        "TurnProcess OnAddCardAction: !mIsEnd(False) && isEligibleToProcess(False), CurrentPhase: None"));
}

// A skill or a pile that queues a phase after the turn has ended reaches nobody: the phase is dropped with
// an error line naming it, instead of being kept by a turn that will never start it.
TEST(PlayerTurnBaseTest, APhaseQueuedOnAnEndedTurnIsLoggedAndNeverStarts) {
    TurnWorld world;
    auto a = world.Phase("A", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.Report(ADD_CARD);
    world.DigestAll();
    ASSERT_TRUE(world.mTurn->IsEnd());

    PalaceTest::LogLineCapture log;
    auto late = world.Phase("Late", Events{ADD_CARD});
    world.mTurn->QueueNewPhase(late, true);
    world.Report(ADD_CARD);
    world.DigestAll();

    EXPECT_EQ(world.mTurn->GetCurrentPhase(), nullptr);
    EXPECT_EQ(world.mTrace.Count("Late.Start"), 0);
    EXPECT_TRUE(log.Has({"QueueNewPhase RecordingPhase", "RecordingTurn", "has ended"}));
}

} // namespace
} // namespace TurnTest
