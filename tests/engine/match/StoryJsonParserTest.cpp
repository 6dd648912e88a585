// Story triggers: loading, matching at phase starts and action digestion, and the worker that runs the
// matched responses.

#include "engine/match/StoryJsonParser.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ActionListener.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/TBCommand.h"
#include "engine/match/TBCommmandParser.h"
#include "tests/support/FailureText.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

// The expected log lines are built from this same constant, so the path they name has to stay
// exactly the one passed to InitAndStart.
const std::string STORY_FOLDER = std::string(PALACE_TEST_FIXTURES_DIR) + "/testbed/story";

using PalaceTest::FailureText;

// Tests call Make themselves instead of relying on a SetUp, because the instance id selects the
// trigger file: id "100" reads AIAutoTurns_100.txt. The parser and the probe are raw pointers
// obtained through the instance and must not be used once it is deleted.
class StoryJsonParserTest : public ::testing::Test {
protected:
    // By default no engine thread is started, so phase starts happen only where a test calls
    // RunAutoPhaseActions. Pacing is off, so the threaded tests need not grant frames one by one.
    // A second call within one test replaces all three members.
    void Make(const std::string& id, bool startThread = false) {
        PalaceTest::HeadlessOptions options;
        options.mID = id;
        options.mStartThread = startThread;
        options.mPaced = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        mParser = mInstance->GetStoryJsonParser();
        ASSERT_NE(mParser, nullptr);
        // With startThread set, the engine thread may already be running frames, so the probe is
        // added under the engine-state lock.
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        mProbe = KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    // Extra settings and a pending exception belong to the process, not to the instance, so both
    // are cleared here; otherwise LOCAL_GP_TEST or a reported failure would carry over into the
    // next test.
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    // A trigger of a phase whose only response names the label, so the test sees which one ran.
    static std::string PhaseTrigger(const std::string& phase, const std::string& condition) {
        // The phase is put in quotes here, but the condition is pasted in as raw JSON and must
        // already be an array: ("TradeStartPhase", "[]") gives {"Phase": "TradeStartPhase",
        // "Condition": [], "Response": []}. The response list is empty, so a match shows in the
        // return value and the queue count, not in played commands.
        return R"({"Phase": ")" + phase + R"(", "Condition": )" + condition + R"(, "Response": []})";
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    StoryJsonParser* mParser = nullptr;
    PalaceTest::ProbeComponent* mProbe = nullptr;
};

TEST_F(StoryJsonParserTest, LoadingTheInstancesFileCountsItsTriggersAndListensToItsActionClass) {
    Make("100");
    PalaceTest::LogCapture log;
    mParser->InitAndStart(STORY_FOLDER);

    // The three sections are one trigger for each of the two phases checked below and one for the
    // action class.
    EXPECT_TRUE(log.Has("Load AIAutoTurns_100, add 3 conditional sections")) << log.Lines().size();
    // "Phase" wins when both keys are given.
    EXPECT_EQ(mParser->GetPhaseTriggers("TradeStartPhase").size(), 1u);
    EXPECT_EQ(mParser->GetPhaseTriggers("WaitForTradeCardPhase").size(), 1u);
    EXPECT_EQ(mParser->GetAITurnHandler()->GetListenedActionClasses(),
              std::vector<std::string>{"HeadlessProbeAction"});
    // An action class is noted in two places, the handler's own list and the action manager's
    // listener table. Reset has to undo both, or the table would keep pointing at a handler with
    // no triggers.
    EXPECT_TRUE(mInstance->GetActionManager()->GetActionListener().IsListening("HeadlessProbeAction",
                                                                               mParser->GetAITurnHandler()));
    EXPECT_TRUE(mParser->HasWorker());

    // Reset stops the worker and also forgets the triggers, so a later phase start finds nothing
    // until the next load.
    mParser->Reset();
    EXPECT_FALSE(mParser->HasWorker());
    EXPECT_TRUE(mParser->GetPhaseTriggers("TradeStartPhase").empty());
    EXPECT_FALSE(mInstance->GetActionManager()->GetActionListener().IsListening("HeadlessProbeAction",
                                                                                mParser->GetAITurnHandler()));
    EXPECT_TRUE(mParser->GetAITurnHandler()->GetListenedActionClasses().empty());
}

TEST_F(StoryJsonParserTest, ABrokenFileAddsNothingFurtherAndIsReportedAtDebugLevel) {
    struct Case {
        const char* mID;
        std::size_t mTradeStartTriggers;
    };
    // Instance 10's file has an invalid second trigger: the first one stays. Instance 20's is not JSON.
    for (const Case& c : {Case{"10", 1}, Case{"20", 0}}) {
        Make(c.mID);
        PalaceTest::LogCapture log;
        mParser->InitAndStart(STORY_FOLDER);
        EXPECT_TRUE(log.Has("ParseTriggerList:" + STORY_FOLDER + "/AIAutoTurns_" + c.mID + ".txt is invalid"))
            << c.mID;
        // The reported count is 0 even for instance 10, where one trigger was already stored
        // before the invalid one ended the parse. The count therefore does not tell how many
        // triggers are in place.
        EXPECT_TRUE(log.Has(std::string("Load AIAutoTurns_") + c.mID + ", add 0 conditional sections"))
            << c.mID;
        EXPECT_EQ(mParser->GetPhaseTriggers("TradeStartPhase").size(), c.mTradeStartTriggers) << c.mID;
        EXPECT_TRUE(mParser->GetPhaseTriggers("WaitForTradeCardPhase").empty()) << c.mID;
        // The next round makes its own instance, so this one is dropped first, together with the
        // exception its broken file may have left pending.
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }
}

// A developer's own folder: every ".txt" file whose path matches the instance's file name taken as a
// pattern is read, so instance 7 also reads the file of instance 70; failures are not caught there.
TEST_F(StoryJsonParserTest, WithLocalGameplayTestingEveryMatchingTextFileOfTheFolderIsRead) {
    Make("7");
    // The text is one "key,value" line. It stays in force across the second Make below, until
    // CleanExtraSettings.
    SettingsReader::AddExtraSettings("LOCAL_GP_TEST,true\n");
    PalaceTest::LogCapture log;
    const std::string folder = std::string(PALACE_TEST_FIXTURES_DIR) + "/testbed/gptest";
    // Both files add to one total: two TradeStartPhase triggers and one PlayerRevivePhase trigger
    // make 3.
    EXPECT_EQ(mParser->ParseTriggerList(folder), 3);
    EXPECT_TRUE(log.Has("Parse " + folder + "/AIAutoTurns_7.txt"));
    EXPECT_TRUE(log.Has("Parse " + folder + "/AIAutoTurns_70.txt"));
    EXPECT_TRUE(log.Has("Load AIAutoTurns_7, add 3 conditional sections"));
    EXPECT_EQ(mParser->GetPhaseTriggers("TradeStartPhase").size(), 2u);
    EXPECT_EQ(mParser->GetPhaseTriggers("PlayerRevivePhase").size(), 1u);

    Make("20");
    // The file that InitAndStart merely reports as invalid in the test above lets its exception
    // out here, because the local testing switch is still on.
    EXPECT_THROW(mParser->ParseTriggerList(std::string(PALACE_TEST_FIXTURES_DIR) + "/testbed/story"),
                 std::exception);
    SettingsReader::CleanExtraSettings();
}

TEST_F(StoryJsonParserTest, ATriggerWithNeitherClassIsInvalid) {
    Make("S1");
    // FailureText gives the message of what was thrown, or an empty string when nothing was. The
    // unknown phase name must give exactly this message.
    EXPECT_EQ(FailureText([&] {
                  mParser->AddTriggersFromText(
                      R"([{"Phase": "NoSuchPhase", "Condition": [], "Response": []}])");
              }),
              "Invalid ConditionalActionCommandList");
    // Here the phase is known but "Condition" is missing. Only the fact of a failure is checked,
    // not its wording, so an absent list is not taken for an empty one.
    EXPECT_NE(FailureText(
                  [&] { mParser->AddTriggersFromText(R"([{"Phase": "TradeStartPhase", "Response": []}])"); }),
              "");
}

TEST_F(StoryJsonParserTest, OnlyTheFirstHoldingTriggerOfExactlyThatPhaseIsQueued) {
    Make("S2");
    // The probe starts out not highlighted, so the first trigger fails its condition, the second
    // holds and is queued, and the third is never reached. That leaves one entry although two of
    // the three would hold.
    mParser->AddTriggersFromText(
        "[" +
        PhaseTrigger("TradeStartPhase", R"([{"TargetID": "Probe", "Content": {"mIsHighlighted": true}}])") +
        "," + PhaseTrigger("TradeStartPhase", "[]") + "," + PhaseTrigger("TradeStartPhase", "[]") + "," +
        PhaseTrigger("WaitPhaseBase", "[]") + "]");
    ASSERT_EQ(mParser->GetPhaseTriggers("TradeStartPhase").size(), 3u);

    // No worker runs, so what was matched stays in the queue.
    EXPECT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    EXPECT_EQ(mParser->QueuedTriggerCount(), 1);
    // A queued trigger alone makes the parser busy, even with no worker to play it.
    EXPECT_TRUE(mParser->HasActiveActions());
    // A base class's trigger does not fire for a phase of a derived class, nor the other way round.
    EXPECT_FALSE(mParser->RunAutoPhaseActions("WaitForTradeCardPhase"));
    EXPECT_FALSE(mParser->RunAutoPhaseActions("PlayerRevivePhase"));
    EXPECT_EQ(mParser->QueuedTriggerCount(), 1);
    // An empty condition list holds at every start.
    EXPECT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    EXPECT_TRUE(mParser->RunAutoPhaseActions("WaitPhaseBase"));
    // The two TradeStartPhase starts queued one entry each and WaitPhaseBase a third; the refused
    // phases in between added none.
    EXPECT_EQ(mParser->QueuedTriggerCount(), 3);
}

TEST_F(StoryJsonParserTest, AConditionOnAComponentThatIsNotRegisteredIsAScriptError) {
    Make("S3");
    mParser->AddTriggersFromText(
        "[" + PhaseTrigger("TradeStartPhase", R"([{"TargetID": "Nobody", "Content": {}}])") + "]");
    // The message has to name the missing component, so that a script's author can find the wrong
    // TargetID.
    EXPECT_NE(FailureText([&] { mParser->RunAutoPhaseActions("TradeStartPhase"); }).find("Nobody"),
              std::string::npos);
    // The error leaves before anything is queued, so a trigger whose condition could not be
    // evaluated is not played.
    EXPECT_EQ(mParser->QueuedTriggerCount(), 0);
}

TEST_F(StoryJsonParserTest, ANullListGivesNoTriggersAndAnIdleWorker) {
    Make("S4");
    mParser->AddTriggersFromText("[" + PhaseTrigger("TradeStartPhase", "[]") + "]");
    // The cast picks the overload that takes a list rather than a folder. A null list replaces
    // what was loaded before, so the trigger added above is gone, yet the worker still starts.
    mParser->InitAndStart(static_cast<const ConditionalActionCommandLists*>(nullptr));
    EXPECT_TRUE(mParser->HasWorker());
    EXPECT_FALSE(mParser->HasActiveActions());
    EXPECT_FALSE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    // Starting again while a worker is already running is allowed and must not throw.
    EXPECT_EQ(FailureText(
                  [&] { mParser->InitAndStart(static_cast<const ConditionalActionCommandLists*>(nullptr)); }),
              "");
}

// The fixture is unchanged; the separate suite name groups the tests in which a worker thread
// plays the responses.
class StoryJsonParserConcurrency : public StoryJsonParserTest {};

// An action trigger fires when the engine thread digests that class; the worker then plays the response,
// 15 ticks before each command.
TEST_F(StoryJsonParserConcurrency, AnActionTriggerPlaysItsResponsePacedByTicks) {
    Make("S5", true);
    auto trigger = std::make_shared<ConditionalActionCommandList>();
    trigger->mTargetAction = "HeadlessProbeAction";
    ordered_json reply = {{"Type", "Action"}, {"Content", PalaceTest::ProbeEnvelope("Probe", "reply", 1)}};
    ordered_json second = {{"Type", "Action"}, {"Content", PalaceTest::ProbeEnvelope("Probe", "second", 1)}};
    // The number is the command's position in the response list, and the last argument tags where
    // the list came from. Both go into the names of components a command registers, as in
    // "WaitCommandComp0_Story".
    TBCommmandParser::AddInfoToCmdList(trigger->mResponseList, reply, 0, "Story");
    TBCommmandParser::AddInfoToCmdList(trigger->mResponseList,
                                       ordered_json::parse(R"({"Type": "Wait", "Content": {"TimeMS": 0}})"),
                                       1, "Story");
    TBCommmandParser::AddInfoToCmdList(trigger->mResponseList, second, 2, "Story");
    // The response's own probe actions would fire the trigger again; the condition stops that.
    trigger->mConditionList.emplace_back(
        ordered_json::parse(R"({"TargetID": "Probe", "Content": {"mIsHighlighted": false}})"));
    ConditionalActionCommandLists triggers{trigger};
    mParser->InitAndStart(&triggers);

    // The tick is read before the action is inserted, so it cannot be later than the tick at which
    // "fire" is digested, and the lower bounds below hold.
    const int64_t start = mInstance->GetTimeRegulator()->GetTick();
    mInstance->GetActionManager()->InsertActionDataFromServer(PalaceTest::ProbeEnvelope("Probe", "fire", 1),
                                                              "TO_INVALID");
    // While the probe is not highlighted, "reply" and "second" match the trigger again and queue
    // further rounds. More than three records may therefore arrive, and only the first three are
    // compared.
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return mProbe->Records().size() >= 3; }));
    {
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        // This makes the condition false and ends the chain of matches. Without it each round
        // would queue new ones and the wait for an idle parser below would not end.
        mProbe->SetIsHighlighted(true);
    }
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return !mParser->HasActiveActions(); }));
    const auto records = mProbe->Records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].mLabel, "fire");
    EXPECT_EQ(records[1].mLabel, "reply");
    EXPECT_EQ(records[2].mLabel, "second");
    // For example, with a start at tick 40 the reply comes at 55 or later, and "second" at least
    // 15 ticks after that. The bounds are one-sided because thread scheduling can only add delay.
    EXPECT_GE(records[1].mTick - start, 15);
    EXPECT_GE(records[2].mTick - records[1].mTick, 15);
    mParser->Reset();
    EXPECT_FALSE(mParser->HasWorker());
}

TEST_F(StoryJsonParserConcurrency, ResetStopsAWorkerThatIsInsideAWait) {
    Make("S6", true);
    auto trigger = std::make_shared<ConditionalActionCommandList>();
    trigger->mTargetPhase = "TradeStartPhase";
    // No HeadlessProbeAction is inserted in this test, so the wait cannot end by itself and only
    // Reset can release the worker.
    TBCommmandParser::AddInfoToCmdList(
        trigger->mResponseList,
        ordered_json::parse(R"({"Type": "Wait", "Content": {"WaitForAction": "HeadlessProbeAction"}})"), 0,
        "Story");
    ConditionalActionCommandLists triggers{trigger};
    mParser->InitAndStart(&triggers);
    ASSERT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    // The registered component is the sign that the worker has really entered the wait; resetting
    // earlier could stop it before the case under test is reached.
    ASSERT_TRUE(PalaceTest::SpinUntil(
        [&] { return mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp0_Story"); }));
    // Inside the wait the worker counts as idle, so computer support may act.
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return !mParser->HasActiveActions(); }));

    mParser->Reset();
    EXPECT_FALSE(mParser->HasWorker());
    // The interrupted wait must also take its component out of the dictionary, or the name would
    // still be taken when the next list waits at position 0.
    EXPECT_FALSE(mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp0_Story"));
}

// A response command that waits until the test lets it go, then fails.
class FailingCommand : public TBCommand {
public:
    // The flag is held by reference, so it has to outlive the command and the worker that runs it.
    explicit FailingCommand(std::atomic<bool>& release)
        : TBCommand(ordered_json::object(), 0), mRelease(release) {}
    void Parse() override {}
    // Runs on the worker's thread. It first signals that it is running, then holds the worker
    // there until the flag is set, which gives the test a fixed moment at which the worker is
    // busy.
    void Digest() override {
        mStarted.store(true);
        while (!mRelease.load()) {
            std::this_thread::yield();
        }
        throw std::runtime_error("broken response");
    }
    std::atomic<bool> mStarted{false};

private:
    std::atomic<bool>& mRelease;
};

// A worker that dies must not leave the instance busy for ever (every later phase would be refused
// computer support): its queue is dropped, nothing is matched any more, the requests it held are made,
// and the death is reported. A new start gives a working worker again.
TEST_F(StoryJsonParserConcurrency, AWorkerThatDiesDropsItsQueueStopsMatchingAndAnswersHeldRequests) {
    Make("S7", true);
    std::atomic<bool> release{false};
    auto failing = std::make_shared<FailingCommand>(release);
    auto trigger = std::make_shared<ConditionalActionCommandList>();
    trigger->mTargetPhase = "TradeStartPhase";
    // The command is put into the list directly, since it exists only in this test and has no
    // record type for the parser to read.
    trigger->mResponseList.push_back(failing);
    ConditionalActionCommandLists triggers{trigger};
    mParser->InitAndStart(&triggers);
    PalaceTest::LogCapture log;

    ASSERT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return failing->mStarted.load(); }));
    // One more match waits behind the running one, and a phase asks for support meanwhile.
    ASSERT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    // The running trigger has already left the queue, so only the second match is counted.
    EXPECT_EQ(mParser->QueuedTriggerCount(), 1);
    std::atomic<int> asked{0};
    // True means the request was kept for later. The counter is atomic because the request may be
    // made on another thread than the test's.
    EXPECT_TRUE(mParser->DeferWhileBusy([&] { asked.fetch_add(1); }));
    release.store(true);

    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return mParser->IsWorkerDead(); }));
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return asked.load() == 1; }));
    EXPECT_FALSE(mParser->HasActiveActions());
    EXPECT_EQ(mParser->QueuedTriggerCount(), 0);
    EXPECT_FALSE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    EXPECT_EQ(mParser->QueuedTriggerCount(), 0);
    // A dead worker does not count as busy, so the request is not held; otherwise it would wait
    // for a worker that no longer runs.
    EXPECT_FALSE(mParser->DeferWhileBusy([] {}));
    EXPECT_TRUE(log.Has("The story worker of instance S7 died: broken response; its queued triggers are "
                        "dropped and no trigger is matched any more"));
    QVExceptionWorker::RestException();

    // A plain restart with no triggers is enough to clear the dead state.
    mParser->InitAndStart(static_cast<const ConditionalActionCommandLists*>(nullptr));
    EXPECT_FALSE(mParser->IsWorkerDead());
    mParser->AddTriggersFromText("[" + PhaseTrigger("TradeStartPhase", "[]") + "]");
    EXPECT_TRUE(mParser->RunAutoPhaseActions("TradeStartPhase"));
    // Returning to idle shows that the new worker takes entries from the queue, since a match
    // alone would leave the parser busy.
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return !mParser->HasActiveActions(); }));
}

} // namespace
