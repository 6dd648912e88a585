#include "engine/match/ClassicMatchObjectHooks.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVString.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using ClassicMatchTest::ordered_json;

// The default table: 1002 holds the face-down cards 4 and 5, the owner 1001 the King 1 and the Maid 2,
// 1003 the face-down card 7.
class ClassicAddedCardsTest : public ClassicMatchTest::ClassicMatchFixture {
protected:
    void SetUp() override {
        ClassicMatchFixture::SetUp();
        SetUpMatch();
    }

    static ordered_json CardList(const std::vector<std::pair<std::string, int>>& cards) {
        ordered_json list = ordered_json::array();
        for (const auto& [type, index] : cards) {
            list.push_back({{"Type", type}, {"Level", 1}, {"Index", index}});
        }
        return list;
    }

    bool Holds(const std::string& seat, int index) { return SeatOf(seat)->GetCardDict()->ContainsKey(index); }
};

// A card given by a player keeps its ID: the giver's card of that ID leaves its hand and the receiver
// gets a new card under the same ID.
TEST_F(ClassicAddedCardsTest, ACardGivenByAPlayerMovesFromTheGiversHandToTheReceiver) {
    PalaceTest::LogCapture log;
    Cards::CardBase* before = Cards::CardUtil::GetCard("Card_4", Instance());
    ASSERT_NE(before, nullptr);
    Digest(
        Read("AddCardAction", "1001", {{"FromTargetID", "1002"}, {"CardList", CardList({{"DukeCard", 4}})}}));
    EXPECT_FALSE(Holds("1002", 4));
    EXPECT_TRUE(Holds("1001", 4));
    Cards::CardBase* after = Cards::CardUtil::GetCard("Card_4", Instance());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetRealType(), "DukeCard");
    EXPECT_EQ(after->GetCardOwner(), SeatOf("1001"));
    EXPECT_TRUE(log.Has("Card_4 exists, removed it"));
}

// Dealt and drawn cards come from the deck, which holds no card objects: a deal naming an ID that a hand
// holds is a fault of the sender. It is reported and that card is left where it is; the deal's other
// cards are made.
TEST_F(ClassicAddedCardsTest, ADealNamingACardOfAnotherHandLeavesThatCardAndReportsTheClash) {
    PalaceTest::LogCapture log;
    Cards::CardBase* held = Cards::CardUtil::GetCard("Card_4", Instance());
    ASSERT_NE(held, nullptr);
    auto action = std::dynamic_pointer_cast<Actions::AddCardAction>(
        Read("AddCardAction", "1001", {{"CardList", CardList({{"DukeCard", 4}, {"BaronCard", 30}})}}));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(log.Has({"AddCardAction deals Card_4 to 1001", "registered already"}));
    ASSERT_EQ(action->mNewCardList.size(), 1u);
    EXPECT_EQ(action->mNewCardList.front()->GetPropertyID(), "Card_30");
    Digest(action);
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_4", Instance()), held) << "the held card is not replaced";
    EXPECT_TRUE(Holds("1002", 4));
    EXPECT_FALSE(Holds("1001", 4));
    EXPECT_TRUE(Holds("1001", 30));
}

// ---- the Rectify result ----

// The server names every card a Rectify takes with its real record, to every seat. Here seat 1002's card 4
// is face down on the owner's client, and the owner's own Maid (card 2) is named with its real type.
ordered_json RectifyList(const std::string& ownCardType) {
    return ordered_json::array(
        {ordered_json{{"PlayerID", "1002"},
                      {"IsSourcePlayer", 1},
                      {"DiscardCardList", ordered_json::array({ordered_json{
                                              {"ID", "Card_4"}, {"Type", "DukeCard"}, {"Level", 1}}})}},
         ordered_json{{"PlayerID", "1001"},
                      {"IsSourcePlayer", 0},
                      {"DiscardCardList", ordered_json::array({ordered_json{
                                              {"ID", "Card_2"}, {"Type", ownCardType}, {"Level", 1}}})}}});
}

// Reading the result shows the face-down card: the client then discards a real card, which the graveyard,
// its tip and the statistics know, and nobody reports a placeholder.
TEST_F(ClassicAddedCardsTest, ARectifyResultShowsTheFaceDownCardsItNames) {
    PalaceTest::LogCapture log;
    Actions::EngineActionPtr result =
        Read("RectifyResultAction", "RectifySkill", {{"List", RectifyList("MaidCard")}});
    Cards::CardBase* shown = Cards::CardUtil::GetCard("Card_4", Instance());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetRealType(), "DukeCard");
    EXPECT_EQ(shown->GetCardOwner(), SeatOf("1002")) << "the card stays where it is";
    EXPECT_FALSE(log.Has("TypeID mismatch!"));

    Digest(result);
    // The skill's discards are queued for digestion on this thread; the next pass applies them.
    {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        Instance()->GetActionManager()->DispatchThreadActions();
        mManager->DigestActions();
    }
    EXPECT_TRUE(shown->GetDoDiscard());
    DiscardedCardSet* graveyard = Instance()->GetGameplayInfoProvider()->GetDiscardedCardSet();
    EXPECT_TRUE(graveyard->HasCard("DukeCard"));
    EXPECT_TRUE(graveyard->HasCard("MaidCard"));
    EXPECT_FALSE(log.Has("Invalid TypeID!"));
    EXPECT_FALSE(log.Has("Invalid DiscardACard"));
}

// A card the client sees already and that the result names with another type keeps what the client
// sees; the difference is logged with both type IDs.
TEST_F(ClassicAddedCardsTest, ARectifyResultNamingAVisibleCardByAnotherTypeLogsTheMismatch) {
    PalaceTest::LogCapture log;
    (void)Read("RectifyResultAction", "RectifySkill", {{"List", RectifyList("BaronCard")}});
    const int maid = ClassicCardInfoReader::GetCardInfo("MaidCard", 1)->mTypeID;
    const int baron = ClassicCardInfoReader::GetCardInfo("BaronCard", 1)->mTypeID;
    EXPECT_TRUE(log.Has(QVString::Format("TypeID mismatch! From Action {0}, Actual {1}", {baron, maid})));
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_2", Instance())->GetRealType(), "MaidCard");
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_4", Instance())->GetRealType(), "DukeCard");
}

} // namespace
