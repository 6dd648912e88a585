/*
 * Plays the server's side of a seat's countdown by hand against two headless clients and checks
 * timers, replies and computer support. A test delivers envelopes straight to clients, and Pump
 * then steps them and lets the relay carry what they send. A time-out goes to the first client
 * alone, which answers whether the named phase is the one it is running and, if so, lets computer
 * support play it where the phase has any. Results are read from the relay's log, so tests clear
 * it after their set-up.
 */
#include "engine/turns/controls/CountdownTimer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/turns/SeatTestSupport.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::EnvelopeRelay;
using PalaceTest::SeatTable;
using PalaceTest::SeatTestPhase;

// Only the action, the target and the content vary; the tick is 1 in every envelope. The target is
// a component's ID, such as Timer_Player_100, and not a seat's.
nlohmann::ordered_json ServerEnvelope(const std::string& action, const std::string& target,
                                      nlohmann::ordered_json content) {
    return nlohmann::ordered_json{
        {"Action", action}, {"Tick", 1}, {"TargetID", target}, {"Content", content}};
}

// A phase that computer support can play.
class SupportedPhase : public SeatTestPhase, public IAISupportPhase {
public:
    explicit SupportedPhase(IGameplayInstance* instance)
        : SeatTestPhase(instance, TurnBindFunctionSet{TurnBindFunctions::OnDirectTurnEnd}) {}
    // Does nothing on purpose, so a test sees only whether a support thread was started, without
    // moves in the game that would blur the result.
    void PhaseAISupport(PlayerBase*) override {}
};

// Queues its one phase while it is being built, so the turn already has something to run when the
// seat takes it. The turn gets its own share of the phase, and a test that wants to question the
// phase later keeps another.
class OnePhaseTurn : public PlayerTurnBase {
public:
    OnePhaseTurn(PlayerBase* owner, IGameplayInstance* instance, std::shared_ptr<TurnPhaseBase> phase)
        : PlayerTurnBase(owner, instance) {
        QueueNewPhase(std::move(phase), false);
    }
};

class CountdownTimerTest : public ::testing::Test {
protected:
    // Both clients seat the same two players and differ in who owns the screen: index 0 gives seat
    // 100, index 1 seat 200. The relay is given the instance's address and not that of the table
    // entry, which may move as the vector grows.
    void SetUp() override {
        for (std::size_t owner = 0; owner < 2; ++owner) {
            clients.push_back(PalaceTest::MakeSeatTable({"100", "200"}, owner));
            relay.AddClient(clients.back().mInstance.get());
        }
    }
    void TearDown() override { PalaceTest::DeleteHeadlessInstances(); }

    SeatTable& First() { return clients[0]; }
    CountdownTimer* TimerOf(const SeatTable& client, const std::string& seatID) {
        return client.Seat(seatID)->GetTimer();
    }
    // Each round steps all clients first and relays afterwards, so a message sent in one round is
    // acted on by the other client in the next round at the earliest. Three rounds leave room for
    // sending, arrival and handling; a single one is enough for what was delivered before the
    // call.
    void Pump(int rounds = 3) {
        for (int round = 0; round < rounds; ++round) {
            for (const SeatTable& client : clients) {
                client.Step();
            }
            relay.Relay();
        }
    }
    // Each client gets its own copy of the start, as from a server, so the timers show on both
    // without one client telling the other.
    void StartTimerEverywhere(const std::string& seatID, int seconds) {
        for (const SeatTable& client : clients) {
            relay.Deliver(client.mInstance->GetID(),
                          ServerEnvelope("TimeoutStartAction", CountdownTimer::PropertyIDOf(seatID),
                                         {{"SecondToCount", seconds}}));
        }
        Pump(1);
    }
    // The first client's owner seat starts a turn of one phase.
    void StartTurnWith(std::shared_ptr<TurnPhaseBase> phase) {
        // Callers pump after this, which gives the queued phase the frames it needs to start.
        PlayerBase* owner = First().mOwner;
        owner->StartNewTurn(std::make_shared<OnePhaseTurn>(owner, First().mInstance.get(), std::move(phase)));
    }
    // The phase name is what the server takes to be running. It may differ from the real one, and
    // the tests below use that to get a refusal.
    void TimeOut(const std::string& seatID, const std::string& phaseName) {
        relay.Deliver(First().mInstance->GetID(),
                      ServerEnvelope("TimeoutTriggeredAction", CountdownTimer::PropertyIDOf(seatID),
                                     {{"CurrentPhase", phaseName}}));
        Pump(1);
    }
    // The confirmation the client sent: its content, or null when none was sent.
    nlohmann::ordered_json Confirmation() {
        // Exactly one confirmation counts. None or several both give JSON null, which matches no
        // expected object, so a comparison fails instead of reading a missing entry. An older
        // reply left in the log would spoil this.
        const auto sent = relay.Sent("TimeoutConfirmAction");
        if (sent.size() != 1) {
            return nullptr;
        }
        EXPECT_EQ(sent[0].mAddressee, "TO_INVALID");
        EXPECT_TRUE(sent[0].mReceivers.empty());
        return sent[0].Content();
    }

    std::vector<SeatTable> clients;
    EnvelopeRelay relay;
};

TEST_F(CountdownTimerTest, EverySeatHasAHiddenTimerUnderItsOwnID) {
    // Two clients with two seats make four timers. Each must be the very object its seat hands
    // out, not just one with the right name.
    for (const SeatTable& client : clients) {
        for (const char* seat : {"100", "200"}) {
            auto* timer = client.mInstance->GetKeyDictHandler()->GetComponent<CountdownTimer>(
                std::string("Timer_Player_") + seat);
            ASSERT_NE(timer, nullptr) << seat;
            EXPECT_EQ(timer, TimerOf(client, seat));
            EXPECT_FALSE(timer->IsShown());
            EXPECT_EQ(timer->GetTimerOwner(), client.Seat(seat));
        }
    }
}

TEST_F(CountdownTimerTest, ServerStartShowsTheSecondsAndASecondStartOnlyReplacesThem) {
    StartTimerEverywhere("100", 15);
    EXPECT_TRUE(TimerOf(First(), "100")->IsShown());
    EXPECT_EQ(TimerOf(First(), "100")->GetCountSec(), 15);
    // The second start comes while 15 is still shown. The count must be 9, neither left at 15 nor
    // added to it, and the other seat's timer stays hidden.
    StartTimerEverywhere("100", 9);
    EXPECT_TRUE(TimerOf(First(), "100")->IsShown());
    EXPECT_EQ(TimerOf(First(), "100")->GetCountSec(), 9);
    EXPECT_FALSE(TimerOf(First(), "200")->IsShown());
}

TEST_F(CountdownTimerTest, APhaseStartOnTheOwnerSeatStopsItsShownTimerOnEveryClient) {
    StartTimerEverywhere("100", 15);
    // Checked first because a timer that was not shown on the other client would make the hidden
    // check at the end prove nothing.
    ASSERT_TRUE(TimerOf(clients[1], "100")->IsShown());
    relay.ClearLog();

    StartTurnWith(std::make_shared<SeatTestPhase>(First().mInstance.get(), TurnBindFunctionSet{}));
    Pump();
    // One message in all: the second client hides its timer on receiving it and sends none of its
    // own in turn.
    ASSERT_EQ(relay.Sent("TimeoutDisableAction").size(), 1u);
    EXPECT_EQ(relay.Sent("TimeoutDisableAction")[0].TargetID(), "Timer_Player_100");
    EXPECT_FALSE(TimerOf(First(), "100")->IsShown());
    EXPECT_FALSE(TimerOf(clients[1], "100")->IsShown());
}

TEST_F(CountdownTimerTest, APhaseStartWithTheTimerHiddenSendsNothing) {
    // Created before anything runs, so that it holds the line logged further down.
    PalaceTest::LogLines lines;
    StartTurnWith(std::make_shared<SeatTestPhase>(First().mInstance.get(), TurnBindFunctionSet{}));
    Pump();
    EXPECT_TRUE(relay.Sent("TimeoutDisableAction").empty());

    // Stopping a hidden timer by hand leaves a line in the log but still sends nothing to the
    // others.
    TimerOf(First(), "100")->StopTimer(true);
    EXPECT_TRUE(lines.Has({"Timer is hidden but StopTimer is called with bInitiative: True"}));
    Pump(1);
    EXPECT_TRUE(relay.Sent("TimeoutDisableAction").empty());
}

TEST_F(CountdownTimerTest, ATimeOutOfTheRunningPhaseIsConfirmedAndPlayedByComputerSupport) {
    // The test keeps a share of the phase so it can ask it about the support thread after the
    // time-out.
    auto phase = std::make_shared<SupportedPhase>(First().mInstance.get());
    StartTurnWith(phase);
    // The phase has to be running before the time-out arrives, since the name in the message is
    // compared with the current one.
    Pump(1);
    StartTimerEverywhere("100", 15);
    relay.ClearLog();

    // The name is the phase's class name. It matches the running phase, so the reply is true, the
    // support starts and the timer hides.
    TimeOut("100", "SupportedPhase");
    EXPECT_EQ(Confirmation(),
              nlohmann::ordered_json::parse(R"({"CurrentPhase":"SupportedPhase","IsConfirmed":true})"));
    EXPECT_TRUE(phase->HasAISupportThread());
    EXPECT_FALSE(TimerOf(First(), "100")->IsShown());
    TipMessageCollection* collection = First().mInstance->GetTipMessageCollection();
    ASSERT_NE(collection, nullptr);
    const std::vector<std::string> tips = collection->GetHistoryMessages(5);
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front(), "100 ran out of time: the computer plays on.");
}

TEST_F(CountdownTimerTest, ATimeOutOfAPhaseWithoutComputerSupportIsConfirmedAndStartsNothing) {
    auto phase = std::make_shared<SeatTestPhase>(First().mInstance.get(),
                                                 TurnBindFunctionSet{TurnBindFunctions::OnDirectTurnEnd});
    StartTurnWith(phase);
    Pump(1);
    StartTimerEverywhere("100", 15);
    relay.ClearLog();

    // Being confirmed depends on the name alone: a matching phase without support gets true as
    // well. Only the support thread is missing, and the seat still counts as connected.
    TimeOut("100", "SeatTestPhase");
    EXPECT_EQ(Confirmation(),
              nlohmann::ordered_json::parse(R"({"CurrentPhase":"SeatTestPhase","IsConfirmed":true})"));
    EXPECT_FALSE(phase->HasAISupportThread());
    EXPECT_EQ(First().mOwner->GetConnectionStatus(), ConnectionStatus::Connected);
}

TEST_F(CountdownTimerTest, ATimeOutAfterTheSeatMovedOnIsNotConfirmedAndPlaysNothing) {
    auto phase = std::make_shared<SupportedPhase>(First().mInstance.get());
    StartTurnWith(phase);
    Pump(1);
    StartTimerEverywhere("100", 15);
    relay.ClearLog();

    // SupportedPhase is running, so this name does not match. The reply repeats the name it was
    // asked about with false, and the timer is hidden all the same.
    TimeOut("100", "PresentCardPhase");
    EXPECT_EQ(Confirmation(),
              nlohmann::ordered_json::parse(R"({"CurrentPhase":"PresentCardPhase","IsConfirmed":false})"));
    EXPECT_FALSE(phase->HasAISupportThread());
    EXPECT_FALSE(TimerOf(First(), "100")->IsShown());
}

TEST_F(CountdownTimerTest, ATimeOutForAnotherSeatsTimerIsRefusedWithoutEndingTheEngine) {
    StartTurnWith(std::make_shared<SupportedPhase>(First().mInstance.get()));
    Pump(1);
    // Seat 200 is not the first client's own seat. The phase name below is the right one, so the
    // refusal can come only from whose timer it is.
    StartTimerEverywhere("200", 15);
    relay.ClearLog();
    PalaceTest::LogLines lines;

    EXPECT_NO_THROW(TimeOut("200", "SupportedPhase"));
    EXPECT_EQ(Confirmation(),
              nlohmann::ordered_json::parse(R"({"CurrentPhase":"SupportedPhase","IsConfirmed":false})"));
    EXPECT_TRUE(lines.Has({"TimeoutTriggeredAction for Timer_Player_200 is refused"}));
    EXPECT_FALSE(TimerOf(First(), "200")->IsShown());
}

TEST_F(CountdownTimerTest, DirectSettersShowAndHideForTheScreen) {
    CountdownTimer* timer = TimerOf(First(), "200");
    KeyDictHandler* registry = First().mInstance->GetKeyDictHandler();
    // Takes out what is already waiting to be drawn, so finding the timer there afterwards shows
    // that the setter put it in.
    registry->ExtractRenderUpdateComponentList();
    timer->setTimerClient(30);
    EXPECT_TRUE(timer->IsShown());
    EXPECT_EQ(timer->GetCountSec(), 30);
    EXPECT_TRUE(registry->IsInRenderUpdateComponentDict("Timer_Player_200"));
    timer->hideTimerClient();
    EXPECT_FALSE(timer->IsShown());
}

} // namespace
