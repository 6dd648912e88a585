#include "engine/server/ASOfflineMatch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/ASTurnRecord.h"
#include "engine/turns/TurnPhaseBase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OfflineMatch.h"

namespace GameplayEngine {
namespace {

using Json = nlohmann::ordered_json;

// Only a guard against a hung match: each present of a computer seat pauses 200 ms of real time, so a
// four-seat match takes half a minute even at the raised game speed, more under a sanitizer.
constexpr std::chrono::seconds MATCH_BOUND{300};

// The server's flow is under test, not the computer players' judgement: their roll-outs are off, so a
// match takes a moment.
void LookAheadOff() {
    SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n");
}

// The seats' logs go to the console sink, where a capture sees them (the memory log of the default
// options keeps them to itself).
ASOfflineMatch::Options FullLogOptions() {
    ASOfflineMatch::Options options;
    options.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
    return options;
}

// No seat discarded a face-down placeholder or asserted on one.
void ExpectNoPlaceholderDiscards(const PalaceTest::LogCapture& log) {
    EXPECT_EQ(log.Matching("Invalid TypeID!"), std::vector<std::string>());
    EXPECT_EQ(log.Matching("Invalid DiscardACard"), std::vector<std::string>());
}

class ASOfflineMatchTest : public ::testing::Test {
protected:
    void SetUp() override { LookAheadOff(); }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    PalaceTest::OfflineMatchTables mTables{PalaceTest::OfflineMatchTables::Kind::PLAIN};
};

TEST_F(ASOfflineMatchTest, TwoSeatClassicMatchRunsToItsResultThroughTheServer) {
    ASOfflineMatch match;
    const auto ids = PalaceTest::SeatIDs(2);
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2), 7), ids);
    ASSERT_TRUE(match.WaitForResult(MATCH_BOUND)) << match.Describe();
    PalaceTest::ExpectOneAgreedResult(match);
    match.Stop();
    EXPECT_FALSE(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS"));
}

// Two, three and four seats on computer support: every client's Classic state machine ends in the
// settlement stage. A move the table does not allow raises, so ending there without an engine error
// means each client went through the preparation, normal, countdown and reveal stages in that order.
class ASOfflineMatchSeats : public ASOfflineMatchTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ASOfflineMatchSeats, EveryClientEndsInTheSettlementStage) {
    // An error an earlier test in this process left pending is not this match's.
    QVExceptionWorker::RestException();
    PalaceTest::LogCapture log;
    ASOfflineMatch match(FullLogOptions());
    const auto ids = PalaceTest::SeatIDs(GetParam());
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(GetParam()), 13), ids);
    ASSERT_TRUE(match.WaitForResult(MATCH_BOUND)) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
    ExpectNoPlaceholderDiscards(log);
    for (const std::string& id : ids) {
        auto* manager = dynamic_cast<ClassicGameplayManager*>(match.GetInstance(id)->GetGameplayManager());
        ASSERT_NE(manager, nullptr) << id;
        EXPECT_EQ(manager->GetCurrentStateName(), "SettlementStage") << id;
    }
    PalaceTest::ExpectOneAgreedResult(match);
}

INSTANTIATE_TEST_SUITE_P(Classic, ASOfflineMatchSeats, ::testing::Values(2, 3, 4));

// A match written to turn dumps as it goes, then started again from a dump in its middle: every seat
// reconnects with its recorded hand and the match runs on to its result.
TEST_F(ASOfflineMatchTest, AMatchRestartedFromAMidMatchTurnDumpRunsToItsResult) {
    SettingsReader::AddExtraSettings("ENABLE_TURN_LOGGER,1\n");
    const auto ids = PalaceTest::SeatIDs(2);
    std::vector<std::filesystem::path> dumps;
    {
        ASOfflineMatch::Options options;
        options.mServerID = "AS_dumping";
        ASOfflineMatch first(options);
        first.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2), 3), ids);
        ASSERT_TRUE(first.WaitForResult(MATCH_BOUND)) << first.Describe();
        const auto folder =
            std::filesystem::path(ASTurnRecord::TurnDumpPath(first.GetServer().get(), 0, true)).parent_path();
        first.Stop();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("AS_dumping_", 0) == 0) {
                dumps.push_back(entry.path());
            }
        }
    }
    SettingsReader::AddExtraSettings("ENABLE_TURN_LOGGER,0\n");
    ASSERT_GE(dumps.size(), 3u);
    std::sort(dumps.begin(), dumps.end());
    Json record;
    for (const auto& path : dumps) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        Json dump = Json::parse(text.str());
        if (record.is_null() && dump["CurrentTurnCount"].get<int>() >= 3) {
            record = dump;
        }
        std::filesystem::remove(path);
    }
    ASSERT_FALSE(record.is_null());

    ASOfflineMatch again;
    again.StartFromJson(record, ids, true);
    ASSERT_TRUE(again.WaitForResult(MATCH_BOUND)) << again.Describe();
    PalaceTest::ExpectOneAgreedResult(again);
    for (const std::string& id : ids) {
        const std::vector<Json> delivered = again.Delivered(id);
        ASSERT_FALSE(delivered.empty()) << id;
        const Json& reconnect = delivered.front();
        EXPECT_EQ(reconnect["Action"], "ReconnectAction");
        // The seat's own hand comes back exactly as the dump recorded it.
        const Json& recorded = [&]() -> const Json& {
            for (const Json& player : record["PlayerList"]) {
                if (player["playerID"] == id) {
                    return player;
                }
            }
            return record;
        }();
        std::vector<int> recordedHand;
        for (int i = 0; i < recorded["StartHandCount"].get<int>(); ++i) {
            recordedHand.push_back(recorded["RemainingCardDeck"][i]["Index"].get<int>());
        }
        std::vector<int> sentHand;
        for (const Json& player : reconnect["Content"]["PlayerList"]) {
            if (player["isOwner"] == 1) {
                for (const Json& card : player["cardList"]) {
                    sentHand.push_back(card["Index"].get<int>());
                }
            }
        }
        EXPECT_EQ(sentHand, recordedHand) << id;
    }
}

TEST_F(ASOfflineMatchTest, FourSeatClassicMatchRunsToItsResultThroughTheServer) {
    ASOfflineMatch match;
    const auto ids = PalaceTest::SeatIDs(4);
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(4), 11), ids);
    ASSERT_TRUE(match.WaitForResult(MATCH_BOUND)) << match.Describe();
    PalaceTest::ExpectOneAgreedResult(match);
}

} // namespace
} // namespace GameplayEngine

namespace GameplayEngine {
namespace {

// Whole offline matches, several deals: no envelope the server delivers names the class of a card in
// another seat's hand or in a deck.
class ASOfflineMatchHiddenInformation : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { LookAheadOff(); }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    PalaceTest::OfflineMatchTables mTables{PalaceTest::OfflineMatchTables::Kind::PLAIN};
};

TEST_P(ASOfflineMatchHiddenInformation, NoInstanceIsToldACardItMayNotSee) {
    PalaceTest::HiddenCardWatch watch;
    ASOfflineMatch match(watch.Options());
    const auto ids = PalaceTest::SeatIDs(4);
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(4), GetParam()), ids);
    ASSERT_TRUE(match.WaitForResult(MATCH_BOUND)) << match.Describe();
    EXPECT_EQ(watch.Violations(), std::vector<std::string>());
    // The watch saw real cards: every seat's own set-up and draws at least.
    EXPECT_GT(watch.CheckedCards(), ids.size() * 3);
    for (const std::string& id : ids) {
        const auto delivered = match.Delivered(id);
        ASSERT_FALSE(delivered.empty()) << id;
        EXPECT_EQ(delivered.front()["Action"], "MatchInitAction") << id;
        size_t draws = 0;
        for (const Json& envelope : delivered) {
            draws += envelope["Action"] == "AddCardAction" ? 1 : 0;
        }
        // Every seat hears of every draw: its own and the others', masked.
        EXPECT_GT(draws, ids.size()) << id;
    }
}

// The shipped decks: every Classic skill can come up, and the server's skill handlers answer it. Each
// row is one whole match on computer support; with the combo switch off a four-seat table also trades.
struct ShippedMatchCase {
    size_t mSeats;
    int mSeed;
    bool mCombo;
    // The computer players' roll-outs per candidate present; -1 keeps the engine's own count.
    int mLookAhead = 0;
};

std::ostream& operator<<(std::ostream& out, const ShippedMatchCase& row) {
    return out << row.mSeats << " seats, seed " << row.mSeed << (row.mCombo ? ", combos" : ", no combos")
               << ", look-ahead " << row.mLookAhead;
}

class ASOfflineMatchShipped : public ::testing::TestWithParam<ShippedMatchCase> {
protected:
    void SetUp() override { QVExceptionWorker::RestException(); }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }
};

// The envelopes a skill's use puts on the wire: its process and result actions, a skip, and the starts
// and ends of the skills that have no result of their own.
bool IsClassicSkillEnvelope(const Json& envelope) {
    static const std::set<std::string> names{
        "BeheadProcessAction",     "BeheadResultAction",    "InspectProcessAction",  "InspectResultAction",
        "RectifyProcessAction",    "RectifyResultAction",   "InformerProcessAction", "InformerResultAction",
        "ProtectSkillStartAction", "ShameSkillStartAction", "RobEndsAction",         "SlutEndsAction",
        "PlayerSkipSkillAction"};
    return envelope.contains("Action") && envelope["Action"].is_string() &&
           names.count(envelope["Action"].get<std::string>()) > 0;
}

TEST_P(ASOfflineMatchShipped, MatchWithEveryClassicCardRunsToItsResultWithSkillsFiring) {
    const ShippedMatchCase row = GetParam();
    PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
    if (!row.mCombo) {
        SettingsReader::AddExtraSettings("COMBO_SWITCH,0\n");
    }
    if (row.mLookAhead >= 0) {
        SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT," + std::to_string(row.mLookAhead) + "\n");
    }
    const std::vector<std::string> kinds{"KingCard",      "QueenCard", "DowagerCard",   "PrinceCard",
                                         "DukeCard",      "BaronCard", "GeneralCard",   "OrsavelCard",
                                         "EunuchCard",    "MaidCard",  "PhysicianCard", "ConcubineCard",
                                         "DuskPoisonCard"};
    PalaceTest::HiddenCardWatch watch;
    PalaceTest::LogCapture log;
    ASOfflineMatch::Options options = watch.Options();
    options.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
    ASOfflineMatch match(options);
    const auto ids = PalaceTest::SeatIDs(row.mSeats);
    match.StartFromJson(
        ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(row.mSeats, 1, kinds), row.mSeed), ids);
    ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(240))) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException) << match.Describe();
    // Every seat discards real cards only: the Rectify result shows the cards it takes before they go.
    ExpectNoPlaceholderDiscards(log);
    PalaceTest::ExpectOneAgreedResult(match);
    EXPECT_EQ(watch.Violations(), std::vector<std::string>());
    // Skills fired, and every seat heard of the others' uses (a sender is not told of its own actions).
    for (const std::string& id : ids) {
        const auto delivered = match.Delivered(id);
        EXPECT_GT(std::count_if(delivered.begin(), delivered.end(), IsClassicSkillEnvelope), 0) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ASOfflineMatchShipped,
                         ::testing::Values(ShippedMatchCase{4, 5, true, -1}, ShippedMatchCase{4, 6, true},
                                           ShippedMatchCase{4, 7, false}, ShippedMatchCase{4, 11, false},
                                           ShippedMatchCase{4, 23, false}, ShippedMatchCase{3, 8, false},
                                           ShippedMatchCase{2, 9, false},
                                           // A robbed card's two messages arrived after the robber gave a
                                           // card back.
                                           ShippedMatchCase{2, 36, false}));

INSTANTIATE_TEST_SUITE_P(Seeds, ASOfflineMatchHiddenInformation, ::testing::Values(1, 2, 3, 29));

} // namespace
} // namespace GameplayEngine
