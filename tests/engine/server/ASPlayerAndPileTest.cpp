/*
 * Exercises players, cards and piles directly on a server that has no clients. A test makes
 * players and cards through the fixture, acts through calls such as DrawCards, SetHP or
 * ShuffleDeck, and then reads the piles or the server's component registry. Cards enter that
 * registry under "Card_" plus their index, and all players of a test share it, so indexes must not
 * repeat among living cards. SameSeedDealsTheSameDeck differs: it starts two whole servers from a
 * set-up envelope.
 */
#include "engine/server/ASPlayer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/FastRandom.h"
#include "engine/server/ASCardBase.h"
#include "tests/engine/server/ServerMatchSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// A server with no clients whose players and cards the test builds by hand.
class ServerComponentTest : public ServerMatchTest {
protected:
    void SetUp() override {
        ServerMatchTest::SetUp();
        mServerIDs.push_back("AS_components");
        mServer = InstanceManager::CreateASInstance("AS_components", ASInstanceSettings({}, 0, 5000));
    }
    // The players' piles unregister from the server's registry as they go, so they leave before it.
    void TearDown() override {
        mPlayers.clear();
        ServerMatchTest::TearDown();
    }
    // The vector holds pointers, so a reference returned here stays valid when later calls make
    // the vector grow.
    ASClassicPlayer& NewPlayer(const std::string& id, int hp = 3) {
        mPlayers.push_back(std::make_unique<ASClassicPlayer>(id, 0, false, false, hp, 0, 0, 0,
                                                             PlayerAIProperty(), mServer.get()));
        return *mPlayers.back();
    }
    // The owner takes the card over through AdoptCard and the returned pointer is only borrowed.
    // Cards join the remaining deck in call order, which is also the order in which DrawCards
    // deals them. Index 7 gives the ID Card_7.
    ASCardBase* NewCard(ASPlayerBase& owner, const std::string& type, int index, int level = 1) {
        Json cardJson{{"Type", type}, {"Level", level}, {"Index", index}};
        ASCardBase* card =
            owner.AdoptCard(ASCardBase::CreateASCardFromJsonData(cardJson, &owner, mServer.get()));
        owner.GetRemainingCardDeck().AddCard(card);
        return card;
    }
    std::vector<std::unique_ptr<ASClassicPlayer>> mPlayers;
    std::shared_ptr<ASInstance> mServer;
};

TEST_F(ServerComponentTest, RegistryKeepsTheNewestOwnerOfAnIDAndForgetsOnce) {
    ASClassicPlayer& player = NewPlayer("1");
    ASCardBase* card = NewCard(player, "KingCard", 7);
    ASComponentDict& dict = mServer->GetASComponentDict();
    EXPECT_EQ(dict.GetRegisteredComponent("Card_7"), card);
    EXPECT_EQ(card->GetDebugStr(), "KingCard 1 Card_7");
    // Unregistering with another component leaves the entry alone.
    dict.UnRegister("Card_7", &player);
    EXPECT_EQ(dict.GetRegisteredComponent("Card_7"), card);
    // SelfDelete removes the registry entry, so afterwards a direct UnRegister and a lookup of the
    // ID both throw, each with its own exception type.
    card->SelfDelete();
    EXPECT_FALSE(dict.Contains("Card_7"));
    card->SelfDelete(); // deprecated: nothing more
    EXPECT_THROW(dict.UnRegister("Card_7", card), QVException);
    EXPECT_THROW(dict.GetRegisteredComponent("Card_7"), std::out_of_range);
    // Clearing the registry also marks the player deprecated, which is why its own SelfDelete
    // afterwards has nothing left to remove.
    dict.UnRegisterAllComponents();
    EXPECT_TRUE(player.IsDeprecated());
    player.SelfDelete(); // no second removal, no error
}

// A second server card under an ID that is already registered is refused (a record naming one card
// twice), and the card that holds the ID still goes away quietly, removing its entry once.
TEST_F(ServerComponentTest, ASecondCardUnderATakenIDIsRefusedAndTheFirstGoesAwayQuietly) {
    QVExceptionWorker::RestException();
    ASClassicPlayer& player = NewPlayer("1");
    Json cardJson{{"Type", "KingCard"}, {"Level", 1}, {"Index", 9}};
    std::unique_ptr<ASCardBase> first =
        ASCardBase::CreateASCardFromJsonData(cardJson, &player, mServer.get());
    EXPECT_ANY_THROW(ASCardBase::CreateASCardFromJsonData(cardJson, &player, mServer.get()));
    ASComponentDict& dict = mServer->GetASComponentDict();
    EXPECT_EQ(dict.GetRegisteredComponent("Card_9"), first.get());
    // Clears whatever the refused creation recorded, so that the last check speaks only of the
    // first card's destruction.
    QVExceptionWorker::RestException();
    first.reset();
    EXPECT_FALSE(dict.Contains("Card_9"));
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

TEST_F(ServerComponentTest, FallingToZeroRevivesAndDiscardsTheHand) {
    struct Case {
        int from;
        int to;
        bool revives;
    };
    // Through the setter a seat never stays at 0 or below, so every start value here is positive.
    const std::vector<Case> cases{{3, 0, true}, {3, -1, true}, {1, 0, true}, {3, 1, false}, {2, 2, false}};
    int index = 0;
    for (const Case& hp : cases) {
        SCOPED_TRACE(std::to_string(hp.from) + " -> " + std::to_string(hp.to));
        ASClassicPlayer& player = NewPlayer("p" + std::to_string(index), hp.from);
        // Players of earlier cases live on until TearDown and share the registry, so every case
        // takes two fresh indexes: case 0 uses 100 and 101, case 1 uses 102 and 103.
        NewCard(player, "KingCard", 100 + index * 2);
        NewCard(player, "KingCard", 101 + index * 2);
        ++index;
        player.DrawCards(2);
        const int handBefore = player.GetHandCardCount();
        player.SetHP(hp.to);
        if (hp.revives) {
            EXPECT_EQ(player.GetHP(), 2);
            EXPECT_EQ(player.GetHandCardCount(), 0);
        } else {
            EXPECT_EQ(player.GetHP(), hp.to);
            EXPECT_EQ(player.GetHandCardCount(), handBefore);
        }
    }
    // A negative start value revives at once (the old value is 0).
    EXPECT_EQ(NewPlayer("negative", -2).GetHP(), 2);
}

// Counts group the discarded cards by class and level, in the order in which each kind first
// arrives. King level 1, Queen level 2, King level 1 gives two entries: King with 2, then Queen
// with 1.
TEST_F(ServerComponentTest, ReviveCountsTheDiscardedKinds) {
    ASClassicPlayer& player = NewPlayer("1");
    NewCard(player, "KingCard", 0);
    NewCard(player, "QueenCard", 1, 2);
    NewCard(player, "KingCard", 2);
    player.DrawCards(3);
    player.SetHP(0);
    const auto& counts = player.GetDiscardCardDeck().GetDiscardCardInfo();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(CardClassShortName(counts[0].first.CardType()), "KingCard");
    EXPECT_EQ(counts[0].second, 2);
    EXPECT_EQ(counts[1].first.Level(), 2);
    EXPECT_EQ(counts[1].second, 1);
    Json record = player.ToJsonData();
    EXPECT_EQ(
        record["DiscardCardDeck"],
        Json::parse(R"([{"Type":"KingCard","Level":1,"Count":2},{"Type":"QueenCard","Level":2,"Count":1}])"));
    // Discarded cards keep their owner.
    EXPECT_EQ(dynamic_cast<ASCardBase*>(player.GetDiscardCardDeck().GetCardList()[0])->GetASOwner(), &player);
}

TEST_F(ServerComponentTest, DrawTakesFromTheTopAndMovesRecordThePile) {
    ASClassicPlayer& player = NewPlayer("1");
    ASCardBase* a = NewCard(player, "KingCard", 0);
    ASCardBase* b = NewCard(player, "MaidCard", 1);
    NewCard(player, "EunuchCard", 2);
    EXPECT_EQ(a->GetCardPile(0), nullptr); // added while set up: not a move
    auto drawn = player.DrawCards(2);
    EXPECT_EQ(drawn, (std::vector<Cards::ICard*>{a, b}));
    EXPECT_EQ(player.GetRemainingCardDeck().GetCardList().size(), 1u);
    EXPECT_EQ(a->GetCardPile(0), &player.GetHandCards());
    // One card is left, so a request for two throws instead of dealing a short hand.
    EXPECT_THROW(player.DrawCards(2), std::out_of_range);
    ASClassicPlayer& other = NewPlayer("2");
    // A player passed in filters the hand by owner; null means no filter.
    EXPECT_TRUE(player.GetHandCards().GetPlayerCards(&other).empty());
    EXPECT_EQ(player.GetHandCards().GetPlayerCards(nullptr).size(), 2u);
    // A card handed over belongs to the new hand's owner.
    player.GetHandCards().OnOneCardMove(a, &other.GetHandCards(), false);
    EXPECT_EQ(a->GetASOwner(), &other);
    // The first hand stood at position 0 after the draw and stands at 1 after the handover, so
    // positions count back from the latest move.
    EXPECT_EQ(a->GetCardPile(1), &player.GetHandCards());
}

TEST_F(ServerComponentTest, ShuffleIsFisherYatesFromTheEndThenPlacesTheDeckOrder) {
    ASClassicPlayer& player = NewPlayer("1");
    for (int i = 0; i < 6; ++i) {
        NewCard(player, i % 2 == 0 ? "KingCard" : "MaidCard", i);
    }
    std::vector<Cards::ICard*> expected = player.GetRemainingCardDeck().GetCardList();
    FastRandom mirror(42);
    // Repeats the shuffle step by step with an equally seeded generator, so the number and the
    // bounds of the Next calls must match as well as the swaps. Six cards take five draws, with
    // bounds 6, 5, 4, 3 and 2.
    for (int n = static_cast<int>(expected.size()); n > 1;) {
        int k = mirror.Next(n);
        --n;
        std::swap(expected[k], expected[n]);
    }
    FastRandom rand(42);
    player.GetRemainingCardDeck().ShuffleDeck(Json::array(), rand);
    EXPECT_EQ(player.GetRemainingCardDeck().GetCardList(), expected);

    // The deck holds three Kings and three Maids. The two equal King entries must be met by two
    // different cards, and the Queen entry, which no card here matches, must not make the call
    // fail.
    const Json order =
        Json::parse(R"([{"Type":"KingCard","Level":1,"Slot":0},{"Type":"KingCard","Level":1,"Slot":1},
                                        {"Type":"QueenCard","Level":1,"Slot":5}])");
    player.GetRemainingCardDeck().ShuffleDeck(order, rand);
    const auto& deck = player.GetRemainingCardDeck().GetCardList();
    EXPECT_EQ(deck[0]->GetRealType(), "KingCard");
    EXPECT_EQ(deck[1]->GetRealType(), "KingCard");
    EXPECT_NE(deck[0], deck[1]);
}

TEST_F(ServerComponentTest, OneCardDeckDrawsNoRandomNumber) {
    ASClassicPlayer& player = NewPlayer("1");
    NewCard(player, "KingCard", 0);
    FastRandom used(5);
    FastRandom untouched(5);
    player.GetRemainingCardDeck().ShuffleDeck(Json::array(), used);
    // A single card needs no swap, so both generators must still stand at the same point of their
    // sequence.
    EXPECT_EQ(used.Next(1000), untouched.Next(1000));
}

TEST_F(ServerComponentTest, SameSeedDealsTheSameDeck) {
    auto dealt = [&](const std::string& serverID) {
        Json entry =
            ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard", "EunuchCard"}, 0);
        // An empty order pins no card to a slot, which leaves the deck's order to the shuffle
        // alone.
        entry["CardDeckOrder"] = Json::array();
        auto server = StartServer(serverID, SetUpEnvelope(Json::array({entry})), {"100"});
        server->GetAIServerManager()->Abort();
        std::vector<std::string> ids;
        for (Cards::ICard* card :
             server->GetAIServerManager()->GetPlayerList()[0]->GetRemainingCardDeck().GetCardList()) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    };
    EXPECT_EQ(dealt("AS_seed_a"), dealt("AS_seed_b"));
}

TEST_F(ServerComponentTest, PhaseStackAndOwnership) {
    ASClassicPlayer& player = NewPlayer("1");
    player.PushCurrentPhase("");
    EXPECT_EQ(player.GetCurrentPhase(), "");
    EXPECT_THROW(player.PopCurrentPhase(), std::out_of_range);
    player.PushCurrentPhase("ClassicPlayerDrawPhase");
    EXPECT_TRUE(player.IsOwner());
    player.PushCurrentPhase("ClassicWaitPhase");
    // Ownership follows the phase on top: the wait phase covers the draw phase, and popping it
    // uncovers the draw phase again.
    EXPECT_FALSE(player.IsOwner());
    EXPECT_EQ(player.PopCurrentPhase(), "ClassicWaitPhase");
    EXPECT_EQ(player.ToJsonData()["CurrentPhase"], "ClassicPlayerDrawPhase");
}

} // namespace
} // namespace GameplayEngine::ServerTest
