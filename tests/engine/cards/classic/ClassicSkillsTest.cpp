/*
 * Tests what the Classic present, hold and reveal skills decide on one client of a three-seat
 * match, using the shipped card and text tables. A test builds a world, puts cards in front of or
 * into the hands of the seats, gives a skill its source card, and then calls the skill directly or
 * hands it an action as if the server had sent it. Stepping frames lets the effects settle, after
 * which HP, discards, tips and the names of the events that reached the owner seat's turn are
 * compared. The source card has to be set before a result is handled, and the world has to outlive
 * the skills taken from it.
 */
#include "engine/cards/classic/ClassicPresentSkills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/ActionListener.h"
#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/classic/ClassicHoldSkills.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/TipMessageCollection.h"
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
using ResultType = Actions::VSAuditResultAction::ResultType;

// A phase of the owner seat's turn that waits for the given events and writes down the one that ended it.
class EventPhase : public TurnPhaseBase {
public:
    // The log is borrowed from the world and passed on to each follow-up phase, so it must outlive
    // the turn. The event set is stored by value, as each phase hands it to its successor.
    EventPhase(IGameplayInstance* instance, TurnBindFunctionSet events, std::vector<std::string>* log)
        : TurnPhaseBase(instance), mEvents(std::move(events)), mLog(log) {}

    PhaseEventList PhaseStart(PlayerBase*) override { return mEvents; }
    // Waits again for the next event, so that every event of a test is written down.
    std::shared_ptr<TurnPhaseBase> PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                            const TurnArgumentList&) override {
        mLog->push_back(TurnBindFunctionsName(event));
        // A phase ends with the event it gets, so without a successor the second event of a test
        // would go unrecorded.
        return std::make_shared<EventPhase>(GetBaseGame(), mEvents, mLog);
    }

    TurnBindFunctionSet mEvents;
    std::vector<std::string>* mLog;
};

// Adds nothing to the base turn; the phase queued on it does all the recording.
class EventTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

class ClassicManager : public PalaceTest::TestGameplayManager {
public:
    using TestGameplayManager::TestGameplayManager;
    // Clears the owner pointer together with the list, so that no owner from the previous list
    // stays behind.
    void SetPlayers(std::vector<PlayerBase*> players) {
        mPlayerList = std::move(players);
        mOwnerPlayer = nullptr;
    }
};

// A skill of the shipped table whose source card the test sets, as a start of the skill would; the
// skill's phases belong to the turn layer and are not needed to test what the skill itself decides.
template <class Skill>
class Armed : public Skill {
public:
    using Skill::Skill;
    // The base class is a template parameter, so its field is found only through this->.
    void Arm(CardBase* card) { this->mSourceCard = card; }
};

// One client of a Classic match of three seats, "1001" (this client's owner seat, 10 HP), "1002" and
// "1003", with the shipped tables and frames stepped by the test. The owner seat's turn waits for every
// skill result event and writes down the one that reaches it.
class ClassicWorld {
public:
    // The card table and the texts are loaded before the instance is created, and the seats exist
    // before the manager gets them. ownerIndex picks which of the three seats this client plays,
    // which decides whether a test looks from the source, the target or a bystander.
    explicit ClassicWorld(int ownerIndex = 0)
        : mLoader(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)) {
        LoadShippedCardTable();
        MessageReader::InitStringResources(
            ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
        PalaceTest::HeadlessOptions options;
        options.mID = "ClassicSkillWorld";
        // No thread of its own: time moves only when Digest steps a frame, so checks made between
        // two steps see a settled state.
        options.mStartThread = false;
        options.mManagerFactory = [](IGameplayInstance* instance) -> std::unique_ptr<GameplayManagerBase> {
            return std::make_unique<ClassicManager>(instance);
        };
        mHeadless = PalaceTest::CreateHeadlessInstance(options);
        // A fixed seed makes random choices repeat from run to run.
        mHeadless->GetMath()->RandInit(1, 2, 3, 4);
        std::vector<PlayerBase*> players;
        for (int i = 0; i < 3; ++i) {
            // Index 0 becomes "1001", index 1 "1002" and index 2 "1003"; actions name the IDs,
            // while the helpers of this class take the index.
            mSeats.push_back(KeyDictHandler::Create<RecordingOwnerSeat>(std::to_string(1001 + i), Instance(),
                                                                        i, i == ownerIndex));
            players.push_back(mSeats.back());
        }
        // The cast is to a reference, so a manager of another class throws here instead of leaving
        // the seats unset.
        dynamic_cast<ClassicManager&>(mHeadless->Manager()).SetPlayers(players);
        PlayerBase* owner = Seat(ownerIndex);
        auto turn = std::make_shared<EventTurn>(owner, Instance());
        // An event missing from this set is not waited for and so cannot appear in mEvents; a test
        // of a new result event has to add it here.
        turn->QueueNewPhase(std::make_shared<EventPhase>(Instance(),
                                                         TurnBindFunctionSet{
                                                             TurnBindFunctions::OnSkillBeheadResult,
                                                             TurnBindFunctions::OnSkillInspectResult,
                                                             TurnBindFunctions::OnSkillInformerResult,
                                                             TurnBindFunctions::OnSkillInformerProcessed,
                                                             TurnBindFunctions::OnSkillInformerTargeted,
                                                             TurnBindFunctions::OnSkillRobResult,
                                                             TurnBindFunctions::OnSkillSlutResult,
                                                             TurnBindFunctions::OnSkillRectifyResult,
                                                             TurnBindFunctions::OnCardPresentEnd,
                                                         },
                                                         &mEvents),
                            false);
        owner->StartNewTurn(turn);
        // Lets the turn get under way before a test sends its first action.
        Digest();
    }
    // The instances go first, while the loader and the event log that the phases point to still
    // exist. The exception state is reset last, so that a failure provoked on purpose does not
    // carry over into the next test.
    ~ClassicWorld() {
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    IGameplayInstance* Instance() const { return mHeadless.get(); }
    RecordingOwnerSeat* Seat(int index) const { return mSeats.at(index); }
    int HPOf(int seat) const { return Seat(seat)->GetPlayerHP()->GetValue(); }

    // A card of a shipped class owned by the seat; with inHand it is one of the seat's hand cards.
    CardBase* Card(int seat, int index, const std::string& cardClass, bool inHand = true) {
        CardBase* card = MakeCard(Instance(), cardClass, index, Seat(seat));
        if (inHand) {
            // The hand is keyed by the card's index, so the cards of one seat need different
            // indices. A card made with inHand false serves as the presented source card, which is
            // no longer held.
            Seat(seat)->GetCardDict()->Set(index, card);
        }
        return card;
    }
    // Replaces the shipped object of a skill ID by an armed one of the same class. The shipped object's
    // dialogs and their buttons (registered under the skill ID followed by "_") leave the registry with
    // it, so that the armed object can register its own under the same IDs.
    template <class Skill>
    std::unique_ptr<Armed<Skill>> Replace(const std::string& skillID) {
        KeyDictHandler* registry = Instance()->GetKeyDictHandler();
        for (const std::string& id : registry->RegisteredComponentIDs()) {
            // The match is the ID itself or the ID plus "_" at position 0. Replacing "Slut"
            // therefore leaves "StrongSlut" and its dialogs alone. The null check below skips an
            // ID whose component has already gone.
            if (id == skillID || id.rfind(skillID + "_", 0) == 0) {
                if (ComponentBase* shipped = registry->GetRegisteredComponent(id, true)) {
                    shipped->SelfDelete();
                }
            }
        }
        // The caller owns the armed skill. Declared after the world in a test, it is destroyed
        // before it, while the registry it is entered in still exists.
        return std::make_unique<Armed<Skill>>(skillID, Instance());
    }
    template <class Skill>
    Skill* Shipped(const std::string& skillID) {
        // Gives null both when the ID is unknown and when the object is of another class, so a
        // wrong ID shows up at the caller's check.
        return dynamic_cast<Skill*>(Instance()->GetKeyDictHandler()->GetRegisteredComponent(skillID, true));
    }
    void Digest(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            mHeadless->StepFrame();
        }
    }
    // Compares pointers without reading the card, so it gives the right answer whatever has become
    // of the card after its discard.
    bool WasDiscarded(int seat, const CardBase* card) const {
        const auto& discarded = Seat(seat)->mDiscarded;
        return std::any_of(discarded.begin(), discarded.end(),
                           [card](const RecordingOwnerSeat::DiscardRecord& r) { return r.mCard == card; });
    }
    std::vector<std::string> TipHistory() const {
        return Instance()->GetTipMessageCollection()->GetHistoryMessages(50);
    }

    // Event names in the order of arrival. Tests with several steps clear it between them.
    std::vector<std::string> mEvents;

private:
    // Members are destroyed in reverse order, so the loader is released after the instance, and
    // the event log above outlives both.
    ScopedLoader mLoader;
    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    std::vector<RecordingOwnerSeat*> mSeats;
};

const ClassicCardBaseInfo* RecordOf(const std::string& cardClass) {
    // Reads the level 1 record of the shipped table; the expected numbers in the tests rest on
    // that level.
    return ClassicCardInfoReader::GetCardInfo(CardClassFullName(cardClass), 1);
}

template <class Result>
std::shared_ptr<Result> MakeResult(IGameplayInstance* instance, const std::string& skillID,
                                   const PlayerBase* source, const PlayerBase* target, int sourceChange,
                                   int targetChange, const CardBase* card) {
    // Fills in the numbers exactly as given, without applying any rule, which lets a test build a
    // result that the client has to refuse. The source's change comes before the target's.
    auto action = std::make_shared<Result>(skillID, instance);
    action->mSourcePlayerID = source->GetID();
    action->mTargetPlayerID = target->GetID();
    action->mSourceHPChange = sourceChange;
    action->mTargetHPChange = targetChange;
    action->mCard.mCardID = card->GetPropertyID();
    action->mCard.mCardInfo = card->GetCardBaseInfo();
    return action;
}

std::string ExceptionText(const std::function<void()>& run) {
    // Catches QVException alone; any other exception passes through and fails the test. The fixed
    // text at the end lets accepted and refused cases be compared in the same way.
    try {
        run();
    } catch (const QVException& error) {
        return error.what();
    }
    return "no exception";
}

// ---- Behead ----

TEST(BeheadResult, AppliesTheChangesDiscardsTheCardAndEndsTheUse) {
    ClassicWorld world;
    auto behead = world.Replace<Behead>("Behead");
    CardBase* general = world.Card(1, 10, "GeneralCard", false);
    CardBase* duke = world.Card(0, 11, "DukeCard");
    behead->Arm(general);

    // The owner seat is the target here. The Duke has 5 HP and counts as a strong card, so the
    // General's attack 3 is an accepted cost: 10 - 3 = 7. A source change of 0 leaves the other
    // seat at 10.
    behead->HandleAction(MakeResult<Actions::BeheadResultAction>(world.Instance(), "Behead", world.Seat(1),
                                                                 world.Seat(0), 0, -3, duke));
    world.Digest();

    EXPECT_TRUE(world.WasDiscarded(0, duke));
    EXPECT_EQ(world.HPOf(0), 7);
    EXPECT_EQ(world.HPOf(1), 10);
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillBeheadResult"});
    EXPECT_EQ(behead->mTargetCard, nullptr) << "the use forgets its fields at the end";
    EXPECT_EQ(behead->mSourcePlayer, nullptr);
}

TEST(BeheadResult, TheKingHurtsTheSourceAndTheTipReportsFailure) {
    ClassicWorld world;
    auto behead = world.Replace<Behead>("Behead");
    CardBase* general = world.Card(0, 10, "GeneralCard", false);
    CardBase* king = world.Card(1, 11, "KingCard");
    behead->Arm(general);

    // The King turns the attack round: the source pays its own 3 plus the King's 3, so 10 - 6 = 4,
    // and the target keeps its 10. The King is discarded all the same.
    behead->HandleAction(MakeResult<Actions::BeheadResultAction>(world.Instance(), "Behead", world.Seat(0),
                                                                 world.Seat(1), -6, 0, king));
    world.Digest();

    EXPECT_EQ(world.HPOf(0), 4);
    EXPECT_EQ(world.HPOf(1), 10);
    EXPECT_TRUE(world.WasDiscarded(1, king));
    // The tip of another target than the owner seat, with the failure flag and the source's change.
    const auto shown = world.TipHistory();
    // Produces the expected tip by making the same call directly, so the wording need not be
    // repeated here. The history was copied beforehand; otherwise the tip made here would find
    // itself.
    world.Instance()->GetTipMessageCollection()->OnSkillBeheadResult(false, world.Seat(0), world.Seat(1),
                                                                     "KingCard", -6);
    const auto expected = world.TipHistory();
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), expected.front()), shown.end()) << expected.front();
}

TEST(BeheadResult, ARejectedResultRaisesAndChangesNothing) {
    ClassicWorld world;
    auto behead = world.Replace<Behead>("Behead");
    behead->Arm(world.Card(1, 10, "GeneralCard", false));
    CardBase* baron = world.Card(0, 11, "BaronCard");

    // The Baron has 4 HP and counts as a weak card, which must cost the target nothing, so a
    // change of -3 is refused. The refusal comes before anything is applied: HP, hand and events
    // are as they were.
    const std::string text = ExceptionText([&] {
        behead->HandleAction(MakeResult<Actions::BeheadResultAction>(
            world.Instance(), "Behead", world.Seat(1), world.Seat(0), 0, -3, baron));
    });
    world.Digest();

    EXPECT_EQ(text, "Behead Skill Error, invalid return type BaronCard");
    EXPECT_EQ(world.HPOf(0), 10);
    EXPECT_FALSE(world.WasDiscarded(0, baron));
    EXPECT_TRUE(world.mEvents.empty());
}

TEST(BeheadResult, AFailureWhileApplyingIsReportedAsAResultFailure) {
    ClassicWorld world;
    auto behead = world.Replace<Behead>("Behead");
    behead->Arm(world.Card(1, 10, "GeneralCard", false));
    CardBase* duke = world.Card(0, 11, "DukeCard");
    duke->SetDoDiscard(true); // a card already on its way out cannot be discarded again

    // The numbers pass the rule check (Duke, -3), so the error arises while the result is being
    // applied. That kind carries its own prefix, and only the prefix is compared because the rest
    // is the text of the inner error.
    const std::string text = ExceptionText([&] {
        behead->HandleAction(MakeResult<Actions::BeheadResultAction>(
            world.Instance(), "Behead", world.Seat(1), world.Seat(0), 0, -3, duke));
    });
    EXPECT_EQ(text.rfind("Behead result fail: ", 0), 0u) << text;
}

// ---- Inspect ----

// The Duke (attack 2) inspects; the source's client checks the server's change against the card's HP.
TEST(InspectResult, TheSourceChecksTheChangeAgainstTheInspectedHP) {
    struct Case {
        const char* mInspected;
        int mTargetChange;
        bool mAccepted;
    };
    // The dividing line lies between 3 and 4 HP: from 4 upwards the target must lose exactly the
    // attack of 2, at 3 it must lose nothing. Both sides of the line are tried with the right and
    // the wrong change.
    const Case cases[] = {
        {"BaronCard", -2, true},      // HP 4
        {"BaronCard", 0, false},      // HP 4 must cost the attack
        {"PhysicianCard", 0, true},   // HP 3
        {"PhysicianCard", -2, false}, // HP 3 costs nothing
        {"KingCard", -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mInspected) + " " + std::to_string(c.mTargetChange));
        // Each case gets a world of its own, as an accepted one changes HP and keeps the inspected
        // card in the skill.
        ClassicWorld world;
        auto inspect = world.Replace<Inspect>("Inspect");
        inspect->Arm(world.Card(0, 10, "DukeCard", false));
        CardBase* inspected = world.Card(1, 11, c.mInspected);

        const std::string text = ExceptionText([&] {
            inspect->HandleAction(MakeResult<Actions::InspectResultAction>(
                world.Instance(), "Inspect", world.Seat(0), world.Seat(1), 0, c.mTargetChange, inspected));
        });
        world.Digest();

        if (c.mAccepted) {
            EXPECT_EQ(text, "no exception");
            EXPECT_EQ(world.HPOf(1), 10 + c.mTargetChange);
            EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillInspectResult"});
            EXPECT_EQ(inspect->mTargetCard, inspected) << "the source keeps the card for its result dialog";
        } else {
            // Unlike Behead, Inspect wraps its refusal in the result-failure text and ends it with
            // a line break, so the whole string is compared.
            EXPECT_EQ(text, "Inspect result fail! Inspect Skill Error, invalid return type " +
                                std::string(c.mInspected) + "\n");
            EXPECT_EQ(world.HPOf(1), 10);
            EXPECT_TRUE(world.mEvents.empty());
        }
    }
}

TEST(InspectResult, OtherClientsApplyTheResultWithoutTheCheck) {
    ClassicWorld world(/*ownerIndex=*/2);
    auto inspect = world.Replace<Inspect>("Inspect");
    inspect->Arm(world.Card(0, 10, "DukeCard", false));
    CardBase* physician = world.Card(1, 11, "PhysicianCard");

    // The Physician has 3 HP, so the source's client would refuse -2. This client plays seat 2, a
    // bystander, and takes the change as sent: 10 - 2 = 8.
    inspect->HandleAction(MakeResult<Actions::InspectResultAction>(world.Instance(), "Inspect", world.Seat(0),
                                                                   world.Seat(1), 0, -2, physician));
    world.Digest();

    EXPECT_EQ(world.HPOf(1), 8);
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillInspectResult"});
    EXPECT_EQ(inspect->mTargetCard, nullptr) << "only the source keeps the use's fields";
}

// ---- Slut ----

// The Concubine (attack 2, recovery 2) is presented while no opponent holds a card.
TEST(SlutWithoutTarget, HealsItsOwnerAndHurtsNobody) {
    struct Case {
        const char* mSkillID;
        int mPresenter;
        int mExpectedPresenterHP;
    };
    // The recovery is 2, so the plain skill gives 10 + 2 = 12 and the strong one 10 + 2 * 2 = 14.
    // When seat 1 presents, its HP stays at 10 here, since the heal is left to that seat's own
    // client.
    const Case cases[] = {
        {"Slut", 0, 12},       // the owner seat presents: its client sends the end of the use
        {"StrongSlut", 0, 14}, // twice the recovery
        {"Slut", 1, 10},       // another seat presents: its own client sends; this one only shows the tip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mSkillID) + " by seat " + std::to_string(c.mPresenter));
        ClassicWorld world;
        auto* slut = world.Shipped<Slut>(c.mSkillID);
        ASSERT_NE(slut, nullptr);
        CardBase* concubine = world.Card(c.mPresenter, 10, "ConcubineCard", false);
        // Set before the start, so the skill begins with a card that is already marked as
        // presented without a target.
        concubine->SetPresentStatus(CardBase::PresentStatus::PresentWithoutSkill);

        slut->SkillStart(world.Seat(c.mPresenter), concubine, true);
        world.Digest();

        EXPECT_EQ(world.HPOf(c.mPresenter), c.mExpectedPresenterHP);
        for (int seat = 0; seat < 3; ++seat) {
            if (seat != c.mPresenter) {
                EXPECT_EQ(world.HPOf(seat), 10);
            }
        }
        EXPECT_EQ(world.mEvents.front(), "OnCardPresentEnd");
        // Builds the exact generic text for this card, so that its absence from the history can be
        // checked by plain comparison.
        const std::string generic = MessageReader::GetString(
            "STRING_CARD_SKILL_NO_TARGET", {ClassicCardInfoReader::GetDisplayCardName("ConcubineCard")});
        const auto history = world.TipHistory();
        EXPECT_EQ(std::find(history.begin(), history.end(), generic), history.end())
            << "the skill did its own work, so the generic tip is not shown";
    }
}

TEST(SlutProcess, EndsOnlyWhenEveryChosenCardHasArrived) {
    // Nothing chosen moves no card, so the use ends at once instead of waiting for ever.
    for (int chosen : {0, 1, 2}) {
        SCOPED_TRACE(chosen);
        ClassicWorld world;
        auto slut = world.Replace<StrongSlut>("StrongSlut");
        // StrongSlut doubles the Concubine's attack 2 and recovery 2, so a finished use leaves 10
        // + 4 = 14 and 10 - 4 = 6.
        slut->Arm(world.Card(0, 10, "ConcubineCard", false));
        std::deque<ICard*> cards;
        for (int i = 0; i < chosen; ++i) {
            cards.push_back(world.Card(1, 20 + i, "MaidCard"));
        }

        // Starts the wait with the number of chosen cards. With none chosen the loop below does
        // not run, so the result has to come from this call alone.
        slut->SkillProcess(cards, world.Seat(0), world.Seat(1));
        for (int i = 0; i < chosen; ++i) {
            // With two cards chosen, the second round runs after the first arrival has been
            // digested, and still expects 10: one card of two must not end the use.
            EXPECT_EQ(world.HPOf(0), 10) << "ended before card " << i << " arrived";
            // Each action counts as one arrival, even though its card list is empty.
            slut->HandleAction(
                std::make_shared<Actions::AddCardAction>(world.Seat(0)->GetID(), world.Instance()));
            world.Digest();
        }
        world.Digest();

        EXPECT_EQ(world.HPOf(0), 14);
        EXPECT_EQ(world.HPOf(1), 6);
        EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillSlutResult"});
        // A listener still entered after the end would make the finished skill react to later card
        // moves that are none of its business.
        EXPECT_FALSE(world.Instance()->GetActionManager()->GetActionListener().IsListening("AddCardAction",
                                                                                           slut.get()));
    }
}

// ---- Rob ----

TEST(RobChanges, AReturnedCardOfTheTakenClassChangesNoHP) {
    ClassicWorld world;
    const ClassicCardBaseInfo* maid = RecordOf("MaidCard"); // the Rob card: attack 1, recovery 1
    // The pair holds the source's change first, then the target's. The same class on both sides
    // gives 0 and 0; Duke against Baron gives the Maid's recovery +1 and her attack as -1.
    EXPECT_EQ(Rob::CalcHPChanges(*maid, *RecordOf("DukeCard"), *RecordOf("DukeCard")), std::make_pair(0, 0));
    EXPECT_EQ(Rob::CalcHPChanges(*maid, *RecordOf("DukeCard"), *RecordOf("BaronCard")),
              std::make_pair(1, -1));
}

TEST(RobEnds, AppliesTheChangesOfTheActionOnEveryClient) {
    ClassicWorld world(/*ownerIndex=*/2);
    auto* rob = world.Shipped<Rob>("Rob");
    ASSERT_NE(rob, nullptr);
    auto ends = std::make_shared<Actions::RobEndsAction>("Rob", world.Instance());
    // The changes are carried by the action, so no cards have to exist in this world: seat 0 goes
    // to 10 + 1 = 11 and seat 1 to 10 - 1 = 9, seen from the bystander at seat 2.
    ends->Init("1001", "1002", 1, -1, "Card_1", "Card_2");

    rob->HandleAction(ends);
    world.Digest();

    EXPECT_EQ(world.HPOf(0), 11);
    EXPECT_EQ(world.HPOf(1), 9);
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillRobResult"});
}

// ---- Informer ----

TEST(InformerResult, OnlyASuccessOfTheNamedCategoryChangesHPAndCards) {
    ClassicWorld world;
    auto informer = world.Replace<Informer>("Informer");
    informer->Arm(world.Card(1, 10, "DowagerCard", false)); // attack 2, recovery 2
    // Opens the use with its category, source and target, on which the results below are built and
    // checked. The owner seat is the target, hence the targeted event.
    informer->SkillProcess(false, CategoryName::OfficialCat, world.Seat(1), world.Seat(0));
    world.Digest();
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillInformerTargeted"});
    // Cleared so that the next comparison sees the events of its own step and not this one as
    // well.
    world.mEvents.clear();
    CardBase* duke = world.Card(0, 11, "DukeCard");
    CardBase* maid = world.Card(0, 12, "MaidCard");

    // A failure shielded by Protect ends the use with its event but moves no HP and leaves the
    // Duke in the hand.
    auto fail = informer->BuildResult(ResultType::Fail_With_ProtectSkill, duke);
    informer->HandleAction(fail);
    world.Digest();
    EXPECT_EQ(world.HPOf(0), 10);
    EXPECT_FALSE(world.WasDiscarded(0, duke));
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillInformerResult"});

    world.mEvents.clear();
    // The Maid belongs to SlaveCat while OfficialCat was named, so a success with her is refused
    // before any HP moves. The use survives the refusal, which lets the correct card be handled
    // next.
    EXPECT_EQ(
        ExceptionText([&] { informer->HandleAction(informer->BuildResult(ResultType::Success, maid)); }),
        "Informer Skill Error, invalid return type SlaveCat, expected OfficialCat");
    EXPECT_EQ(world.HPOf(0), 10);

    // The Duke is of the named category: the target pays the Dowager's attack, 10 - 2 = 8, and the
    // source gains her recovery, 10 + 2 = 12.
    informer->HandleAction(informer->BuildResult(ResultType::Success, duke));
    world.Digest();
    EXPECT_TRUE(world.WasDiscarded(0, duke));
    EXPECT_EQ(world.HPOf(0), 8);
    EXPECT_EQ(world.HPOf(1), 12);
    EXPECT_EQ(world.mEvents, std::vector<std::string>{"OnSkillInformerResult"});
}

TEST(InformerProcess, TellsTheOwnerSeatWhetherItInformsOrIsTargeted) {
    struct Case {
        int mOwner;
        const char* mEvent;
    };
    // Seat 1 informs on seat 2.
    const Case cases[] = {
        {1, "OnSkillInformerProcessed"}, {2, "OnSkillInformerTargeted"}, {0, "OnSkillInformerProcessed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mOwner);
        ClassicWorld world(c.mOwner);
        auto* informer = world.Shipped<Informer>("Informer");
        auto process = std::make_shared<Actions::InformerProcessAction>("Informer", world.Instance());
        process->Init(CategoryName::PeopleCat, "Card_1", "1002", "1003");
        informer->HandleAction(process);
        world.Digest();
        EXPECT_EQ(world.mEvents, std::vector<std::string>{c.mEvent});
        EXPECT_EQ(informer->mTargetCardCategory, CategoryName::PeopleCat);
        // The use stays open after its process action, and resetting the skill closes it, so no
        // use is found under way afterwards.
        informer->ResetInfo();
        EXPECT_EQ(Informer::FindUseUnderWay(world.Instance()), nullptr);
    }
}

// ---- Protect and Shame ----

InformerProcessCondition ProcessCondition(ICard* card, CategoryName named, const std::vector<ICard*>& hand) {
    // The condition wants the records of the hand, not the cards, so they are gathered in hand
    // order. They stay the cards' own, which must therefore outlive the condition.
    std::vector<const ClassicCardBaseInfo*> records;
    for (ICard* held : hand) {
        records.push_back(held->GetCardBaseInfo());
    }
    return InformerProcessCondition(card, named, records);
}

// The Baron (an official) holds Protect.
TEST(ProtectSkillApplies, NotForTheOnlyCardOfTheNamedCategory) {
    ClassicWorld world;
    auto* protect = world.Shipped<ProtectSkill>("ProtectSkill");
    ASSERT_NE(protect, nullptr);
    CardBase* baron = world.Card(0, 10, "BaronCard");
    CardBase* secondBaron = world.Card(0, 11, "BaronCard");
    CardBase* duke = world.Card(0, 12, "DukeCard");
    CardBase* maid = world.Card(0, 13, "MaidCard");
    struct Case {
        const char* mName;
        CategoryName mNamed;
        std::vector<ICard*> mHand;
        bool mApplies;
    };
    // Protect is refused when the named category is the Baron's own and his is the only class of
    // it in the hand. Two Barons are two cards but one class, so they do not help, while a Duke
    // does. If SlaveCat is named, the Baron is not the card asked for and may shield the Maid.
    const Case cases[] = {
        {"the only official", CategoryName::OfficialCat, {baron, maid}, false},
        {"two copies are still the only class", CategoryName::OfficialCat, {baron, secondBaron}, false},
        {"another official in the hand", CategoryName::OfficialCat, {baron, duke}, true},
        {"another category named", CategoryName::SlaveCat, {baron, maid}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const InformerProcessCondition condition = ProcessCondition(baron, c.mNamed, c.mHand);
        EXPECT_EQ(protect->HasHoldSkill(condition), c.mApplies);
    }
}

TEST(ProtectSkillFires, HighlightsTheCardThenGivesItUpInsteadOfTheNamedCategory) {
    ClassicWorld world;
    auto informer = world.Replace<Informer>("Informer");
    CardBase* dowager = world.Card(1, 10, "DowagerCard", false);
    informer->Arm(dowager);
    // The hold skills act on a use under way, so it is opened before they are asked.
    informer->SkillProcess(false, CategoryName::SlaveCat, world.Seat(1), world.Seat(0));
    CardBase* baron = world.Card(0, 11, "BaronCard"); // attack 1, recovery 2
    CardBase* maid = world.Card(0, 12, "MaidCard");
    auto* protect = world.Shipped<ProtectSkill>("ProtectSkill");

    // The first condition stands for the look at the hand: it highlights the Baron and gives
    // nothing up yet.
    InformerProcessCondition look = ProcessCondition(baron, CategoryName::SlaveCat, {baron, maid});
    ASSERT_TRUE(CardUtil::CheckAndExcuteHoldSkill(world.Instance(), look));
    EXPECT_TRUE(baron->GetIsHighlighted());

    // The second condition stands for the choice of the result, with the same records. Now the
    // Baron is discarded: his owner gains his recovery, 10 + 2 = 12, and the informer pays his
    // attack, 10 - 1 = 9.
    InformerResultCondition choose(baron, CategoryName::SlaveCat, look.mHandCardInfoList, nullptr);
    ASSERT_TRUE(CardUtil::CheckAndExcuteHoldSkill(world.Instance(), choose));
    world.Digest();

    // The skill that fired is handed back through the condition, and its result type tells what
    // kind of result is to be sent.
    ASSERT_EQ(choose.mOutInformerHoldSkill, protect);
    EXPECT_EQ(choose.mOutInformerHoldSkill->GetInformerResultType(), ResultType::Fail_With_ProtectSkill);
    EXPECT_TRUE(world.WasDiscarded(0, baron));
    EXPECT_EQ(world.HPOf(0), 12);
    EXPECT_EQ(world.HPOf(1), 9);
}

TEST(ShameSkillFires, TheKingsOwnerPaysBothAttacksAndTheInformerRecovers) {
    ClassicWorld world;
    auto informer = world.Replace<Informer>("Informer");
    informer->Arm(world.Card(1, 10, "DowagerCard", false)); // attack 2, recovery 2
    informer->SkillProcess(false, CategoryName::RoyalCat, world.Seat(1), world.Seat(0));
    CardBase* king = world.Card(0, 11, "KingCard"); // Silent first, then Shame; attack 3

    // The King lists two hold skills, and Silent, the first, does not answer this condition, so
    // the search has to go on to Shame. His owner pays 2 + 3, so 10 - 5 = 5, and the informer
    // recovers 2 to reach 12.
    InformerResultCondition choose(king, CategoryName::RoyalCat, {king->GetCardBaseInfo()}, nullptr);
    ASSERT_TRUE(CardUtil::CheckAndExcuteHoldSkill(world.Instance(), choose));
    world.Digest();

    ASSERT_NE(choose.mOutInformerHoldSkill, nullptr);
    EXPECT_EQ(choose.mOutInformerHoldSkill->GetInformerResultType(), ResultType::Discard_KingCard);
    EXPECT_TRUE(world.WasDiscarded(0, king));
    EXPECT_EQ(world.HPOf(0), 5);
    EXPECT_EQ(world.HPOf(1), 12);
}

TEST(InformerHoldSkills, RefuseConditionsOfAnotherClass) {
    ClassicWorld world;
    CardBase* king = world.Card(0, 10, "KingCard");
    // This is the condition that Silent answers. Calling the handlers directly skips the matching
    // that would normally keep it away from these three skills, so their own check has to refuse
    // it.
    NormalCardPresentCondition present(king);
    EXPECT_EQ(ExceptionText([&] { world.Shipped<ShameSkill>("ShameSkill")->HandleHoldSkillImpl(present); }),
              "Run HandleShameSkill with wrong condition: NormalCardPresentCondition");
    EXPECT_EQ(
        ExceptionText([&] { world.Shipped<ProtectSkill>("ProtectSkill")->HandleHoldSkillImpl(present); }),
        "Run ProtectSkill with wrong condition: NormalCardPresentCondition");
    EXPECT_EQ(ExceptionText([&] { world.Shipped<ExemptSkill>("ExemptSkill")->HandleHoldSkillImpl(present); }),
              "Run ExemptSkill with wrong condition: NormalCardPresentCondition");
}

// ---- Silent and Exempt ----

TEST(SilentSkillFires, MakesTheCardImpossibleToPresent) {
    ClassicWorld world;
    CardBase* king = world.Card(0, 10, "KingCard");
    // Set to true first, so that the false read afterwards can only come from the skill.
    king->SetIsDiscardable(true);
    NormalCardPresentCondition present(king);
    ASSERT_TRUE(CardUtil::CheckAndExcuteHoldSkill(world.Instance(), present));
    EXPECT_FALSE(king->GetIsDiscardable());
}

// The Prince's record lists Exempt, so the royal category is exempt while the King is in play; the icon's
// own placeholder card lists no skills and would never say so.
TEST(ExemptSkillCategoryIcon, BlocksTheRoyalCategoryUntilTheKingIsDiscarded) {
    ClassicWorld world;
    // Fetched once, before the discard; the later checks expect this same set to have taken in the
    // King.
    DiscardedCardSet* graveyard = world.Instance()->GetGameplayInfoProvider()->GetDiscardedCardSet();
    FakeCard royalIcon("Icon_Royal", MakeRecord("PrinceCard", CategoryName::RoyalCat));
    FakeCard officialIcon("Icon_Official", MakeRecord("DukeCard", CategoryName::OfficialCat));

    EXPECT_TRUE(ExemptSkill::CheckCategoryIcon(world.Instance(), CategoryName::RoyalCat, &royalIcon, nullptr,
                                               graveyard));
    EXPECT_FALSE(ExemptSkill::CheckCategoryIcon(world.Instance(), CategoryName::OfficialCat, &officialIcon,
                                                nullptr, graveyard));

    // The discard needs frames to reach the set. The assertion before the last check keeps a
    // discard that never arrived from being mistaken for a wrong answer about the category.
    world.Card(1, 10, "KingCard")->OnDiscarded(true, nullptr);
    world.Digest();
    ASSERT_TRUE(graveyard->HasCard("KingCard"));
    EXPECT_FALSE(ExemptSkill::CheckCategoryIcon(world.Instance(), CategoryName::RoyalCat, &royalIcon, nullptr,
                                                graveyard));
}

// ---- Reveal ----

int ResultHP(CardBase* card, const std::vector<IRevealSkill*>& skills) {
    // Gives the HP a card counts for once the reveal skills in the list have had their say.
    return CardUtil::CreateResultSet(card, skills).mResultHP;
}

TEST(RevealSkills, BackstageDecidesOverDetain) {
    ClassicWorld world;
    // Without a King in some hand Detain would not be listed, and there would be nothing for
    // Backstage to take precedence over.
    world.Card(2, 30, "KingCard"); // another player still holds the King
    CardBase* dowager = world.Card(1, 10, "DowagerCard");
    CardBase* prince = world.Card(1, 11, "PrinceCard");
    std::vector<ICard*> hand{prince, dowager};

    const std::vector<IRevealSkill*> skills = CardUtil::GetRevealSkillList(hand, world.Instance());

    // The Prince comes first in the hand, yet Backstage is expected at the front of the list, so
    // its order is not that of the hand.
    ASSERT_EQ(skills.size(), 2u);
    EXPECT_NE(dynamic_cast<BackstageSkill*>(skills.front()), nullptr);
    EXPECT_EQ(ResultHP(dowager, skills), 7);
    EXPECT_EQ(ResultHP(prince, skills), 0);
}

TEST(RevealSkills, DetainCountsOnlyWhileSomeoneHoldsTheKing) {
    ClassicWorld world;
    CardBase* prince = world.Card(1, 10, "PrinceCard");
    CardBase* duke = world.Card(1, 11, "DukeCard");
    std::vector<ICard*> hand{prince, duke};
    EXPECT_TRUE(CardUtil::GetRevealSkillList(hand, world.Instance()).empty()) << "no King held";

    // The list is worked out anew after the King enters seat 0's hand; the one taken before was
    // empty. Detain then brings the Prince down to 0 and leaves the Duke at his 5.
    world.Card(0, 30, "KingCard");
    const std::vector<IRevealSkill*> skills = CardUtil::GetRevealSkillList(hand, world.Instance());
    ASSERT_EQ(skills.size(), 1u);
    EXPECT_EQ(ResultHP(prince, skills), 0);
    EXPECT_EQ(ResultHP(duke, skills), 5);
    EXPECT_FALSE(skills.front()->GetSkillExplain().empty());
}

// ---- Phases ----

// The skill phases are registered by the turn layer. Where one is missing, the start reports it and
// leaves the turn as it was instead of failing later on a phase that is not there.
TEST(ClassicPresentSkillStart, AMissingPhaseClassStartsNothing) {
    ClassicWorld world;
    auto* behead = world.Shipped<Behead>("Behead");
    ASSERT_NE(behead, nullptr);
    // The name belongs to no registered phase, so the start returns false. No event is logged, and
    // the phase that was waiting on the owner seat's turn is still there.
    EXPECT_FALSE(ClassicPresentSkillSupport::StartSkillPhase(*behead, "NoSuchSkillPhase", world.Seat(0),
                                                             world.Card(0, 10, "GeneralCard", false), false));
    world.Digest();
    EXPECT_TRUE(world.mEvents.empty());
    EXPECT_NE(world.Seat(0)->GetCurrentPhase(), nullptr);
}

} // namespace
} // namespace SkillTest
