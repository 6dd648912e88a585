#pragma once

// Offline matches for engine tests: the tables a match reads, ready-made Classic seats, and a watch on
// what the local game server tells each instance about cards it may not see. The match itself is the
// engine's ASOfflineMatch (engine/server/ASOfflineMatch.h), which the test bed uses too.
//
//     PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::PLAIN);
//     PalaceTest::HiddenCardWatch watch;
//     GameplayEngine::ASOfflineMatch match(watch.Options());
//     match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(4), 7), ids);
//     ASSERT_TRUE(match.WaitForResult());
//     EXPECT_TRUE(watch.Violations().empty());

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/server/ASOfflineMatch.h"

namespace PalaceTest {

// Loads the card, skill and message tables of a match for the length of a test and puts the shipped
// ones back afterwards. The computer players' look-ahead is off meanwhile (their presents draw evenly
// among the candidates): these matches test the rules, and roll-outs would make each one take minutes.
// A test of the look-ahead sets "AI_LOOK_AHEAD_COUNT" itself after the tables are loaded. The computer
// players' present pause ("AI_PRESENT_PAUSE_MS") is 0 as well: it is there for a person watching.
class OfflineMatchTables {
public:
    enum class Kind {
        // Classic cards without skills: a match is draw, present and reveal only.
        PLAIN,
        // The shipped tables, every Classic skill included.
        SHIPPED,
    };
    explicit OfflineMatchTables(Kind kind);
    ~OfflineMatchTables();
    OfflineMatchTables(const OfflineMatchTables&) = delete;
    OfflineMatchTables& operator=(const OfflineMatchTables&) = delete;

    // The card classes of the plain table.
    static const std::vector<std::string>& PlainKinds();

private:
    int mLookAheadCountBefore;
    int mPresentPauseBefore;
};

// Player IDs "100", "200", ... and seats whose decks hold `copies` of each of the kinds given (the plain
// table's by default).
std::vector<std::string> SeatIDs(size_t count);
std::vector<GameplayEngine::OfflineSeat> ClassicSeats(size_t count, int copies = 2,
                                                      const std::vector<std::string>& kinds = {});

// Calls visit for every card object ({"Type": text, "Index": integer}) anywhere inside a JSON value.
void VisitCards(const nlohmann::ordered_json& value,
                const std::function<void(const nlohmann::ordered_json&)>& visit);

// Expects every seat's own instance to have reached the result and to agree with the others on who won
// and with how many hit points; exactly one winner, or at least one where a tie may share the win.
void ExpectOneAgreedResult(const GameplayEngine::ASOfflineMatch& match, bool tieAllowed = false);

// Watches every envelope the server delivers and records, as a text, each card object ({"Type", "Index"})
// that names the real class of a card the receiver may not see: one in another seat's hand or in any
// deck, judged from the server's own piles right after the handler ran. The reveal at the end of the
// match and the inspect result show cards to everyone by the rules and are not counted.
class HiddenCardWatch {
public:
    explicit HiddenCardWatch(std::string serverID = "AS");

    // Options for an ASOfflineMatch with this watch installed.
    GameplayEngine::ASOfflineMatch::Options Options() const;

    std::vector<std::string> Violations() const;
    // The number of card objects with a real class that the watch checked.
    size_t CheckedCards() const;

private:
    struct State {
        mutable std::mutex mLock;
        std::vector<std::string> mViolations;
        size_t mChecked = 0;
    };
    std::string mServerID;
    std::shared_ptr<State> mState;
};

} // namespace PalaceTest
