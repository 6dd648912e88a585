/*
 * Checks the path an action takes on one queue manager: queueing puts it on the calling thread's
 * pending list, DispatchThreadActions moves that list to a shared one, and an extract call hands
 * the shared list over and leaves it empty. Received JSON envelopes take another path: they are
 * stamped with the instance's clock tick on insertion, filed into groups and taken out one group
 * per call. The last tests cover what happens at insertion itself, namely the nesting limit and
 * the writing of replay records. Clock, settings and client services must therefore be set before
 * the call that depends on them.
 */
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ActionListener.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/FromServerActionRecorder.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SettingsReader.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/engine/actions/TestActions.h"
#include "tests/support/FakeClientServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Actions;
using ActionTest::ActionTestInstance;
using nlohmann::ordered_json;

// The pending bound and the shared limit are both expected to throw with exactly this text, so a
// change of wording has to be made here too.
const std::string QUEUE_FULL = "Queue size is maximum, too many actions!";

// Makes an action without queueing it; the caller does that through NeedClientDigest or
// NeedServerBroadcast. Callers often drop the returned pointer in the same statement and read the
// value after extraction, so the tests rely on the queue holding its own share of the action.
std::shared_ptr<TestNormalAction> MakeAction(ActionTestInstance& instance, int value) {
    auto action = std::make_shared<TestNormalAction>("p", &instance);
    action->mValue = value;
    return action;
}

// Keeps the list's order, which the comparisons depend on. The cast is unchecked, so the list may
// hold nothing but TestNormalAction objects.
std::vector<int> ValuesOf(const EngineActionList& actions) {
    std::vector<int> values;
    for (const auto& action : actions) {
        values.push_back(std::static_pointer_cast<TestNormalAction>(action)->mValue);
    }
    return values;
}

// The second argument is a count, not an end: Range(1000, 3) gives 1000, 1001, 1002, and a count
// of 0 gives an empty list.
std::vector<int> Range(int from, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(from + i);
    }
    return values;
}

// The two pending/shared list pairs behave alike; each test runs for both.
struct ListSide {
    const char* name;
    // Puts the action on the pending list of the thread that calls it; nothing can be extracted
    // before a dispatch.
    std::function<void(EngineActionBase&)> queue;
    // Takes the whole shared list, so a second call without a dispatch in between returns an empty
    // one.
    std::function<EngineActionList(EngineActionQueueManager&)> extract;
    std::function<std::size_t(EngineActionQueueManager&)> pendingCount;
};

std::vector<ListSide> BothSides() {
    return {
        {"client", [](EngineActionBase& action) { action.NeedClientDigest(); },
         [](EngineActionQueueManager& queues) { return queues.ExtractClientQueue(); },
         [](EngineActionQueueManager& queues) { return queues.PendingClientActionCount(); }},
        {"to-server", [](EngineActionBase& action) { action.NeedServerBroadcast(); },
         [](EngineActionQueueManager& queues) { return queues.ExtractServerQueue(); },
         [](EngineActionQueueManager& queues) { return queues.PendingToServerActionCount(); }},
    };
}

// The bound is inclusive: with values 0 to MAX_QUEUE_COUNT - 1 pending, the next action must
// throw. What was accepted before has to survive the refusal and still go out in order.
TEST(EngineActionQueueManager, PendingListAcceptsItsBoundAndRefusesOneMore) {
    for (const ListSide& side : BothSides()) {
        SCOPED_TRACE(side.name);
        ActionTestInstance instance;
        EngineActionQueueManager& queues = instance.Queues();
        for (int i = 0; i < EngineActionQueueManager::MAX_QUEUE_COUNT; ++i) {
            side.queue(*MakeAction(instance, i));
        }
        try {
            // ADD_FAILURE is reached only when this call does not throw; without it a missing
            // refusal would pass unnoticed.
            side.queue(*MakeAction(instance, EngineActionQueueManager::MAX_QUEUE_COUNT));
            ADD_FAILURE() << "the action beyond the bound was accepted";
        } catch (const QVException& error) {
            EXPECT_EQ(std::string(error.what()), QUEUE_FULL);
        }
        // The refused action must not be left half queued, so the count stays at the bound.
        EXPECT_EQ(side.pendingCount(queues),
                  static_cast<std::size_t>(EngineActionQueueManager::MAX_QUEUE_COUNT));

        // The shared list is empty here, so a full pending list exactly fits its limit.
        queues.DispatchThreadActions();
        EXPECT_EQ(ValuesOf(side.extract(queues)), Range(0, EngineActionQueueManager::MAX_QUEUE_COUNT));
        EXPECT_TRUE(side.extract(queues).empty());
    }
}

// One VS turn whose combos restart the present phase a dozen times makes about 70 actions on one thread
// before it dispatches; a bound below that lost them and left the match waiting for ever.
TEST(EngineActionQueueManager, ATurnsBurstOfActionsIsDispatchedWhole) {
    for (const ListSide& side : BothSides()) {
        SCOPED_TRACE(side.name);
        ActionTestInstance instance;
        EngineActionQueueManager& queues = instance.Queues();
        // All 100 actions must fit the pending bound and then the shared limit, so this passes
        // only while MAX_QUEUE_COUNT is at least 100.
        for (int i = 0; i < 100; ++i) {
            side.queue(*MakeAction(instance, i));
        }
        EXPECT_NO_THROW(queues.DispatchThreadActions());
        EXPECT_EQ(ValuesOf(side.extract(queues)), Range(0, 100));
    }
}

// A dispatch is all or nothing: if waiting plus moved actions exceed the limit, none of the moved
// ones arrive, they are not kept for a retry, and the waiting ones stay untouched.
TEST(EngineActionQueueManager, DispatchBeyondTheSharedLimitDropsTheWholeMove) {
    for (const ListSide& side : BothSides()) {
        SCOPED_TRACE(side.name);
        ActionTestInstance instance;
        EngineActionQueueManager& queues = instance.Queues();
        // Each batch gets its own starting value (0, 1000, 2000, 3000), so a wrong result shows
        // which batch an action came from.
        auto queueMany = [&](int from, int count) {
            for (int i = 0; i < count; ++i) {
                side.queue(*MakeAction(instance, from + i));
            }
        };

        // 20 waiting + the rest moved is exactly the limit.
        const int room = EngineActionQueueManager::MAX_QUEUE_COUNT - 20;
        queueMany(0, 20);
        queues.DispatchThreadActions();
        queueMany(1000, room);
        EXPECT_NO_THROW(queues.DispatchThreadActions());
        std::vector<int> expected = Range(0, 20);
        for (int value : Range(1000, room)) {
            expected.push_back(value);
        }
        EXPECT_EQ(ValuesOf(side.extract(queues)), expected);

        // One more is refused: the moved ones are lost, the 20 stay.
        queueMany(0, 20);
        queues.DispatchThreadActions();
        // Together with the 20 waiting this makes MAX_QUEUE_COUNT + 1. The pending list alone
        // holds only MAX_QUEUE_COUNT - 19, below its own bound, so the exception must come from
        // the dispatch and not from queueing.
        queueMany(2000, room + 1);
        try {
            queues.DispatchThreadActions();
            ADD_FAILURE() << "the move beyond the limit was accepted";
        } catch (const QVException& error) {
            EXPECT_EQ(std::string(error.what()), QUEUE_FULL);
        }
        // The pending list is emptied although the dispatch threw. The second dispatch then has
        // nothing to move and must not bring the lost actions back.
        EXPECT_EQ(side.pendingCount(queues), 0u);
        queues.DispatchThreadActions();
        EXPECT_EQ(ValuesOf(side.extract(queues)), Range(0, 20));

        // The queue stays usable.
        queueMany(3000, 1);
        queues.DispatchThreadActions();
        EXPECT_EQ(ValuesOf(side.extract(queues)), Range(3000, 1));
    }
}

// Pending lists belong to threads: a dispatch on one thread leaves alone what another has queued,
// even after that thread has ended.
TEST(EngineActionQueueManager, DispatchMovesOnlyTheCallingThreadsActions) {
    ActionTestInstance instance;
    EngineActionQueueManager& queues = instance.Queues();
    MakeAction(instance, 1)->NeedClientDigest();

    std::thread other([&] {
        MakeAction(instance, 10)->NeedClientDigest();
        MakeAction(instance, 11)->NeedClientDigest();
    });
    // Joining first makes sure 10 and 11 are already pending when the main thread dispatches;
    // otherwise their absence would prove nothing.
    other.join();

    queues.DispatchThreadActions();
    EXPECT_EQ(ValuesOf(queues.ExtractClientQueue()), std::vector<int>{1});

    std::thread dispatcher([&] {
        // The other thread's list was kept for it; a fresh thread has none.
        MakeAction(instance, 20)->NeedClientDigest();
        queues.DispatchThreadActions();
    });
    dispatcher.join();
    // If a dispatch also picked up lists of other threads, 10 and 11 would turn up here beside 20.
    EXPECT_EQ(ValuesOf(queues.ExtractClientQueue()), std::vector<int>{20});
}

TEST(EngineActionQueueManager, ClientAndToServerListsAreIndependent) {
    ActionTestInstance instance;
    EngineActionQueueManager& queues = instance.Queues();
    // One action object goes on both lists, so value 1 is expected from each; extracting it from
    // the client side must not remove it from the to-server side.
    auto both = MakeAction(instance, 1);
    both->NeedClientDigest();
    both->NeedServerBroadcast();
    MakeAction(instance, 2)->NeedServerBroadcast();
    queues.DispatchThreadActions();

    EXPECT_EQ(ValuesOf(queues.ExtractClientQueue()), std::vector<int>{1});
    EXPECT_EQ(ValuesOf(queues.ExtractServerQueue()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(queues.ExtractServerQueue().empty());
}

TEST(EngineActionQueueManager, CleanUpsEmptyWhatTheyNameAndTheQueuesStayUsable) {
    ActionTestInstance instance;
    EngineActionQueueManager& queues = instance.Queues();

    // A pending to-server list survives CleanServerAction; a pending client list does not survive
    // CleanClientAction.
    MakeAction(instance, 1)->NeedClientDigest();
    MakeAction(instance, 2)->NeedServerBroadcast();
    queues.CleanClientAction();
    queues.CleanServerAction();
    queues.DispatchThreadActions();
    EXPECT_TRUE(queues.ExtractClientQueue().empty());
    EXPECT_EQ(ValuesOf(queues.ExtractServerQueue()), std::vector<int>{2});

    // These two are dispatched before Destory, so it meets filled shared lists, a filed envelope
    // and a registered listener, and has to clear all of them.
    MakeAction(instance, 3)->NeedClientDigest();
    MakeAction(instance, 4)->NeedServerBroadcast();
    queues.DispatchThreadActions();
    queues.InsertActionDataFromServer({{"Action", "TestNormalAction"}, {"Tick", 1}}, "server");
    ActionTest::RecordingComponent* listener =
        KeyDictHandler::Create<ActionTest::RecordingComponent>("Listener", &instance);
    queues.AddListener<TestNormalAction>(listener);

    queues.Destory();
    EXPECT_TRUE(queues.ExtractClientQueue().empty());
    EXPECT_TRUE(queues.ExtractServerQueue().empty());
    EXPECT_FALSE(queues.HasServerAction());
    EXPECT_TRUE(queues.GetActionListener().GetListenedClasses().empty());

    // Destory is not final: the same manager must still accept, dispatch and hand out actions
    // afterwards.
    MakeAction(instance, 5)->NeedClientDigest();
    queues.DispatchThreadActions();
    EXPECT_EQ(ValuesOf(queues.ExtractClientQueue()), std::vector<int>{5});
}

// ---- grouping of received envelopes ----

struct Arrival {
    // The instance's clock is set to this before the envelope is inserted.
    std::int64_t receiverTick;
    // The envelope's "Tick"; none leaves the key out.
    std::optional<std::int64_t> senderTick;
    // Travels as the envelope's TargetID and is read back to tell which envelope landed in which
    // group.
    std::string id;
};

struct GroupingCase {
    const char* name;
    std::vector<Arrival> arrivals;
    // The ids of each group, in the order the groups are taken out.
    std::vector<std::vector<std::string>> groups;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const GroupingCase& c, std::ostream* out) {
    *out << c.name;
}

class EngineActionReceivedGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(EngineActionReceivedGrouping, OneGroupPerExtractionInKeyOrder) {
    ActionTestInstance instance;
    EngineActionQueueManager& queues = instance.Queues();
    for (const Arrival& arrival : GetParam().arrivals) {
        // The insert call takes no tick argument, so the clock has to be moved first for the
        // envelope to be filed under the right receiver tick.
        instance.Clock().SetTick(arrival.receiverTick);
        ordered_json envelope = {{"Action", "TestNormalAction"}};
        if (arrival.senderTick) {
            envelope["Tick"] = *arrival.senderTick;
        }
        envelope["TargetID"] = arrival.id;
        queues.InsertActionDataFromServer(envelope, "sender");
    }

    std::vector<std::vector<std::string>> taken;
    while (queues.HasServerAction()) {
        std::vector<std::string> ids;
        for (const ordered_json& envelope : queues.ExtractFromServerQueue(&instance)) {
            ids.push_back(envelope["TargetID"].get<std::string>());
        }
        taken.push_back(ids);
        // Each pass should take at least one envelope, so there can be no more passes than
        // arrivals. Without this stop, a pass that removed nothing would repeat for ever.
        ASSERT_LE(taken.size(), GetParam().arrivals.size()) << "a pass took nothing";
    }
    EXPECT_EQ(taken, GetParam().groups);
    EXPECT_TRUE(queues.ExtractFromServerQueue(&instance).empty());
}

// A group grows only while the sender tick equals that of the envelope just before it. For ticks
// 5, 6, 5 on receiver tick 4, "b" opens a second group and "c" a third, rather than rejoining "a".
// Names must be unique and free of spaces, as GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineActionReceivedGrouping,
    ::testing::Values(
        GroupingCase{
            "SameReceiverTickSenderTicks556", {{4, 5, "a"}, {4, 5, "b"}, {4, 6, "c"}}, {{"a", "b"}, {"c"}}},
        GroupingCase{"ThreeReceiverTicks", {{4, 5, "a"}, {5, 5, "b"}, {6, 6, "c"}}, {{"a"}, {"b"}, {"c"}}},
        GroupingCase{"SenderTicks565OnOneReceiverTick",
                     {{4, 5, "a"}, {4, 6, "b"}, {4, 5, "c"}},
                     {{"a"}, {"b"}, {"c"}}},
        GroupingCase{"MissingTickCountsAsZero", {{4, std::nullopt, "a"}, {4, 0, "b"}}, {{"a", "b"}}},
        GroupingCase{
            "NegativeTickCountsAsZero", {{4, -7, "a"}, {4, 0, "b"}, {4, 1, "c"}}, {{"a", "b"}, {"c"}}},
        // The first envelope of a later receiver tick starts a group of its own even when its sender
        // tick equals the one before.
        GroupingCase{"LaterReceiverTickStartsGroupZero",
                     {{4, 5, "a"}, {4, 6, "b"}, {5, 6, "c"}, {5, 6, "d"}},
                     {{"a"}, {"b"}, {"c", "d"}}},
        // Groups of an earlier receiver tick are taken first, however many the later tick has.
        GroupingCase{"EarlierTickFirst",
                     {{7, 1, "a"}, {7, 2, "b"}, {7, 3, "c"}, {8, 9, "d"}},
                     {{"a"}, {"b"}, {"c"}, {"d"}}}),
    [](const ::testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

// Traced: sender tick 5 at receiver tick 3 gives 3 * 10,000,000 + 0; sender tick 6 differs, so the
// index becomes 1; receiver tick 4 resets the index to 0 although the sender tick is still 6.
// Ascending keys thus give arrival order as long as one receiver tick has fewer than ten million
// groups.
TEST(EngineActionReceivedGrouping, RecorderKeysAreReceiverTickTimesTenMillionPlusIndex) {
    FromServerActionRecorder recorder;
    recorder.Insert({{"Tick", 5}}, 3);
    recorder.Insert({{"Tick", 6}}, 3);
    recorder.Insert({{"Tick", 6}}, 4);
    std::vector<std::int64_t> keys;
    for (const auto& [key, group] : recorder.mFromServerActionDataList) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::int64_t>{30'000'000, 30'000'001, 40'000'000}));
    EXPECT_EQ(recorder.mPrevFromTick, 6);
    EXPECT_EQ(recorder.mPrevClientTick, 4);
}

// ---- replay recording of received envelopes ----

// An envelope nested beyond the depth limit is refused where it enters: it is logged with its sender and
// neither recorded nor filed, so nothing later walks it; one within the limit is filed as always.
TEST(EngineActionReceivedDepth, AnEnvelopeNestedBeyondTheLimitIsRefusedAndOneWithinIsFiled) {
    auto envelopeOfDepth = [](int depth) {
        // {"Action":..., "Tick":1, "Content": {"x": {"x": ... }}}: the outer object is one level.
        ordered_json inner = 1;
        // Starts at 1 because the outer envelope counts as a level: depth 64 makes 63 wrappers
        // around the number. Moving the value inward at each step avoids copying the whole nest
        // again every time, which at depth 5000 would add up to millions of copies.
        for (int level = 1; level < depth; ++level) {
            ordered_json wrapper = ordered_json::object();
            wrapper["x"] = std::move(inner);
            inner = std::move(wrapper);
        }
        return ordered_json{{"Action", "TestNormalAction"}, {"Tick", 1}, {"Content", std::move(inner)}};
    };
    PalaceTest::LogCapture log(true);
    ActionTestInstance instance("Human");
    instance.Queues().InsertActionDataFromServer(envelopeOfDepth(5000), "seat 300");
    EXPECT_FALSE(instance.Queues().HasServerAction());
    EXPECT_TRUE(log.Has({"Refused a received TestNormalAction from seat 300", "nested deeper than 64"}));

    // Exactly 64 levels is still accepted, so the limit is inclusive.
    instance.Queues().InsertActionDataFromServer(envelopeOfDepth(64), "seat 300");
    EXPECT_TRUE(instance.Queues().HasServerAction());
}

// Recording happens on insertion, stamped with the receiver's clock, and does not require the
// content to be a JSON object.
TEST(EngineActionReplayRecording, EveryReceivedEnvelopeIsRecordedAlsoAMalformedOne) {
    PalaceTest::TempDataFolder folder;
    const std::string replayPath = folder.FilePath("replay.txt");
    // Other tests may have opened the process's replay log already.
    QVLogger::CloseReplayLog();
    QVLogger::InitReplay(replayPath, false);
    {
        ActionTestInstance instance("Human");
        ASSERT_TRUE(instance.Queues().IsRecordingFromServerActions());
        instance.Clock().SetTick(12);
        instance.Queues().InsertActionDataFromServer({{"Action", "TestNormalAction"}, {"Tick", 3}}, "s");
        instance.Clock().SetTick(13);
        instance.Queues().InsertActionDataFromServer("not an envelope", "s");
    }
    // Closed before the file is read back, so that the records are written out by then.
    QVLogger::CloseReplayLog();

    std::istringstream lines(PalaceTest::TempDataFolder::ReadFile(replayPath));
    std::vector<std::string> records;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            records.push_back(line);
        }
    }
    // Compared as text, so key order counts; ordered_json keeps insertion order. The timestamps 12
    // and 13 are the clock's ticks, while the sender's tick 3 stays inside the content.
    EXPECT_EQ(records,
              (std::vector<std::string>{
                  R"({"Timestamp":12,"Type":"Action","Content":{"Action":"TestNormalAction","Tick":3}})",
                  R"({"Timestamp":13,"Type":"Action","Content":"not an envelope"})"}));
}

struct RecordingCase {
    bool isAI;
    bool replayMode;
    bool namedBySettings;
    bool expected;
};

// The table amounts to one rule: an instance named by the settings records in every listed case,
// and any other records only if it is neither an AI nor in replay mode.
TEST(EngineActionReplayRecording, RecordsForHumansOutsideReplaysAndForTheInstanceTheSettingsName) {
    const std::vector<RecordingCase> cases = {
        {false, false, false, true}, {false, true, false, false}, {true, false, false, false},
        {true, false, true, true},   {true, true, true, true},    {false, true, true, true},
    };
    for (const RecordingCase& c : cases) {
        // The extra settings are reached through static calls and outlive a round, so a name added
        // by an earlier case would otherwise turn later expectations around.
        SettingsReader::CleanExtraSettings();
        if (c.namedBySettings) {
            // The name must match the one given to the instance below, or the case would test an
            // unnamed instance.
            SettingsReader::AddExtraSettings("PVE_REPLAY_PLAYER_ID,Computer_2\n");
        }
        auto services = std::make_shared<PalaceTest::FakeClientServices>();
        // Set before the instance exists, so the replay mode is in place both while it is built
        // and when it is asked.
        services->SetReplayMode(c.replayMode);
        PalaceTest::ScopedClientServices installed(services);
        ActionTestInstance instance("Computer_2", c.isAI);
        EXPECT_EQ(instance.Queues().IsRecordingFromServerActions(), c.expected)
            << "AI " << c.isAI << " replay " << c.replayMode << " named " << c.namedBySettings;
    }
    // The last case adds the setting, so it is removed here to keep it from tests that run later
    // in the same process.
    SettingsReader::CleanExtraSettings();
}

} // namespace
