/*
 * Checks what a starting server makes of a set-up envelope: the copy each seat receives, the
 * numbering and order of the cards, and the refusal of bad content. A typical test composes player
 * entries, calls StartServer and compares the copies read with Receive against the cards the
 * server really holds. Small helpers turn both sides into the same shape, and indices are blanked
 * before a copy is held against fixed text because they are random. Later tests separate the
 * server's own card generator from the seed the seats get, feed faulty content to
 * CheckSetUpContent and to a server start, and fill a deck from the client services.
 */
#include "engine/server/ASMatchInitAction.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASPlayer.h"
#include "tests/engine/server/ServerMatchSupport.h"
#include "tests/support/FakeClientServices.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// The "Index" of every card of a delivered set-up's card lists, each replaced by 0 so that the rest can
// be held against a golden text: the numbering is a random order the goldens cannot know.
std::vector<std::vector<int>> TakeIndices(Json& setUp) {
    // Changes the document it is given, so a caller that still needs the real indices must pass a
    // copy.
    std::vector<std::vector<int>> indices;
    for (Json& entry : setUp["Content"]["PlayerList"]) {
        // Adds a row even for a seat without cards, so that the outer position remains the seat's
        // position.
        indices.emplace_back();
        for (Json& card : entry["cardList"]) {
            indices.back().push_back(card["Index"].get<int>());
            card["Index"] = 0;
        }
    }
    return indices;
}

// The index of each hand card of each server player, in hand order.
std::vector<std::vector<int>> ServerHandIndices(ASInstance& server) {
    // Has the same shape as the result of TakeIndices, one row per player in hand order, so the
    // two can be compared directly.
    std::vector<std::vector<int>> indices;
    for (const auto& player : server.GetAIServerManager()->GetPlayerList()) {
        indices.emplace_back();
        for (Cards::ICard* card : player->GetHandCardList()) {
            indices.back().push_back(card->GetCardCommonData().GetCardIndex());
        }
    }
    return indices;
}

// Every card of a server, by index: its class.
std::map<int, std::string> ServerCardClasses(ASInstance& server) {
    // Keyed by index, so two cards sharing an index would collapse into one entry. Tests use this:
    // the map is as large as the number of cards only if no index is used twice.
    std::map<int, std::string> classes;
    for (const auto& player : server.GetAIServerManager()->GetPlayerList()) {
        for (Cards::ICard* card : player->GetHandCardList()) {
            classes[card->GetCardCommonData().GetCardIndex()] = card->GetRealType();
        }
        // Hand and remaining deck together make up a player's cards at this point, as the match
        // has only just been set up.
        for (Cards::ICard* card : player->GetRemainingCardDeck().GetCardList()) {
            classes[card->GetCardCommonData().GetCardIndex()] = card->GetRealType();
        }
    }
    return classes;
}

TEST_F(ServerMatchTest, TwoPlayerSetUpIsWrittenPerReceiver) {
    Json players =
        Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard"}, 2),
                     ClassicEntry("200", 1, false, true, {"EunuchCard", "GeneralCard", "PhysicianCard"}, 2)});
    // Each seat is dealt the first two cards of its deck, and the third stays in the deck.
    auto server = StartServer("AS_setup2", SetUpEnvelope(players), {"100", "200"});

    // The copy for seat 100. Its own cards are named and "isOwner" is set on its own entry, while
    // the other hand shows "DefaultCard" in every place. The deck summary is open for both seats:
    // "KingCard_1":1 means one King of level 1. Player IDs go out as numbers although the set-up
    // gives them as text.
    const char* const humanGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":100,"playerIndex":0,"isStarter":1,"isOwner":1,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"KingCard","Level":1,"Index":0},{"Type":"QueenCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"QueenCard_1":1,"MaidCard_1":1}},
{"playerID":200,"playerIndex":1,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"DefaultCard","Level":1,"Index":0},{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"EunuchCard_1":1,"GeneralCard_1":1,"PhysicianCard_1":1}}],
"SceneList":[]}})";
    // The copy for seat 200 mirrors the other: the same match data, with the owner mark and the
    // visible hand swapped.
    const char* const computerGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":100,"playerIndex":0,"isStarter":1,"isOwner":0,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"DefaultCard","Level":1,"Index":0},{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"QueenCard_1":1,"MaidCard_1":1}},
{"playerID":200,"playerIndex":1,"isStarter":0,"isOwner":1,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,
 "cardList":[{"Type":"EunuchCard","Level":1,"Index":0},{"Type":"GeneralCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"EunuchCard_1":1,"GeneralCard_1":1,"PhysicianCard_1":1}}],
"SceneList":[]}})";

    auto human = Receive(*mClients[0], 1);
    auto computer = Receive(*mClients[1], 1);
    ASSERT_EQ(human.size(), 1u);
    ASSERT_EQ(computer.size(), 1u);
    // Both copies name the server's real indices, hidden cards included, so later moves can name them.
    const auto serverHands = ServerHandIndices(*server);
    // This has to run before the comparison with the fixed text, because it also sets the indices
    // in the copy to 0, as the text has them.
    EXPECT_EQ(TakeIndices(human[0]), serverHands);
    EXPECT_EQ(TakeIndices(computer[0]), serverHands);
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
        // Seat 0 is both the starter and the only human player; the other three are computer
        // players. Every seat is dealt one of its two cards.
        players.push_back(ClassicEntry(ids[i], static_cast<int>(i), i == 0, i != 0, decks[i], 1));
    }
    auto server = StartServer("AS_setup4", SetUpEnvelope(players), ids);
    const auto serverHands = ServerHandIndices(*server);

    const char* const thirdSeatGolden =
        R"({"Action":"MatchInitAction","Tick":-1,"TargetID":"ClassicGameplayManager",
"Content":{"CardDeck":1,"HideCardSwitch":0,"ComboSwitch":1,"RandSeed":11,"SeperatedDeckSwitch":1,"VSMode":0,
"PlayerList":[
{"playerID":11,"playerIndex":0,"isStarter":1,"isOwner":0,"isAI":0,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"KingCard_1":1,"MaidCard_1":1}},
{"playerID":22,"playerIndex":1,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"QueenCard_1":1,"EunuchCard_1":1}},
{"playerID":33,"playerIndex":2,"isStarter":0,"isOwner":1,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"GeneralCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"GeneralCard_1":1,"PhysicianCard_1":1}},
{"playerID":44,"playerIndex":3,"isStarter":0,"isOwner":0,"isAI":1,"AIProperty":{"Difficulty":0.5,"Personality":0.5},
 "startHP":5,"startVP":2,"startTP":1,"cardList":[{"Type":"DefaultCard","Level":1,"Index":0}],
 "PlayerCardDeckInfo":{"MaidCard_1":1,"KingCard_1":1}}],
"SceneList":[]}})";

    for (size_t receiver = 0; receiver < ids.size(); ++receiver) {
        auto delivered = Receive(*mClients[receiver], 1);
        // One whole copy is held against fixed text, that of the third seat. The loop below checks
        // the hidden and visible hands for all four receivers.
        if (receiver == 2) {
            ASSERT_EQ(delivered.size(), 1u);
            // A copy, because TakeIndices overwrites the indices and the seat loop still compares
            // the real ones in delivered[0].
            Json stripped = delivered[0];
            TakeIndices(stripped);
            EXPECT_EQ(stripped.dump(), Json::parse(thirdSeatGolden).dump()) << delivered[0].dump(1);
        }
        ASSERT_EQ(delivered.size(), 1u);
        const Json& list = delivered[0]["Content"]["PlayerList"];
        ASSERT_EQ(list.size(), 4u);
        for (size_t seat = 0; seat < ids.size(); ++seat) {
            SCOPED_TRACE("receiver " + ids[receiver] + " seat " + ids[seat]);
            const Json& entry = list[seat];
            EXPECT_EQ(entry["playerID"], std::stoi(ids[seat]));
            // Exactly one entry in each copy is marked, the receiver's own. Over the four
            // receivers this gives sixteen pairs of receiver and seat.
            EXPECT_EQ(entry["isOwner"], seat == receiver ? 1 : 0);
            ASSERT_EQ(entry["cardList"].size(), 1u);
            // The first card of each deck is pinned to the top, so it is the one dealt; its index is real.
            Json expected = {{"Type", seat == receiver ? decks[seat][0] : std::string("DefaultCard")},
                             {"Level", 1},
                             {"Index", serverHands[seat][0]}};
            EXPECT_EQ(entry["cardList"][0], expected);
            EXPECT_EQ(entry["PlayerCardDeckInfo"].size(), 2u);
        }
    }
}

// The set-up turns the switch on with the second argument of SetUpEnvelope. The server keeps it,
// but the copies carry 0.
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
    // A case is a single seat with either an ID that cannot be used or, with dropDeck set, a valid
    // ID and no deck.
    struct Case {
        const char* name;
        std::string playerID;
        bool dropDeck;
    };
    // IDs are sent to the seats as numbers, so the text must be the exact decimal form of a 32-bit
    // value. "0100" would come out as 100 and "-0" as 0, which no longer match the text, and
    // 99999999999 is larger than 2147483647.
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
        // A new server ID for each case, so that a refusal cannot be caused by an ID used before.
        const std::string id = "AS_refused" + std::to_string(serial++);
        EXPECT_THROW(StartServer(id, SetUpEnvelope(Json::array({entry})), {refused.playerID}), QVException);
    }
}

// A card's index must say nothing about its class: the indices are a random order of all the set-up's
// cards, drawn by the server's own generator, never by the "RandSeed" every seat receives.
TEST_F(ServerMatchTest, CardIndicesAreARandomOrderOfAllCardsThatTheSeatsSeedDoesNotDecide) {
    SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,0\n");
    // The deck written by the helper is replaced by one entry that counts three Kings. With one
    // Maid in the other deck there are four cards, and no hand is dealt, so they all lie in the
    // remaining decks.
    Json first = ClassicEntry("1", 0, true, false, {}, 0);
    first["CardDeckInfo"] = Json::array({{{"Type", "KingCard"}, {"Level", 1}, {"Count", 3}}});
    Json second = ClassicEntry("2", 1, false, true, {"MaidCard"}, 0);
    const Json envelope = SetUpEnvelope(Json::array({first, second}));
    std::set<int> maidIndices;
    for (int start = 0; start < 12; ++start) {
        auto server = StartServer("AS_indices" + std::to_string(start), envelope, {"1", "2"});
        const std::map<int, std::string> classes = ServerCardClasses(*server);
        // Four entries mean four different indices. With 0 as the lowest and 3 as the highest they
        // must be exactly 0, 1, 2 and 3, with no gap.
        ASSERT_EQ(classes.size(), 4u);
        EXPECT_EQ(classes.begin()->first, 0);
        EXPECT_EQ(classes.rbegin()->first, 3);
        for (const auto& [index, type] : classes) {
            if (type == "MaidCard") {
                maidIndices.insert(index);
            }
        }
        for (size_t client = 0; client < 2; ++client) {
            // The client list grows by two with each start, so the newest pair stands at its end.
            // On the third start it holds six clients, and this picks 4 and 5.
            auto delivered = Receive(*mClients[mClients.size() - 2 + client], 1);
            ASSERT_EQ(delivered.size(), 1u);
            // The seats' own seed is the set-up's, unchanged, in every copy.
            EXPECT_EQ(delivered[0]["Content"]["RandSeed"], 11);
        }
        // Stops this server before the next one is started, once its cards and both copies have
        // been read.
        server->GetAIServerManager()->Abort();
    }
    // The same content and seed twelve times: the maid, the last card of the last deck entry, does not
    // keep the last index (twelve times in a row by chance: 1 in 4^11).
    EXPECT_GT(maidIndices.size(), 1u);
}

TEST_F(ServerMatchTest, TheDeckSeedOverrideRepeatsTheDealAndIsNotTheSeatsSeed) {
    // Six different kinds per seat, so a change in the order is visible; with repeated kinds two
    // different orders could look the same.
    const std::vector<std::string> kinds{"KingCard",   "QueenCard",   "MaidCard",
                                         "EunuchCard", "GeneralCard", "PhysicianCard"};
    auto entry = [&](const std::string& id, int index) {
        Json player = ClassicEntry(id, index, index == 0, index != 0, kinds, 2);
        // The helper pins the deck order. An empty order lifts that, so the position of the cards
        // is left to the server's generator.
        player["CardDeckOrder"] = Json::array();
        return player;
    };
    SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,0\n");
    const Json envelope = SetUpEnvelope(Json::array({entry("1", 0), entry("2", 1)}));
    // Starts a server and records its whole deal: for each player the hand and then the remaining
    // deck, as pairs of index and class. Two equal results therefore agree in numbering, in order
    // and in who holds what, over all twelve cards.
    auto dealOf = [&](const std::string& serverID) {
        auto server = StartServer(serverID, envelope, {"1", "2"});
        std::vector<std::pair<int, std::string>> deal;
        for (const auto& player : server->GetAIServerManager()->GetPlayerList()) {
            for (Cards::ICard* card : player->GetHandCardList()) {
                deal.emplace_back(card->GetCardCommonData().GetCardIndex(), card->GetRealType());
            }
            for (Cards::ICard* card : player->GetRemainingCardDeck().GetCardList()) {
                deal.emplace_back(card->GetCardCommonData().GetCardIndex(), card->GetRealType());
            }
        }
        server->GetAIServerManager()->Abort();
        return deal;
    };
    // The value equals the "RandSeed" of the envelope, 11. The later starts keep that seed and
    // drop only the override, so a different deal there shows that the seats' seed does not drive
    // the cards.
    SettingsReader::AddExtraSettings("OVERRIDE_DECK_SEED,11\n");
    const auto fixed = dealOf("AS_deal_a");
    EXPECT_EQ(dealOf("AS_deal_b"), fixed);
    SettingsReader::CleanExtraSettings();
    // Cleaning removed every extra setting, not only the override, so this one has to be added
    // again to keep the remaining starts comparable.
    SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,0\n");
    // Without the override every set-up draws its own generator: among a few starts with the same seed at
    // least one deals otherwise.
    bool differs = false;
    // Stops at the first deal that differs, so four starts are the limit and not the usual number.
    for (int start = 0; start < 4 && !differs; ++start) {
        differs = dealOf("AS_deal_free" + std::to_string(start)) != fixed;
    }
    EXPECT_TRUE(differs);
}

// One way to spoil a valid set-up, and the fault it must lead to.
struct SetUpFaultCase {
    const char* mName;
    // Edits the envelope's content in place, and is given a content that is valid up to then.
    std::function<void(Json& content)> mBreak;
    // The path of the faulty value from the content downwards, with list positions counted from 0:
    // "/PlayerList/1/startHP" is the second player's.
    const char* mPointer;
    // A part of the message that must appear; the rest of the wording is left open.
    const char* mPiece;
};

// Every number a set-up gives stays within the rules' range, and every card it names is in the card
// table, before anything is built; the fault names where it is.
TEST_F(ServerMatchTest, ASetUpOutsideTheRulesIsRefusedNamingWhere) {
    // The numbers separate two kinds of fault. 2147483647 still fits 32 bits and is refused by the
    // range of its field, while 4294967296 is 2 to the power of 32, which a plain conversion to 32
    // bits would turn into 0. A hand of 4 is an ordinary number and fails only against the deck of
    // 3 cards.
    const std::vector<SetUpFaultCase> cases{
        {"empty player list", [](Json& c) { c["PlayerList"] = Json::array(); }, "/PlayerList", "no player"},
        {"hit points beyond the range", [](Json& c) { c["PlayerList"][1]["startHP"] = 2147483647; },
         "/PlayerList/1/startHP", "must lie from 0 to 100000, got 2147483647"},
        {"negative points", [](Json& c) { c["PlayerList"][0]["startTP"] = -1; }, "/PlayerList/0/startTP",
         "got -1"},
        {"text count", [](Json& c) { c["PlayerList"][0]["CardDeckInfo"][0]["Count"] = "2"; },
         "/PlayerList/0/CardDeckInfo/0/Count", "whole number that fits 32 bits, got \"2\""},
        {"count over 32 bits", [](Json& c) { c["PlayerList"][0]["CardDeckInfo"][0]["Count"] = 4294967296LL; },
         "/PlayerList/0/CardDeckInfo/0/Count", "fits 32 bits"},
        {"negative count", [](Json& c) { c["PlayerList"][0]["CardDeckInfo"][1]["Count"] = -3; },
         "/PlayerList/0/CardDeckInfo/1/Count", "got -3"},
        {"level outside the table", [](Json& c) { c["PlayerList"][0]["CardDeckInfo"][0]["Level"] = 9; },
         "/PlayerList/0/CardDeckInfo/0/Level", "no KingCard at level 9"},
        {"unknown card in the deck order",
         [](Json& c) { c["PlayerList"][1]["CardDeckOrder"][0]["Type"] = "JokerCard"; },
         "/PlayerList/1/CardDeckOrder/0/Type", "JokerCard"},
        {"deck order slot beyond the deck",
         [](Json& c) { c["PlayerList"][1]["CardDeckOrder"][0]["Slot"] = 7; },
         "/PlayerList/1/CardDeckOrder/0/Slot", "got 7"},
        {"duplicated player ID", [](Json& c) { c["PlayerList"][1]["playerID"] = "100"; },
         "/PlayerList/1/playerID", "given twice"},
        {"duplicated player index", [](Json& c) { c["PlayerList"][1]["playerIndex"] = 0; },
         "/PlayerList/1/playerIndex", "given twice"},
        {"hand larger than the deck", [](Json& c) { c["PlayerList"][0]["StartHandCount"] = 4; },
         "/PlayerList/0/StartHandCount", "more than the deck's 3 cards"},
        {"absurd hand", [](Json& c) { c["PlayerList"][0]["StartHandCount"] = 2147483647; },
         "/PlayerList/0/StartHandCount", "got 2147483647"},
    };
    // The base for every case is valid on its own: two seats with three cards each and a hand of
    // two. Slots, counts and hand sizes in the cases are to be read against these decks.
    const Json players =
        Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "QueenCard", "MaidCard"}, 2),
                     ClassicEntry("200", 1, false, true, {"EunuchCard", "GeneralCard", "PhysicianCard"}, 2)});
    int serial = 0;
    for (const SetUpFaultCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Built anew for every case, so the damage of one never reaches the next and each fault
        // has a single cause.
        Json envelope = SetUpEnvelope(players);
        c.mBreak(envelope["Content"]);
        const auto fault = Actions::ASMatchInitAction::CheckSetUpContent(envelope["Content"], false);
        // Stops the test if no fault is reported, since the optional is dereferenced next.
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->mPointer, c.mPointer);
        EXPECT_NE(fault->mMessage.find(c.mPiece), std::string::npos) << fault->mMessage;
        // The server start refuses it with the same words.
        const std::string id = "AS_fault" + std::to_string(serial++);
        // The exception's text puts "Content" in front of the same path, for example
        // "Content/PlayerList/1/startHP".
        try {
            StartServer(id, envelope, {"100", "200"});
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "the set-up was accepted";
        } catch (const QVException& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("Content") + c.mPointer), std::string::npos)
                << error.what();
        }
    }
    // The untouched base passes the check, so the faults above come from the edits and not from
    // the base.
    EXPECT_FALSE(Actions::ASMatchInitAction::CheckSetUpContent(SetUpEnvelope(players)["Content"], false));
}

// A guide battle's human deck names the signed-in player's collection with a placeholder entry: the
// collection the client services give takes its place, at its position; a computer player's placeholder
// and one without a valid collection deal nothing, and the rest of the deck is dealt as written.
TEST_F(ServerMatchTest, TheHumansCollectionPlaceholderIsFilledFromTheClientServices) {
    // The flags say whose deck holds the placeholder, and the two maps give how many cards of each
    // class each player must end up with.
    struct Case {
        const char* mName;
        // An empty optional stands for client services that have no collection to give; a text may
        // still be malformed or not be a list.
        std::optional<std::string> mCollection;
        bool mHumanHoldsPlaceholder;
        bool mComputerHoldsPlaceholder;
        std::map<std::string, int> mHumanDeck;
        std::map<std::string, int> mComputerDeck;
    };
    const std::string queens =
        R"([{"Type":"QueenCard","Level":1,"Count":2},{"Type":"MaidCard","Level":1,"Count":1}])";
    // In the first case the King of the deck is joined by two Queens and a Maid, four cards in
    // all. In the three cases after it the collection is unusable, so the placeholder adds nothing
    // and the King alone is dealt. In the last case the collection is good, but the placeholder
    // stands in the computer's deck and stays without effect.
    const std::vector<Case> cases = {
        {"filled",
         queens,
         true,
         false,
         {{"KingCard", 1}, {"QueenCard", 2}, {"MaidCard", 1}},
         {{"EunuchCard", 1}}},
        {"no collection", std::nullopt, true, false, {{"KingCard", 1}}, {{"EunuchCard", 1}}},
        {"malformed collection",
         std::string("{\"Type\":"),
         true,
         false,
         {{"KingCard", 1}},
         {{"EunuchCard", 1}}},
        {"not a list",
         std::string(R"({"Type":"QueenCard"})"),
         true,
         false,
         {{"KingCard", 1}},
         {{"EunuchCard", 1}}},
        {"computer's placeholder", queens, false, true, {{"KingCard", 1}}, {{"EunuchCard", 1}}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto services = std::make_shared<PalaceTest::FakeClientServices>();
        services->SetPlayerCardCollection(c.mCollection);
        // Must be in place before the server starts, because the collection is asked for while the
        // set-up is read. It lasts until the end of this pass, so each case sees only its own
        // collection.
        PalaceTest::ScopedClientServices installed(services);

        Json human = ClassicEntry("100", 0, true, false, {"KingCard"}, 1);
        Json computer = ClassicEntry("200", 1, false, true, {"EunuchCard"}, 1);
        // Unlike an ordinary deck entry it has no type, level or count, only this key.
        const Json placeholder = {{"PLAYER_CARD_COLLECTION", 1}};
        if (c.mHumanHoldsPlaceholder) {
            // Put in front of the King, so the set-up must go on to the entries that follow a
            // placeholder.
            human["CardDeckInfo"].insert(human["CardDeckInfo"].begin(), placeholder);
        }
        if (c.mComputerHoldsPlaceholder) {
            computer["CardDeckInfo"].push_back(placeholder);
        }
        auto server = StartServer("AS_collection" + std::to_string(serial++),
                                  SetUpEnvelope(Json::array({human, computer})), {"100", "200"});
        ASSERT_NE(server, nullptr);

        // Counts cards by class over hand and remaining deck together, so the outcome does not
        // depend on which card was dealt into the hand.
        std::vector<std::map<std::string, int>> dealt;
        for (const auto& player : server->GetAIServerManager()->GetPlayerList()) {
            dealt.emplace_back();
            for (Cards::ICard* card : player->GetHandCardList()) {
                ++dealt.back()[card->GetRealType()];
            }
            for (Cards::ICard* card : player->GetRemainingCardDeck().GetCardList()) {
                ++dealt.back()[card->GetRealType()];
            }
        }
        ASSERT_EQ(dealt.size(), 2u);
        EXPECT_EQ(dealt[0], c.mHumanDeck);
        EXPECT_EQ(dealt[1], c.mComputerDeck);
        // Every card has its own index, the collection's included.
        EXPECT_EQ(ServerCardClasses(*server).size(), [&] {
            size_t total = 0;
            for (const auto& deck : dealt) {
                for (const auto& [kind, count] : deck) {
                    total += static_cast<size_t>(count);
                }
            }
            return total;
        }());
    }
}

} // namespace
} // namespace GameplayEngine::ServerTest
