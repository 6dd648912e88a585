/*
 * Runs the server's match handlers against a real match and checks both the results they return
 * and the server state they change. Most tests start a server from a set-up envelope, wait for the
 * set-up copies, stop the server thread and then call ServerHandler on the test's own thread, so
 * state can be read without a race. One test leaves the thread running and sends its reports
 * through RecieveAction to see what truly reaches each client. Several reports are tried in both
 * VS and Classic mode, where the relay is alike but the effect on the server differs. The last
 * fixture loads the card and scene tables so that a set-up can build locations on the board.
 */
#include "engine/server/ASMatchEndHandlers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/cards/CardState.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASCardTurnHandlers.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASTurnRecord.h"
#include "tests/engine/server/ServerMatchSupport.h"
#include "tests/support/OfflineMatch.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// A location of a scene kind the table lacks, with a preset end-game reward, for the final-reward handler.
class RewardOnlyScene : public ASScenePileBase {
public:
    // Constructing the object with the server is enough for a handler to find it by its ID; no
    // further registration is made by the tests.
    RewardOnlyScene(const std::string& id, ASInstance* server, int32_t reward)
        : ASScenePileBase(id, "NoSuchScene", "0", Json::object(), server), mReward(reward) {}
    int32_t GetEndGameRewardHP() override { return mReward; }

private:
    int32_t mReward;
};

// Three seats dealt from pinned decks; the server thread is stopped once the set-up copies are out, so
// the test calls handlers itself, as the thread would.
//   100: King (0), Queen (1) in hand, Maid (2) in deck
//   200: General (3), Physician (4) in hand, Eunuch (5) in deck
//   300: Maid (6), Eunuch (7) in hand, King (8) in deck
class ServerMatchHandlersTest : public ServerMatchTest {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. The VS flag
    // picks the rules and also the server ID, so the two modes run under different IDs.
    void Start(bool vs) {
        // The arguments of an entry are the ID, the seat index, whether the seat starts, whether
        // it is a computer player, the deck, and how many cards are dealt into the hand. Two of
        // three cards are dealt here, which leaves one in each deck.
        Json players = Json::array(
            {ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard"}, 2),
             ClassicEntry("200", 1, false, true, {"GeneralCard", "PhysicianCard", "EunuchCard"}, 2),
             ClassicEntry("300", 2, false, true, {"MaidCard", "EunuchCard", "KingCard"}, 2)});
        Json envelope = SetUpEnvelope(players);
        envelope["Content"]["VSMode"] = vs ? 1 : 0;
        mServer = StartServer(vs ? "AS_vs_end" : "AS_classic_end", envelope, {"100", "200", "300"});
        // The set-up copy is taken off each client before the shutdown, so that the thread has
        // finished its first delivery.
        for (auto& client : mClients) {
            ASSERT_EQ(Receive(*client, 1).size(), 1u);
        }
        // The shutdown has to be requested before the wait. Only once the wait returns may a test
        // touch players and call handlers directly, since the server thread would otherwise work
        // on the same objects.
        Manager().SetShutDown();
        ASSERT_TRUE(Manager().WaitForComplete(0));
    }
    // Casts down to the concrete manager to reach members such as mCurrTurnPlayer. The cast is not
    // checked at run time, so the server must really hold an AIServerManager.
    AIServerManager& Manager() { return *static_cast<AIServerManager*>(mServer->GetAIServerManager()); }
    // The lookup result is dereferenced at once, so the ID must belong to a seat of the running
    // match.
    ASPlayerBase& Player(const std::string& id) { return *Manager().GetPlayerByID(id); }

    // Builds a new handler for every call, so whatever carries over from one call to the next
    // lives in the server and not in the handler. An empty optional and an empty list are
    // different answers, and the tests tell them apart.
    template <class Handler>
    std::optional<ServerActionSetList> Handle(const std::string& from, const Json& envelope,
                                              const std::string& to = "TO_OTHERS") {
        Handler handler(mServer.get());
        return handler.ServerHandler(ServerActionSet(from, envelope, to));
    }

    // Held by the fixture because handlers, players and cards are reached through raw pointers
    // that are good only while the server lives.
    std::shared_ptr<ASInstance> mServer;
};

// ---- Classic reveal and result ----

TEST_F(ServerMatchHandlersTest, EachClientThatReachesTheRevealGetsItsOwnRevealAndResult) {
    Start(false);
    // The turn belongs to seat 100 while the report comes from client_200. The reporter must still
    // get its answers, but must not move the server's state, which the last check confirms.
    Manager().mCurrTurnPlayer = &Player("100");
    auto results = Handle<ClassicGameStateChangeHandler>(
        "client_200",
        Envelope("ClassicGameStateChange", "ClassicGameplayManager", {{"CurrentState", "RevealStage"}}),
        "TO_INVALID");
    ASSERT_TRUE(results.has_value());
    // The order counts: the revealed hands come first and the result second, and the checks below
    // rely on these positions.
    ASSERT_EQ(results->size(), 2u);
    for (const ServerActionSet& set : *results) {
        EXPECT_EQ(set.mTo, "TO_SENDER");
        EXPECT_EQ(set.mFrom, "SERVER_MANAGER");
        EXPECT_EQ(set.GetTargetID(), "ClassicGameplayManager");
    }
    // Every hand in full, the reporting seat's own included.
    EXPECT_EQ((*results)[0].GetActionData(), Json::parse(R"({"Action":"RevealPlayerCardResultAction","Tick":0,
        "TargetID":"ClassicGameplayManager","Content":{"PlayerList":[
        {"playerID":"100","cardList":[{"Type":"KingCard","Level":1,"Index":0},{"Type":"QueenCard","Level":1,"Index":1}]},
        {"playerID":"200","cardList":[{"Type":"GeneralCard","Level":1,"Index":3},{"Type":"PhysicianCard","Level":1,"Index":4}]},
        {"playerID":"300","cardList":[{"Type":"MaidCard","Level":1,"Index":6},{"Type":"EunuchCard","Level":1,"Index":7}]}]}})"));
    // Hands score their two best cards plus the seat's HP 5 and TP 1: 10+8+5, 7+4+5, 5+2+5.
    EXPECT_EQ((*results)[1].GetActionData(), Json::parse(R"({"Action":"ClassicGameResultAction","Tick":0,
        "TargetID":"ClassicGameplayManager","Content":{"PlayerList":[
        {"playerID":"100","totalHP":23,"totalTP":1,"isWinner":1},
        {"playerID":"200","totalHP":16,"totalTP":1,"isWinner":0},
        {"playerID":"300","totalHP":12,"totalTP":1,"isWinner":0}]}})"));
    // A report from a seat that is not the current turn player leaves the server's state alone.
    EXPECT_EQ(Manager().GetCurrentGameState(), "");
}

// Unlike its neighbours this test keeps the server thread running and goes through RecieveAction,
// so it covers delivery as well as the handler.
TEST_F(ServerMatchHandlersTest, RevealReportsOfTwoClientsReachOnlyTheirSenders) {
    Json players = Json::array({ClassicEntry("100", 0, true, false, {"KingCard"}, 1),
                                ClassicEntry("200", 1, false, true, {"MaidCard"}, 1)});
    mServer = StartServer("AS_two_reveals", SetUpEnvelope(players), {"100", "200"});
    for (auto& client : mClients) {
        ASSERT_EQ(Receive(*client, 1).size(), 1u);
    }
    const Json report =
        Envelope("ClassicGameStateChange", "ClassicGameplayManager", {{"CurrentState", "RevealStage"}});
    Manager().RecieveAction("client_100", report, "TO_INVALID");
    Manager().RecieveAction("client_200", report, "TO_INVALID");
    // Each client waits for its own two messages. If the answers went to everyone, two reports
    // with two results each would leave four messages at each client.
    auto first = Receive(*mClients[0], 2);
    auto second = Receive(*mClients[1], 2);
    Manager().SetShutDown();
    ASSERT_TRUE(Manager().WaitForComplete(0));
    for (auto* received : {&first, &second}) {
        ASSERT_EQ(received->size(), 2u);
        EXPECT_EQ((*received)[0]["Action"], "RevealPlayerCardResultAction");
        EXPECT_EQ((*received)[1]["Action"], "ClassicGameResultAction");
    }
    // Read after the thread has ended, when nothing more can arrive, so an empty list proves that
    // there was no surplus message.
    EXPECT_TRUE(Receive(*mClients[0], 0).empty());
    EXPECT_TRUE(Receive(*mClients[1], 0).empty());
}

TEST_F(ServerMatchHandlersTest, OnlyTheCurrentTurnPlayerMovesTheServerStateAndNoStateButTheRevealIsAnswered) {
    Start(false);
    Manager().mCurrTurnPlayer = &Player("200");
    Manager().mPrevTurnPlayer = &Player("100");
    const Json countdown =
        Envelope("ClassicGameStateChange", "ClassicGameplayManager", {{"CurrentState", "CountdownStage"}});
    // The report of a seat that is not on turn comes first, while the state is still empty. After
    // the accepted report below, an ignored one could no longer be told from one that set the same
    // state.
    EXPECT_FALSE(Handle<ClassicGameStateChangeHandler>("client_300", countdown, "TO_INVALID").has_value());
    EXPECT_EQ(Manager().GetCurrentGameState(), "");
    EXPECT_EQ(Manager().mCountdownLastTurnPlayer, nullptr);
    EXPECT_FALSE(Handle<ClassicGameStateChangeHandler>("client_200", countdown, "TO_INVALID").has_value());
    EXPECT_EQ(Manager().GetCurrentGameState(), "CountdownStage");
    // Entering the countdown remembers the previous turn player, seat 100, and not the seat 200
    // that reported the change.
    EXPECT_EQ(Manager().mCountdownLastTurnPlayer, &Player("100"));
}

// Both seats hold the same single card and start alike, so their totals are equal. The later seat
// makes the report, which shows that reporting does not help in a tie.
TEST_F(ServerMatchHandlersTest, EqualResultsMakeOnlyTheEarlierSeatTheWinner) {
    Json players = Json::array({ClassicEntry("100", 0, true, false, {"MaidCard"}, 1),
                                ClassicEntry("200", 1, false, true, {"MaidCard"}, 1)});
    mServer = StartServer("AS_tie", SetUpEnvelope(players), {"100", "200"});
    for (auto& client : mClients) {
        ASSERT_EQ(Receive(*client, 1).size(), 1u);
    }
    Manager().SetShutDown();
    ASSERT_TRUE(Manager().WaitForComplete(0));
    auto results = Handle<ClassicGameStateChangeHandler>(
        "client_200",
        Envelope("ClassicGameStateChange", "ClassicGameplayManager", {{"CurrentState", "RevealStage"}}),
        "TO_INVALID");
    ASSERT_TRUE(results.has_value());
    const Json& list = (*results)[1].GetContentData()["PlayerList"];
    EXPECT_EQ(list[0]["isWinner"], 1);
    EXPECT_EQ(list[1]["isWinner"], 0);
    EXPECT_EQ(list[0]["totalHP"], list[1]["totalHP"]);
}

// ---- VS rewards and card states ----

TEST_F(ServerMatchHandlersTest, HitPointRewardsGoToVSPlayersOnlyAndUnclamped) {
    Start(true);
    // The cast yields null unless the VS set-up built an ASVSPlayer, so it checks the kind of
    // player as well as giving access to mHP.
    auto* vs200 = dynamic_cast<ASVSPlayer*>(&Player("200"));
    ASSERT_NE(vs200, nullptr);
    struct Case {
        const char* mAction;
        Json mContent;
        int mExpectedHP;
    };
    // Each row starts from 5 hit points: 5 + 10 = 15, 5 - 40 = -35 and 5 + 30 = 35. The negative
    // total shows that there is no floor at zero. The last row names no player, so nobody is
    // rewarded and 5 stays.
    const std::vector<Case> cases{
        {"SeizePowerAction", {{"PlayerID", "200"}, {"HPReward", 10}}, 15},
        {"SeizePowerAction", {{"PlayerID", "200"}, {"HPReward", -40}}, -35},
        {"SceneSettlementAction", {{"HPReward", 30}, {"PlayerID", "200"}, {"SceneID", "S_1"}}, 35},
        {"SceneSettlementAction", {{"HPReward", 30}, {"SceneID", "S_1"}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mAction) + " " + c.mContent.dump());
        // Set again for every row, because the handlers add to the current value and the rows
        // would otherwise build on each other.
        vs200->mHP = 5;
        const Json envelope = Envelope(c.mAction, "S_1", c.mContent);
        // The two handlers are different types but return the same optional list, so one
        // conditional can choose between them by action name.
        std::optional<ServerActionSetList> results =
            std::string(c.mAction) == "SeizePowerAction"
                ? Handle<SeizePowerActionHandler>("client_200", envelope)
                : Handle<SceneSettlementActionHandler>("client_200", envelope);
        EXPECT_EQ(vs200->mHP, c.mExpectedHP);
        ASSERT_TRUE(results.has_value());
        ASSERT_EQ(results->size(), 1u);
        EXPECT_EQ((*results)[0].GetActionData(), envelope); // relayed as it came
    }
}

// The same two rewards in Classic mode. Had either one been applied, the player would stand at 14
// instead of 5.
TEST_F(ServerMatchHandlersTest, RewardsNamingAClassicPlayerChangeNothing) {
    Start(false);
    auto* classic = dynamic_cast<ASClassicPlayer*>(&Player("200"));
    ASSERT_NE(classic, nullptr);
    Handle<SeizePowerActionHandler>(
        "client_200", Envelope("SeizePowerAction", "x", {{"PlayerID", "200"}, {"HPReward", 9}}));
    Handle<SceneSettlementActionHandler>(
        "client_200", Envelope("SceneSettlementAction", "x", {{"HPReward", 9}, {"PlayerID", "200"}}));
    EXPECT_EQ(classic->GetHP(), 5);
}

TEST_F(ServerMatchHandlersTest, FinalRewardAddsEveryNamedSceneRewardAndFailsOnUnknownOnes) {
    Start(true);
    // These two live on the stack, so they must outlast each handler call that looks them up by
    // ID. They are destroyed at the end of the test, before the fixture lets go of the server.
    RewardOnlyScene palace("PalaceScene_0", mServer.get(), 30);
    RewardOnlyScene garden("GardenScene_0", mServer.get(), 20);
    const Json report = Envelope(
        "VSSceneFinalRewardAction", "VSGameplayManager",
        {{"PlayerList",
          Json::array({{{"PlayerID", "200"},
                        {"SceneRewardList", Json::array({{{"ID", "PalaceScene_0"}, {"Value", 30}},
                                                         {{"ID", "GardenScene_0"}, {"Value", 20}}})}}})}});
    auto results = Handle<VSSceneFinalRewardActionHandler>("client_100", report);
    // 5 hit points at the start plus 30 and 20 from the two named scenes give 55.
    EXPECT_EQ(dynamic_cast<ASVSPlayer&>(Player("200")).mHP, 55);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ((*results)[0].GetActionData(), report);

    // Each broken report is a fresh copy of the good one with a single ID changed, so an exception
    // can only be due to that ID.
    Json unknownScene = report;
    unknownScene["Content"]["PlayerList"][0]["SceneRewardList"] = Json::array({{{"ID", "NoScene"}}});
    EXPECT_THROW(Handle<VSSceneFinalRewardActionHandler>("client_100", unknownScene), QVException);
    Json unknownPlayer = report;
    unknownPlayer["Content"]["PlayerList"][0]["PlayerID"] = "999";
    EXPECT_THROW(Handle<VSSceneFinalRewardActionHandler>("client_100", unknownPlayer), QVException);
    QVExceptionWorker::RestException();
}

TEST_F(ServerMatchHandlersTest, CardStateResetReachesTheVSPlayersHandOnly) {
    for (const bool vs : {true, false}) {
        SCOPED_TRACE(vs ? "VS" : "Classic");
        Start(vs);
        // A raw pointer into the player's hand, good only until the server is deleted at the end
        // of this pass.
        Cards::ICard* held = Player("100").GetHandCardList()[0];
        // The state is tied to the same reset point that the report below names; the reset is
        // selected by that point.
        held->AddCardState(Cards::CardState::Frozen, Cards::CardStateResetPoint::YourTurnEnd, 0);
        auto results = Handle<ResetPlayerCardStateActionHandler>(
            "client_100",
            Envelope("ResetPlayerCardStateAction", "VSGameplayManager",
                     {{"TargetPlayerID", "100"},
                      {"StateResetPoint", static_cast<int>(Cards::CardStateResetPoint::YourTurnEnd)}}),
            "TO_INVALID");
        ASSERT_TRUE(results.has_value());
        EXPECT_TRUE(results->empty()); // a server-only report is never relayed
        // In VS mode the state is cleared; in Classic mode the report changes nothing and the card
        // stays frozen.
        EXPECT_EQ(held->HasState(Cards::CardState::Frozen), !vs);
        // Ends this pass so that the next Start begins afresh. The ID is read from mServer before
        // the pointer is dropped, and the client list is emptied because Start waits for a set-up
        // copy from every client in it.
        InstanceManager::DeleteASInstance(mServer->GetID());
        mServer.reset();
        mClients.clear();
    }
}

TEST_F(ServerMatchHandlersTest, PileMovesAreMirroredInVSAndOnlyRelayedInClassic) {
    for (const bool vs : {true, false}) {
        SCOPED_TRACE(vs ? "VS" : "Classic");
        Start(vs);
        // The envelope's target is the pile the card leaves, and the pile it goes to stands in the
        // content. The card is the King that was dealt with index 0.
        const Json move = Envelope(
            "CardPileMoveAction", "HandCardPile_100",
            {{"MoveInfoList",
              Json::array(
                  {{{"TargetPile", "DiscardPile_100"},
                    {"CardList", Json::array({{{"Type", "KingCard"}, {"Level", 1}, {"Index", 0}}})}}})}});
        auto results = Handle<CardPileMoveActionHanlder>("client_100", move);
        ASSERT_TRUE(results.has_value());
        ASSERT_EQ(results->size(), 1u);
        EXPECT_EQ((*results)[0].GetActionData(), move);
        // In VS mode the King leaves the hand, 2 to 1, and arrives on the discard pile, 0 to 1. In
        // Classic mode the server's own piles keep 2 and 0 although the move is relayed just the
        // same.
        EXPECT_EQ(Player("100").GetHandCardCount(), vs ? 1 : 2);
        EXPECT_EQ(Player("100").GetDiscardCardDeck().GetCardList().size(), vs ? 1u : 0u);
        InstanceManager::DeleteASInstance(mServer->GetID());
        mServer.reset();
        mClients.clear();
    }
}

// ---- VS locations on the server ----

// The shipped tables: VS cards, the scene table and the scenes' skills.
class ServerScenePileTest : public ServerMatchTest {
protected:
    void SetUp() override {
        ServerMatchTest::SetUp();
        mTables =
            std::make_unique<PalaceTest::OfflineMatchTables>(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
        // The scene table is static and outlives a single test, so it is loaded only when no
        // earlier test has done so.
        if (!SceneInfoReader::IsInited()) {
            SceneInfoReader::InitStaticSceneInfo(ClientServices::LoadRequiredTextFile("csv/SceneInfo.csv"));
        }
    }
    // Undoes the set-up in reverse order, so the base fixture is torn down while the card tables
    // are still loaded.
    void TearDown() override {
        ServerMatchTest::TearDown();
        mTables.reset();
    }
    std::unique_ptr<PalaceTest::OfflineMatchTables> mTables;
};

TEST_F(ServerScenePileTest, AVSSetUpBuildsItsLocationsAndTheFinalRewardComesFromTheirSkills) {
    Json players = Json::array({ClassicEntry("100", 0, true, false, {"VSKingCard", "VSQueenCard"}, 1),
                                ClassicEntry("200", 1, false, true, {"VSBaronCard", "VSMayorCard"}, 1)});
    Json envelope = SetUpEnvelope(players);
    envelope["Content"]["VSMode"] = 1;
    // The first location already holds a card of player 200, with an index given by the set-up.
    // The checks below follow that card by its index, 50.
    envelope["Content"]["SceneList"] = Json::array(
        {{{"Type", "Court"},
          {"Owner", "0"},
          {"PlayerList",
           Json::array(
               {{{"playerID", "200"},
                 {"CardList", Json::array({{{"Type", "VSBaronCard"}, {"Level", 1}, {"Index", 50}}})}}})}},
         {{"Type", "HallOfHarmony"}, {"Owner", "0"}, {"PlayerList", ""}}});
    auto server = StartServer("AS_scenes", envelope, {"100", "200"});
    // Both copies are taken before the shutdown. The elements of a braced list are evaluated from
    // left to right, so client 0 is read first.
    std::vector<std::vector<Json>> delivered{Receive(*mClients[0], 1), Receive(*mClients[1], 1)};
    auto* manager = static_cast<AIServerManager*>(server->GetAIServerManager());
    manager->SetShutDown();
    ASSERT_TRUE(manager->WaitForComplete(0));

    ASSERT_EQ(manager->GetScenePiles().size(), 2u);
    // Locations and cards are registered as components under names: a Court with owner 0 is found
    // as "Court_0", and the card with index 50 as "Card_50".
    auto* court =
        dynamic_cast<ASScenePileBase*>(server->GetASComponentDict().GetRegisteredComponent("Court_0"));
    ASSERT_NE(court, nullptr);
    ASSERT_TRUE(server->GetASComponentDict().Contains("HallOfHarmony_0"));
    auto* placed = dynamic_cast<ASCardBase*>(server->GetASComponentDict().GetRegisteredComponent("Card_50"));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetASOwner(), manager->GetPlayerByID("200"));
    // The lists hold pointers, so this compares identity: the location must refer to the very card
    // that is registered, not to an equal copy of it.
    EXPECT_EQ(court->GetPlayerCardsOnScene(manager->GetPlayerByID("200")),
              std::vector<Cards::ICard*>{placed});
    EXPECT_TRUE(court->GetPlayerCardsOnScene(manager->GetPlayerByID("100")).empty());

    // The board is public: every seat's copy carries the same locations, the placed card included.
    const Json scenes = Json::array({court->ToJsonData(), manager->GetScenePiles()[1]->ToJsonData()});
    for (const auto& copy : delivered) {
        ASSERT_EQ(copy.size(), 1u);
        EXPECT_EQ(copy[0]["Content"]["SceneList"], scenes);
    }
    EXPECT_EQ(manager->GetPlayerStatsData()["SceneList"].size(), 2u);

    // Court rewards 15 and the Hall of Harmony 20 at the end.
    auto* vs200 = dynamic_cast<ASVSPlayer*>(manager->GetPlayerByID("200"));
    // Compares against the value before the call, so the check depends only on the two rewards, 15
    // + 20 = 35.
    const int before = vs200->mHP;
    VSSceneFinalRewardActionHandler handler(server.get());
    // The scenes are named by ID without any reward value, so the amounts can only come from the
    // locations the server built.
    handler.ServerHandler(ServerActionSet(
        "client_100",
        Envelope("VSSceneFinalRewardAction", "VSGameplayManager",
                 {{"PlayerList",
                   Json::array({{{"PlayerID", "200"},
                                 {"SceneRewardList",
                                  Json::array({{{"ID", "Court_0"}}, {{"ID", "HallOfHarmony_0"}}})}}})}}),
        "TO_OTHERS"));
    EXPECT_EQ(vs200->mHP, before + 35);

    // A card state on the board is reset with the player's hand.
    placed->AddCardState(Cards::CardState::Frozen, Cards::CardStateResetPoint::YourTurnEnd, 0);
    // Calls the manager directly, without the handler. The earlier reset test covers a card in
    // hand; this one covers a card lying on a location.
    manager->ResetPlayerCardState(*vs200, Cards::CardStateResetPoint::YourTurnEnd);
    EXPECT_FALSE(placed->HasState(Cards::CardState::Frozen));
}

} // namespace
} // namespace GameplayEngine::ServerTest
