/*
 * Supplies a minimal rule set and builds the tables that tests run it on. MakeSeatTableFromSpecs
 * creates a headless instance whose factory yields a SeatTestManager, makes one TestSeat per spec
 * and links them through SetSeats. When a seat's turn starts, OnPlayerTurnStart asks the manager
 * for the owner seat and the countdown state, then gives the owner one of four turns, each with a
 * single phase that waits for OnDirectTurnEnd. HandleAction sets that countdown state, so a
 * CountDownStartAction has to be handled before the turn start it is meant to affect.
 */
#include "tests/engine/turns/SeatTestSupport.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/ResultActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVMath.h"
#include "engine/turns/OwnerPlayerSet.h"

namespace PalaceTest {

using namespace GameplayEngine;

// ---- phases and turns ----

SeatTestPhase::SeatTestPhase(IGameplayInstance* instance, TurnBindFunctionSet events)
    : TurnPhaseBase(instance), mEvents(std::move(events)) {}

PhaseEventList SeatTestPhase::PhaseStart(PlayerBase*) {
    ++mStarts;
    return mEvents;
}

// Returning null names no follow-up phase. mEndEvent keeps just the latest event, while mEnds
// counts all ends.
std::shared_ptr<TurnPhaseBase> SeatTestPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                       const TurnArgumentList&) {
    ++mEnds;
    mEndEvent = event;
    return nullptr;
}

SeatTestWaitPhase::SeatTestWaitPhase(PlayerBase* processPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(processPlayer, instance) {}

PhaseEventList SeatTestWaitPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnDirectTurnEnd};
}

SeatTestNormalTurn::SeatTestNormalTurn(PlayerBase* owner, IGameplayInstance* instance)
    : PlayerTurnBase(owner, instance) {
    QueueNewPhase(
        std::make_shared<SeatTestPhase>(instance, TurnBindFunctionSet{TurnBindFunctions::OnDirectTurnEnd}),
        false);
}

// The base closes the turn first, then the owner seat's turn-end action passes play on. The wait
// turns below add no such step, so mirroring a seat does not hand its turn on a second time.
void SeatTestNormalTurn::TurnEnd() {
    PlayerTurnBase::TurnEnd();
    mOwnerPlayer->OnPlayerTurnEndAction(true);
}

SeatTestWaitTurn::SeatTestWaitTurn(PlayerBase* owner, PlayerBase* processPlayer, IGameplayInstance* instance)
    : WaitTurnBase(owner, processPlayer, instance) {
    QueueNewPhase(std::make_shared<SeatTestWaitPhase>(processPlayer, instance), false);
}

void RegisterSeatTestTurns() {
    // A function-local static is initialised once per process, so any number of tests may call
    // this without registering the classes again.
    static const bool registered = [] {
        TurnRegistry::Register<SeatTestNormalTurn>(TurnPhaseFullName("SeatTestNormalTurn"),
                                                   TurnFactoryFor<SeatTestNormalTurn>());
        TurnRegistry::Register<SeatTestCountdownTurn>(TurnPhaseFullName("SeatTestCountdownTurn"),
                                                      TurnFactoryFor<SeatTestCountdownTurn>());
        TurnRegistry::Register<SeatTestWaitTurn>(TurnPhaseFullName("SeatTestWaitTurn"),
                                                 TurnFactoryFor<SeatTestWaitTurn>());
        TurnRegistry::Register<SeatTestCountdownWaitTurn>(TurnPhaseFullName("SeatTestCountdownWaitTurn"),
                                                          TurnFactoryFor<SeatTestCountdownWaitTurn>());
        return true;
    }();
    (void)registered;
}

// ---- the seat ----

TestSeat::TestSeat(const std::string& id, IGameplayInstance* instance, int32_t playerIndex, bool isOwner,
                   bool isStarter, int32_t deckSize, int startHP, const PlayerAIProperty& aiProperty)
    : PlayerBase(id, instance, playerIndex, isOwner, isStarter, deckSize, aiProperty) {
    // Only the owner seat gets a player set. Turns are started on the owner even when another seat
    // acts, so the other seats can do without one.
    if (isOwner) {
        SetOwnerPlayerSet(std::make_unique<OwnerPlayerSet>(id, this, instance));
    }
    CreatePlayerHP(id + "_HP", startHP);
}

int TestSeat::GetHandCardCount() {
    return static_cast<int>(mCardDict->Count());
}

PlayerBase::CardList TestSeat::GetHandCardList() {
    return mCardDict->Values();
}

PlayerBase::CardMap TestSeat::GetHandCardDict() {
    return CardMap(mCardDict->begin(), mCardDict->end());
}

// The internalOnly flag is ignored: each report is counted and discards the card alike. The card
// leaves the hand before DiscardCard is called.
void TestSeat::OnOneCardDiscarded(Cards::CardBase* card, bool) {
    ++mDiscardReports;
    RemoveCardFromHand(card, nullptr);
    DiscardCard(card);
}

// Moving a card between seats has no effect in this rule set, so a test cannot use a TestSeat to
// observe one.
void TestSeat::MoveOneCard(bool, const std::string&, PlayerBase*) {}

// The new turn goes to the client's owner seat, not to the seat this is called on. On seat 200's
// client, a call on seat 100 gives owner 200 a SeatTestWaitTurn that mirrors 100; on seat 100's
// own client the same call gives a SeatTestNormalTurn.
void TestSeat::OnPlayerTurnStart() {
    PlayerBase* owner = GetGameplayManager()->GetOwner();
    const bool countdown = GetGameplayManager()->IsCountDownStage();
    if (owner == this) {
        if (countdown) {
            owner->StartNewTurn(std::make_shared<SeatTestCountdownTurn>(owner, mBaseGame));
        } else {
            owner->StartNewTurn(std::make_shared<SeatTestNormalTurn>(owner, mBaseGame));
        }
    } else if (countdown) {
        owner->StartNewTurn(std::make_shared<SeatTestCountdownWaitTurn>(owner, this, mBaseGame));
    } else {
        owner->StartNewTurn(std::make_shared<SeatTestWaitTurn>(owner, this, mBaseGame));
    }
}

void TestSeat::StartYourTurnPreSetupExtra() {
    GameplayManagerBase* manager = GetGameplayManager();
    // With decks of 10 and 0 cards for seats 100 and 200, seat 100's start queues nothing and seat
    // 200's start names 100 as the very last player. The stage check keeps a later empty deck from
    // naming a different seat, and the null check guards the GetID call below.
    if (!manager->IsCountDownStage() && GetDeckCardCount() == 0 && PreviousPlayer() != nullptr) {
        auto countdown = std::make_shared<Actions::CountDownStartAction>(manager->GetPropertyID(), mBaseGame);
        countdown->Init(PreviousPlayer()->GetID());
        // The ID is set before these requests. Together they bring the action to this client and
        // the others, so all of them enter the countdown stage.
        countdown->NeedClientDigest();
        countdown->NeedServerBroadcast();
    }
}

nlohmann::ordered_json TestSeat::ToJsonData() {
    nlohmann::ordered_json record = PlayerBase::ToJsonData();
    // Reads the HP's value when the record is made, not the number given to the constructor.
    record["startHP"] = mPlayerHP->GetValue();
    return record;
}

// ---- the manager ----

SeatTestManager::SeatTestManager(IGameplayInstance* instance) : TestGameplayManager(instance) {}

void SeatTestManager::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto countdown = std::dynamic_pointer_cast<Actions::CountDownStartAction>(action)) {
        mCountDownStage.store(true);
        // The action carries an ID because each client has its own seat objects; the lookup finds
        // this instance's seat. Returning here keeps the action from the base manager.
        mVeryLastPlayer = GetKeyDictHandler()->GetComponent<PlayerBase>(countdown->mVeryLastPlayerID);
        return;
    }
    TestGameplayManager::HandleAction(action);
}

void SeatTestManager::SetSeats(const std::vector<PlayerBase*>& seats) {
    mPlayerList = seats;
    // Clears any owner held from an earlier list, so the manager does not keep pointing at a seat
    // outside the new one.
    mOwnerPlayer = nullptr;
    PlayerBase::SetPlayerOrderFromList(mPlayerList, mBaseGame);
}

// ---- tables ----

TestSeat* SeatTable::Seat(const std::string& id) const {
    // An unknown ID gives null, so callers must pass an ID from the specs or check the result.
    for (TestSeat* seat : mSeats) {
        if (seat->GetID() == id) {
            return seat;
        }
    }
    return nullptr;
}

void SeatTable::Step(int frames) const {
    // Zero or a negative count runs no frame.
    for (int frame = 0; frame < frames; ++frame) {
        mInstance->StepFrame();
    }
}

SeatTable MakeSeatTableFromSpecs(const std::vector<SeatSpec>& seats, std::size_t ownerIndex,
                                 std::size_t starterIndex) {
    SeatTable table;
    HeadlessOptions options;
    // at() throws for an empty list or an owner index past the end, before any instance is made. A
    // starter index past the end does not throw; it just leaves no seat marked as starter.
    options.mID = "Client_" + seats.at(ownerIndex).mID;
    options.mStartThread = false;
    // The factory must be set before the instance is created, or the cast below would not find a
    // SeatTestManager.
    options.mManagerFactory = [](IGameplayInstance* instance) {
        return std::unique_ptr<GameplayManagerBase>(std::make_unique<SeatTestManager>(instance));
    };
    table.mInstance = CreateHeadlessInstance(options);
    table.mManager = dynamic_cast<SeatTestManager*>(table.mInstance->GetGameplayManager());
    // The shipped card and in-match text tables (the process-wide tables may hold another test's small
    // ones), and a seeded match generator, as a match set-up leaves them.
    ClassicCardInfoReader::InitStaticClassicCardInfo(
        ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
    MessageReader::InitStringResources(
        ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
    // Fixed seeds make the generator's draws repeat from run to run.
    table.mInstance->GetMath()->RandInit(11, 22, 33, 44);
    std::vector<PlayerBase*> order;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        TestSeat* seat = KeyDictHandler::Create<TestSeat>(
            seats[i].mID, table.mInstance.get(), static_cast<int32_t>(i), i == ownerIndex, i == starterIndex,
            seats[i].mDeckSize, seats[i].mHP);
        seat->SetConnectionStatus(ConnectionStatus::Connected);
        table.mSeats.push_back(seat);
        // The same seats go into two lists because a vector of TestSeat pointers does not convert
        // to the vector of PlayerBase pointers that SetSeats takes.
        order.push_back(seat);
    }
    table.mOwner = table.mSeats.at(ownerIndex);
    // Linking waits until the loop has made every seat, since a seat's neighbours must exist
    // first.
    table.mManager->SetSeats(order);
    return table;
}

SeatTable MakeSeatTable(const std::vector<std::string>& seatIDs, std::size_t ownerIndex,
                        std::size_t starterIndex) {
    std::vector<SeatSpec> specs;
    for (const std::string& id : seatIDs) {
        // Naming just the ID leaves the spec's defaults, a deck of 10 and 10 HP.
        specs.push_back(SeatSpec{id});
    }
    return MakeSeatTableFromSpecs(specs, ownerIndex, starterIndex);
}

} // namespace PalaceTest
