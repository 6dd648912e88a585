// Turn passing between the client instances of one match: each client starts only its own seat's turns
// and mirrors every other seat's turn with a wait turn; the relay between them plays the room server.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/IntProperty.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/turns/SeatTestSupport.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::EnvelopeRelay;
using PalaceTest::SeatSpec;
using PalaceTest::SeatTable;

class TurnPassingTest : public ::testing::Test {
protected:
    void TearDown() override { PalaceTest::DeleteHeadlessInstances(); }

    // One client per seat, each with its own seat as owner; the first seat starts.
    void MakeMatchFromSpecs(const std::vector<SeatSpec>& seats) {
        for (std::size_t i = 0; i < seats.size(); ++i) {
            clients.push_back(PalaceTest::MakeSeatTableFromSpecs(seats, i, 0));
            relay.AddClient(clients.back().mInstance.get());
        }
    }
    void MakeMatch(const std::vector<std::string>& ids) {
        std::vector<SeatSpec> specs;
        for (const std::string& id : ids) {
            specs.push_back(SeatSpec{id});
        }
        MakeMatchFromSpecs(specs);
    }

    // Every client runs a frame, then the relay carries what they sent; enough rounds for the reports,
    // turn ends and turn starts of one hand-over to settle.
    void Pump(int rounds = 8) {
        for (int round = 0; round < rounds; ++round) {
            for (const SeatTable& client : clients) {
                client.Step();
            }
            relay.Relay();
        }
    }

    SeatTable& Client(const std::string& ownerID) {
        for (SeatTable& client : clients) {
            if (client.mOwner->GetID() == ownerID) {
                return client;
            }
        }
        throw std::runtime_error("no client " + ownerID);
    }
    // The acting seat ends its turn by the turn-end button's way.
    void EndTurnOf(const std::string& ownerID) {
        SeatTable& client = Client(ownerID);
        client.mOwner->OnPlayerDirectTurnEnd(true);
        Pump();
    }
    // The senders of every PlayerTurnStartAction relayed since the last clear, with the seat it names.
    std::vector<std::string> TurnStarts() const {
        std::vector<std::string> starts;
        for (const auto& delivery : relay.Sent("PlayerTurnStartAction")) {
            starts.push_back(delivery.mSenderID + ":" + delivery.TargetID());
        }
        return starts;
    }
    // What each client's owner seat is doing: its current turn's class and, for a wait turn, the seat it
    // mirrors; "ended" once the turn is over.
    std::string StateOf(const std::string& ownerID) {
        SeatTable& client = Client(ownerID);
        const auto& turn = client.mOwner->GetOwnerPlayerSet()->GetCurrentTurn();
        if (turn == nullptr) {
            return "none";
        }
        std::string state = turn->GetClassName();
        if (auto* wait = dynamic_cast<WaitTurnBase*>(turn.get())) {
            state += "(" + wait->GetCurrentProcessPlayer()->GetID() + ")";
        }
        return turn->IsEnd() ? state + " ended" : state;
    }
    int TurnCountOf(const std::string& ownerID) {
        return Client(ownerID).mOwner->GetOwnerPlayerSet()->GetTurnCount()->GetValue();
    }

    std::vector<SeatTable> clients;
    EnvelopeRelay relay;
};

TEST_F(TurnPassingTest, TwoSeatsHandTheTurnBackAndForth) {
    MakeMatch({"100", "200"});
    Client("100").mOwner->OnPlayerTurnStartAction(true);
    Pump();
    EXPECT_EQ(StateOf("100"), "SeatTestNormalTurn");
    EXPECT_EQ(StateOf("200"), "SeatTestWaitTurn(100)");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_100:100"}));

    relay.ClearLog();
    EndTurnOf("100");
    EXPECT_EQ(StateOf("100"), "SeatTestWaitTurn(200)");
    EXPECT_EQ(StateOf("200"), "SeatTestNormalTurn");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_200:200"}));

    relay.ClearLog();
    EndTurnOf("200");
    EXPECT_EQ(StateOf("100"), "SeatTestNormalTurn");
    EXPECT_EQ(StateOf("200"), "SeatTestWaitTurn(100)");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_100:100"}));
    EXPECT_EQ(TurnCountOf("100"), 2);
    EXPECT_EQ(TurnCountOf("200"), 1);
}

TEST_F(TurnPassingTest, FourSeatsOnlyTheNextSeatsClientStartsAndEveryOtherClientMirrorsIt) {
    MakeMatch({"100", "200", "300", "400"});
    Client("100").mOwner->OnPlayerTurnStartAction(true);
    Pump();
    relay.ClearLog();

    EndTurnOf("100");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_200:200"}));
    EXPECT_EQ(StateOf("200"), "SeatTestNormalTurn");
    for (const char* other : {"100", "300", "400"}) {
        EXPECT_EQ(StateOf(other), "SeatTestWaitTurn(200)") << other;
    }
    // The acting seat holds control (highlighted, cards selectable) on every client; the previous seat
    // has left it.
    for (const SeatTable& client : clients) {
        SCOPED_TRACE(client.mInstance->GetID());
        EXPECT_TRUE(client.Seat("200")->GetIsHighlighted());
        EXPECT_TRUE(client.Seat("200")->IsCardSelectEnabled());
        EXPECT_FALSE(client.Seat("100")->GetIsHighlighted());
        EXPECT_FALSE(client.Seat("100")->IsCardSelectEnabled());
    }

    relay.ClearLog();
    EndTurnOf("200");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_300:300"}));
    EndTurnOf("300");
    EndTurnOf("400");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_300:300", "Client_400:400", "Client_100:100"}));
    for (const char* id : {"100", "200", "300", "400"}) {
        EXPECT_EQ(TurnCountOf(id), std::string(id) == "100" ? 2 : 1) << id;
    }
}

TEST_F(TurnPassingTest, AnEmptyDeckMakesTheStartingTurnACountdownTurnAndThePreviousSeatTheVeryLastPlayer) {
    MakeMatchFromSpecs({SeatSpec{"100", 10}, SeatSpec{"200", 0}});
    Client("100").mOwner->OnPlayerTurnStartAction(true);
    Pump();
    // Seat 100's deck is not empty: no countdown.
    EXPECT_TRUE(relay.Sent("CountDownStartAction").empty());

    relay.ClearLog();
    EndTurnOf("100");
    // The countdown start goes out ahead of the turn start, so every client already counts down when the
    // turn start arrives.
    std::vector<std::string> sent;
    for (const std::string& name : relay.ActionNames("Client_200")) {
        if (name == "CountDownStartAction" || name == "PlayerTurnStartAction") {
            sent.push_back(name);
        }
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"CountDownStartAction", "PlayerTurnStartAction"}));
    ASSERT_EQ(relay.Sent("CountDownStartAction").size(), 1u);
    EXPECT_EQ(relay.Sent("CountDownStartAction")[0].Content()["VeryLastPlayerID"], "100");
    EXPECT_EQ(StateOf("200"), "SeatTestCountdownTurn");
    EXPECT_EQ(StateOf("100"), "SeatTestCountdownWaitTurn(200)");
    for (const SeatTable& client : clients) {
        ASSERT_NE(client.mManager->GetVeryLastPlayer(), nullptr);
        EXPECT_EQ(client.mManager->GetVeryLastPlayer()->GetID(), "100");
    }

    // Seat 200's end still hands over to the very last player.
    relay.ClearLog();
    EndTurnOf("200");
    EXPECT_EQ(TurnStarts(), (std::vector<std::string>{"Client_100:100"}));
    EXPECT_EQ(StateOf("100"), "SeatTestCountdownTurn");
    EXPECT_TRUE(relay.Sent("CountDownStartAction").empty());

    // The very last player's turn end starts no further turn.
    relay.ClearLog();
    EndTurnOf("100");
    EXPECT_TRUE(TurnStarts().empty());
    EXPECT_EQ(relay.Sent("PlayerTurnEndAction").size(), 1u);
    EXPECT_EQ(StateOf("100"), "SeatTestCountdownTurn ended");
    EXPECT_EQ(StateOf("200"), "SeatTestCountdownWaitTurn(100) ended");
}

TEST_F(TurnPassingTest, AnotherSeatsTurnEndOnlyClearsItsControl) {
    MakeMatch({"100", "200", "300"});
    SeatTable& third = Client("300");
    PlayerBase* first = third.Seat("100");
    first->OnPlayerEnterControlAction();
    ASSERT_TRUE(first->GetIsHighlighted());
    // Seat 100's next seat is 200, not this client's owner seat 300.
    first->OnPlayerTurnEndAction(false);
    EXPECT_FALSE(first->GetIsHighlighted());
    EXPECT_FALSE(first->IsCardSelectEnabled());
    third.Step(3);
    relay.Relay();
    EXPECT_TRUE(TurnStarts().empty());
    EXPECT_EQ(third.mOwner->GetOwnerPlayerSet()->GetTurnCount()->GetValue(), 0);
}

} // namespace
