#include "engine/turns/AISupportThread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/TurnActions.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/match/TBCommand.h"
#include "tests/engine/turns/TurnTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace TurnTest {
namespace {

using Events = TurnBindFunctionSet;
using Statuses = std::vector<int32_t>;

constexpr TurnBindFunctions ADD_CARD = TurnBindFunctions::OnAddCardAction;
constexpr TurnBindFunctions SKIP_SKILL = TurnBindFunctions::OnSkipSkill;

const int64_t BEFORE_TICKS = QVThread::GameSleepTicks(TurnPhaseBase::AI_SUPPORT_WAIT_BEFORE_MS, 1);
const int64_t AFTER_TICKS = QVThread::GameSleepTicks(TurnPhaseBase::AI_SUPPORT_WAIT_AFTER_MS, 1);

constexpr int32_t CONNECTED = TurnOwnerAccess::STATUS_CONNECTED;
constexpr int32_t AI_SUPPORT = TurnOwnerAccess::STATUS_AI_SUPPORT;
constexpr int32_t AI_TIMEOUT = TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT;
constexpr int32_t DISCONNECTED = 2;

// What a support routine does for each click: it asks the phase for the UI commands (refused once the
// run is stopped) and makes the action the click would make, handed over at once as a command does.
void IssueCommand(TurnWorld& world, const TurnPhaseBase& phase, const std::string& label) {
    (void)phase.GetUICommands();
    world.mTrace.Add(label);
    auto click = std::make_shared<Actions::PlayerDirectTurnEndAction>(world.mSeat->mID, &world.mInstance);
    click->NeedClientDigest();
    world.mInstance.Queues().DispatchThreadActions();
}

// Lets the support run sleep through its wait before the play, then through the wait after it.
void RunWaitBefore(TurnWorld& world, size_t sleepNumber) {
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(sleepNumber));
    world.mInstance.Gate().Advance(BEFORE_TICKS);
}

TEST(TurnPhaseAISupportConcurrency, APhaseGetsOneSupportThreadThatIsNeverRestarted) {
    TurnWorld world;
    world.mSeat->mStatus.store(AI_SUPPORT);
    auto a = world.Supported("A", Events{ADD_CARD});
    a->mOnSupport = [&](PlayerBase*) { IssueCommand(world, *a, "A.Click"); };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    ASSERT_TRUE(a->HasAISupportThread());

    RunWaitBefore(world, 1);
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(2));
    EXPECT_EQ(world.mInstance.Gate().Requests(), (std::vector<int64_t>{BEFORE_TICKS, AFTER_TICKS}));
    // The run is mapped to its instance, on a thread of its own.
    const int32_t threadID = a->mSupportThreadID.load();
    EXPECT_NE(threadID, QVThread::GetManagedThreadID());
    EXPECT_EQ(InstanceManager::GetThreadInstance(threadID), &world.mInstance);
    world.DigestAll();
    EXPECT_EQ(world.DigestedCount("PlayerDirectTurnEndAction"), 1);

    world.mInstance.Gate().Advance(AFTER_TICKS);
    ASSERT_TRUE(Eventually([&] { return !a->IsAISupportThreadRunning(); }));
    EXPECT_TRUE(a->HasAISupportThread());

    // Finished is not gone: a second request starts nothing.
    world.mTurn->TurnAISupport();
    world.mSeat->RequestAISupport(world.mSeat->Pointer());
    EXPECT_EQ(a->mSupportRuns.load(), 1);
    EXPECT_EQ(world.mInstance.Gate().Requests().size(), 2u);
    // Under AISupport the run leaves the status alone.
    EXPECT_EQ(world.mSeat->StatusWrites(), Statuses{});

    world.Report(ADD_CARD);
    world.DigestAll();
    EXPECT_FALSE(a->HasAISupportThread());
    EXPECT_EQ(InstanceManager::GetThreadInstance(threadID), nullptr);
    // An ended phase is not supported again.
    world.mTurn->TurnAISupport();
    a->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    EXPECT_FALSE(a->HasAISupportThread());
}

// A time-out asks for support while the seat is present: the run shows the seat as AITimeoutSupport for
// its length and puts the previous status back after its commands; a seat on AISupport keeps it.
struct StatusCase {
    const char* mName;
    int32_t mStatusBefore;
    int32_t mStatusDuringRun;
    Statuses mWrites;
};

void PrintTo(const StatusCase& value, std::ostream* out) {
    *out << value.mName;
}

class SupportRunStatusConcurrency : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SupportRunStatusConcurrency, TheRunRestoresTheStatusItFound) {
    const StatusCase& c = GetParam();
    TurnWorld world;
    world.mSeat->mStatus.store(c.mStatusBefore);
    auto a = world.Supported("A", Events{ADD_CARD});
    int32_t statusWhilePlaying = -1;
    a->mOnSupport = [&](PlayerBase*) { statusWhilePlaying = world.mSeat->mStatus.load(); };

    a->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    RunWaitBefore(world, 1);
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(2));
    EXPECT_EQ(world.mSeat->mStatus.load(), c.mStatusDuringRun);
    world.mInstance.Gate().Advance(AFTER_TICKS);
    ASSERT_TRUE(Eventually([&] { return !a->IsAISupportThreadRunning(); }));

    EXPECT_EQ(statusWhilePlaying, c.mStatusDuringRun);
    EXPECT_EQ(world.mSeat->mStatus.load(), c.mStatusBefore);
    EXPECT_EQ(world.mSeat->StatusWrites(), c.mWrites);
    // A run that changed nothing keeps what it saved; one that changed the status gave it back.
    EXPECT_EQ(a->GetCachedOwnerStatus(),
              c.mWrites.empty() ? c.mStatusBefore : TurnOwnerAccess::STATUS_INVALID);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupportRunStatusConcurrency,
    ::testing::Values(StatusCase{"Connected", CONNECTED, AI_TIMEOUT, {AI_TIMEOUT, CONNECTED}},
                      StatusCase{"Disconnected", DISCONNECTED, AI_TIMEOUT, {AI_TIMEOUT, DISCONNECTED}},
                      StatusCase{"AISupport", AI_SUPPORT, AI_SUPPORT, {}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.mName; });

// A support routine that fails (no card it could play, say) is reported, and the seat is not left on
// AITimeoutSupport, where its own player's commands would be refused for the rest of the phase.
TEST(TurnPhaseAISupportConcurrency, AFailedRunIsReportedAndGivesTheStatusBack) {
    TurnWorld world;
    auto a = world.Supported("A", Events{ADD_CARD});
    a->mOnSupport = [](PlayerBase*) { throw std::runtime_error("nothing to play"); };
    PalaceTest::LogLineCapture log;

    a->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    RunWaitBefore(world, 1);
    ASSERT_TRUE(Eventually([&] { return !a->IsAISupportThreadRunning(); }));

    EXPECT_TRUE(log.Has("PhaseAISupport SupportedPhase failed: nothing to play"));
    EXPECT_EQ(world.mSeat->mStatus.load(), CONNECTED);
    EXPECT_EQ(world.mSeat->StatusWrites(), (Statuses{AI_TIMEOUT, CONNECTED}));
}

TEST(TurnPhaseAISupportConcurrency, APhaseEndingWhileItsRunWaitsStopsItAndNothingMoreIsIssued) {
    TurnWorld world;
    auto a = world.Supported("A", Events{ADD_CARD});
    a->mOnSupport = [&](PlayerBase*) { IssueCommand(world, *a, "A.Click"); };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.mSeat->RequestAISupport(world.mSeat->Pointer());
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(1));
    EXPECT_EQ(world.mSeat->mStatus.load(), AI_TIMEOUT);

    world.Report(ADD_CARD);
    world.DigestAll();

    // The engine side stopped the run and put the status back; the run itself did nothing further.
    EXPECT_FALSE(a->HasAISupportThread());
    EXPECT_TRUE(a->IsAISupportThreadForceReset());
    EXPECT_EQ(world.mSeat->mStatus.load(), CONNECTED);
    AISupportThread::JoinStoppedThreads();
    world.mInstance.Gate().Advance(BEFORE_TICKS + AFTER_TICKS);
    world.DigestAll();
    EXPECT_EQ(a->mSupportRuns.load(), 0);
    EXPECT_EQ(world.DigestedCount("PlayerDirectTurnEndAction"), 0);
    EXPECT_EQ(world.mSeat->StatusWrites(), (Statuses{AI_TIMEOUT, CONNECTED}));
}

TEST(TurnPhaseAISupportConcurrency, ARunStoppedBetweenTwoCommandsIssuesOnlyTheFirst) {
    TurnWorld world;
    auto a = world.Supported("A", Events{ADD_CARD});
    a->mOnSupport = [&](PlayerBase*) {
        IssueCommand(world, *a, "A.Click1");
        QVThread::GameSleep(TurnPhaseBase::AI_SUPPORT_WAIT_AFTER_MS, &world.mInstance);
        IssueCommand(world, *a, "A.Click2");
    };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.mSeat->RequestAISupport(world.mSeat->Pointer());
    RunWaitBefore(world, 1);
    // The routine sleeps between its two clicks.
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(2));

    world.Report(ADD_CARD);
    world.DigestAll();
    AISupportThread::JoinStoppedThreads();
    world.mInstance.Gate().Advance(10 * AFTER_TICKS);
    world.DigestAll();

    EXPECT_EQ(world.mTrace.Count("A.Click1"), 1);
    EXPECT_EQ(world.mTrace.Count("A.Click2"), 0);
    EXPECT_EQ(world.DigestedCount("PlayerDirectTurnEndAction"), 1);
    EXPECT_EQ(world.mSeat->StatusWrites(), (Statuses{AI_TIMEOUT, CONNECTED}));
}

// A phase suspended while its run still waits is supported again when it resumes; one whose run had
// already finished is not.
class SuspendedSupportConcurrency : public ::testing::TestWithParam<bool> {};

TEST_P(SuspendedSupportConcurrency, ResumingRestartsOnlyARunThatWasStopped) {
    const bool finishedBeforeSuspension = GetParam();
    TurnWorld world;
    world.mSeat->mStatus.store(AI_SUPPORT);
    auto a = world.Supported("A", Events{ADD_CARD});
    auto x = world.Phase("X", Events{SKIP_SKILL});
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    if (finishedBeforeSuspension) {
        RunWaitBefore(world, 1);
        ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(2));
        world.mInstance.Gate().Advance(AFTER_TICKS);
        ASSERT_TRUE(Eventually([&] { return !a->IsAISupportThreadRunning(); }));
    } else {
        // Still in its wait before the play.
        ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(1));
    }

    world.mTurn->InsertNewPhase(x, true);
    EXPECT_FALSE(a->HasAISupportThread());
    EXPECT_EQ(a->IsAISupportThreadForceReset(), !finishedBeforeSuspension);
    world.Report(SKIP_SKILL);
    world.DigestAll();
    ASSERT_EQ(world.mTurn->GetCurrentPhase(), a);

    EXPECT_EQ(a->HasAISupportThread(), !finishedBeforeSuspension);
    if (!finishedBeforeSuspension) {
        RunWaitBefore(world, 2);
        ASSERT_TRUE(Eventually([&] { return a->mSupportRuns.load() == 1; }));
    }
    EXPECT_EQ(a->mSupportRuns.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuspendedSupportConcurrency, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("RunFinished") : std::string("RunWaiting");
                         });

// ---- lifetimes ----

TEST(TurnPhaseAISupportConcurrency, ATurnDestroyedWhileARunWaitsStopsTheRunFirst) {
    TurnWorld world;
    world.mSeat->mStatus.store(AI_SUPPORT);
    auto a = world.Supported("A", Events{ADD_CARD});
    std::weak_ptr<SupportedPhase> watched = a;
    world.mTurn->QueueNewPhase(a, false);
    a.reset();
    world.mTurn->TurnStart();
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(1));

    world.mSeat->mTurn.store(nullptr);
    world.mTurn.reset();

    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(world.mInstance.Gate().WaitForNoSleeper());
}

TEST(TurnPhaseAISupportConcurrency, ARunThatHoldsTheLastReferenceToItsPhaseEndsCleanly) {
    TurnWorld world;
    auto a = world.Supported("A", Events{ADD_CARD});
    std::weak_ptr<SupportedPhase> watched = a;
    a->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    a.reset();
    EXPECT_FALSE(watched.expired());

    RunWaitBefore(world, 1);
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(2));
    world.mInstance.Gate().Advance(AFTER_TICKS);

    // The phase goes with the run's last step, on the run's own thread, which cannot join itself.
    ASSERT_TRUE(Eventually([&] { return watched.expired(); }));
    // The weak reference expires as the phase's destructor begins; the run hands itself over to be
    // joined from inside that destructor, a moment later.
    ASSERT_TRUE(Eventually([] { return AISupportThread::StoppedThreadCount() > 0u; }));
    AISupportThread::JoinStoppedThreads();
    EXPECT_EQ(AISupportThread::StoppedThreadCount(), 0u);
    EXPECT_EQ(world.mSeat->StatusWrites(), (Statuses{AI_TIMEOUT, CONNECTED}));
}

// At an instance's teardown the runs of that instance are stopped and waited for before its seats go;
// the runs of other instances go on.
TEST(TurnPhaseAISupportConcurrency, TeardownStopsTheRunsOfItsOwnInstanceOnly) {
    TurnWorld world;
    GatedInstance other;
    auto a = world.Supported("A", Events{ADD_CARD});
    auto b = std::make_shared<SupportedPhase>(&other, world.mTrace, "B", Events{ADD_CARD});
    a->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    b->PhaseAISupportWrap(world.mSeat->Pointer(), false);
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(1));
    ASSERT_TRUE(other.Gate().WaitForSleep(1));

    AISupportThread::StopThreadsOf(&world.mInstance);

    EXPECT_FALSE(a->IsAISupportThreadRunning());
    EXPECT_TRUE(b->IsAISupportThreadRunning());
    other.Gate().Advance(BEFORE_TICKS);
    ASSERT_TRUE(other.Gate().WaitForSleep(2));
    other.Gate().Advance(AFTER_TICKS);
    ASSERT_TRUE(Eventually([&] { return !b->IsAISupportThreadRunning(); }));
    EXPECT_EQ(a->mSupportRuns.load(), 0);
    EXPECT_EQ(b->mSupportRuns.load(), 1);
    b.reset();
}

// The engine thread ends phases while it holds the engine-state mutex, and a run may be waiting for that
// very mutex (its command reads engine state). Stopping the run must not wait for it then; once the
// mutex is free, the run's command is refused.
TEST(TurnPhaseAISupportConcurrency, StoppingARunThatWaitsForTheEngineLockNeverBlocksTheEngine) {
    TurnWorld world;
    PalaceTest::TestGameplayManager manager(&world.mInstance);
    world.mInstance.SetGameplayManager(&manager);
    struct Uninstall {
        TurnWorld& mWorld;
        ~Uninstall() { mWorld.mInstance.SetGameplayManager(nullptr); }
    } uninstall{world};
    auto a = world.Supported("A", Events{ADD_CARD});
    std::atomic<bool> reachedLock{false};
    a->mOnSupport = [&](PlayerBase*) {
        reachedLock.store(true);
        AISupportThread::RunEngineStep(&world.mInstance.OwnEngineStateLock(),
                                       [&] { IssueCommand(world, *a, "A.Click"); });
    };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.mSeat->RequestAISupport(world.mSeat->Pointer());

    {
        GameplayEngine::EngineStateGuard engineState(&world.mInstance.OwnEngineStateLock());
        RunWaitBefore(world, 1);
        ASSERT_TRUE(Eventually([&] { return reachedLock.load(); }));
        world.Report(ADD_CARD);
        world.DigestAll();
        EXPECT_FALSE(a->HasAISupportThread());
        EXPECT_EQ(AISupportThread::StoppedThreadCount(), 1u);
        EXPECT_EQ(world.mSeat->mStatus.load(), CONNECTED);
    }
    AISupportThread::JoinStoppedThreads();
    world.DigestAll();

    EXPECT_EQ(world.mTrace.Count("A.Click"), 0);
    EXPECT_EQ(world.DigestedCount("PlayerDirectTurnEndAction"), 0);
    EXPECT_EQ(world.mSeat->StatusWrites(), (Statuses{AI_TIMEOUT, CONNECTED}));
}

// A step that waits for the engine lock inside RunStep breaks the rule that steps never wait; stopping
// its run must still not hang the engine thread that holds the lock.
TEST(TurnPhaseAISupportConcurrency, AStepWaitingForTheEngineLockCannotHangTheStop) {
    TurnWorld world;
    PalaceTest::TestGameplayManager manager(&world.mInstance);
    world.mInstance.SetGameplayManager(&manager);
    struct Uninstall {
        TurnWorld& mWorld;
        ~Uninstall() { mWorld.mInstance.SetGameplayManager(nullptr); }
    } uninstall{world};
    auto a = world.Supported("A", Events{ADD_CARD});
    std::atomic<bool> inStep{false};
    a->mOnSupport = [&](PlayerBase*) {
        AISupportThread::RunStep([&] {
            inStep.store(true);
            GameplayEngine::EngineStateGuard engineState(&world.mInstance.OwnEngineStateLock());
        });
    };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();
    world.mSeat->RequestAISupport(world.mSeat->Pointer());

    PalaceTest::LogLineCapture log;
    {
        GameplayEngine::EngineStateGuard engineState(&world.mInstance.OwnEngineStateLock());
        RunWaitBefore(world, 1);
        ASSERT_TRUE(Eventually([&] { return inStep.load(); }));
        world.Report(ADD_CARD);
        world.DigestAll();
        EXPECT_FALSE(a->HasAISupportThread());
    }
    AISupportThread::JoinStoppedThreads();

    EXPECT_TRUE(log.Has("A computer-support step held its lock past a stop request"));
    EXPECT_EQ(world.mSeat->mStatus.load(), CONNECTED);
}

// A story response command that runs a function when digested, as a scripted click does on the worker.
class FunctionCommand : public TBCommand {
public:
    explicit FunctionCommand(std::function<void()> body)
        : TBCommand(nlohmann::ordered_json::object(), 0), mBody(std::move(body)) {}
    void Parse() override {}
    void Digest() override { mBody(); }

private:
    std::function<void()> mBody;
};

// A script's last command starts the next phase, which asks for support while the story worker still
// counts as busy. The request is kept and made again once the script goes idle, so the phase is played
// instead of waiting for ever; a phase that ended meanwhile is not supported.
TEST(TurnPhaseAISupportConcurrency, SupportRefusedWhileAScriptRunsIsAskedAgainWhenTheScriptGoesIdle) {
    TurnWorld world(true);
    StoryJsonParser parser(&world.mInstance);
    world.mInstance.SetStoryJsonParser(&parser);
    auto next = world.Supported("Next", std::nullopt);
    auto gone = world.Supported("Gone", std::nullopt);
    std::atomic<bool> busyWhenAsked{false};
    auto trigger = std::make_shared<ConditionalActionCommandList>();
    trigger->mTargetPhase = "Scripted";
    trigger->mResponseList.push_back(std::make_shared<FunctionCommand>([&] {
        next->PhaseAISupportWrap(world.mSeat->Pointer(), false);
        gone->PhaseAISupportWrap(world.mSeat->Pointer(), false);
        busyWhenAsked.store(parser.HasActiveActions() && !next->HasAISupportThread() &&
                            parser.DeferredRequestCount() == 2);
        gone->PhaseEndWrap(TurnBindFunctions::None, world.mSeat->Pointer(), {});
    }));
    ConditionalActionCommandLists triggers{trigger};
    parser.InitAndStart(&triggers);
    ASSERT_TRUE(parser.RunAutoPhaseActions("Scripted"));
    // The worker sleeps before its command.
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(1));
    world.mInstance.Gate().Advance(1000);

    ASSERT_TRUE(Eventually([&] { return next->HasAISupportThread(); }));
    EXPECT_TRUE(busyWhenAsked.load());
    EXPECT_EQ(parser.DeferredRequestCount(), 0);
    RunWaitBefore(world, 2);
    ASSERT_TRUE(world.mInstance.Gate().WaitForSleep(3));
    world.mInstance.Gate().Advance(AFTER_TICKS);
    ASSERT_TRUE(Eventually([&] { return !next->IsAISupportThreadRunning(); }));
    EXPECT_EQ(next->mSupportRuns.load(), 1);
    EXPECT_FALSE(gone->HasAISupportThread());
    EXPECT_EQ(gone->mSupportRuns.load(), 0);
    parser.Reset();
    world.mInstance.SetStoryJsonParser(nullptr);
}

} // namespace
} // namespace TurnTest
