/*
 * Checks how the server's skill handlers change a match and what each client hears of it. Most
 * tests start a server from a list of seats, feed it one envelope through Digest, and then compare
 * hit points, hands, discard piles and the messages delivered to each client. Requests such as
 * Behead, Inspect and Rectify are answered with a result the server works out, while reports sent
 * with "TO_OTHERS" are applied where needed and relayed to everyone but the sender. Two further
 * fixtures cover a VS board whose handler is called directly and a server running on its own
 * thread. The last test pins the list of registered handlers.
 */
#include "engine/server/ASSkillHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cards/CardState.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/server/ASSkillResultActions.h"
#include "tests/engine/server/ASSkillTestSupport.h"
#include "tests/engine/server/ServerMatchSupport.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OfflineMatch.h"

namespace GameplayEngine::ServerSkillTest {
namespace {

// Three Classic seats:
//   100: Eunuch (Card_0), Queen (Card_1), Physician (Card_2)
//   200: Eunuch (Card_3), General (Card_4), King (Card_5), Physician (Card_6), Maid (Card_7), Maid (Card_8)
//   300: Queen (Card_9), General (Card_10)
Json ClassicSeats(int hp100 = 20, int hp200 = 20, int hp300 = 20) {
    // Card IDs run on from seat to seat, so changing one seat's list renumbers the cards of the
    // seats after it and breaks the IDs used throughout the tests. The number after each list
    // equals its length, and the whole list starts in the hand: 200 begins with six cards.
    return Json::array(
        {SeatEntry("100", 0, {"EunuchCard", "QueenCard", "PhysicianCard"}, 3, hp100),
         SeatEntry("200", 1,
                   {"EunuchCard", "GeneralCard", "KingCard", "PhysicianCard", "MaidCard", "MaidCard"}, 6,
                   hp200),
         SeatEntry("300", 2, {"QueenCard", "GeneralCard"}, 2, hp300)});
}

Json BeheadContent(const std::string& targetCard, const std::string& sourceCard = "Card_0") {
    // Seat 100 acts against seat 200 in every use. Inspect requests carry the same four fields, so
    // the inspect tests build their content here too. The default source, Card_0, is 100's Eunuch.
    return Json{{"SourceCardID", sourceCard},
                {"TargetCardID", targetCard},
                {"SourcePlayerID", "100"},
                {"TargetPlayerID", "200"}};
}

class ASSkillHandlersTest : public ASSkillServerTest {
protected:
    // Returns one entry for each Classic seat, so comparing the whole map also catches a change to
    // a seat that the skill should not touch. Players of another kind fail the cast and are left
    // out.
    std::map<std::string, int> AllHP() {
        std::map<std::string, int> hp;
        for (const auto& player : Manager().GetPlayerList()) {
            if (auto* classic = dynamic_cast<ASClassicPlayer*>(player.get())) {
                hp[player->GetID()] = classic->GetHP();
            }
        }
        return hp;
    }
    // How many cards of a kind the discard pile's counts hold: a card moved into it twice counts twice.
    int DiscardedOfKind(const std::string& playerID, const std::string& kind) {
        // The counts are keyed by class and level, so the sum runs over all levels of the kind.
        // Their class names carry the "GameplayEngine.Cards." prefix, while callers pass the short
        // name, such as "EunuchCard".
        int total = 0;
        for (const auto& [pair, count] : Player(playerID).GetDiscardCardDeck().GetDiscardCardInfo()) {
            if (pair.CardType() == "GameplayEngine.Cards." + kind) {
                total += count;
            }
        }
        return total;
    }
};

// ---- Behead ----

struct BeheadCase {
    const char* beheaded;
    // Short class name, as the result message spells it.
    const char* type;
    // Both changes are relative to the 20 hit points that the seats start with.
    int targetChange;
    int sourceChange;
};

// The target's loss depends on the hit points of the beheaded card: at 5 the card falls and the
// target loses the Eunuch's attack of 3, at 4 or 3 it stands and the target loses nothing. The
// source recovers 2 either way. A King reverses the source's part: it loses the King's attack of 4
// plus its own 3, so 100 goes from 20 to 13 while 200 still drops to 17.
TEST_F(ASSkillHandlersTest, BeheadJudgesTheCardByItsRecordAndTellsEveryone) {
    // Source card: Eunuch, attack 3, recover 2.
    const std::vector<BeheadCase> cases = {
        {"Card_3", "EunuchCard", -3, 2},   // 5 HP falls
        {"Card_4", "GeneralCard", 0, 2},   // 4 HP stands
        {"Card_6", "PhysicianCard", 0, 2}, // 3 HP stands
        {"Card_5", "KingCard", -3, -7},    // the King punishes: -(3 + 4)
    };
    for (const BeheadCase& c : cases) {
        SCOPED_TRACE(c.beheaded);
        // A new server for each case brings back full hands and 20 hit points, so the expected
        // values don't depend on the cases before.
        StartServer(ClassicSeats());
        Digest("100", Envelope("BeheadProcessAction", "Behead", BeheadContent(c.beheaded)), "TO_INVALID");

        const Json expected =
            Json::parse(R"({"Action":"BeheadResultAction","Tick":7,"TargetID":"Behead",
            "Content":{"SourcePlayerID":"100","TargetPlayerID":"200","SourceHPChange":)" +
                        std::to_string(c.sourceChange) + R"(,"TargetHPChange":)" +
                        std::to_string(c.targetChange) + R"(,"DiscardCard":")" + c.beheaded +
                        R"(","DiscardCardType":")" + c.type + R"(","DiscardCardLevel":1}})");
        // All three clients, the requester and the bystander included, get the same single
        // message. The size is asserted first because indexing an empty list would be undefined.
        const auto delivered = DeliveredToEach();
        for (size_t client = 0; client < delivered.size(); ++client) {
            ASSERT_EQ(delivered[client].size(), 1u) << "client " << client;
            EXPECT_EQ(delivered[client][0], expected) << "client " << client;
        }
        EXPECT_EQ(Classic("100").GetHP(), 20 + c.sourceChange);
        EXPECT_EQ(Classic("200").GetHP(), 20 + c.targetChange);
        EXPECT_EQ(Classic("300").GetHP(), 20);
        // The beheaded card leaves the hand for its owner's discard pile in all four cases, also
        // when it stands and the target loses no hit points.
        const auto hand = Hand("200");
        EXPECT_EQ(std::count(hand.begin(), hand.end(), c.beheaded), 0);
        EXPECT_EQ(Discard("200"), std::vector<std::string>{c.beheaded});
        StopServer();
    }
}

// A source that falls below zero doesn't cut the skill short. Beheading the King takes 100 from 5
// to -2, which revives it at 2 and discards its three cards in hand order. The target's half is
// still carried out: 200 loses 3 and its King is discarded.
TEST_F(ASSkillHandlersTest, BeheadRevivesTheSourceBeforeTheTargetChanges) {
    StartServer(ClassicSeats(5, 20));
    Digest("100", Envelope("BeheadProcessAction", "Behead", BeheadContent("Card_5")), "TO_INVALID");
    EXPECT_EQ(Classic("100").GetHP(), 2); // 5 - 7 revives
    EXPECT_TRUE(Hand("100").empty());
    EXPECT_EQ(Discard("100"), (std::vector<std::string>{"Card_0", "Card_1", "Card_2"}));
    EXPECT_EQ(Classic("200").GetHP(), 17);
    EXPECT_EQ(Discard("200"), std::vector<std::string>{"Card_5"});
}

// Seat 200 starts at 3 and loses exactly 3, so the revival discards its six cards before the
// handler is done with the beheaded one. The handler has to notice that the card has already left
// the hand.
TEST_F(ASSkillHandlersTest, BeheadedCardIsDiscardedOnceWhenTheTargetRevives) {
    StartServer(ClassicSeats(20, 3));
    Digest("100", Envelope("BeheadProcessAction", "Behead", BeheadContent("Card_3")), "TO_INVALID");
    // The fall to 0 sent the whole hand away, the beheaded card with it; it must not be moved again.
    EXPECT_EQ(Classic("200").GetHP(), 2);
    EXPECT_TRUE(Hand("200").empty());
    const auto discard = Discard("200");
    EXPECT_EQ(std::count(discard.begin(), discard.end(), "Card_3"), 1);
    EXPECT_EQ(discard.size(), 6u);
    // The kind counts are checked besides the card list because they add up moves, so a second
    // move of the same card would show there as 2.
    EXPECT_EQ(DiscardedOfKind("200", "EunuchCard"), 1);
}

// ---- Inspect ----

TEST_F(ASSkillHandlersTest, InspectShowsTheCardOnlyToTheInspectorAndItsOwner) {
    // Unlike a beheading, an inspection leaves the card in the hand, so its class has to stay
    // secret from the bystander. The hit point changes are open to all.
    StartServer(ClassicSeats());
    Json content = BeheadContent("Card_4"); // General, 4 HP: the target loses the Eunuch's attack
    Digest("100", Envelope("InspectProcessAction", "Inspect", content), "TO_INVALID");

    // Both expected messages share this beginning and differ only in the class. The hidden copy
    // still gives the card's ID and level and puts "DefaultCard" in place of its real class.
    const std::string head = R"({"Action":"InspectResultAction","Tick":7,"TargetID":"Inspect","Content":{
        "SourcePlayerID":"100","TargetPlayerID":"200","SourceHPChange":2,"TargetHPChange":-3,
        "InspectCard":"Card_4",)";
    const Json real = Json::parse(head + R"("InspectCardType":"GeneralCard","InspectCardLevel":1}})");
    const Json hidden = Json::parse(head + R"("InspectCardType":"DefaultCard","InspectCardLevel":1}})");
    const auto delivered = DeliveredToEach();
    ASSERT_EQ(delivered[0].size(), 1u);
    ASSERT_EQ(delivered[1].size(), 1u);
    ASSERT_EQ(delivered[2].size(), 1u);
    EXPECT_EQ(delivered[0][0], real);   // the inspector
    EXPECT_EQ(delivered[1][0], real);   // the owner of the card
    EXPECT_EQ(delivered[2][0], hidden); // a bystander
    EXPECT_EQ(Classic("200").GetHP(), 17);
    EXPECT_EQ(Classic("100").GetHP(), 22);
    EXPECT_TRUE(Player("200").GetHandCards().HasCard(Card(4)));
    EXPECT_TRUE(Discard("200").empty());
}

// Card_6 is a Physician with 3 hit points, and neither side gains or loses anything. Together with
// the General in the test above this fixes the limit for inspecting: 4 is enough for an effect and
// 3 is not. A beheading needs 5 before the target loses hit points.
TEST_F(ASSkillHandlersTest, InspectOfAWeakCardChangesNothing) {
    StartServer(ClassicSeats());
    Digest("100", Envelope("InspectProcessAction", "Inspect", BeheadContent("Card_6")), "TO_INVALID");
    // The result is still sent with both changes at 0, so the clients learn that the inspection is
    // over.
    const auto delivered = DeliveredToEach();
    ASSERT_EQ(delivered[0].size(), 1u);
    EXPECT_EQ(delivered[0][0]["Content"]["SourceHPChange"], 0);
    EXPECT_EQ(delivered[0][0]["Content"]["TargetHPChange"], 0);
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 20}, {"200", 20}, {"300", 20}}));
    EXPECT_EQ(Hand("200").size(), 6u);
}

// ---- Rectify ----

TEST_F(ASSkillHandlersTest, RectifyListsEveryPlayerAndDiscardsOnlyMaids) {
    // Seat 300 plays its Queen, Card_9. The result has one entry for every seat, in seat order,
    // with an empty list where nothing was discarded and IsSourcePlayer set to 1 only for the
    // player who used the skill.
    StartServer(ClassicSeats());
    Digest("300",
           Envelope("RectifyProcessAction", "RectifySkill",
                    Json{{"SourcePlayerID", "300"}, {"SourceCardID", "Card_9"}}),
           "TO_INVALID");
    const Json expected = Json::parse(R"({"Action":"RectifyResultAction","Tick":7,"TargetID":"RectifySkill",
        "Content":{"List":[
          {"PlayerID":"100","IsSourcePlayer":0,"DiscardCardList":[]},
          {"PlayerID":"200","IsSourcePlayer":0,"DiscardCardList":[
             {"ID":"Card_7","Type":"MaidCard","Level":1},{"ID":"Card_8","Type":"MaidCard","Level":1}]},
          {"PlayerID":"300","IsSourcePlayer":1,"DiscardCardList":[]}]}})");
    for (const auto& received : DeliveredToEach()) {
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], expected);
    }
    // Only the two Maids move, in hand order. The other four cards keep their order in the hand.
    EXPECT_EQ(Discard("200"), (std::vector<std::string>{"Card_7", "Card_8"}));
    EXPECT_EQ(Hand("200"), (std::vector<std::string>{"Card_3", "Card_4", "Card_5", "Card_6"}));
    // The player's hit points rise once, from 20 to 25, and seat 200 loses none for its discarded
    // Maids.
    EXPECT_EQ(Classic("300").GetHP(), 25); // the Queen's recover
    EXPECT_EQ(Classic("200").GetHP(), 20);
}

// ---- Informer and audit ----

TEST_F(ASSkillHandlersTest, InformerAndAuditRequestsAreRelayedToTheOthers) {
    // These requests are a matter for the clients: the server passes on the same envelope
    // unchanged, adds no answer of its own, and sends nothing back to the sender. Both actions
    // share the content because the relay must not depend on which of the two it is.
    for (const char* action : {"InformerProcessAction", "VSAuditProcessAction"}) {
        SCOPED_TRACE(action);
        StartServer(ClassicSeats());
        const Json request = Envelope(action, "Informer",
                                      Json{{"TargetCardCat", "RoyalCat"},
                                           {"SourceCardID", "Card_0"},
                                           {"SourcePlayerID", "100"},
                                           {"TargetPlayerID", "200"}});
        Digest("100", request, "TO_OTHERS");
        const auto delivered = DeliveredToEach();
        EXPECT_TRUE(delivered[0].empty());
        EXPECT_EQ(delivered[1], std::vector<Json>{request});
        EXPECT_EQ(delivered[2], std::vector<Json>{request});
        StopServer();
    }
}

Json InformerResult(const std::string& discard, int sourceHP, int targetHP) {
    // SourceHP and TargetHP are changes and not totals: 2 and -3 turn 20 and 20 into 22 and 17.
    // The reported class stays "EunuchCard" whichever card is named, so tests that pass another
    // ID, or none, show that the handler goes by the ID.
    return Json{{"Success", 1},
                {"SourcePlayerID", "100"},
                {"TargetPlayerID", "200"},
                {"DiscardCard", discard},
                {"DiscardCardType", "EunuchCard"},
                {"DiscardCardLevel", 1},
                {"SourceHP", sourceHP},
                {"TargetHP", targetHP}};
}

TEST_F(ASSkillHandlersTest, InformerResultAppliesTheReportAndRelaysIt) {
    // Here the target's client reports the outcome and the server takes over its numbers and its
    // card instead of working them out. Seat 200 is the sender, so it is the one that hears
    // nothing back.
    StartServer(ClassicSeats());
    const Json report = Envelope("InformerResultAction", "Informer", InformerResult("Card_3", 2, -3));
    Digest("200", report, "TO_OTHERS");
    EXPECT_EQ(Classic("100").GetHP(), 22);
    EXPECT_EQ(Classic("200").GetHP(), 17);
    EXPECT_EQ(Discard("200"), std::vector<std::string>{"Card_3"});
    EXPECT_FALSE(Player("200").GetHandCards().HasCard(Card(3)));
    const auto delivered = DeliveredToEach();
    EXPECT_EQ(delivered[0], std::vector<Json>{report});
    EXPECT_TRUE(delivered[1].empty());
    EXPECT_EQ(delivered[2], std::vector<Json>{report});
}

// An empty DiscardCard means that no card was lost, which is a valid report and not an unknown
// card. The target goes from 20 to 16 and keeps its six cards.
TEST_F(ASSkillHandlersTest, InformerResultWithoutACardChangesHitPointsOnly) {
    StartServer(ClassicSeats());
    Digest("200", Envelope("InformerResultAction", "Informer", InformerResult("", 0, -4)), "TO_OTHERS");
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 20}, {"200", 16}, {"300", 20}}));
    EXPECT_EQ(Hand("200").size(), 6u);
    EXPECT_TRUE(Discard("200").empty());
}

// The same trap as for a beheading, reached through a report: the loss takes 200 from 3 to 0, and
// the revival discards the whole hand, Card_3 included. The named card must not go to the pile a
// second time.
TEST_F(ASSkillHandlersTest, InformerDiscardIsCountedOnceWhenTheTargetRevives) {
    StartServer(ClassicSeats(20, 3));
    Digest("200", Envelope("InformerResultAction", "Informer", InformerResult("Card_3", 2, -3)), "TO_OTHERS");
    EXPECT_EQ(Classic("200").GetHP(), 2);
    const auto discard = Discard("200");
    EXPECT_EQ(discard.size(), 6u);
    EXPECT_EQ(std::count(discard.begin(), discard.end(), "Card_3"), 1);
    EXPECT_EQ(DiscardedOfKind("200", "EunuchCard"), 1);
}

TEST_F(ASSkillHandlersTest, AuditResultIsRelayedUntouched) {
    // This result carries no hit point fields, and its empty card and level of -1 have to get
    // through without being looked up. The envelope is relayed as it came and no seat changes.
    StartServer(ClassicSeats());
    const Json report = Envelope("VSAuditResultAction", "VSAuditSkill",
                                 Json{{"Success", 0},
                                      {"SourcePlayerID", "100"},
                                      {"TargetPlayerID", "200"},
                                      {"DiscardCard", ""},
                                      {"DiscardCardType", ""},
                                      {"DiscardCardLevel", -1}});
    Digest("200", report, "TO_OTHERS");
    const auto delivered = DeliveredToEach();
    EXPECT_EQ(delivered[0], std::vector<Json>{report});
    EXPECT_TRUE(delivered[1].empty());
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 20}, {"200", 20}, {"300", 20}}));
}

// ---- Protect and Shame ----

TEST_F(ASSkillHandlersTest, ProtectGivesUpTheCardForItsRecoverAndAttack) {
    // The roles are turned round here: the source is 200, the seat defending itself, and the
    // target is 100, the informer. The holder gains the given-up card's recover, 20 + 1 = 21, and
    // the informer loses its attack, 20 - 1 = 19.
    StartServer(ClassicSeats());
    // 200 gives up its General (attack 1, recover 1) against 100's informer.
    const Json start = Envelope("ProtectSkillStartAction", "ProtectSkill",
                                Json{{"SourcePlayerID", "200"},
                                     {"TargetPlayerID", "100"},
                                     {"TargetCardID", "Card_0"},
                                     {"DiscardCard", "Card_4"},
                                     {"DiscardCardType", "GeneralCard"},
                                     {"DiscardCardLevel", 1}});
    Digest("200", start, "TO_OTHERS");
    EXPECT_EQ(Classic("200").GetHP(), 21);
    EXPECT_EQ(Classic("100").GetHP(), 19);
    EXPECT_EQ(Discard("200"), std::vector<std::string>{"Card_4"});
    EXPECT_EQ(DeliveredToEach()[2], std::vector<Json>{start});
}

Json ShameStart(const std::string& discard = "Card_5", const std::string& targetCard = "Card_0") {
    // Seat 200 answers 100's informer by giving up a card, by default its King. DiscardCardType is
    // fixed, so a caller that passes another discard ID still reports a King.
    return Envelope("ShameSkillStartAction", "ShameSkill",
                    Json{{"SourcePlayerID", "200"},
                         {"TargetPlayerID", "100"},
                         {"TargetCardID", targetCard},
                         {"DiscardCard", discard},
                         {"DiscardCardType", "KingCard"},
                         {"DiscardCardLevel", 1}});
}

// The server works the amounts out from its own cards, since the envelope names only IDs, classes
// and a level. The given-up King and the informer's Eunuch both count against the holder, 20 - 7 =
// 13, and the informer gains 2.
TEST_F(ASSkillHandlersTest, ShameCostsTheHolderBothAttacksAndPaysTheInformer) {
    StartServer(ClassicSeats());
    Digest("200", ShameStart(), "TO_OTHERS");
    EXPECT_EQ(Classic("100").GetHP(), 22); // the Eunuch's recover
    EXPECT_EQ(Classic("200").GetHP(), 13); // -(King 4 + Eunuch 3)
    EXPECT_EQ(Discard("200"), std::vector<std::string>{"Card_5"});
    EXPECT_EQ(DeliveredToEach()[0], std::vector<Json>{ShameStart()});
}

// With 7 hit points the loss of 7 lands exactly on 0, which revives the holder at 2 and discards
// all six cards. The King is among them and must be counted once.
TEST_F(ASSkillHandlersTest, ShameThatRevivesTheHolderDiscardsTheKingOnce) {
    StartServer(ClassicSeats(20, 7));
    Digest("200", ShameStart(), "TO_OTHERS");
    EXPECT_EQ(Classic("200").GetHP(), 2);
    const auto discard = Discard("200");
    EXPECT_EQ(discard.size(), 6u);
    EXPECT_EQ(std::count(discard.begin(), discard.end(), "Card_5"), 1);
    EXPECT_EQ(DiscardedOfKind("200", "KingCard"), 1);
}

// ---- Rob and Slut ----

TEST_F(ASSkillHandlersTest, RobEndsAppliesTheReportedChangesInClassic) {
    // The changes come from the report itself: 100 goes to 22 and 200 to 17. The envelope then
    // reaches the other seats unchanged.
    StartServer(ClassicSeats());
    const Json report = Envelope("RobEndsAction", "Rob",
                                 Json{{"SourcePlayerID", "100"},
                                      {"TargetPlayerID", "200"},
                                      {"SelectedCardID", "Card_4"},
                                      {"ReturnCardID", "Card_1"},
                                      {"SourceHPChange", 2},
                                      {"TargetHPChange", -3}});
    Digest("100", report, "TO_OTHERS");
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 22}, {"200", 17}, {"300", 20}}));
    const auto delivered = DeliveredToEach();
    EXPECT_TRUE(delivered[0].empty());
    EXPECT_EQ(delivered[1], std::vector<Json>{report});
}

// An empty target ID means that there is no target, unlike an ID that no seat has, which is
// refused. Only the source's change of 4 is applied.
TEST_F(ASSkillHandlersTest, SlutEndsWithoutATargetChangesTheSourceOnly) {
    StartServer(ClassicSeats());
    Digest("100",
           Envelope("SlutEndsAction", "Slut",
                    Json{{"SourcePlayerID", "100"},
                         {"TargetPlayerID", ""},
                         {"SourceHPChange", 4},
                         {"TargetHPChange", 0}}),
           "TO_OTHERS");
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 24}, {"200", 20}, {"300", 20}}));
}

// The target's change is applied before the source is looked up, so the failure leaves a
// half-applied report: 200 is already at 17 when the exception comes. RobEndsAction behaves
// differently, as the refusal table below expects a missing source to leave every seat at 20.
TEST_F(ASSkillHandlersTest, SlutEndsWithAMissingSourceKeepsTheTargetChangeAndFails) {
    StartServer(ClassicSeats());
    const Json report = Envelope("SlutEndsAction", "Slut",
                                 Json{{"SourcePlayerID", "999"},
                                      {"TargetPlayerID", "200"},
                                      {"SourceHPChange", 2},
                                      {"TargetHPChange", -3}});
    EXPECT_THROW(Digest("100", report, "TO_OTHERS"), QVException);
    EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 20}, {"200", 17}, {"300", 20}}));
}

// ---- Refused reports ----

struct RefusedCase {
    const char* action;
    Json content;
    // The complete exception text, which must also appear in the log.
    const char* message;
};

TEST_F(ASSkillHandlersTest, ReportsNamingWrongPlayersOrCardsFailClearlyAndChangeNothing) {
    // The wrong names come in several kinds: a seat that doesn't exist (999), a card that doesn't
    // exist (Card_77), and a real card held by someone other than the named player (Card_9 and
    // Card_10 belong to 300). Other rows leave out a required field. The VS actions run on Classic
    // seats too, because their content alone is enough to have them refused.
    const std::vector<RefusedCase> cases = {
        {"BeheadProcessAction",
         {{"SourceCardID", "Card_0"},
          {"TargetCardID", "Card_3"},
          {"SourcePlayerID", "100"},
          {"TargetPlayerID", "999"}},
         "Failed at handling BeheadProcessAction, Unexpected targetPlayer 999 or targetCard Card_3!"},
        {"BeheadProcessAction", BeheadContent("Card_9"), // 300's card, not in 200's hand
         "Failed at handling BeheadProcessAction, Unexpected targetPlayer 200 or targetCard Card_9!"},
        {"BeheadProcessAction", BeheadContent("Card_77"),
         "Failed at handling BeheadProcessAction, Unexpected targetPlayer 200 or targetCard Card_77!"},
        {"BeheadProcessAction", BeheadContent("Card_3", "Card_77"),
         "Failed at handling BeheadProcessAction, Unexpected sourcePlayer 100 or sourceCard Card_77!"},
        {"InspectProcessAction", BeheadContent("Card_10"),
         "Failed at handling InspectProcessAction, Unexpected targetPlayer 200 or targetCard Card_10!"},
        {"RectifyProcessAction",
         {{"SourcePlayerID", "999"}, {"SourceCardID", "Card_9"}},
         "Failed at handling RectifyProcessAction, Unexpected sourcePlayer 999!"},
        {"RectifyProcessAction",
         {{"SourcePlayerID", "300"}, {"SourceCardID", "Card_77"}},
         "Failed at handling RectifyProcessAction, Unexpected sourceCard Card_77!"},
        {"InformerProcessAction",
         {{"TargetCardCat", "RoyalCat"},
          {"SourceCardID", "Card_0"},
          {"SourcePlayerID", "100"},
          {"TargetPlayerID", "999"}},
         "Failed at handling InformerProcessAction, Unexpected targetPlayer 999 or sourceCard Card_0!"},
        {"InformerResultAction", InformerResult("Card_77", 2, -3),
         "Failed at handling InformerResultAction, Unexpected discardCard Card_77!"},
        {"InformerResultAction",
         {{"Success", 1}, {"SourcePlayerID", "100"}, {"TargetPlayerID", "200"}, {"DiscardCard", ""}},
         "Failed at handling InformerResultAction, missing whole number \"SourceHP\"!"},
        {"ProtectSkillStartAction",
         {{"SourcePlayerID", "200"}, {"TargetPlayerID", "100"}, {"DiscardCard", "Card_9"}},
         "Failed at handling ProtectSkillStartAction, Unexpected sourcePlayer 200 or targetPlayer 100 or "
         "discardCard Card_9!"},
        {"ShameSkillStartAction", ShameStart("Card_5", "Card_77")["Content"],
         "Failed at handling ShameSkillStartAction, Unexpected sourcePlayer 200 or targetPlayer 100 or "
         "discardCard Card_5 or targetCard Card_77!"},
        {"RobEndsAction",
         {{"SourcePlayerID", "100"},
          {"TargetPlayerID", "999"},
          {"SourceHPChange", 2},
          {"TargetHPChange", -3}},
         "Failed at handling RobEndsAction, Unexpected targetPlayer 999!"},
        {"RobEndsAction",
         {{"SourcePlayerID", "999"},
          {"TargetPlayerID", "200"},
          {"SourceHPChange", 2},
          {"TargetHPChange", -3}},
         "Failed at handling RobEndsAction, Unexpected sourcePlayer 999!"},
        {"SlutEndsAction",
         {{"SourcePlayerID", "100"},
          {"TargetPlayerID", "999"},
          {"SourceHPChange", 2},
          {"TargetHPChange", -3}},
         "Failed at handling SlutEndsAction, Unexpected targetPlayer 999!"},
        {"VSBeheadProcessAction",
         {{"SourcePlayerID", "100"}},
         "Failed at handling VSBeheadProcessAction, SourcePlayerID and DiscardCardID are both required!"},
        {"VSInspectResultAction",
         {{"InspectCard", "Card_77"}, {"InspectCardType", "KingCard"}},
         "Failed at handling VSInspectResultAction, Unexpected inspectCard Card_77!"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.message);
        StartServer(ClassicSeats());
        // Taken from the new server before the report is handled, so a card lost or reordered by a
        // refused report shows up in the comparison.
        const auto handsBefore = std::vector<std::vector<std::string>>{Hand("100"), Hand("200"), Hand("300")};
        // Created anew for each case after the server has started, so a text logged for an earlier
        // case can't satisfy this one.
        PalaceTest::LogCapture log;
        std::string message;
        // If nothing is thrown the message stays empty and the comparison below fails, so no
        // separate failure is needed here.
        try {
            Digest("100", Envelope(c.action, "Skill", c.content), "TO_OTHERS");
        } catch (const QVException& failure) {
            message = failure.what();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(log.Has(c.message));
        EXPECT_EQ(AllHP(), (std::map<std::string, int>{{"100", 20}, {"200", 20}, {"300", 20}}));
        EXPECT_EQ((std::vector<std::vector<std::string>>{Hand("100"), Hand("200"), Hand("300")}),
                  handsBefore);
        EXPECT_TRUE(Discard("100").empty() && Discard("200").empty() && Discard("300").empty());
        // The envelope asks to be relayed to the others, but a refused report must not reach any
        // client.
        for (const auto& received : DeliveredToEach()) {
            EXPECT_TRUE(received.empty());
        }
        StopServer();
    }
}

// ---- VS ----

Json VSSeats() {
    // Card_0 and Card_1 belong to 100, Card_2 (General) and Card_3 (King) to 200. The tests start
    // these seats with StartServer's second argument set to true, which gives them VS players.
    return Json::array({SeatEntry("100", 0, {"EunuchCard", "QueenCard"}, 2, 0),
                        SeatEntry("200", 1, {"GeneralCard", "KingCard"}, 2, 0)});
}

// The same report that moves hit points in Classic moves none here: both players stay at 0
// although it names 2 and -3. The handler logs that it skipped them, and the report is still
// relayed.
TEST_F(ASSkillHandlersTest, RobEndsInVSChangesNoHitPointsAndSaysSo) {
    StartServer(VSSeats(), true);
    PalaceTest::LogCapture log;
    const Json report = Envelope("RobEndsAction", "VSRobSkill",
                                 Json{{"SourcePlayerID", "100"},
                                      {"TargetPlayerID", "200"},
                                      {"SelectedCardID", "Card_2"},
                                      {"ReturnCardID", "Card_1"},
                                      {"SourceHPChange", 2},
                                      {"TargetHPChange", -3}});
    Digest("100", report, "TO_OTHERS");
    EXPECT_TRUE(log.Has("Handle RobEndsAction for VS game, no HP change"));
    EXPECT_EQ(dynamic_cast<ASVSPlayer&>(Player("100")).mHP, 0);
    EXPECT_EQ(dynamic_cast<ASVSPlayer&>(Player("200")).mHP, 0);
    EXPECT_EQ(DeliveredToEach()[1], std::vector<Json>{report});
}

TEST_F(ASSkillHandlersTest, VSBeheadRequestIsRelayed) {
    StartServer(VSSeats(), true);
    // SourcePlayerID and DiscardCardID are the two fields this handler insists on; the refusal
    // table covers a request that lacks the second. With both present the envelope goes to the
    // other seat as it is.
    const Json request = Envelope("VSBeheadProcessAction", "VSBeheadSkill",
                                  Json{{"DiscardCardID", "Card_2"}, {"SourcePlayerID", "100"}});
    Digest("100", request, "TO_OTHERS");
    const auto delivered = DeliveredToEach();
    EXPECT_TRUE(delivered[0].empty());
    EXPECT_EQ(delivered[1], std::vector<Json>{request});
}

TEST_F(ASSkillHandlersTest, VSInspectResultFreezesTheInspectedCardUntilItsOwnersTurnEnds) {
    StartServer(VSSeats(), true);
    const Json report =
        Envelope("VSInspectResultAction", "VSInspectRandomSkill",
                 Json{{"InspectCard", "Card_3"}, {"InspectCardType", "KingCard"}, {"InspectCardLevel", 1}});
    Digest("200", report, "TO_OTHERS");
    // Only the named card is frozen. Card_2 lies in the same hand and shows that the state doesn't
    // spread to its neighbours.
    EXPECT_TRUE(Card(3)->HasState(Cards::CardState::Frozen));
    EXPECT_FALSE(Card(2)->HasState(Cards::CardState::Frozen));
    const auto& states = Card(3)->GetCardCommonData().GetCardStateSet();
    ASSERT_EQ(states.count(Cards::CardState::Frozen), 1u);
    // The reset is called directly in place of playing a whole turn. Reaching the owner's turn end
    // must lift the state.
    Card(3)->ResetCardState(Cards::CardStateResetPoint::YourTurnEnd);
    EXPECT_FALSE(Card(3)->HasState(Cards::CardState::Frozen));
    EXPECT_EQ(DeliveredToEach()[0], std::vector<Json>{report});
}

// A report without InspectCard is accepted and relayed, and none of the four cards freezes. That
// differs from a report naming an unknown card, which is refused.
TEST_F(ASSkillHandlersTest, VSInspectResultWithoutACardFreezesNothing) {
    StartServer(VSSeats(), true);
    const Json report = Envelope("VSInspectResultAction", "VSInspectRandomSkill", Json::object());
    Digest("200", report, "TO_OTHERS");
    for (int index = 0; index < 4; ++index) {
        EXPECT_FALSE(Card(index)->HasState(Cards::CardState::Frozen));
    }
    EXPECT_EQ(DeliveredToEach()[0], std::vector<Json>{report});
}

// The card is found by its ID, and the reported class is only compared with the real one. A
// mismatch is written to the log, which names both classes, but doesn't stop the card from being
// frozen.
TEST_F(ASSkillHandlersTest, VSInspectResultOfTheWrongClassIsFlaggedButStillApplied) {
    StartServer(VSSeats(), true);
    PalaceTest::LogCapture log;
    Digest("200",
           Envelope("VSInspectResultAction", "VSInspectRandomSkill",
                    Json{{"InspectCard", "Card_3"}, {"InspectCardType", "MaidCard"}}),
           "TO_OTHERS");
    EXPECT_TRUE(Card(3)->HasState(Cards::CardState::Frozen));
    EXPECT_TRUE(log.Has("VSInspectResultAction: Card_3 is a KingCard, not the reported MaidCard"));
}

// ---- VS Slut on the server's board ----

// The shipped tables and one Court on which 200 has a card (Card_50) and 100 another (Card_51).
class VSSlutResultHandlerTest : public ServerTest::ServerMatchTest {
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
        Json players =
            Json::array({ServerTest::ClassicEntry("100", 0, true, false, {"VSKingCard", "VSQueenCard"}, 1),
                         ServerTest::ClassicEntry("200", 1, false, true, {"VSBaronCard", "VSMayorCard"}, 1)});
        Json envelope = ServerTest::SetUpEnvelope(players);
        envelope["Content"]["VSMode"] = 1;
        const auto side = [](const char* player, const char* type, int index) {
            return Json{{"playerID", player},
                        {"CardList", Json::array({{{"Type", type}, {"Level", 1}, {"Index", index}}})}};
        };
        // The server registers this single scene as "Court_0". The explicit indexes 50 and 51 keep
        // the two board cards apart from those in the seats' own card lists.
        envelope["Content"]["SceneList"] = Json::array(
            {{{"Type", "Court"},
              {"Owner", "0"},
              {"PlayerList",
               Json::array({side("200", "VSBaronCard", 50), side("100", "VSConsortCard", 51)})}}});
        mServer = StartServer("AS_slut", envelope, {"100", "200"});
        // Takes one message from each client after the start and before the manager is shut down.
        Receive(*mClients[0], 1);
        Receive(*mClients[1], 1);
        mManager = static_cast<AIServerManager*>(mServer->GetAIServerManager());
        // The tests call the handler and read the board from their own thread, so the manager is
        // shut down and waited for first. Without that the server could still be working on the
        // same board.
        mManager->SetShutDown();
        ASSERT_TRUE(mManager->WaitForComplete(0));
        mCourt =
            dynamic_cast<ASScenePileBase*>(mServer->GetASComponentDict().GetRegisteredComponent("Court_0"));
        ASSERT_NE(mCourt, nullptr);
    }
    void TearDown() override {
        // The server goes first and the tables last, so the tables outlive everything that was
        // built from them. The raw mManager and mCourt pointers must not be used after this.
        mServer.reset();
        ServerMatchTest::TearDown();
        mTables.reset();
    }

    // Lists the card IDs on one player's side in board order, which lets a test see both the side
    // a card is on and its place there.
    std::vector<std::string> CourtCards(const char* player) {
        std::vector<std::string> ids;
        for (Cards::ICard* card : mCourt->GetPlayerCardsOnScene(mManager->GetPlayerByID(player))) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    }
    // Throws if the ID isn't registered, and returns null if the component under it is no card.
    ASCardBase* Card(const char* id) {
        return dynamic_cast<ASCardBase*>(mServer->GetASComponentDict().GetRegisteredComponent(id));
    }

    std::unique_ptr<PalaceTest::OfflineMatchTables> mTables;
    std::shared_ptr<ASInstance> mServer;
    // Both raw pointers are borrowed from mServer and stay valid only as long as it lives.
    AIServerManager* mManager = nullptr;
    ASScenePileBase* mCourt = nullptr;
};

Json SlutResult(const std::string& scene, const std::string& card, const std::string& newOwner) {
    // TargetScene and TargetCard are registry IDs such as "Court_0" and "Card_50", while NewOwner
    // is a player ID.
    return Envelope("VSSlutResultAction", "VSSlutSkill",
                    Json{{"TargetScene", scene}, {"TargetCard", card}, {"NewOwner", newOwner}});
}

// The clients move the won-over card to its new owner's side of the location; a server that kept it on
// the old side wrote a board into its turn records that a reconnect would restore wrongly.
TEST_F(VSSlutResultHandlerTest, TheWonOverCardChangesSidesOnTheServersBoardAndTheResultIsRelayed) {
    VSSlutResultActionHandler handler(mServer.get());
    const ServerActionSet incoming("client_100", SlutResult("Court_0", "Card_50", "100"), "TO_OTHERS");
    // The handler is called directly, so its answer can be examined as a returned list: a single
    // action under the incoming name.
    const auto answer = handler.ServerHandler(incoming);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front().GetActionName(), "VSSlutResultAction");
    // The moved card joins behind the card that 100 already had there, and it leaves the old side
    // instead of being listed on both. Its owner changes along with its side.
    EXPECT_EQ(CourtCards("100"), (std::vector<std::string>{"Card_51", "Card_50"}));
    EXPECT_TRUE(CourtCards("200").empty());
    EXPECT_EQ(Card("Card_50")->GetASOwner(), mManager->GetPlayerByID("100"));
}

TEST_F(VSSlutResultHandlerTest, AResultNamingAnUnknownSceneCardOrOwnerFailsAndLeavesTheBoard) {
    struct Case {
        const char* mScene;
        const char* mCard;
        const char* mOwner;
        const char* mText;
    };
    // Each row gets one of the three names wrong while the others stay valid. The card has two
    // rows, and the same text answers both, since it reports the card as not being on that scene.
    // Seat 300 doesn't exist in this match.
    const Case cases[] = {
        {"Temple_0", "Card_50", "100", "Unexpected targetScene Temple_0!"},
        {"Court_0", "Card_0", "100", "Unexpected targetCard Card_0 on Court_0!"},
        {"Court_0", "Card_99", "100", "Unexpected targetCard Card_99 on Court_0!"},
        {"Court_0", "Card_50", "300", "Unexpected newOwner 300!"},
    };
    // One handler and one board serve all rows, so the checks after each row also confirm that the
    // next one starts from an untouched board.
    VSSlutResultActionHandler handler(mServer.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        try {
            handler.ServerHandler(
                ServerActionSet("client_100", SlutResult(c.mScene, c.mCard, c.mOwner), "TO_OTHERS"));
            // Reached only if the handler returns normally, which would otherwise let the row pass
            // without comparing any text.
            ADD_FAILURE() << "no failure";
        } catch (const QVException& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Failed at handling VSSlutResultAction, ") + c.mText);
        }
        EXPECT_EQ(CourtCards("200"), std::vector<std::string>{"Card_50"});
        EXPECT_EQ(CourtCards("100"), std::vector<std::string>{"Card_51"});
        EXPECT_EQ(Card("Card_50")->GetASOwner(), mManager->GetPlayerByID("200"));
    }
}

// ---- Hidden cards ----

// Every (card ID, class) pair an envelope names: a "Card_N" text beside a key of the same name plus
// "Type", or beside "Type" in a card entry.
void CollectNamedCards(const Json& value, std::vector<std::pair<std::string, std::string>>& named) {
    if (value.is_array()) {
        for (const Json& item : value) {
            CollectNamedCards(item, named);
        }
        return;
    }
    if (!value.is_object()) {
        return;
    }
    for (const auto& [key, item] : value.items()) {
        // A prefix test: rfind with position 0 can match only at the start. "DiscardCard":
        // "Card_3" is paired with "DiscardCardType", and "ID": "Card_7" with "Type". A key such as
        // "TargetCardID" has no class beside it and is passed over, because an ID alone gives
        // nothing away.
        if (item.is_string() && item.get<std::string>().rfind("Card_", 0) == 0) {
            const std::string typeKey = key == "ID" ? std::string("Type") : key + "Type";
            if (value.contains(typeKey) && value[typeKey].is_string()) {
                named.emplace_back(item.get<std::string>(), value[typeKey].get<std::string>());
            }
        }
        // Goes into every value, so card entries inside nested lists are found too. Plain values
        // return at once.
        CollectNamedCards(item, named);
    }
}

TEST_F(ASSkillHandlersTest, NoResultShowsAClientACardStillHiddenInAnotherHand) {
    StartServer(ClassicSeats());
    // All five run on one server, so their effects add up. Seat 200 loses 3, 3, 3 and 7 and ends
    // at 4, which means it never revives. A revival would empty its hand and leave the check below
    // with nothing hidden to find.
    const std::vector<std::pair<std::string, Json>> reports = {
        {"100", Envelope("InspectProcessAction", "Inspect", BeheadContent("Card_4"))},
        {"100", Envelope("BeheadProcessAction", "Behead", BeheadContent("Card_3"))},
        {"300", Envelope("RectifyProcessAction", "RectifySkill",
                         Json{{"SourcePlayerID", "300"}, {"SourceCardID", "Card_9"}})},
        {"200", Envelope("InformerResultAction", "Informer", InformerResult("Card_6", 2, -3))},
        {"200", ShameStart()},
    };
    for (const auto& [sender, envelope] : reports) {
        SCOPED_TRACE(envelope.dump());
        // Informer and Shame envelopes are reports to be relayed; the other three are requests
        // that the server answers itself.
        Digest(sender, envelope,
               envelope["Action"] == "InformerResultAction" || envelope["Action"] == "ShameSkillStartAction"
                   ? "TO_OTHERS"
                   : "TO_INVALID");
        const auto delivered = DeliveredToEach();
        const std::vector<std::string> seats = {"100", "200", "300"};
        for (size_t client = 0; client < seats.size(); ++client) {
            for (const Json& received : delivered[client]) {
                // The inspector is the one seat that may learn the inspected card.
                if (received["Action"] == "InspectResultAction" &&
                    received["Content"]["SourcePlayerID"] == seats[client]) {
                    continue;
                }
                std::vector<std::pair<std::string, std::string>> named;
                CollectNamedCards(received, named);
                for (const auto& [cardID, type] : named) {
                    // The placeholder class tells the client nothing about the card, so its ID may
                    // be named.
                    if (type == "DefaultCard") {
                        continue;
                    }
                    for (const std::string& other : seats) {
                        // Hands are read after the envelope was handled, so a card that the skill
                        // has just discarded no longer counts as hidden and may be named to
                        // everyone. A client may also be told about cards in its own hand.
                        const auto hand = Hand(other);
                        EXPECT_FALSE(other != seats[client] &&
                                     std::find(hand.begin(), hand.end(), cardID) != hand.end())
                            << "client of " << seats[client] << " learns " << cardID << " (" << type
                            << ") in the hand of " << other;
                    }
                }
            }
        }
    }
}

// ---- The informer result message ----

TEST_F(ASSkillHandlersTest, InformerResultMessageNamesTheClientClassAndTheHiddenCardWhenThereIsNone) {
    // Builds the message directly, without a handler. The class is written by its short client
    // name, and a null card becomes an empty ID with class "DefaultCard" and level 1, so all
    // fields are present in both forms.
    StartServer(ClassicSeats());
    Actions::ASInformerResultAction withCard("Informer", 9, mServer.get());
    withCard.Init(1, "100", "200", 2, -3, Card(3));
    EXPECT_EQ(withCard.ToJsonData(),
              Json::parse(R"({"Action":"InformerResultAction","Tick":9,"TargetID":"Informer",
        "Content":{"Success":1,"SourcePlayerID":"100","TargetPlayerID":"200","SourceHP":2,"TargetHP":-3,
        "DiscardCard":"Card_3","DiscardCardType":"EunuchCard","DiscardCardLevel":1}})"));
    Actions::ASInformerResultAction without("Informer", 9, mServer.get());
    without.Init(0, "100", "200", 0, 0, nullptr);
    EXPECT_EQ(without.ToJsonData()["Content"], Json::parse(R"({"Success":0,"SourcePlayerID":"100",
        "TargetPlayerID":"200","SourceHP":0,"TargetHP":0,"DiscardCard":"","DiscardCardType":"DefaultCard",
        "DiscardCardLevel":1})"));
}

// ---- On the running server ----

// The whole handler table on the server's own thread: a skill request is answered there, and a refused
// one ends the server thread with the handler's text in the log instead of taking the process down.
class ASSkillRunningServerConcurrency : public ASSkillServerTest {
protected:
    void StartRunningServer(const Json& seats) {
        // Clients are added in seat order, so index 0 in mClients is the first seat. Their names,
        // "client_" plus the player ID, are the ones that tests pass to RecieveAction as the
        // sender.
        ClientInstanceDict dict;
        for (const Json& seat : seats) {
            const std::string id = seat["playerID"].get<std::string>();
            auto client = std::make_shared<PalaceTest::FakeInstance>("client_" + id);
            mClients.push_back(client);
            dict.emplace_back(id, client);
        }
        Json content;
        content["HideCardSwitch"] = 0;
        content["RandSeed"] = 5;
        content["PlayerList"] = seats;
        Json setUp;
        setUp["Action"] = "ASMatchInitAction";
        setUp["TargetID"] = "ClassicGameplayManager";
        setUp["Content"] = content;
        mServer = ASLocalClassicManager::InitFromJson(
            mServerID, setUp, std::nullopt,
            ASInstanceSettings(dict, 0, 5000, InstanceSettings::LoggerType::FULL_LOG));
    }
    // Collects envelopes until at least count have come. They may arrive in one batch or several,
    // so the result can be longer than count, and callers check the size. With a count of 0 it
    // just takes what is already waiting.
    std::vector<Json> Receive(size_t clientIndex, size_t count) {
        std::vector<Json> all;
        PalaceTest::SpinUntil([&] {
            auto& queues = mClients[clientIndex]->Queues();
            while (queues.HasServerAction()) {
                for (auto& envelope : queues.ExtractFromServerQueue()) {
                    all.push_back(envelope);
                }
            }
            return all.size() >= count;
        });
        return all;
    }
};

TEST_F(ASSkillRunningServerConcurrency, SkillRequestsAreAnsweredOnTheServerThreadAndBadOnesAreDropped) {
    StartRunningServer(ClassicSeats());
    // The set-up copy has to be taken out first, or it would be mistaken for the answer to the
    // skill request.
    for (size_t client = 0; client < 3; ++client) {
        ASSERT_EQ(Receive(client, 1).size(), 1u); // the set-up copy
    }
    // Beheading the King costs the source 7, so a change of -7 shows that the request really went
    // through the handler on the running server.
    Manager().RecieveAction("client_100", Envelope("BeheadProcessAction", "Behead", BeheadContent("Card_5")),
                            "TO_INVALID");
    for (size_t client = 0; client < 3; ++client) {
        const auto received = Receive(client, 1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0]["Action"], "BeheadResultAction");
        EXPECT_EQ(received[0]["Content"]["SourceHPChange"], -7);
    }

    // Starts after the good request has been answered, so it records only what follows.
    PalaceTest::LogCapture log;
    Manager().RecieveAction("client_100", Envelope("BeheadProcessAction", "Behead", BeheadContent("Card_77")),
                            "TO_INVALID");
    // The bad request is dropped; the server thread goes on and ends with the archive.
    Manager().RecieveAction("client_100", Envelope("GameArchiveAction", "GameArchiveAction", ""),
                            "TO_INVALID");
    // Waiting for the server to finish makes the log, the queues and the hit points final before
    // they are read from this thread.
    EXPECT_TRUE(Manager().WaitForComplete(0));
    EXPECT_TRUE(log.Has(
        "Failed at handling BeheadProcessAction, Unexpected targetPlayer 200 or targetCard Card_77!"));
    // Neither the refused request nor the archive sends the first client anything.
    EXPECT_TRUE(Receive(0, 0).empty());
    // Exactly the result of the one good request: 20 - 7 = 13 and 20 - 3 = 17. The refused one
    // adds nothing.
    EXPECT_EQ(Classic("100").GetHP(), 13);
    EXPECT_EQ(Classic("200").GetHP(), 17);
}

// ---- Registrations ----

TEST(ASSkillHandlerRegistrations, EveryActionClassHasItsHandlerAndThePileRemovalIsLeftToTheRelay) {
    // Names are collected in registration order and compared as a whole, so adding, removing or
    // reordering a handler means changing the list below as well.
    std::vector<std::string> names;
    for (const auto& [type, factory] : ASSkillHandlerRegistrations()) {
        names.push_back(type);
        // A handler under a name that is no action class would point to a misspelt registration.
        EXPECT_TRUE(EngineActionAPIs::IsActionClass(type)) << type;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "BeheadProcessAction", "InspectProcessAction", "RectifyProcessAction",
                  "InformerProcessAction", "VSAuditProcessAction", "InformerResultAction",
                  "VSAuditResultAction", "ProtectSkillStartAction", "ShameSkillStartAction", "RobEndsAction",
                  "SlutEndsAction", "VSBeheadProcessAction", "VSInspectResultAction", "VSSlutResultAction"}));
    // The skill handlers must also be part of the full table, each exactly once: 0 would mean that
    // the skill table was not merged in, and 2 that another handler claims the same action.
    const auto& all = ASHandlerRegistrations();
    for (const std::string& name : names) {
        EXPECT_EQ(
            std::count_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == name; }), 1)
            << name;
    }
}

} // namespace
} // namespace GameplayEngine::ServerSkillTest
