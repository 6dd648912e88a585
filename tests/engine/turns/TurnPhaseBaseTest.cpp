/*
 * Exercises the turn and phase machinery from three sides: single phases driven through their
 * start and end wraps, classes created and queried by name, and event numbers translated to names
 * and back. The phase tests build a TurnWorld, whose shared trace gives the order of calls, while
 * hooks inside the recording phases read the action queue at the moment the phase's own code runs.
 * The tests by name first put a ScopedNamedClasses in place, because the registries are reached
 * through static calls and keep their entries beyond one object. The last test needs neither and
 * works on the plain conversion functions.
 */
#include "engine/turns/TurnPhaseBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cards/SkillCondition.h"
#include "engine/turns/WaitPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "tests/engine/turns/TurnTestSupport.h"

namespace TurnTest {

// Classes made by name, as reconnects and scripts make them.
class NamedPlainPhase : public TurnPhaseBase {
public:
    // Takes the instance alone, so the player argument of PhaseRegistry::Create has nowhere to go
    // and the creation test passes null for it.
    explicit NamedPlainPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}
    PhaseEventList PhaseStart(PlayerBase*) override { return std::nullopt; }
};

class NamedWaitPhase : public WaitPhaseBase {
public:
    using WaitPhaseBase::WaitPhaseBase;
    PhaseEventList PhaseStart(PlayerBase*) override { return std::nullopt; }
};

// Named only: its constructor takes more than the registry can give.
class NamedSkillPhase : public TurnPhaseBase {
public:
    // The second parameter must stay without a default value. With one, the class could be built
    // from an instance alone, like NamedPlainPhase, while the NamedOnly case expects it not to be
    // creatable.
    NamedSkillPhase(IGameplayInstance* instance, int skillLevel)
        : TurnPhaseBase(instance), mSkillLevel(skillLevel) {}
    PhaseEventList PhaseStart(PlayerBase*) override { return std::nullopt; }
    int mSkillLevel;
};

class NamedActiveTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

class NamedWaitTurn : public WaitTurnBase {
public:
    using WaitTurnBase::WaitTurnBase;
};

namespace {

using Events = TurnBindFunctionSet;
using Strings = std::vector<std::string>;

// The registries are keyed by these full names, whereas GetClassName answers with the short one,
// such as "NamedPlainPhase". They are defined ahead of the case list that reads them.
const std::string PLAIN_PHASE = TurnPhaseFullName("NamedPlainPhase");
const std::string WAIT_PHASE = TurnPhaseFullName("NamedWaitPhase");
const std::string SKILL_PHASE = TurnPhaseFullName("NamedSkillPhase");
const std::string ACTIVE_TURN = TurnPhaseFullName("NamedActiveTurn");
const std::string WAIT_TURN = TurnPhaseFullName("NamedWaitTurn");

// Registers the classes above for one test and takes them out again, so that no other test finds them
// among the registered names.
class ScopedNamedClasses {
public:
    ScopedNamedClasses() {
        PhaseRegistry::Register<NamedPlainPhase>(PLAIN_PHASE, PhaseFactoryFor<NamedPlainPhase>());
        PhaseRegistry::Register<NamedWaitPhase>(WAIT_PHASE, PhaseFactoryFor<NamedWaitPhase>());
        // Registering still matters for a class that cannot be made: Contains and DerivesFrom must
        // know the name even though IsCreatable answers false.
        PhaseRegistry::Register<NamedSkillPhase>(SKILL_PHASE, PhaseFactoryFor<NamedSkillPhase>());
        TurnRegistry::Register<NamedActiveTurn>(ACTIVE_TURN, TurnFactoryFor<NamedActiveTurn>());
        TurnRegistry::Register<NamedWaitTurn>(WAIT_TURN, TurnFactoryFor<NamedWaitTurn>());
    }
    // Has to mirror the constructor: a name added there must also be taken out here, from the
    // registry it was put into.
    ~ScopedNamedClasses() {
        for (const std::string& name : {PLAIN_PHASE, WAIT_PHASE, SKILL_PHASE}) {
            PhaseRegistry::Unregister(name);
        }
        TurnRegistry::Unregister(ACTIVE_TURN);
        TurnRegistry::Unregister(WAIT_TURN);
    }
    // A copy would unregister the names in its own destructor while the original was still relying
    // on them.
    ScopedNamedClasses(const ScopedNamedClasses&) = delete;
    ScopedNamedClasses& operator=(const ScopedNamedClasses&) = delete;
};

// ---- the start wrap ----

TEST(TurnPhaseBaseTest, StartWrapStopsTheShownTimerAndReportsTheStartBeforeThePhasesOwnStart) {
    TurnWorld world;
    world.mSeat->mTimerShown.store(true);
    auto a = world.Phase("A", Events{TurnBindFunctions::OnAddCardAction});
    size_t pendingAtStart = 0;
    // Runs inside the phase's PhaseStart, so a count of 1 means the start report was already
    // queued by then. Reading the count after the wrap returned could not show that order.
    a->mOnStart = [&](PlayerBase*) { pendingAtStart = world.mInstance.Queues().PendingClientActionCount(); };

    PhaseEventList events = a->PhaseStartWrap(world.mSeat->Pointer());

    EXPECT_EQ(events, PhaseEventList(Events{TurnBindFunctions::OnAddCardAction}));
    EXPECT_EQ(world.mTrace.Entries(), (Strings{"Seat.StopTimer", "A.Start"}));
    EXPECT_EQ(pendingAtStart, 1u);
    // The report travels both ways: it is taken here from the server actions, and the DigestAll
    // call below still finds it among the client actions.
    Actions::EngineActionList sent = world.mInstance.TakeServerActions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetClassName(), "PhaseStartAction");
    // The report carries the class name of the phase, not the label "A" that the trace uses.
    EXPECT_EQ(std::static_pointer_cast<Actions::PhaseStartAction>(sent[0])->mCurrentPhase, "RecordingPhase");
    world.DigestAll();
    EXPECT_EQ(world.DigestedClasses(), Strings{"PhaseStartAction"});
}

TEST(TurnPhaseBaseTest, StartWrapLeavesAHiddenTimerAlone) {
    TurnWorld world;
    // The fake seat's mTimerShown starts out false, and nothing here sets it.
    auto a = world.Phase("A", std::nullopt);
    a->PhaseStartWrap(world.mSeat->Pointer());
    EXPECT_EQ(world.mTrace.Count("Seat.StopTimer"), 0);
}

// Computer support is asked for at a phase start when the seat is on AISupport or the instance is a
// computer player's; a time-out status or a present player asks for nothing.
struct SupportRequestCase {
    const char* mName;
    int32_t mStatus;
    bool mIsAIInstance;
    // Becomes the expected number of requests in the trace: 1 when true, 0 when false.
    bool mRequested;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const SupportRequestCase& value, std::ostream* out) {
    *out << value.mName;
}

class StartWrapSupportRequestTest : public ::testing::TestWithParam<SupportRequestCase> {};

TEST_P(StartWrapSupportRequestTest, AsksForSupportOnlyWhereComputerSupportPlays) {
    const SupportRequestCase& c = GetParam();
    // The computer player flag goes in at construction because the instance takes it in its
    // constructor; the seat status can be set later, as long as that is before the start wrap.
    TurnWorld world(c.mIsAIInstance);
    world.mSeat->mStatus.store(c.mStatus);
    auto a = world.Phase("A", Events{TurnBindFunctions::OnAddCardAction});
    a->PhaseStartWrap(world.mSeat->Pointer());
    // The fake seat writes this entry before it forwards the request to the turn, so the count
    // holds although the phase was started directly and never queued in that turn.
    EXPECT_EQ(world.mTrace.Count("Seat.TurnAISupport"), c.mRequested ? 1 : 0);
}

// The last row keeps the status at Connected, so the instance flag alone accounts for its request.
// The names returned by the lambda become part of the test names, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartWrapSupportRequestTest,
    ::testing::Values(
        SupportRequestCase{"Connected", TurnOwnerAccess::STATUS_CONNECTED, false, false},
        SupportRequestCase{"AISupport", TurnOwnerAccess::STATUS_AI_SUPPORT, false, true},
        SupportRequestCase{"AITimeoutSupport", TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT, false, false},
        SupportRequestCase{"Disconnected", 2, false, false},
        SupportRequestCase{"ComputerPlayerInstance", TurnOwnerAccess::STATUS_CONNECTED, true, true}),
    [](const ::testing::TestParamInfo<SupportRequestCase>& info) { return info.param.mName; });

TEST(TurnPhaseBaseTest, APhaseSuspendedDuringItsOwnStartAsksForNoSupport) {
    TurnWorld world;
    world.mSeat->mStatus.store(TurnOwnerAccess::STATUS_AI_SUPPORT);
    auto a = world.Phase("A", std::nullopt);
    auto x = world.Phase("X", Events{TurnBindFunctions::OnSkipSkill});
    // X is inserted while A's PhaseStart is still on the stack, so X starts before A's start wrap
    // can go on. The false means that A is not to continue afterwards, which the trace shows as
    // SuspendedToEnd.
    a->mOnStart = [&](PlayerBase*) { world.mTurn->InsertNewPhase(x, false); };
    world.mTurn->QueueNewPhase(a, false);
    world.mTurn->TurnStart();

    // Only X's start asked; A returned to its start wrap already suspended.
    EXPECT_EQ(world.mTrace.Entries(),
              (Strings{"A.Start", "A.SuspendedToEnd", "X.Start", "Seat.TurnAISupport"}));
}

// ---- the end wrap ----

TEST(TurnPhaseBaseTest, EndWrapReportsTheEndBeforeThePhasesOwnEndAndReturnsItsFollowUp) {
    TurnWorld world;
    auto a = world.Phase("A", Events{TurnBindFunctions::OnAddCardAction});
    auto f = world.Phase("F", std::nullopt);
    a->mFollowUp = f;
    size_t pendingAtEnd = 0;
    a->mOnEnd = [&] { pendingAtEnd = world.mInstance.Queues().PendingClientActionCount(); };

    // The phase was never started, so the single action found below can only be the end report.
    TurnPhasePtr followUp = a->PhaseEndWrap(TurnBindFunctions::OnAddCardAction, world.mSeat->Pointer(), {});

    EXPECT_EQ(followUp, f);
    EXPECT_EQ(pendingAtEnd, 1u);
    EXPECT_TRUE(a->IsPhaseEnded());
    Actions::EngineActionList sent = world.mInstance.TakeServerActions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetClassName(), "PhaseEndAction");
}

TEST(TurnPhaseBaseTest, SuspensionRecordsWhetherThePhaseContinuesOrEnds) {
    TurnWorld world;
    auto a = world.Phase("A", std::nullopt);
    EXPECT_EQ(a->GetPhaseState(), TurnPhaseBase::PhaseState::Normal);
    a->PhaseSuspended(world.mSeat->Pointer(), true);
    EXPECT_EQ(a->GetPhaseState(), TurnPhaseBase::PhaseState::SuspendedToContinue);
    // Resuming must bring the state back to Normal; the second suspension then starts from the
    // same state as the first and differs only in its flag.
    a->PhaseUnSuspended(world.mSeat->Pointer());
    EXPECT_EQ(a->GetPhaseState(), TurnPhaseBase::PhaseState::Normal);
    a->PhaseSuspended(world.mSeat->Pointer(), false);
    EXPECT_EQ(a->GetPhaseState(), TurnPhaseBase::PhaseState::SuspendedToEnd);
    // Nothing was running, so nothing is to be supported again on resumption.
    EXPECT_FALSE(a->IsAISupportThreadForceReset());
}

// ---- computer decisions ----

TEST(TurnPhaseBaseTest, AnEmptyComputerDecisionFallsBackToThePlainSupportMove) {
    TurnWorld world;
    auto a = world.Supported("A", std::nullopt);
    int acted = 0;
    auto act = [&](const int& choice) { acted = choice; };

    // A null decision must leave the action uncalled, so acted keeps its 0, and the false result
    // tells the caller that the fallback was played instead.
    EXPECT_FALSE(a->Decide(world.mSeat->Pointer(), std::shared_ptr<int>(), act));
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(world.mTrace.Entries(), Strings{"A.AISupportFallback"});

    // With a decision of 7 the action receives the value itself and the result is true. The
    // fallback count stays at the 1 left by the first call, so no second fallback was played.
    EXPECT_TRUE(a->Decide(world.mSeat->Pointer(), std::make_shared<int>(7), act));
    EXPECT_EQ(acted, 7);
    EXPECT_EQ(world.mTrace.Count("A.AISupportFallback"), 1);
}

TEST(TurnPhaseBaseTest, TheSkillConditionNamesThePhase) {
    TurnWorld world;
    auto a = world.Phase("A", std::nullopt);
    // Asked of a phase that has not been started, so the condition has to name its phase without a
    // running turn.
    std::shared_ptr<Cards::PhaseBasedSkillCondition> condition = a->GetSkillCondition();
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->mCurrentPhase, a.get());
}

// ---- classes by name ----

TEST(TurnPhaseBaseTest, PhasesAndTurnsAreMadeByTheirFullNames) {
    // Declared first and therefore destroyed last, after the phases and turns made from the
    // registered names.
    ScopedNamedClasses named;
    PalaceTest::FakeInstance instance;
    // Stands in for a seat only as a distinct non-null address, which the test compares with what
    // the created objects hand back.
    auto seat = reinterpret_cast<PlayerBase*>(&instance);

    TurnPhasePtr plain = PhaseRegistry::Create(PLAIN_PHASE, nullptr, &instance);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassName(), "NamedPlainPhase");

    TurnPhasePtr wait = PhaseRegistry::Create(WAIT_PHASE, seat, &instance);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(std::static_pointer_cast<NamedWaitPhase>(wait)->GetCurrentProcessPlayer(), seat);

    // The first player argument becomes the owner of the turn. The second is null here because an
    // active turn follows no other seat.
    std::shared_ptr<PlayerTurnBase> active = TurnRegistry::Create(ACTIVE_TURN, seat, nullptr, &instance);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetOwnerPlayer(), seat);
    std::shared_ptr<PlayerTurnBase> mirrored = TurnRegistry::Create(WAIT_TURN, seat, seat, &instance);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(std::static_pointer_cast<NamedWaitTurn>(mirrored)->GetCurrentProcessPlayer(), seat);
}

struct NameCase {
    const char* mName;
    std::string mFullName;
    bool mCreatable;
    bool mIsWaitPhase;
};

void PrintTo(const NameCase& value, std::ostream* out) {
    *out << value.mName;
}

class PhaseNameTest : public ::testing::TestWithParam<NameCase> {};

// Names the data may give: creatable classes, classes known only by name, and the bases, which answer
// the derivation questions ("is this a wait phase") without ever being made.
TEST_P(PhaseNameTest, AnswersCreationAndDerivationByName) {
    ScopedNamedClasses named;
    const NameCase& c = GetParam();
    EXPECT_TRUE(PhaseRegistry::Contains(c.mFullName));
    EXPECT_EQ(PhaseRegistry::IsCreatable(c.mFullName), c.mCreatable);
    EXPECT_EQ(PhaseRegistry::IsA<WaitPhaseBase>(c.mFullName), c.mIsWaitPhase);
    // The Base row asks about TurnPhaseBase itself, so a class must count as derived from itself.
    // The WaitBase row relies on the same rule in the IsA check above.
    EXPECT_TRUE(PhaseRegistry::DerivesFrom(c.mFullName, TurnPhaseFullName("TurnPhaseBase")));
}

// ScopedNamedClasses registers neither of the two base classes in the last rows, yet Contains must
// know them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhaseNameTest,
    ::testing::Values(NameCase{"Plain", PLAIN_PHASE, true, false}, NameCase{"Wait", WAIT_PHASE, true, true},
                      NameCase{"NamedOnly", SKILL_PHASE, false, false},
                      NameCase{"WaitBase", TurnPhaseFullName("WaitPhaseBase"), false, true},
                      NameCase{"Base", TurnPhaseFullName("TurnPhaseBase"), false, false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.mName; });

TEST(TurnPhaseBaseTest, TurnNamesAnswerWhetherTheTurnMirrorsAnotherSeat) {
    ScopedNamedClasses named;
    EXPECT_TRUE(TurnRegistry::IsA<WaitTurnBase>(WAIT_TURN));
    EXPECT_FALSE(TurnRegistry::IsA<WaitTurnBase>(ACTIVE_TURN));
    EXPECT_TRUE(TurnRegistry::DerivesFrom(ACTIVE_TURN, TurnPhaseFullName("PlayerTurnBase")));
    EXPECT_FALSE(TurnRegistry::IsCreatable(TurnPhaseFullName("WaitTurnBase")));
    // An unregistered name must give a null pointer. The null arguments do no harm because there
    // is no class to construct.
    EXPECT_EQ(TurnRegistry::Create(TurnPhaseFullName("NoSuchTurn"), nullptr, nullptr, nullptr), nullptr);
}

// ---- event names ----

TEST(TurnBindFunctionsTest, NamesFollowTheNumbersTheReportsCarry) {
    struct Known {
        int32_t mValue;
        const char* mName;
    };
    // Sample points that pin names to numbers. An event inserted in the middle of the enumeration
    // would shift the later ones, so 39 would no longer read "OnSkipSkill".
    for (const Known& known :
         {Known{0, "None"}, Known{7, "OnGameResultGenerated"}, Known{12, "OnOneCardHidden"},
          Known{23, "OnSeizePowerEnd"}, Known{27, "OnSkillBeheadOKBtnClicked"}, Known{39, "OnSkipSkill"},
          Known{46, "OnSkillVSPileCardRemoveHandled"}, Known{49, "OnSkillVSSlutHandled"},
          Known{50, "END_OF_LIST"}}) {
        EXPECT_EQ(TurnBindFunctionsName(known.mValue), known.mName);
        EXPECT_EQ(TurnBindFunctionsFromName(known.mName), static_cast<TurnBindFunctions>(known.mValue));
    }
    // Runs over 0 to 50, END_OF_LIST included. The round trip also proves that no two numbers
    // share a name, since a shared name could lead back to only one of them.
    for (int32_t value = 0; value <= static_cast<int32_t>(TurnBindFunctions::END_OF_LIST); ++value) {
        EXPECT_EQ(TurnBindFunctionsFromName(TurnBindFunctionsName(value)),
                  static_cast<TurnBindFunctions>(value));
    }
    // Numbers just outside the range come back as decimal digits, on either side: 51 past the end
    // and -1 below the start.
    EXPECT_EQ(TurnBindFunctionsName(51), "51");
    EXPECT_EQ(TurnBindFunctionsName(-1), "-1");
    // An unknown name gives an empty result rather than None, which is an event value of its own
    // with the number 0.
    EXPECT_EQ(TurnBindFunctionsFromName("OnNothing"), std::nullopt);
}

} // namespace
} // namespace TurnTest
