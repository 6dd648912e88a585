/*
 * Checks the gate between the wire and the engine: which relayed actions are passed on and which
 * are refused with a reason. Hand-made messages first cover forgeries, malformed shapes and single
 * seat values against a fixed room. Then whole offline matches run with an observer that puts
 * every delivered envelope through the same checks, to show that real play is not refused. In
 * both, a player ID's index in the seat list is its seat number, and seat -1 stands for the
 * server.
 */
#include "client/net/QVSocketIngestion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/foundation/WordParser.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASOfflineMatch.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using nlohmann::ordered_json;
using PalaceClient::QVSocketIngestion;
using PalaceClient::RoomSeatPlayers;

// The action classes and seats of a real room: seat 3 is empty.
class SocketIngestion : public ClientFixture {
protected:
    // The word tables and the extra setting are shared by the process, so they are loaded after
    // the base fixture is ready and before a match is built.
    void SetUp() override {
        ClientFixture::SetUp();
        PalaceClient::WordParser::Instance().loadInitString();
        PalaceClient::WordParser::Instance().LoadGamePlayStringResources();
        // The computer players decide without looking ahead, so whole matches take little time.
        GameplayEngine::SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n", "SocketIngestion");
    }
    void TearDown() override {
        // The added setting would otherwise stay in force for later tests in the same process. It
        // is removed before the base fixture tears down.
        GameplayEngine::SettingsReader::CleanExtraSettings();
        ClientFixture::TearDown();
    }
    // Builds the text as it comes off the wire. The seat is a JSON value rather than an int so
    // that a case can send text such as "1". The number defaults to 10, the relay a seat sends;
    // the server's cases pass 9.
    static std::string Relay(const ordered_json& seat, const ordered_json& data, int number = 10) {
        ordered_json message;
        message["clientAction"]["clientActionID"] = number;
        message["clientAction"]["initUser"] = ordered_json::array({seat});
        message["clientAction"]["targetUser"] = ordered_json::array({0});
        message["clientAction"]["data"] = data;
        return message.dump();
    }
    // The index is the seat: seat 1 is player "200", which is why the actions below that name
    // "200" count as seat 1's own.
    const RoomSeatPlayers mSeats{"100", "200", "300", ""};
};

TEST_F(SocketIngestion, ForgedRelaysAreRefusedAndTheSeatsOwnArePassed) {
    const ordered_json ownTurnEnd = {
        {"Action", "PlayerTurnEndAction"}, {"Tick", 5}, {"TargetID", "200"}, {"Content", ""}};
    const ordered_json otherTurnEnd = {
        {"Action", "PlayerTurnEndAction"}, {"Tick", 5}, {"TargetID", "100"}, {"Content", ""}};
    // A selection's TargetID is a card, so the player it acts for stands in Content under
    // TargetPlayerID. That is the value compared with the sender's seat.
    const ordered_json ownSelect = {{"Action", "CardSelected"},
                                    {"Tick", 5},
                                    {"TargetID", "Card_3"},
                                    {"Content", {{"TargetPlayerID", "200"}}}};
    const ordered_json otherSelect = {{"Action", "CardSelected"},
                                      {"Tick", 5},
                                      {"TargetID", "Card_3"},
                                      {"Content", {{"TargetPlayerID", "300"}}}};
    // Without Content there is no player to compare, and the selection must be refused rather than
    // passed unchecked.
    const ordered_json selectWithoutContent = {
        {"Action", "CardSelected"}, {"Tick", 5}, {"TargetID", "Card_3"}};
    // The target "200" is the sending seat itself, so the refusal of this deal from seat 1 rests
    // on the action's class and not on its target.
    const ordered_json serverDeal = {{"Action", "AddCardAction"},
                                     {"Tick", 5},
                                     {"TargetID", "200"},
                                     {"Content", {{"CardList", ordered_json::array()}}}};
    const ordered_json serverResult = {{"Action", "ClassicGameResultAction"},
                                       {"Tick", 5},
                                       {"TargetID", "ClassicGameplayManager"},
                                       {"Content", ordered_json::object()}};
    const ordered_json turnReport = {
        {"Action", "GameArchiveAction"}, {"Tick", 5}, {"TargetID", "GameArchiveAction"}};
    const ordered_json unknown = {{"Action", "NoSuchAction"}, {"Tick", 5}, {"TargetID", "200"}};
    const ordered_json discard = {{"Action", "CardDiscardAction"},
                                  {"Tick", 5},
                                  {"TargetID", "Card_23"},
                                  {"Content", {{"CardType", "PhysicianCard"}, {"Level", 1}}}};

    struct Case {
        const char* name;
        std::string message;
        bool accepted;
    };
    // Most cases change one thing against an accepted one. The same turn end passes from seat 1
    // with number 10, but fails with number 2, from seat 7, from the empty seat 3, or from seat
    // -1. The deal fails from seat 1 and passes from seat -1 with number 9.
    const std::vector<Case> cases{
        {"own turn end", Relay(1, ownTurnEnd), true},
        {"own selection", Relay(1, ownSelect), true},
        {"a card's discard names no player", Relay(1, discard), true},
        {"another seat's turn end", Relay(1, otherTurnEnd), false},
        {"another seat's selection", Relay(1, otherSelect), false},
        {"a selection naming nobody", Relay(1, selectWithoutContent), false},
        {"a server-only deal from a seat", Relay(1, serverDeal), false},
        {"a server-only result from a seat", Relay(1, serverResult), false},
        {"a report that never leaves its instance", Relay(1, turnReport), false},
        {"an unknown class", Relay(1, unknown), false},
        {"seat 7", Relay(7, ownTurnEnd), false},
        {"seat -1", Relay(-1, ownTurnEnd), false},
        {"an empty seat", Relay(3, ownTurnEnd), false},
        {"a seat that is text", Relay("1", ownTurnEnd), false},
        {"a non-object action", Relay(1, "PlayerTurnEndAction"), false},
        {"an array action", Relay(1, ordered_json::array({ownTurnEnd})), false},
        {"the server's deal", Relay(-1, serverDeal, 9), true},
        {"the server's non-object", Relay(-1, 42, 9), false},
        {"the server naming a report", Relay(-1, turnReport, 9), false},
        {"a room message number", Relay(1, ownTurnEnd, 2), false},
        {"not JSON", "{\"clientAction\":", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ordered_json envelope;
        const auto verdict = QVSocketIngestion::CheckMessageText(test.message, mSeats, envelope);
        EXPECT_EQ(verdict.mAccepted, test.accepted) << verdict.mReason;
        if (verdict.mAccepted) {
            // What reaches the engine is the action itself, members in their wire order.
            const ordered_json sent = ordered_json::parse(test.message)["clientAction"]["data"];
            EXPECT_EQ(envelope.dump(), sent.dump());
        } else {
            EXPECT_FALSE(verdict.mReason.empty());
        }
    }
}

TEST_F(SocketIngestion, WireSeatsOutsideZeroToThreeAreNone) {
    // Values are taken strictly: 1.5 is not cut to 1, "2" is not parsed, and [1] is not unwrapped.
    // Each gives no seat instead of a plausible wrong one.
    const std::vector<std::pair<ordered_json, std::optional<int32_t>>> cases{
        {0, 0},
        {3, 3},
        {4, std::nullopt},
        {-1, std::nullopt},
        {40000, std::nullopt},
        {1.5, std::nullopt},
        {"2", std::nullopt},
        {nullptr, std::nullopt},
        {ordered_json::array({1}), std::nullopt},
    };
    for (const auto& [value, seat] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(QVSocketIngestion::WireSeat(value), seat);
    }
}

// Every envelope a local server hands the seats of whole matches passes for its real sender: the check
// refuses forgeries without dropping anything a seat really sends.
TEST_F(SocketIngestion, EveryRelayOfWholeMatchesPassesForItsRealSender) {
    // A full table and a table of two, on different deals.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> matches{{7, {"100", "200", "300", "400"}},
                                                                            {5, {"100", "200"}}};
    for (const auto& [seed, ids] : matches) {
        SCOPED_TRACE(seed);
        // The lock and both containers are captured by reference and declared before the match, so
        // they outlive it. The lock covers deliveries that arrive on threads other than the
        // test's.
        std::mutex lock;
        std::vector<std::string> refusals;
        std::set<std::string> seatClasses;
        GameplayEngine::ASOfflineMatch::Options options;
        options.mDeliveryObserver = [&](GameplayEngine::ASInstance&, const std::string&,
                                        const ordered_json& envelope, const std::string& sender) {
            const std::string name = envelope.value("Action", std::string());
            // With two players, the copy fills seats 0 and 1 and leaves 2 and 3 empty, as in a
            // partly filled room.
            RoomSeatPlayers seats;
            std::copy(ids.begin(), ids.end(), seats.begin());
            PalaceClient::IngestionVerdict verdict;
            // The class picks the check: one a client may send is judged as a relay from its
            // sender's seat, the others as messages of the server.
            if (QVSocketIngestion::IsClientSendableClass(name)) {
                // The sender's ID becomes its index: "200" gives seat 1. A sender outside the
                // table stays at -1 and is judged with that.
                int seat = -1;
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    seat = ids[i] == sender ? static_cast<int>(i) : seat;
                }
                verdict = QVSocketIngestion::CheckSeatRelay(seat, envelope, seats);
                std::lock_guard guard(lock);
                seatClasses.insert(name);
            } else {
                verdict = QVSocketIngestion::CheckServerMessage(envelope);
            }
            if (!verdict.mAccepted) {
                std::lock_guard guard(lock);
                // Refusals are collected here and reported after the match has stopped, each with
                // its reason and the whole envelope.
                refusals.push_back(verdict.mReason + " in " + envelope.dump());
            }
        };
        GameplayEngine::ASOfflineMatch match(options);
        std::vector<GameplayEngine::OfflineSeat> seats(ids.size());
        for (std::size_t i = 0; i < seats.size(); ++i) {
            seats[i].mPlayerID = ids[i];
            seats[i].mDeck = {{"KingCard", 1},   {"QueenCard", 1}, {"DukeCard", 2},     {"BaronCard", 2},
                              {"EunuchCard", 2}, {"MaidCard", 2},  {"PhysicianCard", 2}};
        }
        match.StartFromJson(GameplayEngine::ASOfflineMatch::ClassicSetUpEnvelope(seats, seed), ids);
        const bool ended = match.WaitForResult(std::chrono::seconds(90));
        // The description is taken before Stop, while it can still tell where an unfinished match
        // hangs.
        const std::string where = ended ? std::string() : match.Describe();
        match.Stop();
        EXPECT_TRUE(ended) << where;
        std::lock_guard guard(lock);
        for (const std::string& refusal : refusals) {
            ADD_FAILURE() << "refused: " << refusal;
        }
        // The seats' own moves were among what was judged.
        EXPECT_TRUE(seatClasses.count("PlayerTurnEndAction") == 1 && seatClasses.count("CardSelected") == 1);
    }
}

} // namespace
} // namespace PalaceClientTests
