/*
 * Drives the UI command object of a match instance and checks three things: which calls are let
 * through, which are written to the replay log, and how failures surface. Commands carry a flag
 * telling a player's own action from one the engine makes, and both the connection check and the
 * recording depend on it. The fixture points the replay log at a file of its own, the tests issue
 * commands, and Records() reads the file back as JSON. Other tests go the opposite way and feed a
 * record through CallCommand, in the order SetGameplayInstance, Parse, Digest, as a replay would.
 */
#include "engine/match/UICommands.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TBCommand.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/controls/GameSpeedButton.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/FakeClientServices.h"

namespace {

using namespace ClassicMatchTest;
using namespace GameplayEngine;

// The match, the headless instance, the folder and the seat lookup come from the base fixture;
// this class adds the replay log and the command object under test.
class UICommandsTest : public ClassicMatchFixture {
protected:
    void SetUp() override {
        ClassicMatchFixture::SetUp();
        // The logger is reached through static calls, so an open log would carry over from
        // whatever ran before. It is closed first, then opened on this test's own path.
        QVLogger::CloseReplayLog();
        mReplayPath = mFolder.FilePath("commands.txt");
        QVLogger::InitReplay(mReplayPath, false);
        mCommands = Instance()->GetUICommands();
        ASSERT_NE(mCommands, nullptr);
    }
    void TearDown() override {
        // Closed before the base class tears down, because the file lies in mFolder, which belongs
        // to the base.
        QVLogger::CloseReplayLog();
        ClassicMatchFixture::TearDown();
    }

    // The "Content" of every "Call" record written so far.
    std::vector<ordered_json> Records() {
        // Closing the log ends the writing, so the reader below sees complete lines. The log is
        // opened again before returning, which lets a test go on issuing commands after a call to
        // Records().
        QVLogger::CloseReplayLog();
        std::vector<ordered_json> records;
        std::ifstream file(mReplayPath);
        std::string line;
        while (std::getline(file, line)) {
            // A log line may carry text ahead of its JSON, so parsing starts at the first brace; a
            // line without one holds no record.
            const auto start = line.find('{');
            if (start == std::string::npos) {
                continue;
            }
            // With exceptions turned off, a broken line gives a discarded value and is skipped
            // instead of ending the test. Text starting with a brace can only parse to an object,
            // so value() does not meet another JSON type.
            ordered_json record = ordered_json::parse(line.substr(start), nullptr, false);
            if (!record.is_discarded() && record.value("Type", "") == "Call") {
                records.push_back(record["Content"]);
            }
        }
        QVLogger::InitReplay(mReplayPath, false);
        return records;
    }

    // The set-up with the owner's client connected, as the room reports it when the match starts.
    void SetUpConnectedMatch() {
        SetUpMatch();
        // Comes after SetUpMatch because the seat has to exist before its status can be set.
        SetOwnerStatus(ConnectionStatus::Connected);
    }

    // Seat 1001 is the owner. The connection check looks at this seat's status, not at that of the
    // seat a command is aimed at.
    void SetOwnerStatus(ConnectionStatus status) { SeatOf("1001")->SetConnectionStatus(status); }

    std::string mReplayPath;
    UICommands* mCommands = nullptr;
};

// The command aims at seat 1002 while the owner's seat 1001 goes through five statuses other than
// Connected. The target's status must stay as it was each time, and the log must name the status
// that stopped the call. The last call passes false for the player flag and does change the seat,
// which shows that the same arguments work once the check is out of the way.
TEST_F(UICommandsTest, APlayersCommandIsDroppedWhileTheOwnerIsNotConnected) {
    SetUpConnectedMatch();
    const ConnectionStatus before = SeatOf("1002")->GetConnectionStatus();
    const QVArgList quit{static_cast<int>(ConnectionStatus::Quit)};
    for (ConnectionStatus status :
         {ConnectionStatus::AISupport, ConnectionStatus::Disconnected, ConnectionStatus::Quit,
          ConnectionStatus::AITimeoutSupport, ConnectionStatus::Invalid}) {
        SCOPED_TRACE(ConnectionStatusName(status));
        SetOwnerStatus(status);
        PalaceTest::LogLines lines;
        mCommands->OnPlayerConnectionChange("1002", true, &quit);
        EXPECT_EQ(SeatOf("1002")->GetConnectionStatus(), before);
        EXPECT_TRUE(lines.Has({"UICommand Calling OnPlayerConnectionChange failed, mConnectionStatus: " +
                               ConnectionStatusName(status) + ", bOnlyDuringConnectedState: True"}));
    }
    // The engine's own command passes whatever the owner's status.
    mCommands->OnPlayerConnectionChange("1002", false, &quit);
    EXPECT_EQ(SeatOf("1002")->GetConnectionStatus(), ConnectionStatus::Quit);
    EXPECT_TRUE(Records().empty()) << "neither a dropped command nor the engine's own is recorded";
}

// Four seat commands and flushes are issued and three records are expected: the call on 1002 with
// a false flag is the one left out. The flush has no player flag and is recorded all the same,
// with an empty argument list.
TEST_F(UICommandsTest, OnlyThePlayersOwnCommandsAreRecorded) {
    SetUpConnectedMatch();
    const QVArgList status{static_cast<int>(ConnectionStatus::Disconnected)};
    mCommands->OnPlayerConnectionChange("1003", true, &status);
    mCommands->OnPlayerConnectionChange("1002", false, &status);
    const QVArgList targeted{true};
    try {
        mCommands->OnPlayerTargeted("1002", true, &targeted);
    } catch (const std::exception&) {
        // Targeting outside a targeting phase may be refused by the seat; the record comes first.
    }
    mCommands->OnServerQueueFlush("All");
    const std::vector<ordered_json> records = Records();
    ASSERT_EQ(records.size(), 3u);
    // Comparing the dumped text also pins the order of the keys, which ordered_json keeps as
    // inserted. The status Disconnected appears as its integer value, 2.
    EXPECT_EQ(records[0].dump(), R"({"Call":"OnPlayerConnectionChange","TargetID":"1003","Args":[2]})");
    EXPECT_EQ(records[1].dump(), R"({"Call":"OnPlayerTargeted","TargetID":"1002","Args":[true]})");
    EXPECT_EQ(records[2].dump(), R"({"Call":"OnServerQueueFlush","TargetID":"All","Args":[]})");
}

// The owner's computer support decides moves a replay could not decide again the same way, so its commands
// are recorded, marked as the computer's; a command the engine makes on any other thread stays out.
TEST_F(UICommandsTest, TheOwnersComputerSupportDecisionsAreRecordedAndMarked) {
    SetUpConnectedMatch();
    const QVArgList status{static_cast<int>(ConnectionStatus::Disconnected)};
    {
        // The player flag is false here, so it is the thread the lambda runs on that gets the
        // command recorded. The lambda holds status by reference, which is why status is declared
        // outside this block.
        AISupportThread support("1001_TestPhase", Instance(), [this, &status] {
            mCommands->OnPlayerConnectionChange("1002", false, &status);
        });
        // The command has to be finished before the log is read and the generator state compared,
        // so the test waits, for at most 20 seconds.
        ASSERT_TRUE(support.WaitForFinish(std::chrono::milliseconds(20000)));
    }
    // The same kind of call with the same flag, now from the test's thread: it must add nothing,
    // leaving one record in total.
    mCommands->OnPlayerConnectionChange("1003", false, &status);
    const std::vector<ordered_json> records = Records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(Instance()->GetMath()->HasRand());
    // Read after the command. Nothing in the test draws from the generator in between, so this
    // state must equal the one stored in the record.
    const ordered_json state = Instance()->GetMath()->GetRandSeedsJson();
    EXPECT_EQ(records[0].dump(),
              R"({"Call":"OnPlayerConnectionChange","TargetID":"1002","Args":[2],"ComputerSupport":true,)"
              R"("RandState":)" +
                  state.dump() + "}")
        << "with the generator's state, as support draws from it";
    EXPECT_EQ(SeatOf("1002")->GetConnectionStatus(), ConnectionStatus::Disconnected);
}

// A replay runs no support, so the draws its support made from the match generator are not drawn again:
// the recorded state puts the generator where the recording's was, and later draws agree.
TEST_F(UICommandsTest, AReplayedSupportDecisionPutsTheGeneratorWhereTheRecordingsWas) {
    SetUpConnectedMatch();
    QVMath* generator = Instance()->GetMath();
    ASSERT_TRUE(generator->HasRand());
    // Moves the generator off its starting state, so that restoring the recorded state differs
    // from merely starting over.
    generator->RandNext(0, 100);
    // The state is saved before the next draw. Putting it back must therefore produce
    // nextInRecording again.
    const ordered_json recorded = generator->GetRandSeedsJson();
    const int32_t nextInRecording = generator->RandNext(0, 1000000);
    // Two further draws take the generator past the recorded point, standing for a replay whose
    // generator is somewhere else. Without the restore, the comparison at the end would look at a
    // later number in the sequence.
    generator->RandNext(0, 100);
    generator->RandNext(0, 100);
    const QVArgList status{static_cast<int>(ConnectionStatus::Disconnected)};
    const ordered_json content =
        UICommands::BuildCommandRecord("OnPlayerConnectionChange", "1002", &status, true);
    ordered_json withState = content;
    // BuildCommandRecord marks the record as the computer's through its last argument but is given
    // no generator state, so the state is added here under its own key.
    withState[UICommands::RAND_STATE_KEY] = recorded;
    CallCommand command(withState, 0);
    command.SetGameplayInstance(Instance());
    command.Parse();
    const ConnectionStatus before = SeatOf("1002")->GetConnectionStatus();
    command.Digest();
    EXPECT_EQ(SeatOf("1002")->GetConnectionStatus(), before)
        << "a replay that runs support of its own passes the recorded decision over";

    // The same parsed command is digested a second time. With the owner's moves taken from the
    // recording it is now carried out: the generator goes back to the recorded state and the
    // seat's status changes.
    mCommands->SetOwnerMovesFromRecording(true);
    command.Digest();
    EXPECT_EQ(generator->RandNext(0, 1000000), nextInRecording);
    EXPECT_EQ(SeatOf("1002")->GetConnectionStatus(), ConnectionStatus::Disconnected);
}

TEST_F(UICommandsTest, TheRecordKeepsTextsBoolsAndIntegersInOrder) {
    // Four arguments go in and three come out: the text, the bool and the integer keep their
    // order, while the floating-point 1.5 is left out of the record.
    const QVArgList args{"Card_3", false, 42, 1.5};
    EXPECT_EQ(UICommands::BuildCommandRecord("OnCardMovedToPile", "Pile", &args).dump(),
              R"({"Call":"OnCardMovedToPile","TargetID":"Pile","Args":["Card_3",false,42]})");
    // A null argument list is accepted and written as an empty array, so the Args key is present
    // either way.
    EXPECT_EQ(UICommands::BuildCommandRecord("OnTurnEndClicked", "X", nullptr).dump(),
              R"({"Call":"OnTurnEndClicked","TargetID":"X","Args":[]})");
}

TEST_F(UICommandsTest, ANonEmptyOutgoingBatchAddsAFlushRecord) {
    SetUpMatch();
    Records();
    // Set-up leaves actions in this thread's own list, and they have to be dispatched to the
    // shared queue before they can be extracted. The first extraction returns them and writes the
    // flush record; the second finds nothing and writes none, hence exactly one record below.
    Instance()->GetActionManager()->DispatchThreadActions();
    ASSERT_FALSE(Instance()->GetActionManager()->ExtractServerQueue().empty());
    EXPECT_TRUE(Instance()->GetActionManager()->ExtractServerQueue().empty());
    const std::vector<ordered_json> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["Call"], "OnServerQueueFlush");
    EXPECT_EQ(records[0]["TargetID"], "All");
}

// Two clicks with no frame between them count as one change of speed, yet both are recorded. Once
// the throttle has run out a third click works again, giving three records for two changes.
TEST_F(UICommandsTest, TheButtonThrottlesClicksTheStreamDoesNot) {
    SetUpConnectedMatch();
    auto* speed = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton_Test", Instance());
    speed->SetShow(true);
    mHeadless->StepFrame();
    PalaceTest::LogLines lines;
    mCommands->OnGameSpeedClicked(speed->GetPropertyID(), true);
    const int afterFirst = speed->GetGameSpeed();
    mCommands->OnGameSpeedClicked(speed->GetPropertyID(), true);
    EXPECT_EQ(speed->GetGameSpeed(), afterFirst) << "a click within 10 ticks is ignored";
    EXPECT_TRUE(lines.Has({"Click Too Fast! Effect Throttled!"}));
    // Eleven frames take the button just past the 10 ticks within which a click is ignored.
    for (int i = 0; i < 11; ++i) {
        mHeadless->StepFrame();
    }
    mCommands->OnGameSpeedClicked(speed->GetPropertyID(), true);
    EXPECT_NE(speed->GetGameSpeed(), afterFirst);
    EXPECT_EQ(Records().size(), 3u) << "every accepted or throttled click of the player is recorded";
}

// A replay plays a recorded support decision as the computer's move it was: two presents of a combo may
// come within the throttle's ticks, and the recording's match did not drop the second. A person's recorded
// click is throttled as it was when played.
TEST_F(UICommandsTest, AReplayedSupportDecisionPassesTheClickThrottleAPersonsClickDoesNot) {
    SetUpConnectedMatch();
    // Set for both passes. Without it the support decision would be passed over altogether and the
    // throttle would not be reached.
    mCommands->SetOwnerMovesFromRecording(true);
    auto* speed = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton_Test", Instance());
    speed->SetShow(true);
    mHeadless->StepFrame();
    for (const bool support : {true, false}) {
        SCOPED_TRACE(support ? "a support decision" : "a person's click");
        // Lets the throttle run out before each pass, so the clicks of the first pass cannot hold
        // back the first click of the second.
        for (int i = 0; i < 11; ++i) {
            mHeadless->StepFrame();
        }
        ordered_json content = {{"Call", "OnGameSpeedClicked"}, {"TargetID", speed->GetPropertyID()}};
        if (support) {
            content[UICommands::COMPUTER_SUPPORT_KEY] = true;
        }
        // Holds the speed before the clicks, after the first and after the second. No frame is
        // stepped between the two clicks, so the second one falls within the throttle's ticks.
        std::vector<int> speeds{speed->GetGameSpeed()};
        for (int click = 0; click < 2; ++click) {
            CallCommand command(content, click);
            command.SetGameplayInstance(Instance());
            command.Parse();
            command.Digest();
            speeds.push_back(speed->GetGameSpeed());
        }
        EXPECT_NE(speeds[1], speeds[0]);
        if (support) {
            EXPECT_NE(speeds[2], speeds[1]) << "the second decision counts";
        } else {
            EXPECT_EQ(speeds[2], speeds[1]) << "the second click within 10 ticks is throttled";
        }
    }
}

// A command aimed at nothing, or at a component of another class, is reported (the error flag and a line
// naming the command) on the calling thread instead of being thrown at it, and queues nothing.
TEST_F(UICommandsTest, AMissingOrWrongTargetIsReportedAndQueuesNothing) {
    SetUpMatch();
    // Dispatching and then extracting empties both the thread's list and the shared queue, so
    // whatever is found at the end was queued by the commands of this test. The error flag is
    // cleared for the same reason.
    Instance()->GetActionManager()->DispatchThreadActions();
    Instance()->GetActionManager()->ExtractServerQueue();
    QVExceptionWorker::RestException();
    PalaceTest::LogLines lines;
    EXPECT_NO_THROW(mCommands->OnTurnEndClicked("NoSuchButton", false));
    // Seat 1002 is registered, so the lookup succeeds and the failure comes from the component's
    // class. The two causes leave different log lines.
    EXPECT_NO_THROW(mCommands->OnTurnEndClicked("1002", false)) << "a seat is not a turn-end button";
    EXPECT_TRUE(lines.Has({"UICommand OnTurnEndClicked NoSuchButton failed", "is not registered"}));
    EXPECT_TRUE(lines.Has({"UICommand OnTurnEndClicked 1002 failed", "not a TurnEndButton"}));
    EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
    EXPECT_NO_THROW(mCommands->OnPlayerTargeted("1002", false, nullptr))
        << "without arguments it does nothing";
    // Needed before the check: an action still in the thread's own list would not show up in the
    // shared queue.
    Instance()->GetActionManager()->DispatchThreadActions();
    EXPECT_TRUE(Instance()->GetActionManager()->ExtractServerQueue().empty());
    QVExceptionWorker::RestException();
}

// A click whose handler refuses it (the turn end while the hand holds four cards) is reported, not thrown
// to the screen's thread, and whatever that thread had queued before is still handed to the shared queues.
TEST_F(UICommandsTest, AClickThatFailsInItsHandlerIsReportedAndThePendingActionsStillGoOut) {
    SetUpMatch(
        {{"1002", 1, false, true, {{"DefaultCard", 4}}},
         {"1001", 0, true, false, {{"KingCard", 1}, {"MaidCard", 2}, {"DukeCard", 3}, {"BaronCard", 5}}}});
    // Drops what the set-up queued, so that the single action expected below can only be the
    // pending one.
    Instance()->GetActionManager()->DispatchThreadActions();
    Instance()->GetActionManager()->ExtractServerQueue();
    QVExceptionWorker::RestException();
    const std::string button = "1001_TurnEndButton";
    // Makes sure the target exists; otherwise the command would fail at the lookup and never reach
    // the handler.
    ASSERT_NE(Instance()->GetKeyDictHandler()->GetRegisteredComponent(button, true), nullptr);
    // As a present phase marks them: every card may be presented, so the turn may not end.
    for (Cards::CardBase* card : SeatOf("1001")->GetCardDict()->Values()) {
        card->SetIsDiscardable(true);
    }

    // Queued by this thread before the click, not yet handed over.
    auto pending = std::make_shared<Actions::CardSelected>("Card_1", Instance());
    pending->Init("1001");
    pending->NeedServerBroadcast();
    PalaceTest::LogLines lines;
    EXPECT_NO_THROW(mCommands->OnTurnEndClicked(button, false));
    EXPECT_TRUE(lines.Has({"UICommand OnTurnEndClicked " + button + " failed", "should not click TurnEnd"}));
    EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
    // The test does not dispatch after the click, so finding the action in the shared queue shows
    // that the failing command did it. A size of one also shows that the refused click queued
    // nothing itself.
    const Actions::EngineActionList shared = Instance()->GetActionManager()->GetToServerActions();
    ASSERT_EQ(shared.size(), 1u) << "the thread's pending action was dispatched";
    EXPECT_EQ(shared.front(), pending);
    QVExceptionWorker::RestException();
}

// Two stages of an unfinished set-up. With a manager but no seats the status reads NotSetUp and a
// player's command is dropped. With no manager even a command with a false player flag is refused,
// under a different message. Neither leaves a record.
TEST_F(UICommandsTest, ACommandBeforeTheMatchIsSetUpIsRefused) {
    // The manager exists but no seat does yet.
    PalaceTest::LogLines lines;
    EXPECT_NO_THROW(mCommands->OnTurnEndClicked("AnyButton", true));
    EXPECT_TRUE(lines.Has({"UICommand Calling OnTurnEndClicked failed, mConnectionStatus: NotSetUp"}));

    // An instance without a match manager at all.
    auto bare = InstanceManager::Create<PalaceTest::HeadlessInstance>(
        InstanceManager::Registry::GAMEPLAY, "bare",
        InstanceSettings(1, InstanceSettings::LoggerType::FULL_LOG),
        std::make_shared<PalaceTest::ManualFrameClock>());
    ASSERT_NE(bare->GetUICommands(), nullptr);
    EXPECT_NO_THROW(bare->GetUICommands()->OnTurnEndClicked("AnyButton", false));
    EXPECT_TRUE(lines.Has({"UICommand Calling OnTurnEndClicked refused: the match is not set up"}));
    EXPECT_TRUE(Records().empty());
}

TEST_F(UICommandsTest, RecordingFollowsTheReplaySettingsAndTheInstanceKind) {
    EXPECT_TRUE(mCommands->IsRecordingFromUICommand());
    InstanceSettings settings(1, InstanceSettings::LoggerType::FULL_LOG);
    {
        AIInstance computer("555", settings);
        EXPECT_FALSE(computer.GetUICommands()->IsRecordingFromUICommand());
    }
    // The setting names a player ID, and a computer instance built with that same ID afterwards
    // does record, unlike the one above.
    SettingsReader::AddExtraSettings(std::string("PVE_REPLAY_PLAYER_ID,555\n"));
    {
        AIInstance computer("555", settings);
        EXPECT_TRUE(computer.GetUICommands()->IsRecordingFromUICommand());
    }
    auto replaying = std::make_shared<PalaceTest::FakeClientServices>();
    replaying->SetReplayMode(true);
    {
        // The replaying services are in place for this block only, and the instance is created
        // inside it so that it runs in replay mode.
        PalaceTest::ScopedClientServices installed(replaying);
        auto human = InstanceManager::Create<PalaceTest::HeadlessInstance>(
            InstanceManager::Registry::GAMEPLAY, "556", settings,
            std::make_shared<PalaceTest::ManualFrameClock>());
        EXPECT_FALSE(human->GetUICommands()->IsRecordingFromUICommand())
            << "a replay records nothing of its own";
    }
}

} // namespace
