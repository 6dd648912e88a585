#include "engine/match/GameplayManagerBase.h"

#include <gtest/gtest.h>
#include <ostream>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClientTimeRegulator.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;
using PalaceTest::CreateHeadlessInstance;
using PalaceTest::HeadlessInstance;
using PalaceTest::HeadlessOptions;
using PalaceTest::LogLines;
using PalaceTest::ProbeComponent;
using PalaceTest::ProbeEnvelope;
using PalaceTest::SpinUntil;

namespace {

// Every test leaves the registry empty, so each starts from fresh instances.
class ManagerFixture : public ::testing::Test {
protected:
    void TearDown() override { PalaceTest::DeleteHeadlessInstances(); }

    // An instance whose engine thread has not started yet: the test adds its components first.
    std::shared_ptr<HeadlessInstance> Prepare(HeadlessOptions options = {}) {
        options.mStartThread = false;
        return CreateHeadlessInstance(options);
    }

    static ProbeComponent* AddProbe(HeadlessInstance& instance, const std::string& id) {
        return KeyDictHandler::Create<ProbeComponent>(id, &instance);
    }

    // Queues a probe action for local digestion and hands it to the shared lists, as a UI command does.
    static void QueueLocal(HeadlessInstance& instance, const std::string& target, const std::string& label) {
        std::make_shared<Actions::HeadlessProbeAction>(target, &instance, label)->NeedClientDigest();
        instance.GetActionManager()->DispatchThreadActions();
    }

    static std::vector<std::string> Labels(const ProbeComponent& probe) {
        std::vector<std::string> labels;
        for (const auto& record : probe.Records()) {
            labels.push_back(record.mLabel);
        }
        return labels;
    }
};

HeadlessOptions Named(const std::string& id, bool paced = true) {
    HeadlessOptions options;
    options.mID = id;
    options.mPaced = paced;
    return options;
}

// A probe that stays in the update loop and "works" for a while each frame by moving the test clock.
ProbeComponent* AddWorker(HeadlessInstance& instance, int64_t workMS) {
    ProbeComponent* worker = KeyDictHandler::Create<ProbeComponent>("Worker", &instance);
    HeadlessInstance* raw = &instance;
    worker->mOnUpdate = [raw, workMS] {
        raw->Clock().Advance(std::chrono::milliseconds(workMS));
        return false;
    };
    worker->AddToUpdateLoopComponentDict();
    return worker;
}

} // namespace

class GameplayManagerBaseTest : public ManagerFixture {};
class GameplayManagerThreadConcurrency : public ManagerFixture {};

// ---- the frame loop ----

struct FrameCase {
    int32_t mSpeed;
    int64_t mWorkMS;
    int64_t mExpectedSleep;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << "speed " << c.mSpeed << ", " << c.mWorkMS << " ms of work, sleeps " << c.mExpectedSleep;
}

class GameplayManagerFrameConcurrency : public ManagerFixture,
                                        public ::testing::WithParamInterface<FrameCase> {};

// Each frame advances the clock by one tick and then sleeps what is left of 33 ms / speed after the
// frame's work, truncated to whole milliseconds; work longer than the frame leaves no sleep at all.
TEST_P(GameplayManagerFrameConcurrency, AdvancesOneTickPerFrameAndSleepsTheRestOfTheFrame) {
    const FrameCase& c = GetParam();
    HeadlessOptions options;
    options.mGameSpeed = c.mSpeed;
    auto instance = Prepare(options);
    ProbeComponent* worker = AddWorker(*instance, c.mWorkMS);
    instance->Manager().Start();

    ASSERT_TRUE(instance->Clock().RunFrames(5));
    EXPECT_EQ(instance->GetTimeRegulator()->GetTick(), 5);
    EXPECT_EQ(worker->UpdateCount(), 5);
    EXPECT_EQ(instance->Clock().SleepRequests(), std::vector<int64_t>(5, c.mExpectedSleep));
}

INSTANTIATE_TEST_SUITE_P(Speeds, GameplayManagerFrameConcurrency,
                         ::testing::Values(FrameCase{1, 0, 33}, FrameCase{1, 10, 23}, FrameCase{1, 40, 0},
                                           FrameCase{2, 0, 16}, FrameCase{2, 5, 11}, FrameCase{3, 0, 11},
                                           FrameCase{5000, 0, 0}));

TEST_F(GameplayManagerBaseTest, GameSpeedChangesTheFrameLengthOnlyWhenItChanges) {
    auto instance = Prepare();
    GameplayManagerBase& manager = instance->Manager();
    EXPECT_EQ(manager.GetGameSpeed(), 1);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 33.0f);
    manager.SetGameSpeed(2);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 16.5f);
    manager.SetGameSpeed(2);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 16.5f);
    // A speed below 1 would make a frame endless; it counts as 1.
    manager.SetGameSpeed(0);
    EXPECT_EQ(manager.GetGameSpeed(), 1);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 33.0f);
}

TEST_F(GameplayManagerBaseTest, InstanceSettingsGiveTheManagerItsGameSpeed) {
    HeadlessOptions options;
    options.mGameSpeed = 5000;
    auto instance = Prepare(options);
    EXPECT_EQ(instance->Manager().GetGameSpeed(), 5000);
    EXPECT_FLOAT_EQ(instance->Manager().GetRealFrameInMs(), 33.0f / 5000.0f);
}

TEST_F(GameplayManagerThreadConcurrency, GameSpeedChangedBetweenFramesShortensTheNextSleep) {
    auto instance = Prepare();
    instance->Manager().Start();
    ASSERT_TRUE(instance->Clock().RunFrames(2));
    instance->Manager().SetGameSpeed(2);
    ASSERT_TRUE(instance->Clock().RunFrames(2));
    EXPECT_EQ(instance->Clock().SleepRequests(), (std::vector<int64_t>{33, 33, 16, 16}));
}

TEST_F(GameplayManagerBaseTest, FramesWithoutActionsStillTickAndRunTheUpdateLoop) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    probe->mOnUpdate = [] { return false; };
    probe->AddToUpdateLoopComponentDict();
    for (int i = 0; i < 3; ++i) {
        instance->StepFrame();
    }
    EXPECT_EQ(instance->GetTimeRegulator()->GetTick(), 3);
    EXPECT_EQ(probe->UpdateCount(), 3);
}

// The engine's clock measures real-time waits by the frames' time: with 33 ms frames, a 100 ms wait
// that starts between two frames ends on the fourth frame after it.
TEST_F(GameplayManagerThreadConcurrency, RealTimeWaitOnTheEngineClockEndsOnTheFourthFrameAtSpeedOne) {
    auto instance = Prepare();
    instance->Manager().Start();
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    auto* clock = instance->GetClientTimeRegulator();
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        clock->SleepRealTimeMS(100);
        released.store(true);
    });
    ASSERT_TRUE(SpinUntil([&] { return clock->RealTimeWaiterCount() == 1; }));
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(instance->Clock().RunFrames(1));
        EXPECT_EQ(clock->RealTimeWaiterCount(), 1u) << "released on frame " << frame;
    }
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    EXPECT_EQ(clock->RealTimeWaiterCount(), 0u);
    waiter.join();
    EXPECT_TRUE(released.load());
}

// At speed 5000 the engine never sleeps, so its frames take no time; a real-time wait ends once the time
// has really passed, however many frames ran before.
TEST_F(GameplayManagerThreadConcurrency, RealTimeWaitEndsAtItsDeadlineAtSpeed5000) {
    HeadlessOptions options;
    options.mGameSpeed = 5000;
    auto instance = Prepare(options);
    instance->Manager().Start();
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    auto* clock = instance->GetClientTimeRegulator();
    std::thread waiter([&] { clock->SleepRealTimeMS(50); });
    ASSERT_TRUE(SpinUntil([&] { return clock->RealTimeWaiterCount() == 1; }));

    ASSERT_TRUE(instance->Clock().RunFrames(200));
    EXPECT_EQ(clock->RealTimeWaiterCount(), 1u);
    instance->Clock().Advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    EXPECT_EQ(clock->RealTimeWaiterCount(), 0u);
    waiter.join();
    for (int64_t sleep : instance->Clock().SleepRequests()) {
        ASSERT_EQ(sleep, 0);
    }
}

// The same on the system clock: a look-ahead copy's frames spin without sleeping and a real-time wait
// still returns once its time is up.
TEST_F(GameplayManagerThreadConcurrency, RealTimeWaitReturnsOnTheSystemClockAtSpeed5000) {
    auto instance =
        InstanceManager::Create<AIInstance>(InstanceManager::Registry::GAMEPLAY, "LookAhead",
                                            InstanceSettings(5000, InstanceSettings::LoggerType::DUMMY_LOG));
    instance->Start([](IGameplayInstance* i) { return std::make_unique<PalaceTest::TestGameplayManager>(i); },
                    nullptr);
    auto start = std::chrono::steady_clock::now();
    instance->GetTimeRegulator()->SleepRealTimeMS(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GT(instance->GetTimeRegulator()->GetTick(), 1);
}

// ---- digestion ----

TEST_F(GameplayManagerBaseTest, LocalActionsCausedByAReceivedActionAreDigestedBeforeTheNextReceivedOne) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    HeadlessInstance* raw = instance.get();
    probe->OnLabel("R1", [raw](ProbeComponent&, const Actions::EngineActionPtr&) {
        std::make_shared<Actions::HeadlessProbeAction>("P", raw, "L1")->NeedClientDigest();
    });
    // Same sender tick: one group, digested in one pass.
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "R1", 7), "server");
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "R2", 7), "server");
    instance->StepFrame();
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"R1", "L1", "R2"}));
}

TEST_F(GameplayManagerBaseTest, AtMostOneReceivedGroupIsDigestedPerPass) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    // Sender ticks 5, 5, 6 arriving on one receiver tick form two groups.
    for (auto [label, tick] : std::vector<std::pair<std::string, int64_t>>{{"A", 5}, {"B", 5}, {"C", 6}}) {
        instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", label, tick), "server");
    }
    instance->StepFrame();
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"A", "B"}));
    instance->StepFrame();
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"A", "B", "C"}));
}

// A local action queued on the engine thread during digestion waits for the next digestion pass: the
// next frame, or the same frame when the digestion asked for an immediate update.
class ImmediateUpdateTest : public ManagerFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ImmediateUpdateTest, FollowUpLocalActionIsDigestedInTheSameFrameOnlyWithAnImmediateUpdate) {
    bool immediate = GetParam();
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    HeadlessInstance* raw = instance.get();
    probe->OnLabel("A", [raw, immediate](ProbeComponent&, const Actions::EngineActionPtr&) {
        std::make_shared<Actions::HeadlessProbeAction>("P", raw, "B")->NeedClientDigest();
        if (immediate) {
            raw->Manager().DoImmediateUpdate();
        }
    });
    QueueLocal(*instance, "P", "A");
    instance->StepFrame();
    instance->StepFrame();
    ASSERT_EQ(Labels(*probe), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(probe->TickOf("B") - probe->TickOf("A"), immediate ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithout, ImmediateUpdateTest, ::testing::Bool());

// A hit-point change asks for an immediate update: its HPChangeAction is digested in the same frame,
// and the repeated pass also takes the next received group, which would otherwise wait a frame.
class HitPointImmediateUpdateTest : public ManagerFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HitPointImmediateUpdateTest, HitPointChangeRepeatsTheDigestionPassInTheSameFrame) {
    bool changeHitPoints = GetParam();
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    ProbeComponent* hpListener = AddProbe(*instance, "HPListener");
    HP* hp = KeyDictHandler::Create<HP>("Seat_HP", instance.get(), 10);
    instance->GetActionManager()->AddListener<Actions::HPChangeAction>(hpListener);
    probe->OnLabel("G1", [hp, changeHitPoints](ProbeComponent&, const Actions::EngineActionPtr&) {
        if (changeHitPoints) {
            hp->SetValue(7);
        }
    });
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "G1", 5), "server");
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "G2", 6), "server");

    instance->StepFrame();
    int64_t firstFrame = instance->GetTimeRegulator()->GetTick();
    instance->StepFrame();

    EXPECT_EQ(probe->TickOf("G1"), firstFrame);
    EXPECT_EQ(probe->TickOf("G2"), changeHitPoints ? firstFrame : firstFrame + 1);
    if (changeHitPoints) {
        ASSERT_EQ(hpListener->Records().size(), 1u);
        EXPECT_EQ(hpListener->Records()[0].mTick, firstFrame);
        EXPECT_EQ(hp->GetValue(), 7);
    } else {
        EXPECT_TRUE(hpListener->Records().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithout, HitPointImmediateUpdateTest, ::testing::Bool());

TEST_F(GameplayManagerBaseTest, DigestionLogsEachActionWithItsTicks) {
    auto instance = Prepare();
    AddProbe(*instance, "P");
    LogLines log;
    QueueLocal(*instance, "P", "A");
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "R", 12), "server");
    instance->StepFrame();
    EXPECT_TRUE(
        log.Has({"[Headless]", "PendingAction Update  HeadlessProbeAction Target: P. FTK: -1 GTK: 1"}));
    EXPECT_TRUE(log.Has({"PendingAction Update  HeadlessProbeAction Target: P. FTK: 12 GTK: 1"}));
}

// A received envelope comes from outside the process: one that names no action class is reported and
// dropped, and the rest of its group is still digested.
TEST_F(GameplayManagerBaseTest, UnreadableReceivedEnvelopeIsReportedAndDropped) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    QVExceptionWorker::RestException();
    nlohmann::ordered_json bad = ProbeEnvelope("P", "X", 3);
    bad["Action"] = "NoSuchActionAnywhere";
    instance->GetActionManager()->InsertActionDataFromServer(bad, "server");
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "Good", 3), "server");
    instance->StepFrame();
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"Good"}));
    EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
    QVExceptionWorker::RestException();
}

// An envelope that is read but fails while it is applied (here: its target is not registered on this
// instance, as when another seat names a component this one does not know) is reported, raises the error
// flag and is dropped; the engine thread digests the rest of the group and keeps running.
TEST_F(GameplayManagerBaseTest, AReceivedEnvelopeThatFailsWhileAppliedIsReportedAndTheEngineGoesOn) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    ProbeComponent* failing = AddProbe(*instance, "F");
    failing->OnLabel("Boom", [](ProbeComponent&, const Actions::EngineActionPtr&) {
        throw QVException("the rules refuse what another seat sent");
    });
    QVExceptionWorker::RestException();
    LogLines log;
    for (const auto& [target, label] : std::vector<std::pair<std::string, std::string>>{
             {"NoSuchComponent", "Lost"}, {"F", "Boom"}, {"P", "Good"}}) {
        instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope(target, label, 3), "server");
    }
    EXPECT_NO_THROW(instance->StepFrame());
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"Good"}));
    EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
    EXPECT_EQ(log.Count("Dropped a received HeadlessProbeAction that failed while applied"), 2);
    QVExceptionWorker::RestException();

    // And it keeps digesting in later frames.
    instance->GetActionManager()->InsertActionDataFromServer(ProbeEnvelope("P", "Later", 4), "server");
    instance->StepFrame();
    EXPECT_EQ(Labels(*probe), (std::vector<std::string>{"Good", "Later"}));
}

// Only the kinds that a sender hands on to other seats may arrive from outside. A client-internal
// action, a request meant for the server alone (the turn and phase reports among them) and the server's
// own classes are refused before they are created, whether or not the envelope has a "Content".
TEST_F(GameplayManagerBaseTest, ReceivedEnvelopesOfClassesThatNeverLeaveTheirInstanceAreRefused) {
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    const std::vector<std::string> refused{"HPChangeAction", "PlayerTurnProcessAction", "GameArchiveAction",
                                           "PhaseStartAction", "ASMatchInitAction"};
    for (const std::string& name : refused) {
        for (bool withContent : {false, true}) {
            SCOPED_TRACE(name + (withContent ? " with Content" : " without Content"));
            nlohmann::ordered_json envelope = {{"Action", name}, {"Tick", 3}, {"TargetID", "P"}};
            if (withContent) {
                envelope["Content"] = "";
            }
            try {
                (void)EngineActionAPIs::CreateReceivedActionFromJson(envelope, instance.get(), 3);
                ADD_FAILURE() << "created";
            } catch (const QVException& error) {
                EXPECT_NE(std::string(error.what()).find(name + " may not be received"), std::string::npos)
                    << error.what();
            }
            LogLines log;
            instance->GetActionManager()->InsertActionDataFromServer(envelope, "server");
            instance->StepFrame();
            EXPECT_TRUE(log.Has({"Dropped a received action that cannot be read", name})) << name;
            EXPECT_FALSE(log.Has({"PendingAction Update  " + name}));
        }
    }
    // The kinds that do travel are still made.
    for (const char* name : {"HeadlessProbeAction", "CardSelected", "AddCardAction", "CardPileMoveAction"}) {
        EXPECT_TRUE(EngineActionAPIs::IsReceivableActionClass(name)) << name;
    }
    EXPECT_TRUE(Labels(*probe).empty());
    QVExceptionWorker::RestException();
}

// ---- the manager's own actions ----

// The match set-up and the reconnect (its subclass) both reach the rule set's MatchInit.
TEST_F(GameplayManagerBaseTest, MatchInitAndReconnectReachTheRuleSet) {
    auto instance = Prepare();
    const std::string manager = PalaceTest::TestGameplayManager::NAME;
    auto matchInit = std::make_shared<Actions::MatchInitAction>(manager, instance.get());
    auto reconnect = std::make_shared<Actions::ReconnectAction>(manager, instance.get());
    matchInit->NeedClientDigest();
    reconnect->NeedClientDigest();
    instance->GetActionManager()->DispatchThreadActions();
    instance->StepFrame();
    ASSERT_EQ(instance->TestManager()->mMatchInits.size(), 2u);
    EXPECT_EQ(instance->TestManager()->mMatchInits[0], matchInit);
    EXPECT_EQ(instance->TestManager()->mMatchInits[1], reconnect);
}

TEST_F(GameplayManagerBaseTest, PlayerTurnEndCountsTheTurnBeforeTheRuleSetSeesIt) {
    auto instance = Prepare();
    AddProbe(*instance, "Seat1");
    // Addressed to the seat; the manager hears it as a listener.
    std::make_shared<Actions::PlayerTurnEndAction>("Seat1", instance.get())->NeedClientDigest();
    std::make_shared<Actions::PlayerTurnEndAction>("Seat1", instance.get())->NeedClientDigest();
    instance->GetActionManager()->DispatchThreadActions();
    instance->StepFrame();
    EXPECT_EQ(instance->Manager().GetCurrentTurn(), 3);
    EXPECT_EQ(instance->TestManager()->mTurnCountsAtTurnEnd, (std::vector<int32_t>{2, 3}));
}

TEST_F(GameplayManagerBaseTest, PhaseStartMarksTheManagerForARenderUpdate) {
    auto instance = Prepare();
    instance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
    std::make_shared<Actions::PhaseStartAction>("TurnPhaseInfo", instance.get())->NeedClientDigest();
    instance->GetActionManager()->DispatchThreadActions();
    instance->StepFrame();
    EXPECT_TRUE(
        instance->GetKeyDictHandler()->IsInRenderUpdateComponentDict(PalaceTest::TestGameplayManager::NAME));
}

// The result dialog opens GAME_WAIT_RESULT_TIME update passes after the wait starts, counting the pass of
// the frame that started it; 0 opens it in that very pass.
class ResultWaitTest : public ManagerFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { mSaved = QVSettings::GAME_WAIT_RESULT_TIME.load(); }
    void TearDown() override {
        QVSettings::GAME_WAIT_RESULT_TIME.store(mSaved);
        ManagerFixture::TearDown();
    }
    int mSaved = 90;
};

TEST_P(ResultWaitTest, ResultDialogOpensAfterTheConfiguredUpdatePasses) {
    int waitPasses = GetParam();
    QVSettings::GAME_WAIT_RESULT_TIME.store(waitPasses);
    auto instance = Prepare();
    ProbeComponent* probe = AddProbe(*instance, "P");
    HeadlessInstance* raw = instance.get();
    probe->OnLabel("End", [raw](ProbeComponent&, const Actions::EngineActionPtr&) {
        raw->Manager().WaitForShowResult();
    });
    LogLines log;
    QueueLocal(*instance, "P", "End");

    const std::string manager = PalaceTest::TestGameplayManager::NAME;
    for (int frame = 1; frame <= waitPasses; ++frame) {
        instance->StepFrame();
        EXPECT_TRUE(instance->GetKeyDictHandler()->IsInUpdateLoopComponentDict(manager)) << frame;
        EXPECT_FALSE(log.Has({"***** Show GameResultDialog: "})) << "opened on frame " << frame;
    }
    instance->StepFrame();
    EXPECT_FALSE(instance->GetKeyDictHandler()->IsInUpdateLoopComponentDict(manager));
    EXPECT_EQ(log.Matching({"***** Show GameResultDialog: "}).size(), 1u);
    EXPECT_TRUE(log.Has({"***** Trigger WaitForShowResult *****"}));
}

INSTANTIATE_TEST_SUITE_P(Passes, ResultWaitTest, ::testing::Values(0, 1, 3));

TEST_F(GameplayManagerBaseTest, SnapshotBeforeTheCountdownHasNoLastPlayer) {
    auto instance = Prepare();
    EXPECT_EQ(instance->Manager().ToJsonData().dump(),
              R"({"RandSeed":1,"CurrentTurnCount":1,"CountdownLastPlayer":"","PlayerList":[]})");
}

TEST_F(GameplayManagerBaseTest, CardDeckBeforeMatchInitialisationIsNullAndLogged) {
    auto instance = Prepare();
    LogLines log;
    EXPECT_EQ(instance->Manager().GetCardDeck(), nullptr);
    EXPECT_TRUE(log.Has({"[Headless][ERROR]", "mCardDeck is null!"}));
}

TEST_F(GameplayManagerBaseTest, OwnerSearchWithNoSeatsFindsNoneAndStoresNothing) {
    auto instance = Prepare();
    EXPECT_EQ(instance->Manager().GetOwner(), nullptr);
    EXPECT_EQ(instance->Manager().GetStarter(), nullptr);
    EXPECT_TRUE(instance->Manager().GetOtherPlayers(nullptr).empty());
}

// ---- the engine thread ----

TEST_F(GameplayManagerThreadConcurrency, StartTwiceIsRefused) {
    auto instance = Prepare();
    instance->Manager().Start();
    try {
        instance->Manager().Start();
        FAIL() << "a second Start was accepted";
    } catch (const QVException& failure) {
        EXPECT_STREQ(failure.what(), "mThread has already been inited!");
    }
    EXPECT_EQ(instance->TestManager()->mStatsInits, 1);
}

TEST_F(GameplayManagerThreadConcurrency, EngineThreadIsMappedToItsInstanceUntilDeleted) {
    auto instance = CreateHeadlessInstance(Named("Mapped"));
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    int32_t threadID = instance->Manager().GetEngineThreadManagedID();
    ASSERT_NE(threadID, 0);
    EXPECT_EQ(InstanceManager::GetThreadInstance(threadID), instance.get());

    InstanceManager::DeleteGPInstance("Mapped");
    EXPECT_EQ(InstanceManager::GetThreadInstance(threadID), nullptr);
    EXPECT_TRUE(instance->Manager().IsShutDown());
    EXPECT_FALSE(instance->Manager().HasThread());
}

// Delete requests stop on the engine thread, which ends its frame sleep at once, and joins it. It then
// empties the registry (static components stay), resets the clock and releases every thread waiting on it.
TEST_F(GameplayManagerThreadConcurrency, DeleteStopsTheSleepingEngineAndReleasesWaiters) {
    auto instance = CreateHeadlessInstance(Named("Stopped"));
    KeyDictHandler::Create<ProbeComponent>("P", instance.get());
    ASSERT_TRUE(instance->Clock().RunFrames(3));
    auto* clock = instance->GetClientTimeRegulator();
    std::thread waiter([clock] { clock->SleepTick(1000000); });
    ASSERT_TRUE(SpinUntil([&] { return clock->TickWaiterCount() == 1; }));

    InstanceManager::DeleteGPInstance("Stopped");
    waiter.join();
    EXPECT_EQ(clock->GetTick(), 0);
    EXPECT_EQ(instance->Clock().FramesFinished(), 3);
    EXPECT_FALSE(instance->GetKeyDictHandler()->IsRegistered("P"));
    EXPECT_FALSE(instance->GetKeyDictHandler()->IsRegistered(PalaceTest::TestGameplayManager::NAME));
}

TEST_F(GameplayManagerThreadConcurrency, EngineHoldsTheEngineStateLockForItsWorkButNotWhileSleeping) {
    HeadlessOptions options;
    options.mStartThread = false;
    auto instance = CreateHeadlessInstance(options);
    std::atomic<bool> heldDuringWork{false};
    ProbeComponent* probe = KeyDictHandler::Create<ProbeComponent>("P", instance.get());
    probe->mOnUpdate = [&] {
        // Asked from another thread while the engine runs its update loop.
        bool free = std::async(std::launch::async, [&] {
                        EngineStateGuard probe(instance.get(), std::defer_lock);
                        return probe.TryLock();
                    }).get();
        heldDuringWork.store(!free);
        return true;
    };
    probe->AddToUpdateLoopComponentDict();
    instance->Manager().Start();
    ASSERT_TRUE(instance->Clock().RunFrames(2));
    EXPECT_TRUE(heldDuringWork.load());

    // Parked in its sleep, the engine holds nothing: another thread takes the lock and the engine cannot
    // finish a frame until it is given back.
    EngineStateGuard held(instance.get());
    instance->Clock().GrantFrames(1);
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    EXPECT_EQ(instance->Clock().FramesFinished(), 2);
    held.Unlock();
    EXPECT_TRUE(instance->Clock().WaitForFrames(3));
}

// An exception from digestion ends the engine thread with a report; the instance stays registered and
// Delete still joins the ended thread.
TEST_F(GameplayManagerThreadConcurrency, ActionForAnUnknownTargetEndsTheEngineThreadWithAReport) {
    QVExceptionWorker::RestException();
    auto instance = CreateHeadlessInstance(Named("Failing", false));
    std::make_shared<Actions::HeadlessProbeAction>("Nobody", instance.get(), "X")->NeedClientDigest();
    instance->GetActionManager()->DispatchThreadActions();
    ASSERT_TRUE(SpinUntil([] {
        return QVExceptionWorker::PeekException().mQVExceptionMessage.find(
                   "Nobody does not exist in registeredPropertyDict. Timing is wrong!") != std::string::npos;
    }));
    EXPECT_NE(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "Failing"), nullptr);
    InstanceManager::DeleteGPInstance("Failing");
    EXPECT_FALSE(instance->Manager().HasThread());
    QVExceptionWorker::RestException();
}

// The registry drops its reference on delete; a thread that still holds the instance keeps every service
// it uses alive, and the instance is freed only when that thread lets go (the ASan build checks it).
TEST_F(GameplayManagerThreadConcurrency, DeletedInstanceStaysUsableForAThreadThatStillHoldsIt) {
    auto instance = CreateHeadlessInstance(Named("Held"));
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    std::weak_ptr<HeadlessInstance> watch = instance;
    std::atomic<bool> usedAfterDelete{false};
    std::thread holder([held = instance, &usedAfterDelete]() mutable {
        // Released by the deletion's clock reset.
        held->GetTimeRegulator()->SleepTick(1000000);
        {
            GameplayEngine::EngineStateGuard engineState(held->GetEngineStateLock());
            held->GetLogger()->Info("still here after the delete");
            // Only static components stay registered through a delete.
            bool onlyStatic = true;
            KeyDictHandler* registry = held->GetKeyDictHandler();
            for (const std::string& id : registry->RegisteredComponentIDs()) {
                onlyStatic = onlyStatic && registry->GetRegisteredComponent(id)->GetIsStatic();
            }
            usedAfterDelete.store(onlyStatic &&
                                  !registry->IsRegistered(PalaceTest::TestGameplayManager::NAME) &&
                                  held->GetTimeRegulator()->GetTick() == 0 &&
                                  held->GetActionManager()->GetClientActions().empty());
        }
        held.reset();
    });
    ASSERT_TRUE(SpinUntil([&] { return instance->GetClientTimeRegulator()->TickWaiterCount() == 1; }));
    instance.reset();

    InstanceManager::DeleteGPInstance("Held");
    EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "Held"), nullptr);
    holder.join();
    EXPECT_TRUE(usedAfterDelete.load());
    EXPECT_TRUE(watch.expired());
}

// An instance dropped by every holder without a delete still stops its engine before its services go.
TEST_F(GameplayManagerThreadConcurrency, InstanceDroppedWithoutDeleteStopsItsEngineFirst) {
    auto clock = std::make_shared<PalaceTest::ManualFrameClock>(false);
    auto instance = std::make_shared<HeadlessInstance>("Unregistered", InstanceSettings(), clock);
    instance->Start();
    ASSERT_TRUE(clock->WaitForFrames(10));
    instance.reset();
    int64_t frames = clock->FramesFinished();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::yield();
    }
    EXPECT_EQ(clock->FramesFinished(), frames);
}

// ---- the idle wait on the system clock ----

namespace {

// A look-ahead-speed instance on the system clock, whose loop may block when a frame leaves nothing to
// do. The idle wait's bound is off for the test's length, so a wake-up that a way of queueing work forgot
// would hang the test's bounded wait instead of hiding behind the bound.
class EngineIdleWaitConcurrency : public ManagerFixture {
protected:
    void SetUp() override {
        mBoundBefore = SettingKeys::IDLE_WAIT_BOUND_MS.Read();
        SetBound(0);
        mInstance = InstanceManager::Create<AIInstance>(
            InstanceManager::Registry::GAMEPLAY, "IdleEngine",
            InstanceSettings(5000, InstanceSettings::LoggerType::DUMMY_LOG));
        mProbe = KeyDictHandler::Create<ProbeComponent>("P", mInstance.get());
    }
    void TearDown() override {
        ManagerFixture::TearDown();
        mInstance.reset();
        SetBound(mBoundBefore);
    }
    static void SetBound(int milliseconds) {
        SettingsReader::AddExtraSettings("IDLE_WAIT_BOUND_MS," + std::to_string(milliseconds) + "\n", "Test");
    }

    void Start() {
        mInstance->Start(
            [](IGameplayInstance* i) { return std::make_unique<PalaceTest::TestGameplayManager>(i); },
            nullptr);
    }
    // Queues a probe action from the test thread, as a UI command does.
    void Queue(const std::string& label) {
        std::make_shared<Actions::HeadlessProbeAction>("P", mInstance.get(), label)->NeedClientDigest();
        mInstance->GetActionManager()->DispatchThreadActions();
    }
    bool Digested(const std::string& label) const {
        for (const auto& record : mProbe->Records()) {
            if (record.mLabel == label) {
                return true;
            }
        }
        return false;
    }
    uint64_t Frames() const { return mInstance->GetGameplayManager()->GetFrameCount(); }

    int mBoundBefore = 100;
    std::shared_ptr<AIInstance> mInstance;
    ProbeComponent* mProbe = nullptr;
};

} // namespace

// While a thread waits 50 ms of real time and nothing else is queued, the engine runs the frame that
// takes the wait in and the one that releases it, not the thousands an engine polling at speed 5000 would.
TEST_F(EngineIdleWaitConcurrency, AnIdleEngineRunsNoFramesWhileAThreadWaitsInRealTime) {
    Start();
    Queue("First");
    ASSERT_TRUE(SpinUntil([&] { return Digested("First"); }));
    const uint64_t before = Frames();
    const int64_t tickBefore = mInstance->GetTimeRegulator()->GetTick();
    mInstance->GetTimeRegulator()->SleepRealTimeMS(50);
    EXPECT_LT(Frames() - before, 20u);
    // The tick went on as if the frames had run: 50 ms are over 7000 frames of 33/5000 ms.
    EXPECT_GT(mInstance->GetTimeRegulator()->GetTick() - tickBefore, 1000);
}

// Every way work reaches a blocked engine wakes it: an action handed over by another thread, a received
// envelope, a tick wait, a component entering the update loop, and what the engine thread queued for
// itself while digesting (it sits in the thread's own pending list until the next frame).
TEST_F(EngineIdleWaitConcurrency, EveryWayWorkArrivesWakesTheBlockedEngine) {
    AIInstance* raw = mInstance.get();
    mProbe->OnLabel("Self", [raw](ProbeComponent&, const Actions::EngineActionPtr&) {
        // Queued on the engine thread during digestion, with no immediate update asked for.
        std::make_shared<Actions::HeadlessProbeAction>("P", raw, "SelfFollowUp")->NeedClientDigest();
    });
    std::atomic<int> updates{0};
    mProbe->mOnUpdate = [&updates] { return updates.fetch_add(1) >= 2; };
    Start();

    Queue("Handed");
    ASSERT_TRUE(SpinUntil([&] { return Digested("Handed"); }));

    mInstance->GetActionManager()->InsertActionDataFromServer(PalaceTest::ProbeEnvelope("P", "Received", 1),
                                                              "server");
    EXPECT_TRUE(SpinUntil([&] { return Digested("Received"); }));

    Queue("Self");
    EXPECT_TRUE(SpinUntil([&] { return Digested("SelfFollowUp"); }));

    auto sleeper = std::async(std::launch::async, [&] { mInstance->GetTimeRegulator()->SleepTick(3); });
    EXPECT_EQ(sleeper.wait_for(std::chrono::seconds(20)), std::future_status::ready);

    mProbe->AddToUpdateLoopComponentDict();
    EXPECT_TRUE(SpinUntil([&] { return updates.load() >= 3; }));
    EXPECT_TRUE(SpinUntil([&] { return mInstance->GetKeyDictHandler()->UpdateLoopComponentCount() == 0; }));
}

// A stop ends an engine blocked on an empty frame at once.
TEST_F(EngineIdleWaitConcurrency, DeleteEndsABlockedEngine) {
    Start();
    Queue("First");
    ASSERT_TRUE(SpinUntil([&] { return Digested("First"); }));
    InstanceManager::DeleteGPInstance(mInstance->GetID());
    EXPECT_TRUE(mInstance->GetGameplayManager() == nullptr || mInstance->GetGameplayManager()->IsShutDown());
}
