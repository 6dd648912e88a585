/*
 * Checks a Classic seat's creation from a seat record, its trade condition, its owner-only calls,
 * dying and revival, the final score, and cards that change seats. Every client holds its own copy
 * of each seat, so a test first picks a client, then a seat on it, and often compares the copies.
 * Where clients must hear from each other, the test calls Run, which steps frames and relays
 * messages, and the number of rounds decides how far an exchange has got. Other tests call a seat
 * directly and read the result at once. A card dealt with index 1 is looked up as Card_1.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/ClassicModePlayer.h"
#include "tests/engine/turns/ClassicTurnTestSupport.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::ClassicClient;
using PalaceTest::ClassicTable;
using PalaceTest::ClassicTableOptions;

// The numbers in clients are positions in ids, not seat IDs: {"100", "200", "300"} with {1, 2}
// makes clients for 200 and 300, while 100 is a seat without a client of its own. Options not set
// here keep their defaults, such as 10 start HP.
ClassicTableOptions Seats(std::vector<std::string> ids, std::vector<std::size_t> clients) {
    ClassicTableOptions options;
    options.mSeatIDs = std::move(ids);
    options.mClientOwners = std::move(clients);
    return options;
}

// Joins the names as the revive tips do, with a separator after the last name too: two classes
// give "A, B, ". An expected tip built without that tail would not match.
std::string DisplayNames(const std::vector<std::string>& classes) {
    std::string text;
    for (const std::string& name : classes) {
        text += ClassicCardInfoReader::GetDisplayCardName(std::string_view(name)) + ", ";
    }
    return text;
}

TEST(ClassicModePlayerTest, IsBuiltFromASetUpSeatRecordWithItsValueComponents) {
    ClassicTable table(Seats({"100", "200"}, {0}));
    IGameplayInstance* instance = table.Client("100").mInstance.get();
    Actions::MatchInitSeatRecord record;
    record.mPlayerID = "300";
    record.mPlayerIndex = 2;
    record.mIsStarter = true;
    record.mStartHP = 12;
    record.mStartVP = 3;
    record.mStartTP = 4;
    // Only the difficulty is set; the 0.5 personality in the JSON below is the value the record
    // had already.
    record.mAIProperty.mDifficulty = 0.25;
    // The second argument is the seat's deck card count, read back as 7 below. The seat is made on
    // client 100's instance, but is not part of the table's own seat list.
    ClassicModePlayer* seat = ClassicModePlayer::CreateFromSeatRecord(record, 7, instance);

    // Being the starter does not make a seat the owner: the record sets mIsStarter and the seat is
    // still not the owner.
    EXPECT_FALSE(seat->IsOwner());
    EXPECT_EQ(seat->GetPlayerHP()->GetPropertyID(), "300_HP");
    EXPECT_EQ(seat->GetPlayerVP()->GetPropertyID(), "300_VP");
    EXPECT_EQ(seat->GetPlayerTP()->GetPropertyID(), "300_TP");
    EXPECT_EQ(seat->GetDeckCardCount(), 7);
    EXPECT_EQ(seat->GetPlayerStatus(), ClassicPlayerStatus::NORMAL);
    // The record keeps the base keys' order, counts the card dictionary and appends the Classic values.
    EXPECT_EQ(seat->ToJsonData().dump(),
              R"({"AIProperty":{"Difficulty":0.25,"Personality":0.5},"isStarter":1,"playerIndex":2,)"
              R"("playerID":"300","StartHandCount":0,"startHP":12,"startVP":3,"startTP":4})");
}

// The first two rows differ only in the card, the first and the last two only in the number of
// seats, so each condition is shown to be needed on its own.
TEST(ClassicModePlayerTest, TradeIsOfferedByDefaultOnlyToASeatWithAnAllyThatHoldsCards) {
    struct Row {
        std::vector<std::string> mSeats;
        bool mGiveCard;
        bool mEnabled;
    };
    const Row rows[] = {
        {{"100", "200", "300", "400"}, true, true},
        {{"100", "200", "300", "400"}, false, false},
        {{"100", "200", "300"}, true, false},
        {{"100", "200"}, true, false},
    };
    for (const Row& row : rows) {
        ClassicTable table(Seats(row.mSeats, {0}));
        if (row.mGiveCard) {
            table.Deal("100", {{"DukeCard", 1}});
        }
        // A true return goes with an offered trade, so it is compared with mEnabled as it stands
        // and not negated.
        EXPECT_EQ(table.Client("100").mOwner->DisableTradeButtonOnConditions(), row.mEnabled)
            << row.mSeats.size() << " seats";
    }
}

TEST(ClassicModePlayerTest, OwnerOnlyOperationsRefuseAnotherSeat) {
    ClassicTable table(Seats({"100", "200"}, {0}));
    ClassicModePlayer* other = table.Client("100").Seat("200");
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas have three different types and the braced list has no common element type to
    // loop over.
    for (auto call : {+[](ClassicModePlayer* seat) { seat->OnShowChooseButtons(true); },
                      +[](ClassicModePlayer* seat) { seat->OnShowCountdownPhaseButtons(true); },
                      +[](ClassicModePlayer* seat) { seat->StartYourTurnPreSetupExtra(); }}) {
        try {
            call(other);
            // ADD_FAILURE records the failure without leaving the test, so the remaining calls are
            // still tried.
            ADD_FAILURE() << "accepted on another seat";
        } catch (const QVException& error) {
            // All three calls must fail with this same text, although it speaks of StartYourTurn.
            EXPECT_NE(std::string(error.what())
                          .find("mOwnerPlayerSet is null, make sure only call StartYourTurn on owner!"),
                      std::string::npos);
        }
    }
}

// ---- dying and revive ----

class ClassicDyingTest : public testing::Test {
protected:
    // Each seat gets its own client, so the tests can see both the owner's view and another
    // player's. The deal is followed by one round to let every client step a frame, and the tips
    // are cleared last so that later comparisons hold only what the test caused.
    ClassicDyingTest() : table(Seats({"100", "200"}, {0, 1})) {
        table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}});
        table.Run(1);
        table.ClearTips();
    }
    // The hit points fall to 0 on every client, as a skill's result does.
    void Kill(const std::string& seatID) {
        // Each client keeps its own HP for the seat and nothing here relays the change, so it has
        // to be written once per client.
        for (ClassicClient& client : table.Clients()) {
            client.Seat(seatID)->GetPlayerHP()->SetValue(0);
        }
    }
    ClassicTable table;
};

TEST_F(ClassicDyingTest, ASeatAtZeroHPGivesUpItsHandAndReturnsWithTwoHPOnEveryClient) {
    Kill("100");
    // Run steps the clients before it relays. After one round client 200 has seen the zero HP in
    // its own copy, but a revive sent in that round can be handled in its next frame at the
    // earliest.
    table.Run(1);
    // Before the revive is digested everywhere, the seat is dying and its hand is empty.
    EXPECT_EQ(table.Client("200").Seat("100")->GetPlayerStatus(), ClassicPlayerStatus::DYING);
    EXPECT_EQ(table.Client("200").Seat("100")->GetHandCardCount(), 0);
    table.Run(6);

    // Both clients saw the seat fall, yet just one revive is sent, and it comes from the client
    // that owns the seat. A second one would mean that an onlooker had revived it too.
    ASSERT_EQ(table.Relay().Sent("PlayerReviveAction").size(), 1u);
    EXPECT_EQ(table.Relay().Sent("PlayerReviveAction")[0].mSenderID, "Client_100");
    const std::string names = DisplayNames({"DukeCard", "BaronCard"});
    for (ClassicClient& client : table.Clients()) {
        ClassicModePlayer* seat = client.Seat("100");
        EXPECT_EQ(seat->GetPlayerStatus(), ClassicPlayerStatus::NORMAL) << client.ID();
        EXPECT_EQ(seat->GetPlayerHP()->GetValue(), 2) << client.ID();
        EXPECT_EQ(seat->GetHandCardCount(), 0) << client.ID();
        EXPECT_EQ(seat->GetRevivedCardIDs(), (std::vector<std::string>{"Card_1", "Card_2"})) << client.ID();
        // The cards have left the hand but still exist on each client, so they can be found by ID
        // and must be marked as discarded.
        for (const char* id : {"Card_1", "Card_2"}) {
            Cards::CardBase* card = Cards::CardUtil::GetCard(id, client.mInstance.get());
            ASSERT_NE(card, nullptr);
            EXPECT_TRUE(card->GetDoDiscard()) << client.ID() << " " << id;
        }
    }
    // The same revival reads differently by client: the owner is addressed directly, while the
    // other client's tip starts with the seat ID.
    EXPECT_EQ(table.Tips("100"), (std::vector<std::string>{"STRING_YOUR_REVIVED(" + names + ")"}));
    EXPECT_EQ(table.Tips("200"), (std::vector<std::string>{"STRING_PLAYER_REVIVED(100," + names + ")"}));
}

TEST_F(ClassicDyingTest, ARevivalNamingNoCardIsRefusedAndChangesNothing) {
    ClassicClient& client = table.Client("200");
    auto revive = std::make_shared<Actions::PlayerReviveAction>("100", client.mInstance.get());
    // The known card comes first on purpose. If cards were discarded while the list was being
    // checked, Card_1 would already be gone when Card_99 failed; the checks after the catch show
    // that it is not.
    revive->Init({Actions::CardRawInfo{"Card_1", nullptr}, Actions::CardRawInfo{"Card_99", nullptr}});
    try {
        // The action goes straight to the seat instead of through the relay, so the exception
        // reaches this try block.
        client.Seat("100")->HandleAction(revive);
        // FAIL returns from the test at once, so the state checks below run only after a refusal.
        FAIL() << "the revive was accepted";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what())
                      .find("Discard Card Card_99 cannot be found, something wrong with player revive!"),
                  std::string::npos);
    }
    EXPECT_FALSE(Cards::CardUtil::GetCard("Card_1", client.mInstance.get())->GetDoDiscard());
    EXPECT_EQ(client.Seat("100")->GetHandCardCount(), 2);
}

TEST_F(ClassicDyingTest, ASeatStillDyingAtTheEndIsOutWithoutAResult) {
    ClassicClient& client = table.Client("200");
    // Only this client learns of the fall; the owner's revive never comes.
    client.Seat("100")->GetPlayerHP()->SetValue(0);
    // The status changes when a frame is stepped, not when the HP is written. StepFrame advances
    // this client alone and relays nothing, which keeps client 100 unaware of the fall.
    client.mInstance->StepFrame();
    ASSERT_EQ(client.Seat("100")->GetPlayerStatus(), ClassicPlayerStatus::DYING);
    // ShowResult turns the dying status into OUT and leaves the result set null, so callers must
    // expect a seat without one.
    client.Seat("100")->ShowResult();
    EXPECT_EQ(client.Seat("100")->GetPlayerStatus(), ClassicPlayerStatus::OUT);
    EXPECT_EQ(client.Seat("100")->GetResultSet(), nullptr);
    EXPECT_FALSE(client.Seat("100")->IsPresentingCard());
}

TEST(ClassicModePlayerResultTest, TheResultAddsTheSeatsHitPointsToItsHand) {
    ClassicTable table(Seats({"100", "200"}, {0}));
    table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}});
    ClassicModePlayer* owner = table.Client("100").mOwner;
    // Replaces the 10 HP the table starts with, so the 7 in the sum can only come from this call.
    owner->GetPlayerHP()->StoreValue(7);
    owner->ShowResult();
    ASSERT_NE(owner->GetResultSet(), nullptr);
    // Without reveal skills the two best cards count: duke 5 and baron 4.
    EXPECT_EQ(owner->GetResultSet()->mResultHP, 5 + 4 + 7);
    // The bonus is the hand's share alone: 5 + 4 = 9, against a result of 9 + 7 = 16. The maid,
    // the third card, adds nothing to either.
    EXPECT_EQ(owner->GetResultSet()->GetSettlementBonusHP(), 5 + 4);
    EXPECT_EQ(owner->GetPlayerStatus(), ClassicPlayerStatus::NORMAL);
}

// ---- cards that change seats ----

// The giver's client hides the real card it gives away; the others knew it face down only. The receiver
// learns the card from the server's added-card action, not from the move.
TEST(ClassicMoveCardTest, AGivenCardIsFaceDownOnEveryClientAfterTheMove) {
    ClassicTableOptions options = Seats({"100", "200", "300"}, {0, 1, 2});
    ClassicTable table(options);
    table.Deal("100", {{"DukeCard", 1}});
    table.Run(1);
    // Only the giver's client is told to move the card. The other two learn of it through the
    // relay, which is why the rounds below are needed before the clients are compared.
    table.Client("100").mOwner->MoveOneCard(true, "Card_1", table.Client("100").Seat("200"));
    table.Run(4);

    for (const char* id : {"100", "200", "300"}) {
        ClassicClient& client = table.Client(id);
        Cards::CardBase* card = Cards::CardUtil::GetCard("Card_1", client.mInstance.get());
        ASSERT_NE(card, nullptr) << id;
        EXPECT_NE(dynamic_cast<Cards::DefaultCard*>(card), nullptr) << id;
        EXPECT_EQ(client.Seat("200")->GetHandCardCount(), 1) << id;
        EXPECT_EQ(client.Seat("100")->GetHandCardCount(), 0) << id;
        // The owner pointer is compared with this client's own copy of seat 200, since each client
        // has separate seat objects.
        EXPECT_EQ(card->GetCardOwner(), client.Seat("200")) << id;
    }
}

TEST(ClassicMoveCardTest, ARealCardMovedToTheOwnerSeatStaysRealThere) {
    // On the receiving owner's client the card it knew (here a real one) keeps its class; a third client
    // hides it.
    ClassicTable table(Seats({"100", "200", "300"}, {1, 2}));
    ClassicClient& receiver = table.Client("200");
    ClassicClient& third = table.Client("300");
    // Both clients know the card face up (it was revealed to them), held by seat 100.
    for (ClassicClient* client : {&receiver, &third}) {
        // The card is built by hand because Deal would make it a DefaultCard here: seat 100 is not
        // the owner on either client.
        nlohmann::ordered_json json = {{"Type", "DukeCard"}, {"Level", 1}, {"Index", 1}};
        Cards::CardBase* card =
            Cards::CardUtil::CreateClientCardFromJsonData(json, client->Seat("100"), client->mInstance.get());
        client->Seat("100")->AddOneCard(card);
    }
    for (ClassicClient* client : {&receiver, &third}) {
        // The move is made on each client directly and no round is run, so what is checked below
        // is each client's local handling, with no relayed message involved.
        client->Seat("100")->MoveOneCard(false, "Card_1", client->Seat("200"));
    }
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_1", receiver.mInstance.get())->GetClassName(), "DukeCard");
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_1", third.mInstance.get())->GetClassName(), "DefaultCard");
    EXPECT_EQ(receiver.mOwner->GetHandCardCount(), 1);
}

} // namespace
