#include "engine/match/stats/GameStatsComponentBase.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "tests/engine/match/stats/StatsTestSupport.h"

namespace {

using namespace StatsTest;
using namespace ClassicMatchTest;
using StatsRecorder::ClassicHandCardPrediction;
using StatsRecorder::PlayerStatsBase;

// A Classic match of the shipped tables: the owner 1001 holds a King (Card_1) and a Maid (Card_2), 1002
// two hidden cards, 1003 one; the shared deck holds 20 more and is described as 2 Kings and 6 Maids.
class ClassicGameStatsTest : public ClassicMatchFixture {
protected:
    void SetUp() override {
        // The record helpers load the tables once per process; doing that first keeps the fixture's own
        // load the last one, so the statistics and the helpers see the same record objects.
        EnsureTables();
        ClassicMatchFixture::SetUp();
        mStats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
        SetUpMatch();
    }

    PlayerStatsBase* Seat(const std::string& id) { return mStats->GetPlayerStatsBase(id); }
    int Total(const std::string& id) { return Seat(id)->GetRemainingCards()->mCount; }

    ClassicGameStatsComponent* mStats = nullptr;
};

TEST_F(ClassicGameStatsTest, ASharedDeckGivesEverySeatTheSameRecordsAndLinksEveryPrediction) {
    const std::vector<std::string> order = {"1002", "1001", "1003"};
    std::vector<std::string> ids;
    for (const auto& entry : mStats->GetPlayerDict()) {
        ids.push_back(entry.first);
    }
    ASSERT_EQ(ids.size(), 3u);
    // The deck's 20 cards and the 5 dealt.
    EXPECT_EQ(Total("1001"), 25);
    for (const std::string& id : ids) {
        EXPECT_EQ(Seat(id)->GetRemainingCards(), Seat(ids[0])->GetRemainingCards());
        EXPECT_EQ(Seat(id)->GetDiscardedCardSet(), Seat(ids[0])->GetDiscardedCardSet());
        auto* prediction = dynamic_cast<ClassicHandCardPrediction*>(Seat(id)->GetHandCardPrediction());
        ASSERT_NE(prediction, nullptr);
        std::vector<ClassicHandCardPrediction*> expected;
        for (const std::string& other : ids) {
            expected.push_back(
                dynamic_cast<ClassicHandCardPrediction*>(Seat(other)->GetHandCardPrediction()));
        }
        EXPECT_EQ(prediction->mOtherPlayerHandCardPrediction, expected);
    }
    EXPECT_EQ(Seat("1001")->GetHandCardPrediction()->mSpecificCardPrediction.Size(), 2u);
    EXPECT_EQ(Seat("1002")->GetHandCardPrediction()->mHandCardCount, 2);
    EXPECT_FALSE(mStats->HasValidRemainingDeck());
    EXPECT_THROW(mStats->GetPlayerStats("4242"), QVException);
}

TEST_F(ClassicGameStatsTest, CardsDealtByTheServerCountForEverySeat) {
    DigestEnvelope("AddCardAction", "1003",
                   ordered_json::parse(R"({"CardList":[{"Type":"DefaultCard","Level":1,"Index":9}]})"));
    DigestEnvelope("AddCardAction", "1001",
                   ordered_json::parse(R"({"CardList":[{"Type":"KingCard","Level":1,"Index":10}]})"));
    EXPECT_EQ(Seat("1003")->GetHandCardPrediction()->mHandCardCount, 2);
    EXPECT_EQ(Seat("1001")
                  ->GetHandCardPrediction()
                  ->mSpecificCardPrediction.Find(King())
                  ->get()
                  ->mConfirmedCardCount,
              2);
    // A draw was in play already.
    EXPECT_EQ(Total("1001"), 25);
}

TEST_F(ClassicGameStatsTest, ADiscardLeavesThePlayAndJoinsTheSharedDiscardOrder) {
    DigestEnvelope("CardDiscardAction", "Card_1",
                   ordered_json::parse(R"({"CardType":"KingCard","Level":1})"));
    EXPECT_EQ(Total("1003"), 24);
    EXPECT_EQ(Seat("1003")->GetRemainingCards()->GetCardCountByInfo(King()), 1);
    EXPECT_EQ(Seat("1002")->GetDiscardedCardSet()->mDiscardCardOrderList, std::vector<CardRecord>{King()});
    auto* owner = Seat("1001")->GetHandCardPrediction();
    EXPECT_EQ(owner->mHandCardCount, 1);
    EXPECT_EQ(owner->mSpecificCardPrediction.Find(King())->get()->mConfirmedCardCount, 0);
}

TEST_F(ClassicGameStatsTest, ACardGivenToAThirdSeatIsBackInPlayForItsReceiverAsTheOwnerSeesIt) {
    DigestEnvelope("PlayerMoveCardAction", "1001",
                   ordered_json::parse(R"({"TargetPlayerID":"1003","MovedCardList":[2]})"));
    // By the time the statistics see the move the card is in 1003's hand, where the owner cannot see it:
    // it leaves the giver and enters the receiver as a hidden card, so the shared total is unchanged and
    // the receiver's hand grows by one card that nothing confirms.
    EXPECT_EQ(Total("1001"), 25);
    EXPECT_EQ(Seat("1001")->GetHandCardPrediction()->mHandCardCount, 1);
    auto* receiver = Seat("1003")->GetHandCardPrediction();
    EXPECT_EQ(receiver->mHandCardCount, 2);
    EXPECT_FALSE(receiver->mSpecificCardPrediction.Contains(Maid()));
}

TEST_F(ClassicGameStatsTest, StatisticsJsonIsInSeatOrderAndReadsBack) {
    const ordered_json json = mStats->ToJsonData();
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["ID"], "1002");
    EXPECT_EQ(json[1]["ID"], "1001");
    std::vector<std::string> keys;
    for (const auto& item : json[0]["Stats"].items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mRemainingCardDeckInfo", "mDiscardCardDeckInfo",
                                              "mHandCardPrediction"}));
    // Reading the same statistics back gives the same text (the hidden cards leave the total).
    mStats->UpdateFromJsonData(json);
    EXPECT_EQ(mStats->ToJsonData().dump(), json.dump());
    EXPECT_THROW(mStats->UpdateFromJsonData(ordered_json::parse(R"([{"ID":"4242","Stats":{}}])")),
                 QVException);
}

TEST_F(ClassicGameStatsTest, PredictedMatchExtendsEverySeatAndContinuesTheGenerator) {
    QVMath* math = Instance()->GetMath();
    const ordered_json seedsBefore = math->GetRandSeedsJson();
    const ordered_json statsBefore = mStats->ToJsonData();
    const ordered_json first = mStats->GetPredictedJsonData();
    const ordered_json seedsAfterFirst = math->GetRandSeedsJson();

    ASSERT_EQ(first["PlayerList"].size(), 3u);
    int nextIndex = 99;
    for (const ordered_json& seat : first["PlayerList"]) {
        std::vector<std::string> keys;
        for (const auto& item : seat.items()) {
            keys.push_back(item.key());
        }
        ASSERT_GE(keys.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(keys.end() - 5, keys.end()),
                  (std::vector<std::string>{"CurrentTurn", "DiscardCardDeck", "RemainingCardDeck", "isAI",
                                            "TurnSpec"}));
        EXPECT_TRUE(seat["playerID"].is_string());
        EXPECT_EQ(seat["isAI"], 1);
        EXPECT_EQ(seat["DiscardCardDeck"], "");
        EXPECT_EQ(seat["TurnSpec"]["RandSeeds"], seedsBefore);
        EXPECT_EQ(seat["TurnSpec"]["StatsComp"], statsBefore);
        const ordered_json& cards = seat["RemainingCardDeck"];
        ASSERT_TRUE(cards.is_array());
        std::size_t i = 0;
        if (seat["playerID"] == "1001") {
            // The owner's real hand first, under its own indices, then the pool without those cards.
            EXPECT_EQ(cards[0].dump(), R"({"Type":"KingCard","Level":1,"Index":1})");
            EXPECT_EQ(cards[1].dump(), R"({"Type":"MaidCard","Level":1,"Index":2})");
            EXPECT_EQ(cards.size(), 8u);
            i = 2;
        } else {
            EXPECT_EQ(cards.size(), 8u);
        }
        for (; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i]["Index"], nextIndex++);
        }
    }
    const ordered_json second = mStats->GetPredictedJsonData();
    EXPECT_EQ(second["PlayerList"][0]["TurnSpec"]["RandSeeds"], seedsAfterFirst);
    EXPECT_NE(seedsAfterFirst, seedsBefore);
    // Each prediction numbers its cards afresh, so one match state always gives the same indices.
    EXPECT_EQ(second["PlayerList"][0]["RemainingCardDeck"][2]["Index"], 99);
}

// Predicted cards are numbered above every real card: above each index the match names and above the
// match's card count, so that no predicted card takes a real card's ID in the roll-out's server.
struct PredictedIndexCase {
    const char* mName;
    std::vector<std::pair<std::string, int>> mOwnerCards;
    int mDeck;
    int mFirstPredicted;
};

void PrintTo(const PredictedIndexCase& value, std::ostream* out) {
    *out << value.mName;
}

class PredictedIndexTest : public ClassicMatchFixture,
                           public ::testing::WithParamInterface<PredictedIndexCase> {};

TEST_P(PredictedIndexTest, PredictedCardsNeverTakeARealCardsIndex) {
    const PredictedIndexCase& c = GetParam();
    EnsureTables();
    auto* stats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
    std::vector<Seat> seats = DefaultSeats();
    seats[1].mCards = c.mOwnerCards;
    DigestEnvelope("MatchInitAction", ClassicGameplayManager::NAME, MatchInitContent(seats, 0, 0, c.mDeck));

    std::set<int> real;
    for (const Seat& seat : seats) {
        for (const auto& card : seat.mCards) {
            real.insert(card.second);
        }
    }
    for (int round = 0; round < 2; ++round) {
        const ordered_json predicted = stats->GetPredictedJsonData();
        std::set<int> seen;
        int lowestPredicted = INT32_MAX;
        for (const ordered_json& seat : predicted["PlayerList"]) {
            for (const ordered_json& card : seat["RemainingCardDeck"]) {
                const int index = card["Index"].get<int>();
                EXPECT_TRUE(seen.insert(index).second) << c.mName << ": index " << index << " given twice";
                if (real.count(index) == 0) {
                    lowestPredicted = std::min(lowestPredicted, index);
                }
            }
        }
        EXPECT_EQ(lowestPredicted, c.mFirstPredicted) << c.mName;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredictedIndexTest,
    ::testing::Values(
        // A four-seat Classic match numbers its 104 cards 0 to 103; the owner holds two of the last.
        PredictedIndexCase{"OwnerHoldsHighIndices", {{"KingCard", 103}, {"MaidCard", 100}}, 20, 104},
        PredictedIndexCase{
            "MoreCardsThanTheFirstPredictedIndex", {{"KingCard", 1}, {"MaidCard", 2}}, 120, 125},
        PredictedIndexCase{"SmallMatch", {{"KingCard", 1}, {"MaidCard", 2}}, 20, 99}),
    [](const ::testing::TestParamInfo<PredictedIndexCase>& info) { return info.param.mName; });

// The look-ahead's draw for one seat: confirmed cards for sure, one more when the drawn number is below
// the expected excess, then the rest of the pool in the generator's shuffle order.
TEST_F(ClassicGameStatsTest, PredictedCardListOfAnotherSeatDrawsLikelyCardsFromTheMatchGenerator) {
    struct Case {
        double mExpected;
        bool mAlwaysExtra;
    };
    for (const Case& c : {Case{1.4, false}, Case{2.3, true}}) {
        Counts counts{{King(), 2}, {Maid(), 3}};
        auto remaining = std::make_shared<StatsRecorder::CardDeckInfo>(5, &counts);
        PlayerBase* seat = SeatOf("1003");
        StatsRecorder::CompetitivePlayerStats stats(Instance(), remaining, seat);
        auto& table = stats.GetHandCardPrediction()->mSpecificCardPrediction;
        table.Clear();
        auto entry = std::make_shared<StatsRecorder::SpecificCardPrediction>(King());
        entry->mCardCount = c.mExpected;
        entry->mConfirmedCardCount = 1;
        table.Set(King(), entry);

        QVMath* math = Instance()->GetMath();
        const ordered_json seeds = math->GetRandSeedsJson();
        StatsRecorder::PredictedCardList list = stats.GetPredictedCardList(seat);
        math->RandInitFromJson(seeds);
        const double drawn = math->NextDouble();
        const bool extra = c.mAlwaysExtra || drawn < c.mExpected - 1.0;
        std::vector<CardRecord> rest = extra ? std::vector<CardRecord>{Maid(), Maid(), Maid()}
                                             : std::vector<CardRecord>{King(), Maid(), Maid(), Maid()};
        math->Shuffle(rest);
        std::vector<CardRecord> expected{King()};
        if (extra) {
            expected.push_back(King());
        }
        expected.insert(expected.end(), rest.begin(), rest.end());
        std::vector<CardRecord> got;
        for (const auto& item : list) {
            got.push_back(item.second);
        }
        EXPECT_EQ(got, expected) << c.mExpected;
    }
}

class GameStatsConcurrency : public ClassicGameStatsTest {};

TEST_F(GameStatsConcurrency, AReaderUnderTheEngineStateLockNeverSeesHalfADeal) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
            const ordered_json json = mStats->ToJsonData();
            // 1003 started with one card and is dealt two at a time: its count stays odd between deals.
            if (json.at(2).at("Stats").at("mHandCardPrediction").at("mHandCardCount").get<int>() % 2 != 1) {
                torn.fetch_add(1);
            }
            reads.fetch_add(1);
        }
    });
    std::string failure;
    try {
        for (int deal = 0; deal < 10; ++deal) {
            const int index = 100 + 2 * deal;
            ordered_json content = ordered_json::object();
            content["CardList"] = ordered_json::array(
                {ordered_json{{"Type", "DefaultCard"}, {"Level", 1}, {"Index", index}},
                 ordered_json{{"Type", "DefaultCard"}, {"Level", 1}, {"Index", index + 1}}});
            {
                // The engine reads an envelope and digests it within one frame, under the mutex.
                GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
                Digest(Read("AddCardAction", "1003", content));
            }
            std::this_thread::yield();
        }
        while (reads.load() < 5) {
            std::this_thread::yield();
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Seat("1003")->GetHandCardPrediction()->mHandCardCount, 21);
}

} // namespace

namespace {

using namespace StatsTest;
using namespace ClassicMatchTest;

// The VS statistics on seats that keep no card dictionary (no dealt hands) and a set-up without deck
// descriptions; the moves are handed to the component as its listener would get them.
class VSGameStatsTest : public ClassicMatchFixture {
protected:
    void SetUp() override {
        ClassicMatchFixture::SetUp();
        mStats = KeyDictHandler::Create<VSGameStatsComponent>(Instance());
        ordered_json content = MatchInitContent({{"1001", 0, true, true, {}}, {"1002", 1, false, false, {}}});
        content.erase("CardDeckInfo");
        DigestEnvelope("MatchInitAction", ClassicGameplayManager::NAME, content);
    }

    void Move(ComponentBase* source, ComponentBase* to, CardRecord card) {
        auto move = std::make_shared<Actions::CardPileMoveAction>(source->GetPropertyID(), Instance());
        Actions::PileMoveInfo destination;
        destination.mTargetPile = to->GetPropertyID();
        destination.mCards.push_back(Actions::CardRawInfo{"Card_77", card});
        move->mMoveCardDict.push_back(destination);
        mStats->HandleAction(move);
    }

    StatsRecorder::PlayerStatsBase* Seat() { return mStats->GetPlayerStatsBase("1002"); }
    PlayerBase* Player() { return SeatOf("1002"); }

    VSGameStatsComponent* mStats = nullptr;
};

TEST_F(VSGameStatsTest, WithoutDeckDescriptionsEveryRecordIsTheDeckCountAndInvalid) {
    EXPECT_EQ(mStats->GetPlayerDict().Size(), 2u);
    EXPECT_EQ(Seat()->GetRemainingCards()->mCount, 20);
    EXPECT_TRUE(Seat()->GetRemainingCards()->mSpecificCardDeck.Empty());
    EXPECT_FALSE(mStats->HasValidRemainingDeck());
}

TEST_F(VSGameStatsTest, PileMovesFollowWhereTheCardComesFromAndGoes) {
    ComponentBase* hand = Player()->GetHandCardPile();
    ComponentBase* deck = Player()->GetCardDeckPile();
    ComponentBase* discard = Player()->GetDiscardPile();

    Move(deck, hand, Maid());
    EXPECT_EQ(Seat()->GetRemainingCards()->mCount, 20) << "a draw was in play already";
    EXPECT_EQ(Seat()->GetHandCardPrediction()->mHandCardCount, 1);

    Move(discard, hand, King());
    EXPECT_EQ(Seat()->GetRemainingCards()->mCount, 21)
        << "a card back from the discard pile is in play again";

    // Leaving the hand for a pile that is neither hand nor discard: the VS seat's card dictionary is
    // empty, so the prediction is reset, and the card leaves the play.
    Move(hand, deck, King());
    EXPECT_EQ(Seat()->GetRemainingCards()->mCount, 20);
    EXPECT_EQ(Seat()->GetHandCardPrediction()->mHandCardCount, 0);
    EXPECT_TRUE(Seat()->GetHandCardPrediction()->mSpecificCardPrediction.Empty());

    Move(hand, discard, Maid());
    EXPECT_EQ(Seat()->GetDiscardedCardSet()->mDiscardCardOrderList, std::vector<CardRecord>{Maid()});
    EXPECT_EQ(Seat()->GetRemainingCards()->mCount, 19);
}

} // namespace

namespace {

using namespace StatsTest;
using namespace ClassicMatchTest;

class CompetitiveStatsTest : public ClassicMatchFixture {};

TEST_F(CompetitiveStatsTest, ClassicStatsWithOneDeckPerSeatKeepSeparateRecords) {
    auto* stats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
    ordered_json content = MatchInitContent(
        {{"1001", 0, true, true, {{"KingCard", 1}}}, {"1002", 1, false, false, {{"DefaultCard", 2}}}});
    content.erase("CardDeckInfo");
    content["SeperatedDeckSwitch"] = 1;
    content["PlayerList"][0]["PlayerCardDeckInfo"] = ordered_json::parse(R"({"KingCard_1":3})");
    content["PlayerList"][1]["PlayerCardDeckInfo"] =
        ordered_json::parse(R"({"MaidCard_1":4,"EunuchCard_1":1})");
    DigestEnvelope("MatchInitAction", ClassicGameplayManager::NAME, content);

    auto* owner = stats->GetPlayerStatsBase("1001");
    auto* other = stats->GetPlayerStatsBase("1002");
    EXPECT_NE(owner->GetRemainingCards(), other->GetRemainingCards());
    EXPECT_NE(owner->GetDiscardedCardSet(), other->GetDiscardedCardSet());
    EXPECT_EQ(owner->GetRemainingCards()->mCount, 3);
    EXPECT_EQ(other->GetRemainingCards()->mCount, 5);
    EXPECT_EQ(dynamic_cast<StatsRecorder::ClassicHandCardPrediction*>(other->GetHandCardPrediction()),
              nullptr);
    EXPECT_TRUE(stats->HasValidRemainingDeck());
    // The other seat's hidden card is estimated from its own deck only: 1 x 4 / 5 females.
    auto* female = other->GetHandCardPrediction()->mGenderPrediction.Find(GenderCard(Gender::FEMALE));
    EXPECT_DOUBLE_EQ((*female)->mCardCount, static_cast<double>(4.0f / 5.0f));
}

} // namespace

namespace {

using namespace StatsTest;
using namespace ClassicMatchTest;

class CompetitiveReconnectTest : public ClassicMatchFixture {};

// The carried statistics of a reconnect are an array; they replace what the visible state gave.
TEST_F(CompetitiveReconnectTest, AReconnectAppliesTheCarriedStatistics) {
    auto* stats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
    ordered_json content = MatchInitContent(
        {{"1001", 0, true, true, {{"KingCard", 1}}}, {"1002", 1, false, false, {{"DefaultCard", 2}}}});
    content.erase("CardDeckInfo");
    content["SeperatedDeckSwitch"] = 1;
    content["PlayerList"][0]["PlayerCardDeckInfo"] = ordered_json::parse(R"({"KingCard_1":3})");
    content["PlayerList"][1]["PlayerCardDeckInfo"] = ordered_json::parse(R"({"MaidCard_1":4})");
    const ordered_json carried = ordered_json::parse(R"([{"ID":"1002","Stats":{
        "mRemainingCardDeckInfo":{"mCategoryCardDeck":"","mGenderCardDeck":[{"Gender":1,"Count":2}],
                                  "mSpecificCardDeck":[{"Type":"MaidCard","Level":1,"Count":2}]},
        "mDiscardCardDeckInfo":{"mCategoryCardDeck":"","mGenderCardDeck":"","mSpecificCardDeck":"",
                                "mDiscardCardOrderList":[{"Type":"MaidCard","Level":1,"Count":1}]},
        "mHandCardPrediction":{"mGenderPrediction":"","mCategoryPrediction":"","mSpecificCardPrediction":"",
                               "mHandCardCount":7}}}])");
    ordered_json reconnect = ordered_json::object();
    reconnect["CurrentClassicGameState"] = "NormalStage";
    reconnect["CountdownLastPlayer"] = "";
    reconnect["CurrentTurnCount"] = 3;
    reconnect["SkipFirstDrawCard"] = 0;
    reconnect["TurnSpec"] =
        ordered_json{{"RandSeeds", ordered_json::array({1, 2, 3, 4})}, {"StatsComp", carried}};
    for (const auto& item : content.items()) {
        reconnect[item.key()] = item.value();
    }
    DigestEnvelope("ReconnectAction", ClassicGameplayManager::NAME, reconnect);

    auto* other = stats->GetPlayerStatsBase("1002");
    EXPECT_EQ(other->GetRemainingCards()->mCount, 2);
    ASSERT_EQ(other->GetDiscardedCardSet()->mDiscardCardOrderList.size(), 1u);
    EXPECT_EQ(other->GetDiscardedCardSet()->mDiscardCardOrderList[0]->GetSimpleDebugInfo(), "MaidCard_1");
    EXPECT_EQ(other->GetHandCardPrediction()->mHandCardCount, 7);
    // The owner's record was not carried and keeps what the visible state gave.
    EXPECT_EQ(stats->GetPlayerStatsBase("1001")->GetRemainingCards()->mCount, 3);
}

} // namespace
