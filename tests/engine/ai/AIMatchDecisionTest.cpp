// Whole offline matches through the local game server in which every present of a computer-supported
// seat is chosen by the decision core. Classic: the matches run to their results, each present phase
// pauses and logs its choice, and the seat plays exactly the card it chose (or ends its turn). VS: each
// present phase plays the first placement of the sequence it chose. With look-ahead on, the roll-outs of
// the choices leave no instance or thread behind, also when the match is stopped in the middle of one.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACScriptInstaller.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/AISupportThread.h"
#include "tests/engine/match/VSMatchTestSupport.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OfflineMatch.h"
#include "tests/support/ProcessThreads.h"

namespace GameplayEngine {
namespace {

constexpr const char* DECISION = "Make Decision: ";
constexpr const char* PRESENT_PAUSE_DONE = "PhaseAISupport PresentCardPhase GameSleep done";
constexpr const char* PRESENTED = " is presented";
// A seat's client queues waiting phases only in the turns of other seats (normal or countdown).
constexpr const char* WAIT_PHASE_QUEUED = "QueueNewPhase WaitFor";

using PalaceTest::ProcessThreadCount;

// The lines one seat's instance logged, in order (a log line reads "[time][channel][level]\ttext").
std::vector<std::string> LinesOf(const PalaceTest::LogCapture& log, const std::string& seatID) {
    std::vector<std::string> lines;
    const std::string channel = "][" + seatID + "][";
    for (const std::string& line : log.Lines()) {
        if (line.find(channel) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool Contains(const std::string& line, const std::string& piece) {
    return line.find(piece) != std::string::npos;
}

// The card class a present decision names ("... PresentCard Card Card_3, QueenCard_1] r:..."), or none
// for the decision that ends the turn.
std::optional<std::string> ChosenClass(const std::string& decisionLine) {
    const std::string marker = "PresentCard Card ";
    const size_t at = decisionLine.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const size_t comma = decisionLine.find(", ", at);
    const size_t level = decisionLine.rfind('_', decisionLine.find(']', comma));
    return decisionLine.substr(comma + 2, level - comma - 2);
}

// Each present phase of the seat paused, then chose; a chosen card is the next card the seat presents,
// and a choice to end the turn is followed by the next seat's turn, not by a present.
void ExpectEveryPresentPlayedAsChosen(const PalaceTest::LogCapture& log, const std::string& seatID) {
    const std::vector<std::string> lines = LinesOf(log, seatID);
    int pauses = 0;
    int decisions = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        pauses += Contains(lines[i], PRESENT_PAUSE_DONE) ? 1 : 0;
        if (!Contains(lines[i], DECISION)) {
            continue;
        }
        ++decisions;
        const std::optional<std::string> chosen = ChosenClass(lines[i]);
        std::optional<std::string> next;
        for (size_t j = i + 1; j < lines.size() && !next; ++j) {
            if (Contains(lines[j], PRESENTED) || Contains(lines[j], WAIT_PHASE_QUEUED)) {
                next = lines[j];
            }
        }
        if (chosen) {
            ASSERT_TRUE(next.has_value()) << seatID << ": nothing presented after " << lines[i];
            EXPECT_TRUE(Contains(*next, "Card " + *chosen + PRESENTED)) << lines[i] << "\nthen " << *next;
        } else if (next) {
            EXPECT_TRUE(Contains(*next, WAIT_PHASE_QUEUED)) << lines[i] << "\nthen " << *next;
        }
    }
    EXPECT_GT(decisions, 0) << seatID;
    EXPECT_EQ(decisions, pauses) << seatID << ": every present phase decides once";
}

void SetLookAhead(int rollOuts) {
    SettingsReader::AddExtraSettings(std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + "," +
                                     std::to_string(rollOuts) + "\n");
}

ASOfflineMatch::Options LoggedOptions() {
    ASOfflineMatch::Options options;
    // The seats' own logs, so that their choices and presents can be read; the roll-outs' copies keep
    // their memory-cached logs.
    options.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
    return options;
}

class AIMatchDecisionFixture {
protected:
    AIMatchDecisionFixture() { QVExceptionWorker::RestException(); }
    ~AIMatchDecisionFixture() {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    PalaceTest::OfflineMatchTables mTables{PalaceTest::OfflineMatchTables::Kind::PLAIN};
};

struct MatchCase {
    const char* mName;
    size_t mSeats;
    int mSeed;
};

void PrintTo(const MatchCase& value, std::ostream* out) {
    *out << value.mName;
}

// Without look-ahead (every candidate worth the same), so that whole matches stay quick; the roll-outs
// inside a match are the concurrency test's below.
class AIMatchDecisionTest : public AIMatchDecisionFixture, public ::testing::TestWithParam<MatchCase> {};

TEST_P(AIMatchDecisionTest, EveryPresentIsChosenByTheDecisionCoreAndTheMatchEnds) {
    const MatchCase& param = GetParam();
    SetLookAhead(0);
    PalaceTest::LogCapture log;
    ASOfflineMatch match(LoggedOptions());
    const auto ids = PalaceTest::SeatIDs(param.mSeats);
    match.StartFromJson(
        ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(param.mSeats, 1), param.mSeed), ids);
    ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(180))) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
    PalaceTest::ExpectOneAgreedResult(match, true);
    match.Stop();
    for (const std::string& id : ids) {
        ExpectEveryPresentPlayedAsChosen(log, id);
    }
    EXPECT_EQ(log.Count("Predictor "), 0);
}

INSTANTIATE_TEST_SUITE_P(Classic, AIMatchDecisionTest,
                         ::testing::Values(MatchCase{"TwoSeats", 2, 13}, MatchCase{"TwoSeatsOtherDeal", 2, 5},
                                           MatchCase{"FourSeats", 4, 11}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.mName; });

class AIMatchDecisionConcurrency : public AIMatchDecisionFixture, public ::testing::Test {
protected:
    size_t mGameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    size_t mServersBefore = InstanceManager::InstanceCount(InstanceManager::Registry::AS);
    size_t mThreadsBefore = ProcessThreadCount();

    void ExpectNothingLeftBehind() {
        AISupportThread::JoinStoppedThreads();
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), mGameplayBefore);
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), mServersBefore);
        EXPECT_EQ(ProcessThreadCount(), mThreadsBefore);
    }
};

// A short whole match whose present choices play roll-outs (one per candidate): it runs to its result,
// every present is played as chosen, and every copy, private server and thread the roll-outs made is
// gone once the match has stopped.
TEST_F(AIMatchDecisionConcurrency, RollOutsInsideAWholeMatchLeaveNoInstanceOrThreadBehind) {
    SetLookAhead(1);
    PalaceTest::LogCapture log;
    const auto ids = PalaceTest::SeatIDs(2);
    {
        ASOfflineMatch match(LoggedOptions());
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2, 1), 7), ids);
        ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(600))) << match.Describe();
        EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
            << QVExceptionWorker::PeekException().mQVExceptionMessage;
        PalaceTest::ExpectOneAgreedResult(match, true);
        match.Stop();
    }
    for (const std::string& id : ids) {
        ExpectEveryPresentPlayedAsChosen(log, id);
    }
    EXPECT_GT(log.Count("Predictor "), log.Count(DECISION));
    ExpectNothingLeftBehind();
}

// A match stopped while a present choice is in the middle of its roll-outs: the choice's thread stops
// with it (its roll-out tears its private match down), and the match's own teardown does not wait for
// a thread that waits for the registry in turn.
TEST_F(AIMatchDecisionConcurrency, AMatchStoppedDuringARollOutStopsCleanly) {
    SetLookAhead(ACLookAheadDecisionBase::ROLL_OUT_COUNT);
    PalaceTest::LogCapture log;
    {
        ASOfflineMatch match(LoggedOptions());
        match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2, 1), 7),
                            PalaceTest::SeatIDs(2));
        // A bound against a match that never gets to a choice, not a timing.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (log.Count("Predictor ") < 3 && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(log.Count("Predictor "), 3) << match.Describe();
        match.Stop();
    }
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
    ExpectNothingLeftBehind();
}

// A match torn down at the very moment a look-ahead is starting (its first copy being set up, or its
// last copy set up and its private server not yet made) ends cleanly: the deciding thread finds its run
// stopped, deletes what it made, and nothing is left behind.
TEST_F(AIMatchDecisionConcurrency, AMatchTornDownWhileALookAheadIsStartingEndsCleanly) {
    SetLookAhead(1);
    for (int moment : {1, 2}) {
        SCOPED_TRACE(moment);
        std::atomic<int> calls{0};
        std::atomic<bool> reached{false};
        std::atomic<bool> tearing{false};
        const AIPredictionManager::ScriptInstaller previous = AIPredictionManager::SetScriptInstaller(
            [&](IGameplayInstance* copy, const ACScriptedCommandLists* lists) {
                if (calls.fetch_add(1) + 1 == moment) {
                    reached.store(true);
                    // The start is held until the teardown is under way.
                    while (!tearing.load()) {
                        std::this_thread::yield();
                    }
                }
                ACScriptInstaller::InstallOnCopy(copy, lists);
            });
        {
            ASOfflineMatch match(LoggedOptions());
            match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2, 1), 7),
                                PalaceTest::SeatIDs(2));
            const bool started =
                PalaceTest::SpinUntil([&] { return reached.load(); }, std::chrono::seconds(120));
            tearing.store(true);
            match.Stop();
            EXPECT_TRUE(started) << match.Describe();
        }
        AIPredictionManager::SetScriptInstaller(previous);
        ExpectNothingLeftBehind();
        QVExceptionWorker::RestException();
    }
}

// ---- VS ----

// A placement a VS decision line names first ("... PresentCard Card [Card_6, VSSlaveMaleCard_1] to Pile
// [Temple_0: ...]"): the card's index and the scene pile's ID; none for the decision that places nothing.
std::optional<std::pair<int, std::string>> FirstPlacement(const std::string& decisionLine) {
    const std::string card = "PresentCard Card [Card_";
    const size_t at = decisionLine.find(card);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const int index = std::stoi(decisionLine.substr(at + card.size()));
    const std::string pile = "to Pile [";
    const size_t pileAt = decisionLine.find(pile, at) + pile.size();
    return std::make_pair(index, decisionLine.substr(pileAt, decisionLine.find(':', pileAt) - pileAt));
}

// The hand-to-scene moves of a seat as the other seat was told of them, in order.
std::vector<std::pair<int, std::string>>
PlacementsHeardBy(const ASOfflineMatch& match, const std::string& hearer, const std::string& seatID) {
    std::vector<std::pair<int, std::string>> placements;
    for (const nlohmann::ordered_json& envelope : match.Delivered(hearer)) {
        if (envelope.value("Action", std::string()) != "CardPileMoveAction" ||
            envelope.value("TargetID", std::string()) != "HandCardPile_" + seatID) {
            continue;
        }
        for (const auto& move : envelope["Content"]["MoveInfoList"]) {
            for (const auto& card : move["CardList"]) {
                placements.emplace_back(card["Index"].get<int>(), move["TargetPile"].get<std::string>());
            }
        }
    }
    return placements;
}

struct VSMatchCase {
    const char* mName;
    int mSeed;
    // Copies of each of the three plain VS cards in every deck.
    int mCopies;
    int mLookAhead;
    // The bound of the VS candidates ("AI_VS_PRESENT_CASE_COUNT").
    int mCases;
};

void PrintTo(const VSMatchCase& value, std::ostream* out) {
    *out << value.mName;
}

// VS cards without skills, so that only presents, scenes, settlements and seizures of power act, a short
// wait before the result dialog, and the look-ahead of the case.
class AIMatchDecisionVSTest : public ::testing::TestWithParam<VSMatchCase> {
protected:
    void SetUp() override {
        VSMatchTest::LoadVSTables();
        QVExceptionWorker::RestException();
        mWaitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(3);
        SetLookAhead(GetParam().mLookAhead);
        SettingsReader::AddExtraSettings("AI_VS_PRESENT_CASE_COUNT," + std::to_string(GetParam().mCases) +
                                         "\n");
    }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVSettings::GAME_WAIT_RESULT_TIME.store(mWaitTicks);
        QVExceptionWorker::RestException();
    }

    static std::vector<OfflineSeat> Seats(int copies) {
        std::vector<OfflineSeat> seats;
        for (const char* id : {"100", "200"}) {
            OfflineSeat seat;
            seat.mPlayerID = id;
            for (const char* kind : {"VSPeopleFemaleCard", "VSSlaveMaleCard", "VSSlaveFemaleCard"}) {
                seat.mDeck.emplace_back(kind, copies);
            }
            seats.push_back(seat);
        }
        return seats;
    }

    int mWaitTicks = 0;
};

// Every VS present phase of a seat chooses a sequence of placements and plays only its first: the
// placements the other seat hears of are exactly the first placements chosen, in order.
TEST_P(AIMatchDecisionVSTest, EachPresentPlaysTheFirstPlacementOfTheChosenSequence) {
    const VSMatchCase& param = GetParam();
    const std::vector<std::string> ids{"100", "200"};
    PalaceTest::LogCapture log;
    ASOfflineMatch match(LoggedOptions());
    match.StartFromJson(
        ASOfflineMatch::VSSetUpEnvelope(Seats(param.mCopies), ASOfflineMatch::DefaultVSScenes(), param.mSeed),
        ids);
    ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(300))) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
    PalaceTest::ExpectOneAgreedResult(match, true);
    match.Stop();
    for (size_t seat = 0; seat < ids.size(); ++seat) {
        std::vector<std::pair<int, std::string>> chosen;
        int decisions = 0;
        for (const std::string& line : LinesOf(log, ids[seat])) {
            if (!Contains(line, DECISION)) {
                continue;
            }
            ++decisions;
            EXPECT_TRUE(Contains(line, "[D: Turn Start:")) << line;
            if (auto placement = FirstPlacement(line)) {
                chosen.push_back(*placement);
            }
        }
        EXPECT_GT(decisions, 0) << ids[seat];
        EXPECT_FALSE(chosen.empty()) << ids[seat];
        EXPECT_EQ(PlacementsHeardBy(match, ids[1 - seat], ids[seat]), chosen) << ids[seat];
    }
    if (param.mLookAhead > 0) {
        EXPECT_GT(log.Count("Predictor "), log.Count(DECISION));
    }
}

INSTANTIATE_TEST_SUITE_P(VS, AIMatchDecisionVSTest,
                         ::testing::Values(VSMatchCase{"WithoutLookAhead", 7, 4, 0, 18},
                                           VSMatchCase{"OtherDeal", 3, 4, 0, 18},
                                           VSMatchCase{"WithRollOuts", 11, 2, 1, 2}),
                         [](const ::testing::TestParamInfo<VSMatchCase>& info) { return info.param.mName; });

} // namespace
} // namespace GameplayEngine
