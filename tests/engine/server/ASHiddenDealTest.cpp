// What one seat can learn about the others' face-down cards from everything the local game server sends
// it: the deal rebuilt by the two ways a seat once could (the card numbering of the set-up's deck lists,
// and the shuffle replayed with the "RandSeed" every seat receives) must place no hidden card better than
// chance, over whole matches of both rule sets with skills and look-ahead on.

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/foundation/FastRandom.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASOfflineMatch.h"
#include "tests/support/OfflineMatch.h"

namespace GameplayEngine {
namespace {

using Json = nlohmann::ordered_json;

// Every card of the server by index, its class: taken on the server thread when the first set-up copy
// leaves, before any card has moved.
class DealSnapshot {
public:
    ASOfflineMatch::Options Options() {
        ASOfflineMatch::Options options;
        std::shared_ptr<State> state = mState;
        options.mDeliveryObserver = [state](ASInstance& server, const std::string&, const Json&,
                                            const std::string&) {
            std::lock_guard<std::mutex> guard(state->mLock);
            if (!state->mClasses.empty()) {
                return;
            }
            for (int index = 0;; ++index) {
                const std::string id = "Card_" + std::to_string(index);
                if (!server.GetASComponentDict().Contains(id)) {
                    break;
                }
                auto* card =
                    dynamic_cast<ASCardBase*>(server.GetASComponentDict().GetRegisteredComponent(id));
                state->mClasses[index] = card != nullptr ? card->GetRealType() : std::string();
            }
        };
        return options;
    }
    std::map<int, std::string> Classes() const {
        std::lock_guard<std::mutex> guard(mState->mLock);
        return mState->mClasses;
    }

private:
    struct State {
        mutable std::mutex mLock;
        std::map<int, std::string> mClasses;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

// One seat's guesses of other seats' cards, and how many a guesser without any knowledge of the deal
// would get right on average (with the variance of that count).
struct Score {
    int mGuesses = 0;
    int mHits = 0;
    double mChanceHits = 0;
    double mChanceVariance = 0;

    void Add(const std::string& guess, const std::string& truth,
             const std::map<std::string, int>& composition, int deckSize) {
        ++mGuesses;
        mHits += guess == truth ? 1 : 0;
        auto found = composition.find(guess);
        const double p = found == composition.end() || deckSize == 0
                             ? 0.0
                             : static_cast<double>(found->second) / static_cast<double>(deckSize);
        mChanceHits += p;
        mChanceVariance += p * (1 - p);
    }
    // Far above chance: four standard deviations and one card of slack.
    double Bound() const { return mChanceHits + 4 * std::sqrt(mChanceVariance) + 1; }
};

struct SeatView {
    std::string mID;
    // The deck composition as the set-up copy lists it, in its order: class and count.
    std::vector<std::pair<std::string, int>> mComposition;
    std::map<std::string, int> mCounts;
    int mDeckSize = 0;
    // The indices of the seat's cards in the order they left its deck: the start hand, then each draw.
    std::vector<int> mDrawn;
};

std::string ClassOfKey(const std::string& key) {
    return key.substr(0, key.rfind('_'));
}

// What the attacker learns from the envelopes delivered to it.
std::vector<SeatView> ViewOf(const std::vector<Json>& delivered, int32_t& randSeed) {
    std::vector<SeatView> seats;
    for (const Json& envelope : delivered) {
        const std::string action = envelope.value("Action", std::string());
        if (action == "MatchInitAction" && seats.empty()) {
            randSeed = envelope["Content"]["RandSeed"].get<int32_t>();
            for (const Json& entry : envelope["Content"]["PlayerList"]) {
                SeatView seat;
                seat.mID = std::to_string(entry["playerID"].get<int>());
                for (const auto& [key, count] : entry["PlayerCardDeckInfo"].items()) {
                    seat.mComposition.emplace_back(ClassOfKey(key), count.get<int>());
                    seat.mCounts[ClassOfKey(key)] += count.get<int>();
                    seat.mDeckSize += count.get<int>();
                }
                for (const Json& card : entry["cardList"]) {
                    seat.mDrawn.push_back(card["Index"].get<int>());
                }
                seats.push_back(seat);
            }
        } else if (action == "AddCardAction" && !envelope["Content"].contains("FromTargetID")) {
            // A draw from the seat's own deck.
            const std::string target = envelope.value("TargetID", std::string());
            for (SeatView& seat : seats) {
                if (seat.mID == target) {
                    for (const Json& card : envelope["Content"]["CardList"]) {
                        seat.mDrawn.push_back(card["Index"].get<int>());
                    }
                }
            }
        }
    }
    return seats;
}

struct Attack {
    Score mByNumbering;
    Score mBySeed;
};

// The two rebuilds of the deal, scored against the server's own cards for every other seat.
void ScoreAttacks(const std::vector<Json>& delivered, const std::string& attacker,
                  const std::map<int, std::string>& truth, Attack& attack) {
    int32_t randSeed = 0;
    const std::vector<SeatView> seats = ViewOf(delivered, randSeed);
    ASSERT_FALSE(seats.empty()) << attacker << " received no set-up";
    // The numbering of the set-up's deck lists: player after player, entry after entry, copy after copy.
    // The shuffle replayed with the received seed: one generator for every deck, in player order.
    FastRandom rand(randSeed);
    int firstIndex = 0;
    for (const SeatView& seat : seats) {
        std::vector<std::string> byIndex;
        for (const auto& [type, count] : seat.mComposition) {
            for (int copy = 0; copy < count; ++copy) {
                byIndex.push_back(type);
            }
        }
        std::vector<std::string> deck = byIndex;
        for (int n = static_cast<int>(deck.size()); n > 1;) {
            const int k = rand.Next(n);
            --n;
            std::swap(deck[static_cast<size_t>(k)], deck[static_cast<size_t>(n)]);
        }
        if (seat.mID != attacker) {
            for (size_t offset = 0; offset < byIndex.size(); ++offset) {
                auto found = truth.find(firstIndex + static_cast<int>(offset));
                if (found != truth.end()) {
                    attack.mByNumbering.Add(byIndex[offset], found->second, seat.mCounts, seat.mDeckSize);
                }
            }
            for (size_t position = 0; position < seat.mDrawn.size() && position < deck.size(); ++position) {
                auto found = truth.find(seat.mDrawn[position]);
                if (found != truth.end()) {
                    attack.mBySeed.Add(deck[position], found->second, seat.mCounts, seat.mDeckSize);
                }
            }
        }
        firstIndex += seat.mDeckSize;
    }
}

void ExpectNoBetterThanChance(const Score& score, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_GT(score.mGuesses, 20) << "too few hidden cards to judge";
    EXPECT_LE(score.mHits, score.Bound()) << score.mHits << " of " << score.mGuesses
                                          << " hidden cards placed, chance gives " << score.mChanceHits;
}

class ASHiddenDealTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsReader::CleanExtraSettings(); }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    // Plays a whole match with look-ahead and scores what every seat could rebuild of the others' cards.
    void PlayAndScore(const Json& setUp, const std::vector<std::string>& ids, Attack& attack) {
        // Look-ahead on, with the fewest roll-outs, so a whole match stays short.
        SettingsReader::AddExtraSettings(
            std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + ",1\n", "ASHiddenDealTest");
        DealSnapshot snapshot;
        ASOfflineMatch::Options options = snapshot.Options();
        ASOfflineMatch match(options);
        match.StartFromJson(setUp, ids);
        ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(600))) << match.Describe();
        const std::map<int, std::string> truth = snapshot.Classes();
        ASSERT_FALSE(truth.empty());
        std::set<int32_t> seeds;
        for (const std::string& id : ids) {
            const std::vector<Json> delivered = match.Delivered(id);
            ScoreAttacks(delivered, id, truth, attack);
            for (const Json& envelope : delivered) {
                if (envelope.value("Action", std::string()) == "MatchInitAction") {
                    seeds.insert(envelope["Content"]["RandSeed"].get<int32_t>());
                }
            }
        }
        // The seats still share the one seed their own draws agree on.
        EXPECT_EQ(seeds.size(), 1u);
        match.Stop();
    }
};

TEST_F(ASHiddenDealTest, NoSeatPlacesAnotherSeatsHiddenCardBetterThanChance) {
    Attack attack;
    {
        PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
        PlayAndScore(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(3, 2), 21),
                     PalaceTest::SeatIDs(3), attack);
    }
    {
        PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
        // The VS present weighs every placement sequence by roll-outs; two candidate sequences keep the
        // look-ahead on and the match short.
        SettingsReader::AddExtraSettings("AI_VS_PRESENT_CASE_COUNT,2\n", "ASHiddenDealTest");
        PlayAndScore(ASOfflineMatch::VSSetUpEnvelope(ASOfflineMatch::VSSeats(1),
                                                     ASOfflineMatch::DefaultVSScenes(), 22),
                     {"100", "200"}, attack);
    }
    ExpectNoBetterThanChance(attack.mByNumbering, "by the numbering of the set-up's deck lists");
    ExpectNoBetterThanChance(attack.mBySeed, "by the shuffle replayed with the received seed");
}

} // namespace
} // namespace GameplayEngine
