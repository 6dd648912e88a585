/*
 * Drives the manager of a game server through its frame timing, its queue of received actions and
 * its life from start to end. Most tests build a ServerFixture, post envelopes in the name of a
 * client and compare what the manager hands back or what the other clients are delivered. The
 * concurrency tests run the real server thread, so they join it or poll for results before judging
 * them. The last tests start a server from a set-up envelope instead and look at its components
 * and player snapshot.
 */
#include "engine/server/AIServerManager.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/server/ASPlayer.h"
#include "tests/engine/server/ServerMatchSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

TEST(AIServerManager, FrameLengthFollowsTheGameSpeed) {
    // The last argument is the game speed, here 1; the base frame of 33 ms is divided by it.
    ServerFixture fixture({"1"}, "AS_speed", 0, 1);
    AIServerManager& manager = fixture.Manager();
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 33.0f);
    manager.SetGameSpeed(1);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 33.0f);
    manager.SetGameSpeed(2);
    EXPECT_FLOAT_EQ(manager.GetRealFrameInMs(), 16.5f);
    // At speed 5000 a frame lasts 33 / 5000 = 0.0066 ms, the step the clock test below feeds in.
    ServerFixture fast({"1"}, "AS_speed_fast", 0, 5000);
    EXPECT_FLOAT_EQ(fast.Manager().GetRealFrameInMs(), 33.0f / 5000.0f);
}

TEST(AIServerManager, ServerClockCountsFramesAndRefusesRealTimeSleeps) {
    ASTimeRegulator clock;
    // Each call counts as one frame whatever its length, so 0.0066 and 500 together give a tick of
    // 2.
    clock.AddTick(0.0066f);
    clock.AddTick(500.0f);
    EXPECT_EQ(clock.GetTick(), 2);
    EXPECT_THROW(clock.SleepRealTimeMS(1), QVNotImplementedException);
    QVExceptionWorker::RestException();
}

TEST(AIServerManager, ClientIDsMapToPlayerIDs) {
    ServerFixture fixture({"100", "200"});
    EXPECT_EQ(fixture.mServer->GetClientPlayerID("client_200"), "200");
    // The lookup key is the client's instance ID with its prefix; the bare player ID is not a key
    // and throws instead of giving an empty answer.
    EXPECT_THROW(fixture.mServer->GetClientPlayerID("200"), std::out_of_range);
    // Two players served by one client instance cannot be told apart.
    auto shared = std::make_shared<PalaceTest::FakeInstance>("one_client");
    // Both seats point at one instance, so a lookup by client ID would have two answers. Creation
    // has to throw, and the failed server must not stay in the registry.
    ClientInstanceDict dict{{"1", shared}, {"2", shared}};
    EXPECT_ANY_THROW(InstanceManager::CreateASInstance("AS_dup", ASInstanceSettings(dict, 0, 5000)));
    EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS_dup"), nullptr);
}

TEST(AIServerManager, ReceivedActionsAreTakenInOrderOnce) {
    ServerFixture fixture({"1", "2"});
    AIServerManager& manager = fixture.Manager();
    // The manager is not started here, so no server thread competes for the queue and the test can
    // drain it itself.
    manager.RecieveAction("client_1", Envelope("PlayerDirectTurnEndAction", "a"), "TO_OTHERS");
    auto action =
        EngineActionAPIs::CreateAction("GameArchiveAction", "GameArchiveAction", fixture.mClients[0].get());
    // Ready-made actions join the same queue as envelopes, behind what is already there. No target
    // is passed for this one, and it comes out as TO_INVALID.
    manager.RecieveActions("client_1", {action});
    auto taken = manager.ExtractRecievedActions();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].GetTargetID(), "a");
    EXPECT_EQ(taken[1].GetActionName(), "GameArchiveAction");
    EXPECT_EQ(taken[1].mTo, "TO_INVALID");
    EXPECT_TRUE(manager.ExtractRecievedActions().empty());
}

TEST(AIServerManagerConcurrency, WaitForCompleteAcrossTheLifecycle) {
    ServerFixture fixture({"1", "2"});
    AIServerManager& manager = fixture.Manager();
    EXPECT_FALSE(manager.WaitForComplete(0)); // never started
    manager.Start();
    // Caught by hand rather than with EXPECT_THROW because the text matters: the second start has
    // to fail on the handlers that the first one registered.
    try {
        manager.Start();
        FAIL() << "a second start must be refused";
    } catch (const QVException& exception) {
        EXPECT_NE(std::string(exception.what()).find("has already been registered into mASHandlerDict"),
                  std::string::npos);
    }
    // This action makes the running server finish by itself. Without it the next wait would not
    // return, since a bound of 0 means no time limit.
    manager.RecieveAction("client_1", Envelope("GameArchiveAction", "GameArchiveAction"), "TO_INVALID");
    EXPECT_TRUE(manager.WaitForComplete(0));
    EXPECT_FALSE(manager.WaitForComplete(0)); // the thread is forgotten
    QVExceptionWorker::RestException();
}

// A roll-out waits for its private server on the deciding thread; when that thread is stopped (its phase
// ended) the wait ends at once, unbounded or not, and leaves the running server to its owner's abort.
TEST(AIServerManagerConcurrency, AStoppedWaiterLeavesTheWaitForTheEndAtOnce) {
    ServerFixture fixture({"1"}, "AS_waiter");
    AIServerManager& manager = fixture.Manager();
    manager.Start();
    // 0 waits without limit and 600000 far outlasts the test, so only the stop request can end
    // either wait early.
    for (int32_t bound : {0, 600000}) {
        std::atomic<bool> aborted{false};
        std::atomic<bool> returned{false};
        std::jthread waiter = QVThread::ThreadSafeCreate(
            [&] {
                try {
                    manager.WaitForComplete(bound);
                    returned.store(true);
                } catch (const ThreadAborted&) {
                    aborted.store(true);
                    // Rethrown so the code that runs the thread still sees the abort; the flag is
                    // only for the checks below.
                    throw;
                }
            },
            "AS_waiter_thread");
        // The stop may arrive before the waiter has even reached its wait; that order must end in
        // ThreadAborted too.
        waiter.request_stop();
        waiter.join();
        EXPECT_TRUE(aborted.load()) << bound;
        EXPECT_FALSE(returned.load()) << bound;
        // The second round waits on this same server, so the first aborted wait must not have
        // stopped it.
        EXPECT_TRUE(manager.IsThreadRunning()) << bound;
    }
    manager.Abort();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST(AIServerManagerConcurrency, AbortAfterATimedOutWaitStillStopsAndJoins) {
    ServerFixture fixture({"1"}, "AS_timeout", 0, 1);
    AIServerManager& manager = fixture.Manager();
    manager.Start();
    // Nothing tells the server to finish, so false here means the time ran out. Unlike after a
    // completed wait, the thread still exists and Abort has to join it.
    EXPECT_FALSE(manager.WaitForComplete(1));
    manager.Abort();
    EXPECT_TRUE(manager.IsShutDown());
    // Start registers this handler and refuses to do so twice, so an abort that left it behind
    // would block a later start.
    EXPECT_FALSE(fixture.mServer->GetASHandlerDict().HasHandler("GameArchiveAction"));
    // Nothing runs after the abort: an action posted now is never delivered.
    manager.RecieveAction("client_1", Envelope("PlayerDirectTurnEndAction", "late"), "TO_ALL");
    // Checking once without polling is enough, because no server thread is left to deliver
    // anything later.
    EXPECT_TRUE(fixture.Delivered(0).empty());
}

TEST(AIServerManagerConcurrency, ClientToServerActionsAreRelayedByTheRunningServer) {
    ServerFixture fixture({"1", "2", "3"});
    fixture.Manager().Start();
    // The first action takes the client's own route: it is queued on the client and then
    // dispatched to the server from this thread.
    auto action = EngineActionAPIs::CreateAction("PlayerDirectTurnEndAction", "1", fixture.mClients[0].get());
    fixture.mClients[0]->Queues().InsertServerAction(action);
    fixture.mClients[0]->Queues().DispatchThreadActions();
    // Another thread posts while the server runs.
    std::jthread poster([&] {
        fixture.Manager().RecieveAction("client_3", Envelope("PlayerDirectTurnEndAction", "3"), "TO_OTHERS");
    });
    poster.join();
    std::vector<Json> second;
    // Envelopes are gathered over several polls because the two actions may be relayed in
    // different frames. Client 2 sent neither, so it must receive both.
    ASSERT_TRUE(PalaceTest::SpinUntil([&] {
        for (auto& envelope : fixture.Delivered(1)) {
            second.push_back(envelope);
        }
        return second.size() >= 2;
    }));
    std::vector<std::string> targets{second[0]["TargetID"], second[1]["TargetID"]};
    // Sorted so the check doesn't depend on which action the server relayed first.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"1", "3"}));
    fixture.Manager().Abort();
    EXPECT_EQ(fixture.Delivered(0).size(), 1u); // only client 3's action
}

TEST_F(ServerMatchTest, AbortUnregistersEveryComponentAndTheSnapshotKeepsThePlayers) {
    Json players = Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "MaidCard"}, 1),
                                ClassicEntry("200", 1, false, true, {}, 0)});
    auto server = StartServer("AS_abort", SetUpEnvelope(players), {"100", "200"});
    AIServerManagerBase* manager = server->GetAIServerManager();
    // Checked before the abort so that the count of 0 afterwards proves a removal and not a set-up
    // that registered nothing.
    EXPECT_TRUE(server->GetASComponentDict().Contains("HandCardPile_100"));
    EXPECT_TRUE(server->GetASComponentDict().Contains("Card_1"));
    manager->Abort();
    EXPECT_EQ(server->GetASComponentDict().Count(), 0u);
    // Read once the components are gone, so the player data has to outlive them.
    Json snapshot = manager->GetPlayerStatsData();
    EXPECT_EQ(snapshot["SceneList"], Json::array());
    ASSERT_EQ(snapshot["PlayerList"].size(), 2u);
    for (const Json& record : snapshot["PlayerList"]) {
        if (record["playerID"] == "200") {
            EXPECT_EQ(record["RemainingCardDeck"], "");
            EXPECT_EQ(record["DiscardCardDeck"], "");
            EXPECT_EQ(record["StartHandCount"], 0);
        } else {
            // The start hand is counted back into the deck: one hand card plus one undrawn card
            // give 2, and StartHandCount tells how many of them, from the front, were the hand.
            ASSERT_EQ(record["RemainingCardDeck"].size(), 2u);
            // The hand card (the king, pinned to the top of the deck) comes first.
            EXPECT_EQ(record["RemainingCardDeck"][0]["Type"], "KingCard");
            EXPECT_EQ(record["StartHandCount"], 1);
        }
    }
}

// A server object still comes back, but with no players and no thread, so even the unlimited wait
// returns false at once.
TEST_F(ServerMatchTest, InitEnvelopeThatIsNotASetUpLeavesTheServerUnstarted) {
    auto server = StartServer("AS_notsetup", Envelope("PlayerDirectTurnEndAction", "x"), {"1"});
    EXPECT_TRUE(server->GetAIServerManager()->GetPlayerList().empty());
    EXPECT_FALSE(server->GetAIServerManager()->WaitForComplete(0));
}

} // namespace
} // namespace GameplayEngine::ServerTest
