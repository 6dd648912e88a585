/*
 * Checks how present skills start, when they count as activated and what they score, and how
 * queued skills turn into phases of the owner seat's turn. Each test builds a fresh world, takes a
 * shipped skill out of the registry and puts a test skill under the same ID. The test skills and
 * phases write what happens to them into string lists, which the tests compare with the expected
 * order. Phases move on when frames are stepped, so a test that reports an event must digest
 * before it looks at the current phase.
 */
#include "engine/cards/PresentSkill.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "tests/engine/cards/SkillTestSupport.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/RecordingOwnerSeat.h"

namespace SkillTest {
namespace {

using GameDataTest::ScopedLoader;
using PalaceTest::RecordingOwnerSeat;

// A phase that waits for the events it is given and writes "start:<name>" and "end:<name>:<event>" into
// the world's log.
class LoggingPhase : public TurnPhaseBase {
public:
    // The log is a bare pointer and must outlive the phase; the tests pass the world's own list.
    // The countdown flag defaults to false and can still be changed after construction.
    LoggingPhase(IGameplayInstance* instance, std::string name, TurnBindFunctionSet events,
                 std::vector<std::string>* log, bool isCountdownPresent = false)
        : TurnPhaseBase(instance), mName(std::move(name)), mEvents(std::move(events)), mLog(log),
          mIsCountdownPresent(isCountdownPresent) {}

    // Hands back the whole event set given at construction, so a report of one of these events
    // ends the phase.
    PhaseEventList PhaseStart(PlayerBase*) override {
        mLog->push_back("start:" + mName);
        return mEvents;
    }
    // Logs which event ended the phase, for example "end:Present:OnCardPresentEnd". The null
    // result names no follow-up phase, so what runs next comes from the turn's own queue.
    std::shared_ptr<TurnPhaseBase> PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                            const TurnArgumentList&) override {
        mLog->push_back("end:" + mName + ":" + TurnBindFunctionsName(event));
        return nullptr;
    }

    std::string mName;
    TurnBindFunctionSet mEvents;
    std::vector<std::string>* mLog;
    // Read by the present-phase probe the tests install: phases named "Present..." are present phases.
    bool mIsCountdownPresent;
};

class WorldTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

class WorldManager : public PalaceTest::TestGameplayManager {
public:
    using TestGameplayManager::TestGameplayManager;
    // Clears the owner pointer together with the list, so that no owner from an earlier list stays
    // behind.
    void SetPlayers(std::vector<PlayerBase*> players) {
        mPlayerList = std::move(players);
        mOwnerPlayer = nullptr;
    }
};

// One client of a match of three seats, "1001" (this client's owner seat), "1002" and "1003", with the
// shipped tables, frames stepped by the test, and an owner turn whose first phase waits for a present.
class SkillWorld {
public:
    // The loader is a member initializer, so it is in place before the card table is read and the
    // instance is created.
    SkillWorld() : mLoader(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)) {
        LoadShippedCardTable();
        PalaceTest::HeadlessOptions options;
        options.mID = "SkillWorld";
        // Without an engine thread, frames run when StepFrame is called, so the tests can read
        // phases and logs between frames without a race.
        options.mStartThread = false;
        // The factory makes the manager a WorldManager, which the reference cast at the end of the
        // constructor relies on; with another type that cast would throw.
        options.mManagerFactory = [](IGameplayInstance* instance) -> std::unique_ptr<GameplayManagerBase> {
            return std::make_unique<WorldManager>(instance);
        };
        mHeadless = PalaceTest::CreateHeadlessInstance(options);
        // Fixed seeds make random draws repeat from run to run.
        mHeadless->GetMath()->RandInit(11, 22, 33, 44);
        std::vector<PlayerBase*> players;
        for (int i = 0; i < 3; ++i) {
            // The ID, the seat index and the owner flag all come from i: i = 0 gives "1001" as the
            // owner seat, i = 2 gives "1003" as an ordinary seat.
            mSeats.push_back(
                KeyDictHandler::Create<RecordingOwnerSeat>(std::to_string(1001 + i), Instance(), i, i == 0));
            players.push_back(mSeats.back());
        }
        dynamic_cast<WorldManager&>(mHeadless->Manager()).SetPlayers(players);
    }
    // Both calls act on state outside this object. The table test builds six worlds in a row under
    // one instance ID, so each world has to clear up before the next is built.
    ~SkillWorld() {
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    IGameplayInstance* Instance() const { return mHeadless.get(); }
    RecordingOwnerSeat* Seat(int index) const { return mSeats.at(index); }

    // Leaves the countdown flag at false; a test that needs a countdown phase sets the flag on the
    // phase afterwards.
    std::shared_ptr<LoggingPhase> Phase(const std::string& name, TurnBindFunctionSet events) {
        return std::make_shared<LoggingPhase>(Instance(), name, std::move(events), &mLog);
    }
    // Queues the phases before the turn starts, then digests, so the first phase is already
    // running and logged when this returns.
    void StartOwnerTurn(const std::vector<std::shared_ptr<LoggingPhase>>& phases) {
        auto turn = std::make_shared<WorldTurn>(Seat(0), Instance());
        for (const auto& phase : phases) {
            turn->QueueNewPhase(phase, false);
        }
        Seat(0)->StartNewTurn(turn);
        Digest();
    }
    // A card of the seat; with inHand it also counts as a hand card of the seat.
    CardBase* Card(int seat, int index, const std::string& cardClass, bool inHand) {
        CardBase* card = MakeCard(Instance(), cardClass, index, Seat(seat));
        // Writes straight into the seat's card dictionary instead of moving the card through
        // piles. A card made without inHand belongs to the seat but is not counted when a skill
        // looks for targets.
        if (inHand) {
            Seat(seat)->GetCardDict()->Set(index, card);
        }
        return card;
    }
    // Takes the instance's own object for a shipped skill ID out of the registry, so that a test skill can
    // register under that ID (and read its table record).
    void FreeSkillID(const std::string& skillID) {
        // Must run before the test skill is constructed, since it deletes whatever is registered
        // under the ID at that moment. An ID with no component is left alone.
        if (ComponentBase* shipped = Instance()->GetKeyDictHandler()->GetRegisteredComponent(skillID, true)) {
            shipped->SelfDelete();
        }
    }
    void Digest(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            mHeadless->StepFrame();
        }
    }
    // Gives "none" both when no phase is running and when the running phase is not a LoggingPhase.
    std::string CurrentPhaseName() {
        auto* phase = dynamic_cast<LoggingPhase*>(Seat(0)->GetCurrentPhase().get());
        return phase != nullptr ? phase->mName : "none";
    }

    // Declared before the instance, so it is destroyed after it and phases that the instance still
    // owns keep a valid log pointer.
    std::vector<std::string> mLog;

private:
    ScopedLoader mLoader;
    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    std::vector<RecordingOwnerSeat*> mSeats;
};

// A single-target present skill that writes down how it was started.
class TargetedSkill : public SingleTargetPresentSkill {
public:
    TargetedSkill(const std::string& id, IGameplayInstance* instance, bool countdown = false)
        : SingleTargetPresentSkill(id, instance) {
        mIsCountdownSkill = countdown;
    }

    // Writes one entry for each start, such as "1002:Card_10:initiative"; the last part is missing
    // when bInitiative is false.
    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override {
        mStarts.push_back(cardOwner->GetID() + ":" + card->GetPropertyID() +
                          (bInitiative ? ":initiative" : ""));
    }
    // Records the question as well as answering it, so a test can check that it was asked exactly
    // once, or not at all.
    bool SkillHasNoTargetCalc(PlayerBase* cardOwner) override {
        mNoTargetCalcs.push_back(cardOwner->GetID());
        return mDoesOwnWorkWithoutTarget;
    }

    std::vector<std::string> mStarts;
    std::vector<std::string> mNoTargetCalcs;
    bool mDoesOwnWorkWithoutTarget = false;
};

class EveryoneSkill : public AOEPresentSkill {
public:
    using AOEPresentSkill::AOEPresentSkill;
    void SkillStartImpl(PlayerBase* cardOwner, CardBase*, bool) override {
        mStarts.push_back(cardOwner->GetID());
    }
    std::vector<std::string> mStarts;
};

using Status = CardBase::PresentStatus;

// For another seat the status is worked out again from the opponents' hands; for the owner seat
// the status already set is kept. In the first case seat "1002" presents, nobody holds a card, and
// PresentWithSkill becomes PresentWithoutSkill: the skill does not start and the present phase
// ends. In the third case seat "1003" holds a card, yet the owner's PresentWithoutSkill stays.
TEST(SingleTargetPresentSkillStart, TheStatusDecidesBetweenTheSkillAndTheEndOfThePresent) {
    struct Case {
        const char* mName;
        int mPresenter;
        bool mOpponentHoldsACard;
        Status mStatusBefore;
        bool mOwnWorkWithoutTarget;
        Status mStatusAfter;
        bool mSkillStarts;
        bool mPresentEnds;
    };
    const Case cases[] = {
        {"another seat whose opponents hold nothing", 1, false, Status::PresentWithSkill, false,
         Status::PresentWithoutSkill, false, true},
        {"another seat whose opponent holds a card", 1, true, Status::PresentWithoutSkill, false,
         Status::PresentWithSkill, true, false},
        {"the owner seat keeps its hand's status", 0, true, Status::PresentWithoutSkill, false,
         Status::PresentWithoutSkill, false, true},
        {"the owner seat's status with skill", 0, false, Status::PresentWithSkill, false,
         Status::PresentWithSkill, true, false},
        {"a skill that works without a target still ends the present", 1, false, Status::PresentWithSkill,
         true, Status::PresentWithoutSkill, false, true},
        {"a card that cannot be presented does nothing", 0, true, Status::CannotPresent, false,
         Status::CannotPresent, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        SkillWorld world;
        // The present phase has to be running before the skill starts, because it is what receives
        // the OnCardPresentEnd report.
        world.StartOwnerTurn({world.Phase("Present", {TurnBindFunctions::OnCardPresentEnd})});
        world.FreeSkillID("Behead");
        TargetedSkill skill("Behead", world.Instance());
        skill.mDoesOwnWorkWithoutTarget = c.mOwnWorkWithoutTarget;
        // Kept out of the hand dictionary, so the presented card itself cannot be taken for a hand
        // card.
        CardBase* card = world.Card(c.mPresenter, 10, "GeneralCard", false);
        card->SetPresentStatus(c.mStatusBefore);
        if (c.mOpponentHoldsACard) {
            // A card in the hand of a seat that is neither the presenter nor (for another seat's present)
            // the owner seat.
            world.Card(2, 11, "MaidCard", true);
        }

        skill.SkillStart(world.Seat(c.mPresenter), card, true);
        world.Digest();

        EXPECT_EQ(skill.GetSourceCard(), card);
        EXPECT_EQ(card->GetPresentStatus(), c.mStatusAfter);
        EXPECT_EQ(skill.mStarts, c.mSkillStarts ? std::vector<std::string>{world.Seat(c.mPresenter)->GetID() +
                                                                           ":Card_10:initiative"}
                                                : std::vector<std::string>{});
        // The no-target question belongs to the PresentWithoutSkill outcome alone: a skill that
        // starts does not ask it, and neither does a card with CannotPresent.
        const bool noTarget = c.mStatusAfter == Status::PresentWithoutSkill;
        EXPECT_EQ(skill.mNoTargetCalcs.size(), noTarget ? 1u : 0u);
        // The turn holds a single phase, so once the present ends nothing is left to run.
        EXPECT_EQ(world.CurrentPhaseName(), c.mPresentEnds ? "none" : "Present");
        if (c.mPresentEnds) {
            EXPECT_EQ(world.mLog.back(), "end:Present:OnCardPresentEnd");
        }
    }
}

TEST(SingleTargetPresentSkillStart, ATargetIsAnotherSeatWithAtLeastOneHandCard) {
    SkillWorld world;
    world.FreeSkillID("Behead");
    TargetedSkill skill("Behead", world.Instance());
    EXPECT_FALSE(skill.HasTargetPlayer(world.Seat(0)));
    // The same card gives opposite answers: seat "1001" still has no target, while the other two
    // seats now have one.
    world.Card(0, 20, "MaidCard", true);
    EXPECT_FALSE(skill.HasTargetPlayer(world.Seat(0))) << "the source's own hand does not count";
    EXPECT_TRUE(skill.HasTargetPlayer(world.Seat(1)));
    EXPECT_TRUE(skill.HasTargetPlayer(world.Seat(2)));
}

// Nobody holds a hand card here and the status is PresentWithoutSkill, which would keep a
// single-target skill from starting. The skill starts all the same, within the call and without a
// frame, and the status is left as it was.
TEST(AOEPresentSkillStart, StartsWithoutAnyTargetTest) {
    SkillWorld world;
    world.FreeSkillID("RectifySkill");
    EveryoneSkill skill("RectifySkill", world.Instance());
    CardBase* card = world.Card(1, 30, "QueenCard", false);
    card->SetPresentStatus(Status::PresentWithoutSkill);
    skill.SkillStart(world.Seat(1), card, true);
    EXPECT_EQ(skill.mStarts, std::vector<std::string>{"1002"});
    EXPECT_EQ(skill.GetSourceCard(), card);
    EXPECT_EQ(card->GetPresentStatus(), Status::PresentWithoutSkill);
}

TEST(PresentSkillActivation, OnlyOnAPresentPhaseOfTheSkillsOwnKind) {
    SkillWorld world;
    // The probe has three answers: no value for a phase that is not a present, false for an
    // ordinary present and true for a countdown present. The rfind call at position 0 is a prefix
    // test, so "PresentCountdown" passes and "Draw" does not. The probe is set through a static
    // call and outlives the skills, so the test clears it at the end.
    PresentSkill::SetPresentCardPhaseProbe([](TurnPhaseBase* phase) -> std::optional<bool> {
        auto* logging = dynamic_cast<LoggingPhase*>(phase);
        if (logging == nullptr || logging->mName.rfind("Present", 0) != 0) {
            return std::nullopt;
        }
        return logging->mIsCountdownPresent;
    });
    world.FreeSkillID("Slut");
    world.FreeSkillID("StrongSlut");
    TargetedSkill ordinary("Slut", world.Instance(), false);
    TargetedSkill countdown("StrongSlut", world.Instance(), true);
    // These phases are never started; they serve as arguments for the conditions, which is why
    // their event sets can be empty.
    LoggingPhase ordinaryPresent(world.Instance(), "Present", {}, &world.mLog, false);
    LoggingPhase countdownPresent(world.Instance(), "PresentCountdown", {}, &world.mLog, true);
    LoggingPhase draw(world.Instance(), "Draw", {}, &world.mLog, false);
    const PhaseBasedSkillCondition onOrdinary(&ordinaryPresent);
    const PhaseBasedSkillCondition onCountdown(&countdownPresent);
    const PhaseBasedSkillCondition onDraw(&draw);
    const PhaseBasedSkillCondition onNothing(nullptr);

    EXPECT_TRUE(ordinary.IsSkillActivated(&onOrdinary));
    EXPECT_FALSE(ordinary.IsSkillActivated(&onCountdown));
    EXPECT_TRUE(countdown.IsSkillActivated(&onCountdown));
    EXPECT_FALSE(countdown.IsSkillActivated(&onOrdinary));
    for (const PhaseBasedSkillCondition* other : {&onDraw, &onNothing}) {
        EXPECT_FALSE(ordinary.IsSkillActivated(other));
        EXPECT_FALSE(countdown.IsSkillActivated(other));
    }
    ConditionSet holdConditions;
    EXPECT_FALSE(ordinary.IsSkillActivated(&holdConditions.mPresent));

    // The score follows the same test; without a condition the owner seat's current phase is asked.
    EXPECT_EQ(ordinary.GetScore(&onOrdinary), ClassicSkillInfoReader::GetSkillInfo("Slut").mBaseScore);
    EXPECT_EQ(ordinary.GetScore(&onCountdown), 0);
    EXPECT_EQ(ordinary.GetScore(), 0) << "no turn yet";
    world.StartOwnerTurn({world.Phase("PresentCountdown", {TurnBindFunctions::OnCardPresentEnd})});
    // Set on the running phase, because the world's Phase helper cannot pass the flag. GetScore
    // asks for the current phase at the time of the call, so the change takes effect at once.
    dynamic_cast<LoggingPhase&>(*world.Seat(0)->GetCurrentPhase()).mIsCountdownPresent = true;
    EXPECT_EQ(countdown.GetScore(), ClassicSkillInfoReader::GetSkillInfo("StrongSlut").mBaseScore);
    EXPECT_EQ(ordinary.GetScore(), 0);

    // Without a probe no phase is a present phase.
    PresentSkill::SetPresentCardPhaseProbe({});
    EXPECT_FALSE(ordinary.IsSkillActivated(&onOrdinary));
}

// A queued skill whose actor and waiter phases are logging phases named after the skill.
class QueuedTestSkill : public VSActivateSkill {
public:
    QueuedTestSkill(const std::string& id, IGameplayInstance* instance, SkillWorld* world)
        : VSActivateSkill(id, instance), mWorld(world) {}

    // Actor and waiter wait for the same event, so one kind of report ends either of them; the
    // name suffix shows which one was built.
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override {
        mBuiltFor.push_back(sourceCard->GetPropertyID());
        return mWorld->Phase(propertyID + "Actor", {TurnBindFunctions::OnSkillVSBeheadProcessed});
    }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override {
        mBuiltFor.push_back(sourceCard->GetPropertyID());
        return mWorld->Phase(propertyID + "Waiter", {TurnBindFunctions::OnSkillVSBeheadProcessed});
    }

    SkillWorld* mWorld;
    std::vector<std::string> mBuiltFor;
};

// The second argument of SkillQueued is the place in the queue: with 0 the phase goes in front of
// the running "Trigger", with 1 it waits behind the phase inserted before it.
TEST(QueuedSkills, TheOwnersCardGetsTheActorPhaseAndTheFirstSkillStartsAtOnce) {
    SkillWorld world;
    world.StartOwnerTurn({world.Phase("Trigger", {TurnBindFunctions::OnSkillVSSlutHandled}),
                          world.Phase("Present", {TurnBindFunctions::OnCardPresentEnd})});
    world.FreeSkillID("VSBeheadSkill");
    world.FreeSkillID("VSSlutSkill");
    QueuedTestSkill behead("VSBeheadSkill", world.Instance(), &world);
    QueuedTestSkill slut("VSSlutSkill", world.Instance(), &world);
    CardBase* mine = world.Card(0, 40, "VSGuardCard", false);
    CardBase* theirs = world.Card(1, 41, "VSMaidCard", false);

    behead.SkillQueued(mine, 0);
    EXPECT_EQ(behead.GetSourceCard(), mine);
    EXPECT_EQ(world.CurrentPhaseName(), "VSBeheadSkillActor") << "inserted, so it runs at once";
    slut.SkillQueued(theirs, 1);
    EXPECT_EQ(world.CurrentPhaseName(), "VSBeheadSkillActor") << "the second waits behind the running phase";
    // The waiter phase is built as soon as the skill is queued, although it has not started yet. A
    // single entry shows that just one of the two create methods was called.
    EXPECT_EQ(slut.mBuiltFor, std::vector<std::string>{"Card_41"});

    world.Seat(0)->TurnProcess(TurnBindFunctions::OnSkillVSBeheadProcessed, nullptr, true);
    world.Digest();
    EXPECT_EQ(world.CurrentPhaseName(), "VSSlutSkillWaiter");
    world.Seat(0)->TurnProcess(TurnBindFunctions::OnSkillVSBeheadProcessed, nullptr, true);
    world.Digest();

    // "Trigger" has a start line but no end line, because the inserted phases run ahead of it
    // without ending it.
    const std::vector<std::string> expected = {
        "start:Trigger",
        "start:VSBeheadSkillActor",
        "end:VSBeheadSkillActor:OnSkillVSBeheadProcessed",
        "start:VSSlutSkillWaiter",
        "end:VSSlutSkillWaiter:OnSkillVSBeheadProcessed",
    };
    // Stops the test when the log is too short, since the range built below would otherwise run
    // past its end. Only the beginning of the log is compared, so later lines do not matter.
    ASSERT_GE(world.mLog.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(world.mLog.begin(), world.mLog.begin() + expected.size()), expected);
}

} // namespace
} // namespace SkillTest
