/*
 * Checks how a gameplay instance is put together and taken down: its services, logger, shared
 * instructor, manager, lock and engine thread. Most tests build a headless instance without a
 * thread and step it by hand, while others go through InstanceManager and start a computer or
 * human instance with a test manager. The instance registry and the table of manager factories
 * outlive a single test, so the fixture deletes instances and each test that swaps a factory puts
 * the saved one back.
 */
#include "engine/match/GameplayInstance.h"

#include <gtest/gtest.h>
#include <ostream>

#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ComponentProxy.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDebugRender.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/ClientTimeRegulator.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/turns/TurnPhaseInfoComponent.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;
using PalaceTest::CreateHeadlessInstance;
using PalaceTest::HeadlessOptions;
using PalaceTest::TestGameplayManager;

namespace {

// The returned function captures nothing and makes a new manager for whichever instance it is
// given, so one factory can serve several instances.
GameplayManagerFactory TestManagerFactory() {
    return [](IGameplayInstance* instance) { return std::make_unique<TestGameplayManager>(instance); };
}

class GameplayInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first instance loads the skill table through the shipped data folder.
        CreateHeadlessInstance(Stepped("Loader"));
        // The loader has done its work by now; it is deleted so that the test body starts with
        // instances of its own.
        InstanceManager::DeleteGPInstance();
    }
    void TearDown() override { InstanceManager::DeleteGPInstance(); }

    // Options for an instance whose thread is not started, so a test decides when a frame runs by
    // calling StepFrame.
    static HeadlessOptions
    Stepped(const std::string& id,
            InstanceSettings::LoggerType logger = InstanceSettings::LoggerType::FULL_LOG) {
        HeadlessOptions options;
        options.mID = id;
        options.mLogger = logger;
        options.mStartThread = false;
        return options;
    }
};

// Adds nothing to the fixture, but the separate suite name lets a gtest filter select or leave out
// these tests as a group.
class GameplayInstanceConcurrency : public GameplayInstanceTest {};

} // namespace

TEST_F(GameplayInstanceTest, EveryServiceOfTheInstanceBelongsToIt) {
    auto instance = CreateHeadlessInstance(Stepped("Services"));
    // Fatal checks come first because later lines call through some of these pointers.
    ASSERT_NE(instance->GetActionManager(), nullptr);
    ASSERT_NE(instance->GetKeyDictHandler(), nullptr);
    ASSERT_NE(instance->GetTimeRegulator(), nullptr);
    ASSERT_NE(instance->GetMath(), nullptr);
    ASSERT_NE(instance->GetLogger(), nullptr);
    ASSERT_NE(instance->GetSkillDict(), nullptr);
    ASSERT_NE(instance->GetDebugRender(), nullptr);
    ASSERT_NE(instance->GetGameplayManager(), nullptr);
    ASSERT_NE(instance->GetGameplayInfoProvider(), nullptr);
    EXPECT_EQ(instance->GetGameplayInfoProvider()->GetGameplayManagerBase(), instance->GetGameplayManager());
    // Two getters for one object: the general and the client accessor must not lead to different
    // clocks.
    EXPECT_EQ(instance->GetTimeRegulator(), instance->GetClientTimeRegulator());
    EXPECT_EQ(instance->GetID(), "Services");
    // The debug render and the manager's own components are registered in this instance.
    KeyDictHandler* registry = instance->GetKeyDictHandler();
    EXPECT_EQ(registry->GetRegisteredComponent(QVDebugRender::QVDebugRenderName), instance->GetDebugRender());
    EXPECT_EQ(registry->GetRegisteredComponent(TestGameplayManager::NAME), instance->GetGameplayManager());
    EXPECT_TRUE(registry->IsRegistered("InGameStatus"));
    EXPECT_EQ(registry->GetRegisteredComponent("TurnPhaseInfo"),
              static_cast<ComponentBase*>(instance->Manager().GetTurnPhaseInfoComponent()));
    EXPECT_TRUE(registry->IsRegistered("GameplayManagerBase_ID_TestGameplayManager_DiscardedCardSet"));
}

TEST_F(GameplayInstanceTest, TwoInstancesShareNoService) {
    auto first = CreateHeadlessInstance(Stepped("First"));
    auto second = CreateHeadlessInstance(Stepped("Second"));
    EXPECT_NE(first->GetKeyDictHandler(), second->GetKeyDictHandler());
    EXPECT_NE(first->GetActionManager(), second->GetActionManager());
    EXPECT_NE(first->GetTimeRegulator(), second->GetTimeRegulator());
    EXPECT_NE(first->GetEngineStateLock(), second->GetEngineStateLock());
    // Only the first instance is stepped. Its tick goes from 0 to 1 while the second stays at 0,
    // which shows that the clocks are separate in behaviour as well as in address.
    first->StepFrame();
    EXPECT_EQ(first->GetTimeRegulator()->GetTick(), 1);
    EXPECT_EQ(second->GetTimeRegulator()->GetTick(), 0);
}

// The two flags say which logger class the instance must have. Both false, as for FULL_LOG, means
// that the logger is neither the memory nor the dummy one.
struct LoggerCase {
    InstanceSettings::LoggerType mType;
    bool mIsMemory;
    bool mIsDummy;
};

void PrintTo(const LoggerCase& c, std::ostream* out) {
    *out << "logger type " << static_cast<int>(c.mType);
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in a second copy of that base.
class GameplayInstanceLoggerTest : public GameplayInstanceTest,
                                   public ::testing::WithParamInterface<LoggerCase> {};

TEST_P(GameplayInstanceLoggerTest, SettingsChooseTheLoggerKind) {
    const LoggerCase& c = GetParam();
    auto instance = CreateHeadlessInstance(Stepped("Logged", c.mType));
    GPLogger* logger = instance->GetLogger();
    ASSERT_NE(logger, nullptr);
    // dynamic_cast gives null for a logger of another class, so comparing with the flag checks
    // both the match and the mismatch.
    EXPECT_EQ(dynamic_cast<GPMemoryLogger*>(logger) != nullptr, c.mIsMemory);
    EXPECT_EQ(dynamic_cast<GPDummyLogger*>(logger) != nullptr, c.mIsDummy);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GameplayInstanceLoggerTest,
                         ::testing::Values(LoggerCase{InstanceSettings::LoggerType::FULL_LOG, false, false},
                                           LoggerCase{InstanceSettings::LoggerType::MEMORY_LOG, true, false},
                                           LoggerCase{InstanceSettings::LoggerType::DUMMY_LOG, false, true}));

// A look-ahead copy logs to the memory log only: nothing of it reaches the main log.
TEST_F(GameplayInstanceTest, MemoryLoggedInstanceWritesNothingToTheMainLog) {
    // Made before the instance, so that lines written during its creation would be caught too.
    PalaceTest::LogLines log;
    auto instance =
        CreateHeadlessInstance(Stepped("LookAheadCopy", InstanceSettings::LoggerType::MEMORY_LOG));
    instance->GetLogger()->Info("a line of the look-ahead");
    instance->StepFrame();
    EXPECT_FALSE(log.Has({"[LookAheadCopy]"}));
}

// A computer instance tied to a human one registers the human's instructor under the same ID: both
// registries hold the very same object.
TEST_F(GameplayInstanceConcurrency, ComputerInstanceSharesTheHumanInstructor) {
    auto human = InstanceManager::Create<HumanGameplayInstance>(InstanceManager::Registry::GAMEPLAY, "Human",
                                                                InstanceSettings());
    // The human instance has not been given a manager here, yet its instructor must already exist
    // and be registered.
    UIInstructor* instructor = human->GetUIInstructor();
    ASSERT_NE(instructor, nullptr);
    EXPECT_EQ(human->GetKeyDictHandler()->GetRegisteredComponent(UIInstructor::PROPERTY_ID), instructor);

    auto ai =
        InstanceManager::Create<AIInstance>(InstanceManager::Registry::GAMEPLAY, "AI", InstanceSettings());
    EXPECT_TRUE(ai->IsAIInstance());
    EXPECT_FALSE(human->IsAIInstance());
    // The second argument is the human instance whose instructor is borrowed; passing null makes a
    // stand-alone computer instance.
    ai->Start(TestManagerFactory(), human.get());
    EXPECT_EQ(ai->GetKeyDictHandler()->GetRegisteredComponent(UIInstructor::PROPERTY_ID), instructor);
    ASSERT_NE(ai->GetUIInstructorProxy(), nullptr);
    // The proxy must point at the human's object itself, not at a second instructor.
    EXPECT_EQ(ai->GetUIInstructorProxy()->mStaticComponent, instructor);

    // The computer instance's deletion leaves the shared instructor with its human instance.
    InstanceManager::DeleteGPInstance("AI");
    EXPECT_EQ(human->GetKeyDictHandler()->GetRegisteredComponent(UIInstructor::PROPERTY_ID), instructor);
}

TEST_F(GameplayInstanceConcurrency, StandAloneComputerInstanceHasNoInstructor) {
    auto ai =
        InstanceManager::Create<AIInstance>(InstanceManager::Registry::GAMEPLAY, "Bot", InstanceSettings());
    ai->Start(TestManagerFactory(), nullptr);
    // With no human instance to borrow from, there is neither a proxy nor a registry entry, so
    // callers must expect null.
    EXPECT_EQ(ai->GetUIInstructorProxy(), nullptr);
    EXPECT_FALSE(ai->GetKeyDictHandler()->IsRegistered(UIInstructor::PROPERTY_ID));
}

// A human instance freed before the computer instance that borrowed its instructor takes the share away,
// so the computer instance is never left pointing at a freed component (the ASan build checks it).
TEST_F(GameplayInstanceConcurrency, HumanInstanceFreedFirstTakesItsSharedInstructorAlong) {
    auto human = InstanceManager::Create<HumanGameplayInstance>(InstanceManager::Registry::GAMEPLAY, "Human",
                                                                InstanceSettings());
    auto ai =
        InstanceManager::Create<AIInstance>(InstanceManager::Registry::GAMEPLAY, "AI", InstanceSettings());
    ai->Start(TestManagerFactory(), human.get());
    InstanceManager::DeleteGPInstance("Human");
    // The local shared pointer still keeps the human instance alive after DeleteGPInstance. It has
    // to be dropped as well before the instance can be freed, which is the situation under test.
    human.reset();
    EXPECT_FALSE(ai->GetKeyDictHandler()->IsRegistered(UIInstructor::PROPERTY_ID));
}

TEST_F(GameplayInstanceConcurrency, StartingAComputerInstanceTwiceIsRefused) {
    auto ai =
        InstanceManager::Create<AIInstance>(InstanceManager::Registry::GAMEPLAY, "Twice", InstanceSettings());
    ai->Start(TestManagerFactory(), nullptr);
    // The second call must raise even though its arguments are the same as those of the first.
    EXPECT_THROW(ai->Start(TestManagerFactory(), nullptr), QVException);
}

// A computer instance whose rule set has no manager class cannot run; it is refused and does not stay in
// the registry without an engine.
TEST_F(GameplayInstanceTest, ComputerInstanceWithoutAManagerClassIsRefusedAndUnregistered) {
    // Factories are registered per rule set and not per instance, so the old one is kept and put
    // back at the end. The checks in between are non-fatal, so a failed one still reaches the
    // restoring line.
    GameplayManagerFactory saved = GameplayManagerBase::GetManagerFactory(GameplayManagerKind::VS);
    // A null factory stands for a rule set without a manager class.
    GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind::VS, nullptr);
    EXPECT_THROW(
        InstanceManager::CreateAIInstance("NoManager", InstanceSettings(), GameplayManagerKind::VS, nullptr),
        QVException);
    EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "NoManager"), nullptr);
    GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind::VS, saved);
}

TEST_F(GameplayInstanceConcurrency, ComputerInstanceGetsTheManagerOfItsRuleSet) {
    GameplayManagerFactory saved = GameplayManagerBase::GetManagerFactory(GameplayManagerKind::CLASSIC);
    GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind::CLASSIC, TestManagerFactory());
    auto ai = InstanceManager::CreateAIInstance("Classic", InstanceSettings(), GameplayManagerKind::CLASSIC,
                                                nullptr);
    // The cast succeeds only for the class that the factory registered above makes, so it proves
    // that the rule set's factory was used.
    EXPECT_NE(dynamic_cast<TestGameplayManager*>(ai->GetGameplayManager()), nullptr);
    // Unlike the stepped instances, one made by CreateAIInstance comes back with its manager's
    // thread already present.
    EXPECT_TRUE(ai->GetGameplayManager()->HasThread());
    GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind::CLASSIC, saved);
}

// The table scenes' creators: each registers a human instance with the manager of its rule set running,
// refuses a second instance of the same ID, and leaves nothing behind when the rule set has no manager.
TEST_F(GameplayInstanceConcurrency, TableCreatorsStartTheManagerOfTheirRuleSet) {
    const struct {
        // Selects the factory slot to replace; it must be the rule set that mCreate looks up, or
        // the test manager would not be the one made.
        GameplayManagerKind mKind;
        // Both creators have this signature, so one loop body can test them through a plain
        // function pointer.
        std::shared_ptr<HumanGameplayInstance> (*mCreate)(const std::string&, const InstanceSettings&);
    } cases[] = {{GameplayManagerKind::CLASSIC, &InstanceManager::CreateClassicGPInstance},
                 {GameplayManagerKind::VS, &InstanceManager::CreateVSGameInstance}};
    for (const auto& testCase : cases) {
        GameplayManagerFactory saved = GameplayManagerBase::GetManagerFactory(testCase.mKind);
        GameplayManagerBase::RegisterManagerFactory(testCase.mKind, TestManagerFactory());
        auto human = testCase.mCreate("Table", InstanceSettings());
        EXPECT_NE(dynamic_cast<TestGameplayManager*>(human->GetGameplayManager()), nullptr);
        EXPECT_TRUE(human->GetGameplayManager()->HasThread());
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "Table"), human);
        // The first "Table" is still registered at this point, so its ID is taken and the creator
        // must raise.
        EXPECT_THROW(testCase.mCreate("Table", InstanceSettings()), QVException);
        // Frees the ID, since the next pass of the loop creates "Table" again for the other rule
        // set.
        InstanceManager::DeleteGPInstance("Table");

        GameplayManagerBase::RegisterManagerFactory(testCase.mKind, nullptr);
        EXPECT_THROW(testCase.mCreate("NoManager", InstanceSettings()), QVException);
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "NoManager"), nullptr);
        // Restored inside the loop because each pass replaces the factory of a different rule set.
        GameplayManagerBase::RegisterManagerFactory(testCase.mKind, saved);
    }
}

// A gameplay instance hands out its lock through the interface; a guard over an instance without one (or
// over none) holds nothing and does not block, and a moved guard keeps the lock until it ends.
TEST_F(GameplayInstanceTest, TheEngineStateGuardHoldsTheInstanceLockAndNothingForOtherKinds) {
    auto instance = CreateHeadlessInstance(Stepped("Mutex"));
    IGameplayInstance* asInterface = instance.get();
    ASSERT_NE(asInterface->GetEngineStateLock(), nullptr);

    // Tells whether another thread could take the lock. The probe needs its own thread because the
    // lock is recursive: on the test's thread TryLock would succeed even while the lock is held.
    // The call waits for the answer, and the probe guard ends with the lambda, so a successful
    // probe does not keep the lock.
    const auto freeElsewhere = [&] {
        return std::async(std::launch::async,
                          [&] {
                              // defer_lock builds the guard without locking, which leaves the
                              // attempt to TryLock, so a held lock gives false instead of
                              // blocking.
                              EngineStateGuard probe(asInterface, std::defer_lock);
                              return probe.TryLock();
                          })
            .get();
    };
    {
        EngineStateGuard outer(asInterface);
        EXPECT_TRUE(outer.Holds());
        EngineStateGuard inner(asInterface); // recursive on the same thread
        EXPECT_TRUE(inner.Holds());
        EXPECT_FALSE(freeElsewhere());
        // Moving hands over the hold of outer without releasing it. The thread still holds the
        // lock twice, through inner and moved.
        EngineStateGuard moved(std::move(outer));
        EXPECT_FALSE(outer.Holds());
        EXPECT_TRUE(moved.Holds());
        // Takes the holds from two to one, so the other thread is still kept out; the last one
        // goes when moved ends with the block.
        inner.Unlock();
        EXPECT_FALSE(freeElsewhere());
    }
    EXPECT_TRUE(freeElsewhere());

    EngineStateGuard none(static_cast<IGameplayInstance*>(nullptr));
    EXPECT_FALSE(none.Holds());
    EngineStateGuard tried(static_cast<IGameplayInstance*>(nullptr), std::defer_lock);
    // With no instance there is nothing to lock, and TryLock reports true all the same. True
    // therefore means that the caller may go on; Holds tells whether a lock is really held.
    EXPECT_TRUE(tried.TryLock());
    EXPECT_FALSE(tried.Holds());
}

// The engine thread carries the instance's ID as its name (cut to the platform's 15 characters).
TEST_F(GameplayInstanceConcurrency, EngineThreadIsNamedAfterItsInstance) {
    HeadlessOptions options;
    options.mID = "NamedEngine";
    // The thread is held back so that the probe is in the update loop before the first frame runs.
    options.mStartThread = false;
    auto instance = CreateHeadlessInstance(options);
    std::string name;
    auto* probe = KeyDictHandler::Create<PalaceTest::ProbeComponent>("P", instance.get());
    // Runs as part of the update on the engine thread, so pthread_self() refers to that thread and
    // not to the test's.
    probe->mOnUpdate = [&name] {
        // On Linux a thread name takes up to 16 bytes with its terminator, so 32 are enough.
        // "NamedEngine" has 11 characters and is therefore not cut.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        name = buffer;
        return true;
    };
    probe->AddToUpdateLoopComponentDict();
    instance->Manager().Start();
    // The name is filled in by the probe's update, so a frame must have run before it is compared;
    // the fatal check stops the test if none did.
    ASSERT_TRUE(instance->Clock().RunFrames(1));
    EXPECT_EQ(name, "NamedEngine");
}
