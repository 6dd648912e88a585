/*
 * Runs a match with a live server thread, posts envelopes as the clients would and checks what
 * each client gets back. Requests travel through the manager to the server thread, which changes
 * the players and fills the clients' queues, so a test first waits with Receive or WaitForComplete
 * and looks at the results afterwards. Hands are compared once the server has been stopped. Later
 * tests stop the match, rebuild it from a turn dump, or show that a refused request does not end
 * the thread.
 */
#include "engine/server/ASCardTurnHandlers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/server/ASCardBase.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASTurnRecord.h"
#include "tests/engine/server/ServerMatchSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// Three seats with pinned decks: 100 holds King (0) and draws from Queen (1), Maid (2), Eunuch (3);
// 200 holds General (4) over Physician (5); 300 holds Maid (6) over King (7).
class ServerHandlersTest : public ServerMatchTest {
protected:
    void SetUp() override {
        ServerMatchTest::SetUp();
        Json players = Json::array(
            {ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard", "EunuchCard"}, 1),
             ClassicEntry("200", 1, false, true, {"GeneralCard", "PhysicianCard"}, 1),
             ClassicEntry("300", 2, false, true, {"MaidCard", "KingCard"}, 1)});
        mServer = StartServer("AS_handlers", SetUpEnvelope(players), {"100", "200", "300"});
        for (auto& client : mClients) {
            // The set-up copy is taken out here so that the counts in the tests cover only what
            // their own requests caused.
            ASSERT_EQ(Receive(*client, 1).size(), 1u); // the set-up copy
        }
    }
    AIServerManager& Manager() { return *static_cast<AIServerManager*>(mServer->GetAIServerManager()); }
    ASPlayerBase& Player(const std::string& id) { return *Manager().GetPlayerByID(id); }
    // This only hands the envelope over; the server thread handles it later, so its effect must
    // not be expected when Post returns.
    void Post(const std::string& from, const Json& envelope, const std::string& to) {
        Manager().RecieveAction(from, envelope, to);
    }
    static std::vector<std::string> CardIDs(const std::vector<Cards::ICard*>& cards) {
        std::vector<std::string> ids;
        for (Cards::ICard* card : cards) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    }
    // The number in a card's ID ("Card_7" -> 7), which envelopes name cards by.
    static int HandIndex(const Cards::ICard* card) {
        const std::string id = card->GetPropertyID();
        return std::stoi(id.substr(id.find('_') + 1));
    }
    std::shared_ptr<ASInstance> mServer;
};

TEST_F(ServerHandlersTest, DrawIsRealForTheDrawerAndMaskedForEveryoneElse) {
    // Read before the request goes out, because the server thread changes this hand once the draw
    // is posted.
    const std::string first = Player("100").GetHandCardList()[0]->GetPropertyID();
    // Although the request is marked TO_INVALID, all three clients get a message: the handler
    // builds its own answers, and the request itself is not passed on.
    Post("client_100", Envelope("PlayerDrawCardAction", "100", Json{{"CardCount", 2}}), "TO_INVALID");
    auto drawer = Receive(*mClients[0], 1);
    auto second = Receive(*mClients[1], 1);
    auto third = Receive(*mClients[2], 1);
    ASSERT_EQ(drawer.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    // The deck order is kept; the card numbers are the server's own and say nothing of the class.
    EXPECT_EQ(drawer[0]["Action"], "AddCardAction");
    EXPECT_EQ(drawer[0]["TargetID"], "100");
    const Json& dealt = drawer[0]["Content"]["CardList"];
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(dealt[0]["Type"], "QueenCard");
    EXPECT_EQ(dealt[1]["Type"], "MaidCard");
    // The expected envelope for the others is the drawer's own with just the card types masked.
    // Comparing it whole shows that the count, levels and card numbers agree and that no real type
    // slips through elsewhere.
    Json hidden = drawer[0];
    for (Json& card : hidden["Content"]["CardList"]) {
        card["Type"] = "DefaultCard";
    }
    EXPECT_EQ(second[0], hidden);
    EXPECT_EQ(third[0], hidden);
    // The server is stopped before the hand and deck it works on are read from this thread.
    Manager().Abort();
    EXPECT_EQ(CardIDs(Player("100").GetHandCardList()),
              (std::vector<std::string>{first, "Card_" + std::to_string(dealt[0]["Index"].get<int>()),
                                        "Card_" + std::to_string(dealt[1]["Index"].get<int>())}));
    // Of four cards one was dealt at the start and two were drawn, which leaves 4 - 1 - 2 = 1.
    EXPECT_EQ(Player("100").GetRemainingCardDeck().GetCardList().size(), 1u);
}

TEST_F(ServerHandlersTest, MoveBetweenHandsReachesOnlyTheReceiverWithRealCards) {
    // Card numbers say nothing about a card's class, so the moved card is taken from the giver's hand.
    ASSERT_EQ(Player("200").GetHandCardList().size(), 1u);
    const Cards::ICard* given = Player("200").GetHandCardList()[0];
    const int index = HandIndex(given);
    const std::string receiverFirst = Player("100").GetHandCardList()[0]->GetPropertyID();
    // The move names its card by number alone, so relaying it unchanged tells the bystander
    // nothing about the class.
    const Json move = Envelope("PlayerMoveCardAction", "200",
                               Json{{"TargetPlayerID", "100"}, {"MovedCardList", Json::array({index})}});
    Post("client_200", move, "TO_OTHERS");
    // The receiver expects two messages, the relayed move and the card's real data, while the
    // bystander expects the move alone.
    auto receiver = Receive(*mClients[0], 2);
    auto bystander = Receive(*mClients[2], 1);
    ASSERT_EQ(receiver.size(), 2u);
    EXPECT_EQ(receiver[0], move); // the relay comes first
    // The empty type and index 0 are placeholders, filled in below from the card really given
    // because its number is not known beforehand.
    Json expected = Json::parse(R"({"Action":"AddCardAction","Tick":0,"TargetID":"100","Content":{
        "FromTargetID":"200","CardList":[{"Type":"","Level":1,"Index":0}]}})");
    expected["Content"]["CardList"][0]["Type"] = given->GetRealType();
    expected["Content"]["CardList"][0]["Index"] = index;
    EXPECT_EQ(receiver[1], expected);
    ASSERT_EQ(bystander.size(), 1u);
    EXPECT_EQ(bystander[0], move);
    Manager().Abort();
    // Checked after the stop, so that an answer still on its way cannot be missed.
    EXPECT_TRUE(Receive(*mClients[1], 0).empty()); // the giver gets nothing back
    EXPECT_EQ(CardIDs(Player("100").GetHandCardList()),
              (std::vector<std::string>{receiverFirst, "Card_" + std::to_string(index)}));
    EXPECT_EQ(Player("200").GetHandCardCount(), 0);
    // The moved card is appended, hence position 1. Its owner has to change along with the hand
    // that lists it.
    EXPECT_EQ(dynamic_cast<ASCardBase*>(Player("100").GetHandCardList()[1])->GetASOwner(), &Player("100"));
}

TEST_F(ServerHandlersTest, MoveSentByTheReceiverIsAnsweredToSender) {
    ASSERT_EQ(Player("300").GetHandCardList().size(), 1u);
    const Cards::ICard* given = Player("300").GetHandCardList()[0];
    // The target is the giver, 300, but the envelope is posted by 100, who is to receive the card.
    const Json move =
        Envelope("PlayerMoveCardAction", "300",
                 Json{{"TargetPlayerID", "100"}, {"MovedCardList", Json::array({HandIndex(given)})}});
    Post("client_100", move, "TO_OTHERS");
    auto receiver = Receive(*mClients[0], 1);
    // TO_OTHERS leaves out the sender, so 100 gets one message here, the card data without the
    // relay that came first in the previous test.
    ASSERT_EQ(receiver.size(), 1u);
    EXPECT_EQ(receiver[0]["Action"], "AddCardAction");
    EXPECT_EQ(receiver[0]["Content"]["CardList"][0]["Type"], given->GetRealType());
}

TEST_F(ServerHandlersTest, TurnAndPhaseReportsFeedTheBookkeepingAndGameArchiveStops) {
    // The target "x" names no player, so the player of this turn has to be found from the sending
    // client.
    Post("client_200", Envelope("PlayerTurnStartAction", "x"), "TO_OTHERS");
    Post("client_200",
         Envelope("TurnStartAction", "TurnPhaseInfo", Json{{"CurrentTurn", "ClassicPlayerTurn"}}),
         "TO_INVALID");
    Post("client_200", Envelope("PhaseStartAction", "TurnPhaseInfo", Json{{"CurrentPhase", "X"}}),
         "TO_INVALID");
    // An empty phase between X and Y. When Y ends, the phase goes back to X, so the empty one must
    // not be remembered as the phase to return to.
    Post("client_200", Envelope("PhaseStartAction", "TurnPhaseInfo", Json{{"CurrentPhase", ""}}),
         "TO_INVALID");
    Post("client_200", Envelope("PhaseStartAction", "TurnPhaseInfo", Json{{"CurrentPhase", "Y"}}),
         "TO_INVALID");
    Post("client_200", Envelope("PhaseEndAction", "TurnPhaseInfo", Json{{"CurrentPhase", "Y"}}),
         "TO_INVALID");
    Post("client_200", Envelope("PlayerTurnEndAction", "x"), "TO_OTHERS");
    // The archive request ends the server thread. It is posted last, so a completed wait means
    // that the reports before it have been handled and the fields can be read.
    Post("client_200", Envelope("GameArchiveAction", "GameArchiveAction"), "TO_INVALID");
    EXPECT_TRUE(Manager().WaitForComplete(0));
    EXPECT_EQ(Manager().mCurrTurnPlayer, &Player("200"));
    EXPECT_EQ(Manager().mPrevTurnPlayer, &Player("200"));
    EXPECT_EQ(Manager().mTurnCount, 2);
    EXPECT_EQ(Player("200").GetCurrentTurn(), "ClassicPlayerTurn");
    EXPECT_EQ(Player("200").GetCurrentPhase(), "X");
    // Both relayed player-turn actions reached the others, nothing else did.
    EXPECT_EQ(Receive(*mClients[0], 2).size(), 2u);
    EXPECT_TRUE(Receive(*mClients[1], 0).empty());
}

TEST_F(ServerHandlersTest, ReconnectFromATurnDumpRebuildsEveryHandExactly) {
    const std::string first = Player("100").GetHandCardList()[0]->GetPropertyID();
    const std::string discarded = Player("300").GetHandCardList()[0]->GetPropertyID();
    Post("client_100", Envelope("PlayerDrawCardAction", "100", Json{{"CardCount", 1}}), "TO_INVALID");
    Post("client_300", Envelope("CardDiscardAction", discarded), "TO_OTHERS");
    // Client 100 gets its drawn card and the relayed discard. Waiting for both keeps the shutdown
    // from overtaking the two requests.
    Receive(*mClients[0], 2);
    Manager().SetShutDown();
    ASSERT_TRUE(Manager().WaitForComplete(0));
    // The 4 is passed in as the turn count of the dump, and it has to reappear in the rebuilt
    // manager and in each reconnect message.
    const Json dump = ASTurnRecord::MakeTurnDump(mServer.get(), Manager().GetPlayerStatsData(), 4);
    std::map<std::string, std::vector<std::string>> hands;
    for (const std::string id : {"100", "200", "300"}) {
        // IDs are kept instead of pointers, because the rebuilt server has card objects of its
        // own. Expected are two cards for 100, one for 200 and none for 300.
        hands[id] = CardIDs(Player(id).GetHandCardList());
    }
    ASSERT_EQ(hands["100"].size(), 2u);
    EXPECT_EQ(hands["100"][0], first);
    EXPECT_TRUE(hands["300"].empty());

    // The dump read back through text, as a file would be.
    mClients.clear();
    auto rebuilt = StartServer("AS_rebuilt", Json::parse(dump.dump(2)), {"100", "200", "300"}, true);
    auto* manager = static_cast<AIServerManager*>(rebuilt->GetAIServerManager());
    EXPECT_EQ(manager->mTurnCount, 4);
    for (size_t seat = 0; seat < 3; ++seat) {
        const std::string id = std::vector<std::string>{"100", "200", "300"}[seat];
        auto delivered = Receive(*mClients[seat], 1);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0]["Action"], "ReconnectAction");
        EXPECT_EQ(delivered[0]["Content"]["CurrentTurnCount"], 4);
        // The player list keeps the seat order, so a client's own entry sits at its seat number
        // and is the one marked as owner.
        const Json& own = delivered[0]["Content"]["PlayerList"][seat];
        EXPECT_EQ(own["isOwner"], 1);
        std::vector<std::string> sent;
        for (const Json& card : own["cardList"]) {
            // Messages carry bare numbers, so the ID is put together again to compare order and
            // identity with the saved hand.
            sent.push_back("Card_" + std::to_string(card["Index"].get<int>()));
        }
        EXPECT_EQ(sent, hands[id]) << id;
    }
    // The hands were checked as sent; now the server is stopped and its own state is compared with
    // the same lists.
    manager->Abort();
    for (const std::string id : {"100", "200", "300"}) {
        EXPECT_EQ(CardIDs(manager->GetPlayerByID(id)->GetHandCardList()), hands[id]) << id;
    }
    ASPlayerBase* third = manager->GetPlayerByID("300");
    // The one card 300 discarded before the dump has to come back in its discard pile, not in its
    // hand.
    ASSERT_EQ(third->GetDiscardCardDeck().GetDiscardCardInfo().size(), 1u);
    EXPECT_EQ(third->GetDiscardCardDeck().GetDiscardCardInfo()[0].second, 1);
}

TEST_F(ServerHandlersTest, RefusedRequestsAreDroppedAndTheServerGoesOn) {
    // A move naming a card the giver does not hold is refused and dropped; the server thread still
    // handles the archive that ends it.
    Post("client_200",
         Envelope("PlayerMoveCardAction", "200",
                  Json{{"TargetPlayerID", "100"}, {"MovedCardList", Json::array({0})}}),
         "TO_OTHERS");
    Post("client_200", Envelope("GameArchiveAction", "GameArchiveAction"), "TO_INVALID");
    // The archive was posted after the refused move, so completing here proves that the thread
    // outlived the refusal.
    EXPECT_TRUE(Manager().WaitForComplete(0));
    // The move was addressed TO_OTHERS, yet 100 gets nothing: a refused request is not relayed
    // either.
    EXPECT_TRUE(Receive(*mClients[0], 0).empty());
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine::ServerTest
