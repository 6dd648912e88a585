#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/engine/actions/TestActions.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Actions;
using ActionTest::ActionTestInstance;
using ActionTest::RecordingComponent;
using nlohmann::ordered_json;

constexpr int MAKERS = 4;
constexpr int ROUNDS = 150;
constexpr int ENVELOPES = 300;
// Makers hold back while a shared list is this full, so that the test never meets the limit of 32:
// four makers adding two actions each stay within it.
constexpr std::size_t BACK_PRESSURE = 24;

int ValueOf(const EngineActionPtr& action) {
    return std::static_pointer_cast<TestNormalAction>(action)->mValue;
}

// Every action a maker made arrives once, in the order that maker made it.
void ExpectEachMakerInOrder(const std::vector<int>& values, const std::map<int, int>& producedPerMaker) {
    std::map<int, std::vector<int>> perMaker;
    for (int value : values) {
        perMaker[value / 100000].push_back(value % 100000);
    }
    for (const auto& [maker, produced] : producedPerMaker) {
        const std::vector<int>& seen = perMaker[maker];
        ASSERT_EQ(static_cast<int>(seen.size()), produced) << "maker " << maker;
        for (std::size_t i = 1; i < seen.size(); ++i) {
            EXPECT_LT(seen[i - 1], seen[i]) << "maker " << maker;
        }
    }
}

// Several threads make, queue and dispatch actions while the engine thread digests them and hands them to
// listeners that a further thread keeps adding and removing, a sender drains the to-server list, and a
// feeder files received envelopes that the engine thread takes out group by group.
TEST(ActionQueueConcurrency, MakersSenderFeederAndEngineThreadShareTheQueues) {
    PalaceTest::TempDataFolder folder;
    ActionTestInstance instance("ConcurrentHuman");
    EngineActionQueueManager& queues = instance.Queues();
    RecordingComponent* steadyListener = KeyDictHandler::Create<RecordingComponent>("Steady", &instance);
    RecordingComponent* flickeringListener = KeyDictHandler::Create<RecordingComponent>("Flicker", &instance);
    queues.AddListener<TestNormalAction>(steadyListener);

    std::atomic<int> refusals{0};
    std::atomic<bool> producersDone{false};
    std::atomic<bool> engineDone{false};

    std::vector<int> digested;
    std::vector<int> receivedOrder;
    std::vector<int> sent;

    std::thread engine([&] {
        // The loop ends after an empty pass that began once every producer had finished.
        bool finished = false;
        while (!finished) {
            const bool producersWereDone = producersDone.load();
            instance.Clock().AddTick(33.0f);
            queues.DispatchThreadActions();
            EngineActionList actions = queues.ExtractClientQueue();
            for (const EngineActionPtr& action : actions) {
                digested.push_back(ValueOf(action));
                queues.HandleListener(action);
            }
            std::vector<ordered_json> group = queues.ExtractFromServerQueue(&instance);
            for (const ordered_json& envelope : group) {
                EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(
                    envelope, &instance, EngineActionAPIs::GetEnvelopeTick(envelope));
                receivedOrder.push_back(ValueOf(created));
            }
            finished = producersWereDone && actions.empty() && group.empty() && !queues.HasServerAction();
            std::this_thread::yield();
        }
        engineDone.store(true);
    });

    std::thread sender([&] {
        bool finished = false;
        while (!finished) {
            const bool producersWereDone = producersDone.load();
            EngineActionList actions = queues.ExtractServerQueue();
            for (const EngineActionPtr& action : actions) {
                sent.push_back(ValueOf(action));
            }
            finished = producersWereDone && actions.empty();
            std::this_thread::yield();
        }
    });

    std::thread listenerChurn([&] {
        while (!engineDone.load()) {
            queues.AddListener<TestNormalAction>(flickeringListener);
            std::this_thread::yield();
            queues.RemoveListener<TestNormalAction>(flickeringListener);
        }
    });

    std::thread feeder([&] {
        for (int i = 0; i < ENVELOPES; ++i) {
            ordered_json envelope = {{"Action", "TestNormalAction"},
                                     {"Tick", i / 3},
                                     {"TargetID", "Steady"},
                                     {"Content", {{"Value", i}}}};
            queues.InsertActionDataFromServer(envelope, "server");
            std::this_thread::yield();
        }
    });

    std::map<int, int> producedLocal;
    std::map<int, int> producedSent;
    std::vector<std::thread> makers;
    for (int maker = 0; maker < MAKERS; ++maker) {
        producedLocal[maker] = ROUNDS;
        producedSent[maker] = (ROUNDS + 2) / 3;
        makers.emplace_back([&, maker] {
            for (int round = 0; round < ROUNDS; ++round) {
                auto action = std::make_shared<TestNormalAction>("Target", &instance);
                action->mValue = maker * 100000 + round;
                action->NeedClientDigest();
                if (round % 3 == 0) {
                    action->NeedServerBroadcast();
                }
                while (queues.GetClientActions().size() >= BACK_PRESSURE ||
                       queues.GetToServerActions().size() >= BACK_PRESSURE) {
                    std::this_thread::yield();
                }
                try {
                    queues.DispatchThreadActions();
                } catch (const QVException&) {
                    refusals.fetch_add(1);
                }
            }
        });
    }

    for (std::thread& maker : makers) {
        maker.join();
    }
    feeder.join();
    producersDone.store(true);
    engine.join();
    sender.join();
    listenerChurn.join();

    EXPECT_EQ(refusals.load(), 0);
    ExpectEachMakerInOrder(digested, producedLocal);
    ExpectEachMakerInOrder(sent, producedSent);
    // Every digested action reached the steady listener exactly once.
    EXPECT_EQ(steadyListener->mReceived.size(), digested.size());

    std::vector<int> expectedReceived;
    for (int i = 0; i < ENVELOPES; ++i) {
        expectedReceived.push_back(i);
    }
    // One feeder on a clock that only moves forward: groups come out in arrival order.
    EXPECT_EQ(receivedOrder, expectedReceived);
}

// Two threads fill their own pending lists to the brim at the same time; each thread's limit is its own.
TEST(ActionQueueConcurrency, EachThreadHasItsOwnPendingLimit) {
    ActionTestInstance instance;
    std::atomic<int> refusals{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i <= EngineActionQueueManager::MAX_QUEUE_COUNT; ++i) {
                try {
                    std::make_shared<TestNormalAction>("p", &instance)->NeedClientDigest();
                } catch (const QVException&) {
                    refusals.fetch_add(1);
                }
            }
            EXPECT_EQ(instance.Queues().PendingClientActionCount(),
                      static_cast<std::size_t>(EngineActionQueueManager::MAX_QUEUE_COUNT));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(refusals.load(), 2);
}

} // namespace
