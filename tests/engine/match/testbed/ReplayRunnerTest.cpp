// The test-bed runner: pacing by recorded timestamps, one runner at a time, and the common end.

#include "engine/match/testbed/ReplayRunner.h"

#include <memory>
#include <string>
#include <vector>

#include <cstdint>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TBCommmandParser.h"
#include "engine/match/testbed/TBFlowManager.h"
#include "tests/support/FailureText.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

using PalaceTest::FailureText;

// Goes through the real parser, one JSON line per timestamp, so element k of the list belongs to
// timestamps[k].
TBCommandList WaitsWithTimestamps(const std::vector<int64_t>& timestamps) {
    std::string text;
    for (int64_t timestamp : timestamps) {
        ordered_json record = {{"Type", "Wait"}, {"Content", ordered_json::object()}};
        // The invalid value stands for a record without the key, so the key is left out instead of
        // being written with that number.
        if (timestamp != TBCommand::INVALID_TIMESTAMP_VALUE) {
            record["Timestamp"] = timestamp;
        }
        text += record.dump() + "\n";
    }
    return TBCommmandParser::ParseCommandText(text, "pacing");
}

TEST(ReplayRunnerTest, SleepsFollowTheRecordedTimestampsWithTheScriptIntervalWhereOneIsMissing) {
    struct Case {
        std::vector<int64_t> mTimestamps;
        std::vector<int64_t> mTicks;
    };
    // Each expected wait is the distance to the record before. In the first case record 0 has no
    // predecessor and waits the interval of 15, then 100 - 100 = 0 and 130 - 100 = 30.
    const std::vector<Case> cases = {
        {{100, 100, 130}, {15, 0, 30}},
        // A record without timestamp, and the one after it, wait the script interval.
        {{100, -1, 200, 260}, {15, 15, 15, 60}},
        // Time never runs backwards in a recording; if it seems to, nothing is waited.
        {{300, 200}, {15, 0}},
        // Timestamps whose difference does not fit 64 bits (a list built in code; a file's are refused at
        // load) wait nothing instead of overflowing.
        {{INT64_MAX, -INT64_MAX + 5}, {15, 0}},
        {{-INT64_MAX + 5, INT64_MAX}, {15, 0}},
    };
    for (const Case& c : cases) {
        const TBCommandList list = WaitsWithTimestamps(c.mTimestamps);
        // Asserted, not just expected, because the loop below indexes mTicks with positions of the
        // parsed list.
        ASSERT_EQ(list.size(), c.mTicks.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            EXPECT_EQ(TBFakeMessageDigest::GetSleepInterval(list, k), c.mTicks[k]) << k;
        }
    }
}

// The runner, its command list and its end pauses are static and outlive a test, so the fixture
// starts each test with a fresh match and puts the shared state back afterwards.
class ReplayRunnerConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        TBFakeMessageDigest::SetEndPauses(0, 0);
        PalaceTest::HeadlessOptions options;
        options.mID = "100";
        options.mPaced = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        // Held to the end of SetUp, so the probe component is added under the instance's engine
        // state lock.
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    void TearDown() override {
        if (TBFakeMessageDigest::IsRunning()) {
            TBFakeMessageDigest::Quit();
        }
        // WaitForComplete throws when there is no runner left to wait for, which is the normal
        // case for a test that already waited or never started one.
        try {
            TBFakeMessageDigest::WaitForComplete();
        } catch (const std::exception&) {
        }
        // Cleared only after the wait above, when no runner can still be reading the list.
        TBCommand::CleanCommandList();
        TBFakeMessageDigest::SetEndPauses(4000, 1000);
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    // Start takes no list of its own, so this has to be called before it.
    void UseList(const std::string& text) {
        TBCommand::SetTestbedCommandList(TBCommmandParser::ParseCommandText(text, "test"));
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
};

// The single Wait command keeps the first runner busy until the test sends the action, so the
// second Start meets a running one regardless of thread timing.
TEST_F(ReplayRunnerConcurrency, OnlyOneRunnerAtATimeAndANewOneAfterTheWait) {
    UseList(R"({"Type": "Wait", "Content": {"WaitForAction": "HeadlessProbeAction"}})");
    TBFakeMessageDigest::Start(mInstance);
    EXPECT_EQ(FailureText([&] { TBFakeMessageDigest::Start(mInstance); }),
              "Try to start another TBFakeMessageDigest thread while the previous is still running!");

    // The listener exists from the wait's parse on; an action digested before that would not be seen.
    ASSERT_TRUE(PalaceTest::SpinUntil(
        [&] { return mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp0_Default"); }));
    // Inserted only once the listener is registered; this action is what releases the Wait and
    // lets the run finish.
    mInstance->GetActionManager()->InsertActionDataFromServer(PalaceTest::ProbeEnvelope("Probe", "go", 1),
                                                              "TO_INVALID");
    TBFakeMessageDigest::WaitForComplete();
    // The run ended normally: the match was torn down.
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
    EXPECT_EQ(TBFakeMessageDigest::GetLastFailure(), "");
    // The earlier wait already used up the finished runner, so a second one is an error and does
    // not return silently.
    EXPECT_EQ(FailureText([] { TBFakeMessageDigest::WaitForComplete(); }),
              "TBFakeMessageDigest mThread is not running!");

    // The first run's common end removed its match, so the second runner needs a new instance; the
    // ID 100 can be used again.
    PalaceTest::HeadlessOptions again;
    again.mID = "100";
    again.mPaced = false;
    mInstance = PalaceTest::CreateHeadlessInstance(again);
    UseList("");
    TBFakeMessageDigest::Start(mInstance);
    TBFakeMessageDigest::WaitForComplete();
}

// The second command waits for an action that nobody sends, so WaitForComplete returns only if the
// run stops at the first. The failure is not thrown to the waiting thread but kept as text for
// GetLastFailure.
TEST_F(ReplayRunnerConcurrency, AFailingCommandStopsTheRunWithoutTheCommonEnd) {
    UseList(R"({"Type": "Call", "Content": {"Call": "NoSuchOperation", "TargetID": "A"}}
{"Type": "Wait", "Content": {"WaitForAction": "HeadlessProbeAction"}})");
    TBFakeMessageDigest::Start(mInstance);
    TBFakeMessageDigest::WaitForComplete();
    EXPECT_EQ(TBFakeMessageDigest::GetLastFailure(),
              "Something Wrong with calling NoSuchOperation - no operation has that name");
    // The match is still registered because the common end was skipped; TearDown deletes it.
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 1u);
}

TEST_F(ReplayRunnerConcurrency, EarlyQuitStopsARunnerInsideAWaitAndTearsEverythingDown) {
    UseList(R"({"Type": "Wait", "Content": {"WaitForAction": "HeadlessProbeAction"}})");
    TBFakeMessageDigest::Start(mInstance);
    // Makes sure the runner is already inside the Wait, so End has to interrupt it and not merely
    // prevent it from starting.
    ASSERT_TRUE(PalaceTest::SpinUntil(
        [&] { return mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp0_Default"); }));
    PalaceTest::LogCapture log;
    TBFlowManager::End(false);
    // Checked without a WaitForComplete in between: End itself must not return before the runner
    // has stopped.
    EXPECT_FALSE(TBFakeMessageDigest::IsRunning());
    EXPECT_TRUE(log.Has("TestBed Early Quit"));
    EXPECT_TRUE(log.Has("TestBed End"));
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
}

// No Start here, so End has only the registered instance to deal with. The registry drops it,
// while the fixture's shared pointer keeps the object alive for the last check.
TEST_F(ReplayRunnerConcurrency, EarlyQuitWithoutARunnerStillDeletesEveryInstance) {
    PalaceTest::LogCapture log;
    TBFlowManager::End(false);
    EXPECT_TRUE(log.Has("TestBed End"));
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
    // The instance itself is still whole for whoever holds it.
    EXPECT_NE(mInstance->GetKeyDictHandler(), nullptr);
}

} // namespace
