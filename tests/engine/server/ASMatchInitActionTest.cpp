#include "engine/server/ASMatchInitAction.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/server/ASPlayer.h"
#include "tests/engine/server/ServerMatchSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

TEST_F(ServerMatchTest, TwoPlayerSetUpIsWrittenPerReceiver) {
    Json players =
        Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard"}, 2),
                     ClassicEntry("200", 1, false, true, {"EunuchCard", "GeneralCard", "PhysicianCard"}, 2)});
    StartServer("AS_setup2", SetUpEnvelope(players), {"100", "200"});

    const char* const humanGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":100,"playerIndex":0,"isStarter":1,"isOwner":1,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"KingCard","Level":1,"Index":0},{"Type":"QueenCard","Level":1,"Index":1}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"QueenCard_1":1,"MaidCard_1":1}},
{"playerID":200,"playerIndex":1,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"DefaultCard","Level":1,"Index":3},{"Type":"DefaultCard","Level":1,"Index":4}],
 "PlayerCardDeckInfo":{"EunuchCard_1":1,"GeneralCard_1":1,"PhysicianCard_1":1}}],
"SceneList":[]}})";
    const char* const computerGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":100,"playerIndex":0,"isStarter":1,"isOwner":0,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"DefaultCard","Level":1,"Index":0},{"Type":"DefaultCard","Level":1,"Index":1}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"QueenCard_1":1,"MaidCard_1":1}},
{"playerID":200,"playerIndex":1,"isStarter":0,"isOwner":1,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"EunuchCard","Level":1,"Index":3},{"Type":"GeneralCard","Level":1,"Index":4}],
 "PlayerCardDeckInfo":{"EunuchCard_1":1,"GeneralCard_1":1,"PhysicianCard_1":1}}],
"SceneList":[]}})";

    auto human = Receive(*mClients[0], 1);
    auto computer = Receive(*mClients[1], 1);
    ASSERT_EQ(human.size(), 1u);
    ASSERT_EQ(computer.size(), 1u);
    EXPECT_EQ(human[0], Json::parse(humanGolden)) << human[0].dump(1);
    EXPECT_EQ(computer[0], Json::parse(computerGolden)) << computer[0].dump(1);
    // Key order is part of the wire contract.
    EXPECT_EQ(human[0].dump(), Json::parse(humanGolden).dump());
}

TEST_F(ServerMatchTest, FourPlayerSetUpShowsOnlyTheReceiversHand) {
    const std::vector<std::string> ids{"11", "22", "33", "44"};
    const std::vector<std::vector<std::string>> decks{{"KingCard", "MaidCard"},
                                                      {"QueenCard", "EunuchCard"},
                                                      {"GeneralCard", "PhysicianCard"},
                                                      {"MaidCard", "KingCard"}};
    Json players = Json::array();
    for (size_t i = 0; i < ids.size(); ++i) {
        players.push_back(ClassicEntry(ids[i], static_cast<int>(i), i == 0, i != 0, decks[i], 1));
    }
    StartServer("AS_setup4", SetUpEnvelope(players), ids);

    const char* const thirdSeatGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":11,"playerIndex":0,"isStarter":1,"isOwner":0,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"MaidCard_1":1}},
{"playerID":22,"playerIndex":1,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":2}],
 "PlayerCardDeckInfo":{"QueenCard_1":1,"EunuchCard_1":1}},
{"playerID":33,"playerIndex":2,"isStarter":0,"isOwner":1,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"GeneralCard","Level":1,"Index":4}],
 "PlayerCardDeckInfo":{"GeneralCard_1":1,"PhysicianCard_1":1}},
{"playerID":44,"playerIndex":3,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":6}],
 "PlayerCardDeckInfo":{"MaidCard_1":1,"KingCard_1":1}}],
"SceneList":[]}})";

    for (size_t receiver = 0; receiver < ids.size(); ++receiver) {
        auto delivered = Receive(*mClients[receiver], 1);
        if (receiver == 2) {
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0].dump(), Json::parse(thirdSeatGolden).dump()) << delivered[0].dump(1);
        }
        ASSERT_EQ(delivered.size(), 1u);
        const Json& list = delivered[0]["Content"]["PlayerList"];
        ASSERT_EQ(list.size(), 4u);
        for (size_t seat = 0; seat < ids.size(); ++seat) {
            SCOPED_TRACE("receiver " + ids[receiver] + " seat " + ids[seat]);
            const Json& entry = list[seat];
            EXPECT_EQ(entry["playerID"], std::stoi(ids[seat]));
            EXPECT_EQ(entry["isOwner"], seat == receiver ? 1 : 0);
            ASSERT_EQ(entry["cardList"].size(), 1u);
            // The first card of each deck is pinned to the top, so it is the one dealt; its index is real.
            Json expected = {{"Type", seat == receiver ? decks[seat][0] : std::string("DefaultCard")},
                             {"Level", 1},
                             {"Index", static_cast<int>(seat * 2)}};
            EXPECT_EQ(entry["cardList"][0], expected);
            EXPECT_EQ(entry["PlayerCardDeckInfo"].size(), 2u);
        }
    }
}

TEST_F(ServerMatchTest, HideCardSwitchIsAlwaysSentOff) {
    Json players = Json::array({ClassicEntry("100", 0, true, false, {"KingCard"}, 1),
                                ClassicEntry("200", 1, false, true, {"MaidCard"}, 1)});
    auto server = StartServer("AS_hide", SetUpEnvelope(players, 1), {"100", "200"});
    EXPECT_TRUE(static_cast<AIServerManager*>(server->GetAIServerManager())->mHideCardSwitch);
    for (size_t client = 0; client < 2; ++client) {
        auto delivered = Receive(*mClients[client], 1);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0]["Content"]["HideCardSwitch"], 0);
    }
}

TEST_F(ServerMatchTest, RefusedSetUps) {
    struct Case {
        const char* name;
        std::string playerID;
        bool dropDeck;
    };
    const std::vector<Case> cases{{"non-decimal player ID", "abc", false},
                                  {"ID beyond 32 bits", "99999999999", false},
                                  {"ID with a leading zero", "0100", false},
                                  {"minus zero", "-0", false},
                                  {"missing CardDeckInfo", "100", true}};
    int serial = 0;
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        Json entry = ClassicEntry(refused.playerID, 0, true, false, {"KingCard"}, 1);
        if (refused.dropDeck) {
            entry.erase("CardDeckInfo");
        }
        const std::string id = "AS_refused" + std::to_string(serial++);
        EXPECT_THROW(StartServer(id, SetUpEnvelope(Json::array({entry})), {refused.playerID}), QVException);
    }
}

TEST_F(ServerMatchTest, CardIndicesFollowPlayerAndDeckOrder) {
    Json first = ClassicEntry("1", 0, true, false, {}, 0);
    first["CardDeckInfo"] = Json::array({{{"Type", "KingCard"}, {"Level", 1}, {"Count", 3}}});
    Json second = ClassicEntry("2", 1, false, true, {"MaidCard"}, 0);
    auto server = StartServer("AS_indices", SetUpEnvelope(Json::array({first, second})), {"1", "2"});
    AIServerManagerBase* manager = server->GetAIServerManager();
    manager->Abort();
    (void)manager;
    // Abort emptied the registry; the cards themselves stay with their players.
    auto& players = manager->GetPlayerList();
    std::vector<int> firstIndices;
    for (Cards::ICard* card : players[0]->GetRemainingCardDeck().GetCardList()) {
        firstIndices.push_back(card->GetCardCommonData().GetCardIndex());
    }
    std::sort(firstIndices.begin(), firstIndices.end());
    EXPECT_EQ(firstIndices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(players[1]->GetRemainingCardDeck().GetCardList()[0]->GetPropertyID(), "Card_3");
}

} // namespace
} // namespace GameplayEngine::ServerTest
