/*
 * Plays Classic mode turns on a simulated table and checks what the acting client and the
 * mirroring client show. A test deals hands, queues the cards to draw, starts a seat's turn and
 * steps the clients with Run. It then compares the class names of the current turn and phase, the
 * buttons, the tips and the messages sent through the relay. Tests that compare tips clear those
 * of the set-up first, so the lists begin with the play under test. Others build a phase or turn
 * by hand, or let the computer support routine play on a second thread.
 */
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/classic/ClassicTradePhases.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "tests/engine/turns/ClassicTurnTestSupport.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::ClassicClient;
using PalaceTest::ClassicTable;
using PalaceTest::ClassicTableOptions;

// Gives "None" when the owner has no phase, so a comparison fails with a readable name and not on
// a null pointer.
std::string PhaseOf(PlayerBase* owner) {
    auto phase = owner->GetCurrentPhase();
    return phase != nullptr ? phase->GetClassName() : std::string("None");
}

// A turn that has ended but is still the current one reads as "Ended:ClassicNormalTurn", for
// example, so it cannot be mistaken for the same turn still running.
std::string TurnOf(PlayerBase* owner) {
    auto turn = owner->GetCurrentTurn();
    if (turn == nullptr) {
        return "None";
    }
    return turn->IsEnd() ? "Ended:" + turn->GetClassName() : turn->GetClassName();
}

// The owner presents a card, as the present button does: the card's discard, digested here and sent.
void Present(ClassicClient& client, int cardIndex) {
    // The index becomes a card ID and is looked up in this client's own instance, so the card
    // found is the one that client holds.
    Cards::CardBase* card =
        Cards::CardUtil::GetCard(Cards::CardUtil::GetCardIDFromIndex(cardIndex), client.mInstance.get());
    // A failed assertion here returns from this helper alone; the calling test goes on and fails
    // at its next expectation about the hand or phase.
    ASSERT_NE(card, nullptr);
    card->OnDiscarded(false, nullptr);
}

// The client owners are positions in the seat list, so {0, 1} gives seats 100 and 200 a client
// each. Tests that need one client cut this down to {0}, and seat 200 then exists just as a seat
// on the client of 100.
ClassicTableOptions TwoClients(bool combo = false) {
    ClassicTableOptions options;
    options.mSeatIDs = {"100", "200"};
    options.mClientOwners = {0, 1};
    options.mCombo = combo;
    return options;
}

// ---- a whole normal turn, as both clients show it ----

TEST(ClassicNormalTurnTest, ActingAndMirrorClientsShowTheirTipsForADrawAndAForcedPresent) {
    ClassicTable table(TwoClients());
    // Three cards are the most a hand may keep without combo, so the one card drawn below brings
    // the hand to four and makes the present compulsory.
    table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}});
    table.Run();
    table.ClearTips();
    // The drawn card gets index 4, which is how the test names it when it presents it later.
    table.mDrawQueue = {{"EunuchCard", 4}};

    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    ClassicClient& mirror = table.Client("200");
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicNormalTurn");
    EXPECT_EQ(PhaseOf(acting.mOwner), "ChooseTradeOrDrawCardPhase");
    EXPECT_TRUE(acting.mOwner->IsChooseButtonShown());
    // Two seats have no ally: trading is not offered.
    EXPECT_FALSE(acting.mOwner->IsChooseTradeEnabled());
    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicWaitTurn");
    EXPECT_EQ(PhaseOf(mirror.mOwner), "WaitForChooseTradeOrDrawCardPhase");

    acting.mOwner->ChooseDrawCard();
    // The choice has to travel to both clients before either one shows the present phase, hence
    // the steps before the checks.
    table.Run();
    EXPECT_FALSE(acting.mOwner->IsChooseButtonShown());
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 4);
    EXPECT_EQ(PhaseOf(acting.mOwner), "PresentCardPhase");
    EXPECT_EQ(PhaseOf(mirror.mOwner), "WaitForPresentCardPhase");
    // Four cards: a forced present, without the turn-end button.
    EXPECT_FALSE(acting.mOwner->IsTurnEndButtonShown());
    EXPECT_TRUE(acting.mOwner->IsPresentCardButtonActive());

    // Presenting the drawn card takes the hand from 4 to 3. With combo off that ends the chain,
    // and the longer run that follows carries both clients into the turn of seat 200.
    Present(acting, 4);
    table.Run(8);

    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 3);
    EXPECT_EQ(mirror.Seat("100")->GetHandCardCount(), 3);
    EXPECT_FALSE(acting.mOwner->IsPresentCardButtonActive());
    // The limit on the HP of presentable cards stands at its maximum again after the turn, so
    // nothing carries over into the seat's next one.
    EXPECT_EQ(acting.mOwner->GetHandCardPile()->GetLimitedCardHP(), HandCardPile::MAX_HP_LIMIT);

    const std::vector<std::string> actingTips = table.Tips("100");
    const std::vector<std::string> expectedActing = {"Clean", "STRING_YOUR_TURN_START", "Clean",
                                                     "STRING_YOUR_FORCE_PRESENT_CARD_START",
                                                     "STRING_CARD_NO_PRESENT_SKILL",
                                                     // The turn passed to 200, which this client now mirrors.
                                                     "STRING_PLAYER_TURN_START(200)"};
    // The size is asserted first because the next check builds a range of that length from the
    // start of the list; a shorter list would be read past its end. Comparing the beginning alone
    // leaves room for tips of the following turn.
    ASSERT_GE(actingTips.size(), expectedActing.size());
    EXPECT_EQ(std::vector<std::string>(actingTips.begin(), actingTips.begin() + expectedActing.size()),
              expectedActing);

    const std::vector<std::string> mirrorTips = table.Tips("200");
    // The mirror is told the same steps with the acting seat's ID in brackets. The last entry is
    // in the "YOUR" form, because by then the turn has passed to the mirror's own seat.
    const std::vector<std::string> expectedMirror = {"STRING_PLAYER_TURN_START(100)",
                                                     "STRING_PLAYER_DRAWCARD_START(100)",
                                                     "STRING_PLAYER_PRESENT_CARD_START(100)",
                                                     "STRING_CARD_NO_PRESENT_SKILL",
                                                     "Clean",
                                                     "STRING_PLAYER_TURN_END(100)",
                                                     "Clean",
                                                     "STRING_YOUR_TURN_START"};
    ASSERT_GE(mirrorTips.size(), expectedMirror.size());
    EXPECT_EQ(std::vector<std::string>(mirrorTips.begin(), mirrorTips.begin() + expectedMirror.size()),
              expectedMirror);

    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicNormalTurn");
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicWaitTurn");
}

// ---- the draw-or-choose rule ----

struct DrawRuleRow {
    bool mCombo;
    int mSeats;
    // The two phases are compared as class names, one on the client of the acting seat 100 and one
    // on the client of seat 200.
    const char* mOwnerPhase;
    const char* mMirrorPhase;
};

// GoogleTest finds this function through the type's namespace and prints a failing row with it,
// for example "combo, 3 seats". It must therefore stay in the same namespace as DrawRuleRow.
void PrintTo(const DrawRuleRow& value, std::ostream* out) {
    *out << (value.mCombo ? "combo, " : "no combo, ") << value.mSeats << " seats";
}

class ClassicDrawRuleTest : public testing::TestWithParam<DrawRuleRow> {};

// Combo on a table of two or three seats draws at once, while the other rows open with the choice
// between trading and drawing.
TEST_P(ClassicDrawRuleTest, TheFirstPhaseOfANormalTurnFollowsComboAndSeatCount) {
    const DrawRuleRow row = GetParam();
    ClassicTableOptions options;
    options.mSeatIDs = {"100", "200", "300", "400"};
    // Seats are cut from the end, so a row of 3 keeps 100, 200 and 300. A row needs at least 2
    // seats, since both clients are placed on the first two.
    options.mSeatIDs.resize(static_cast<std::size_t>(row.mSeats));
    options.mClientOwners = {0, 1};
    options.mCombo = row.mCombo;
    ClassicTable table(options);
    table.Run(1);
    table.ClearTips();
    // No card is queued for the draw here, and the combo rows expect to find the seat still in
    // DrawCardPhase. The combo chain test queues one and finds PresentCardPhase after the same
    // call.
    PalaceTest::StartTurnOf(table, "100");

    EXPECT_EQ(PhaseOf(table.Client("100").mOwner), row.mOwnerPhase);
    EXPECT_EQ(PhaseOf(table.Client("200").mOwner), row.mMirrorPhase);
    const std::vector<std::string> tips = table.Tips("100");
    ASSERT_GE(tips.size(), 2u);
    // The tip follows combo alone, while the phase also depends on the seat count. The row with
    // combo and 4 seats shows it: the phase is the choice, yet the tip is the one for the
    // automatic draw.
    EXPECT_EQ(tips[1], row.mCombo ? "STRING_YOUR_AUTO_DRAWCARD" : "STRING_YOUR_TURN_START");
    const std::vector<std::string> mirrorTips = table.Tips("200");
    ASSERT_FALSE(mirrorTips.empty());
    // The mirror's list has the turn tip in first place, where the acting client's has it second.
    EXPECT_EQ(mirrorTips[0],
              row.mCombo ? "STRING_PLAYER_AUTO_DRAWCARD(100)" : "STRING_PLAYER_TURN_START(100)");
}

// With combo the rows cover 2, 3 and 4 seats, because the change lies between 3 and 4; without
// combo the smallest and the largest table give the same phases.
INSTANTIATE_TEST_SUITE_P(
    ComboAndSeats, ClassicDrawRuleTest,
    testing::Values(DrawRuleRow{false, 2, "ChooseTradeOrDrawCardPhase", "WaitForChooseTradeOrDrawCardPhase"},
                    DrawRuleRow{false, 4, "ChooseTradeOrDrawCardPhase", "WaitForChooseTradeOrDrawCardPhase"},
                    DrawRuleRow{true, 2, "DrawCardPhase", "WaitForDrawCardPhase"},
                    DrawRuleRow{true, 3, "DrawCardPhase", "WaitForDrawCardPhase"},
                    DrawRuleRow{true, 4, "ChooseTradeOrDrawCardPhase", "WaitForChooseTradeOrDrawCardPhase"}));

// With the flag set, the first turn opens in the present phase with the single card dealt, and the
// flag is cleared on the way.
TEST(ClassicNormalTurnTest, TheSkipFlagOfAReconnectLeavesOutOnlyTheNextDraw) {
    ClassicTableOptions options = TwoClients();
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    // The flag has to be set before the turn starts, because building the turn is what reads and
    // clears it.
    client.mManager->SetSkipFirstDrawCard(true);
    table.Deal("100", {{"DukeCard", 1}});
    table.Run();

    PalaceTest::StartTurnOf(table, "100");
    EXPECT_EQ(PhaseOf(client.mOwner), "PresentCardPhase");
    EXPECT_FALSE(client.mManager->GetSkipFirstDrawCard());

    // The flag is spent: a turn built now draws again.
    auto next = std::make_shared<ClassicNormalTurn>(client.mOwner, client.mInstance.get());
    // The turn is constructed but not started, so its first phase is already settled by the
    // constructor.
    EXPECT_EQ(next->GetCurrentPhase()->GetClassName(), "ChooseTradeOrDrawCardPhase");
}

// A reconnect's skip flag is spent by whichever Classic turn this client builds first, the countdown
// stage's mirror included (it has no draw to leave out); left set, it would take the draw of a later turn
// of the owner's own.
TEST(ClassicNormalTurnTest, TheCountdownMirrorSpendsTheSkipFlagToo) {
    ClassicTableOptions options = TwoClients();
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    table.Deal("100", {{"DukeCard", 1}});
    table.Deal("200", {{"BaronCard", 11}});
    table.Run();
    // Set after the dealing has been stepped through, so that the mirror turn built next is the
    // first to meet the flag.
    client.mManager->SetSkipFirstDrawCard(true);

    auto mirror =
        std::make_shared<ClassicCountdownWaitTurn>(client.mOwner, client.Seat("200"), client.mInstance.get());
    // The mirror opens in its usual waiting phase; the flag changes nothing here except that it is
    // used up.
    EXPECT_EQ(mirror->GetCurrentPhase()->GetClassName(), "WaitForChooseTradeOrPresentCardPhase");
    EXPECT_FALSE(client.mManager->GetSkipFirstDrawCard());
    auto next = std::make_shared<ClassicNormalTurn>(client.mOwner, client.mInstance.get());
    // With the flag gone, the owner's own turn offers its draw again.
    EXPECT_EQ(next->GetCurrentPhase()->GetClassName(), "ChooseTradeOrDrawCardPhase");
}

// ---- the present chain ----

TEST(ClassicPresentChainTest, AHandAboveThreeForcesExtraPresentsAndOnlyThenOffersTheTurnEnd) {
    // The hand goes from 4 dealt to 5 with the draw, then to 4 and 3 with two presents. Both
    // presents are forced, because the hand is above 3 before each.
    ClassicTableOptions options = TwoClients();
    ClassicTable table(options);
    table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}, {"EunuchCard", 4}});
    table.Run();
    table.mDrawQueue = {{"PhysicianCard", 5}};
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    ClassicClient& mirror = table.Client("200");
    acting.mOwner->ChooseDrawCard();
    table.Run();
    table.ClearTips();

    // Five cards: the first present is forced.
    auto first = std::dynamic_pointer_cast<PresentCardPhase>(acting.mOwner->GetCurrentPhase());
    ASSERT_NE(first, nullptr);
    // The count starts at 1 with the first present of a turn and rises by one with each further
    // phase of the chain.
    EXPECT_EQ(first->GetPhaseCount(), 1);
    EXPECT_FALSE(acting.mOwner->IsTurnEndButtonShown());

    // Four cards remain after this one, still above 3, so the turn goes on with a second present
    // phase.
    Present(acting, 5);
    table.Run();
    auto second = std::dynamic_pointer_cast<PresentCardPhase>(acting.mOwner->GetCurrentPhase());
    ASSERT_NE(second, nullptr);
    // The pointer to the first phase is still held, so its address cannot be reused and a
    // different pointer really means a new phase object.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->mPresentAnotherCard);
    EXPECT_EQ(second->GetPhaseCount(), 2);
    // Without combo a present leaves the HP limit where it was: any card in the hand may follow,
    // whatever the HP of the one before.
    EXPECT_EQ(second->mLimitedCardHP, HandCardPile::MAX_HP_LIMIT);
    EXPECT_FALSE(acting.mOwner->IsTurnEndButtonShown());
    // The mirror keeps waiting while the acting seat holds 4.
    EXPECT_EQ(PhaseOf(mirror.mOwner), "WaitForPresentCardPhase");
    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicWaitTurn");

    const std::vector<std::string> expected = {"STRING_CARD_NO_PRESENT_SKILL",
                                               "STRING_YOUR_PRESENT_ANOTHER_CARD_START(3)"};
    // The whole list is compared, so a tip that is repeated or added between the two presents
    // would fail here.
    EXPECT_EQ(table.Tips("100"), expected);

    Present(acting, 4);
    table.Run(8);
    // Three cards, combo off: the chain and the turn end on both clients.
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 3);
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicWaitTurn");
    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicNormalTurn");
}

// No turn is started. The phase is built by hand and asked directly to end on the turn-end event,
// which tests the refusal apart from the buttons that would normally hide it.
TEST(ClassicPresentChainTest, EndingTheTurnWithMoreThanThreeCardsIsRefused) {
    ClassicTableOptions options = TwoClients();
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}, {"EunuchCard", 4}});
    table.Run();
    PresentCardPhase phase(client.mInstance.get(), false, HandCardPile::MAX_HP_LIMIT, 1, false);
    // As the present phase marks them: each of the cards may be presented.
    for (Cards::CardBase* card : client.mOwner->GetCardDict()->Values()) {
        // The marks matter, because a hand above 3 with no presentable card is allowed to end the
        // turn. Without them the refusal expected below would not be certain.
        card->SetIsDiscardable(true);
    }
    // The exception is caught by hand because its text is checked as well as its type. The text is
    // searched for, not matched in full, so it may carry more around it.
    try {
        phase.PhaseEnd(TurnBindFunctions::OnDirectTurnEnd, client.mOwner, {});
        FAIL() << "the turn end was accepted";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what()).find("Hand card number still larger than 3, can not end turn!"),
                  std::string::npos);
    }
}

// The limit falls from the maximum to 6 with the prince and to 5 with the duke. The hand of 3 is
// never above the maximum, so no present is forced and the turn-end button shows from the start.
TEST(ClassicPresentChainTest, WithComboEachPresentLowersTheLimitAndOnlyTheTurnEndStopsTheChain) {
    ClassicTable table(TwoClients(true));
    table.Deal("100", {{"PrinceCard", 1}, {"DukeCard", 2}});
    table.Run();
    table.mDrawQueue = {{"MaidCard", 3}};
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    ClassicClient& mirror = table.Client("200");
    // Combo with two seats draws at once.
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 3);
    EXPECT_EQ(PhaseOf(acting.mOwner), "PresentCardPhase");
    EXPECT_TRUE(acting.mOwner->IsTurnEndButtonShown());
    table.ClearTips();

    // The prince has base HP 6.
    Present(acting, 1);
    table.Run();
    auto second = std::dynamic_pointer_cast<PresentCardPhase>(acting.mOwner->GetCurrentPhase());
    ASSERT_NE(second, nullptr);
    // The limit of the new phase is the base HP of the card just presented, and the hand pile
    // holds the same value.
    EXPECT_EQ(second->mLimitedCardHP, 6);
    EXPECT_EQ(second->GetPhaseCount(), 2);
    // Two cards are left, so this phase comes from combo and not from a hand that is too large.
    EXPECT_FALSE(second->mPresentAnotherCard);
    EXPECT_EQ(acting.mOwner->GetHandCardPile()->GetLimitedCardHP(), 6);
    EXPECT_TRUE(acting.mOwner->IsTurnEndButtonShown());
    const std::vector<std::string> expected = {"STRING_CARD_NO_PRESENT_SKILL",
                                               "STRING_YOUR_PRESENT_CARD_COMBO(6)"};
    EXPECT_EQ(table.Tips("100"), expected);

    // The duke (HP 5) lies below the limit, the maid too; a card at or above it may not be presented.
    EXPECT_TRUE(acting.Seat("100")->GetHandCardDict().at(2)->GetIsDiscardable());

    // The mirror of a combo turn waits through any number of presents.
    Present(acting, 2);
    // One card is left and the turn still goes on; under combo a small hand does not end it.
    table.Run();
    EXPECT_EQ(PhaseOf(mirror.mOwner), "WaitForPresentCardPhase");
    EXPECT_EQ(acting.mOwner->GetHandCardPile()->GetLimitedCardHP(), 5);

    // The owner has to end the turn explicitly. Doing so also puts the HP limit back to its
    // maximum.
    acting.mOwner->OnPlayerDirectTurnEnd(true);
    table.Run(8);
    EXPECT_EQ(acting.mOwner->GetHandCardPile()->GetLimitedCardHP(), HandCardPile::MAX_HP_LIMIT);
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicWaitTurn");
    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicNormalTurn");
}

// ---- countdown ----

TEST(ClassicCountdownTurnTest, AnEmptyDeckStartsTheCountdownAndPassingFinishesTheSeat) {
    ClassicTableOptions options = TwoClients();
    // With no card left to draw, starting the turn opens the countdown stage and not a normal
    // turn.
    options.mDeckCount = 0;
    ClassicTable table(options);
    table.Deal("100", {{"DukeCard", 1}});
    table.Run();
    table.ClearTips();
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    ClassicClient& mirror = table.Client("200");

    // Asserted, not just expected, because the next line reads the first message. The starter
    // sends it once, naming the other seat, 200, as the very last player.
    ASSERT_EQ(table.Relay().Sent("CountDownStartAction").size(), 1u);
    EXPECT_EQ(table.Relay().Sent("CountDownStartAction")[0].Content().at("VeryLastPlayerID"), "200");
    EXPECT_TRUE(acting.mManager->IsCountDownStage());
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicCountdownTurn");
    EXPECT_EQ(PhaseOf(acting.mOwner), "ChooseTradeOrPresentCardPhase");
    EXPECT_TRUE(acting.mOwner->IsCountdownButtonShown());
    EXPECT_TRUE(acting.mOwner->IsTurnEndButtonShown());
    EXPECT_EQ(TurnOf(mirror.mOwner), "ClassicCountdownWaitTurn");

    // In the countdown, ending the turn without presenting is a pass. It finishes the seat on both
    // clients although the duke is still in its hand.
    acting.mOwner->OnPlayerDirectTurnEnd(true);
    table.Run(8);
    EXPECT_TRUE(acting.mOwner->GetFinishGame());
    EXPECT_TRUE(mirror.Seat("100")->GetFinishGame());
    EXPECT_FALSE(acting.mOwner->IsCountdownButtonShown());

    const std::vector<std::string> actingTips = table.Tips("100");
    ASSERT_GE(actingTips.size(), 2u);
    EXPECT_EQ(actingTips[0], "Clean");
    EXPECT_EQ(actingTips[1], "STRING_YOUR_COUNTDOWN_TURN_START");
    const std::vector<std::string> mirrorTips = table.Tips("200");
    ASSERT_GE(mirrorTips.size(), 2u);
    EXPECT_EQ(mirrorTips[0], "Clean");
    EXPECT_EQ(mirrorTips[1], "STRING_PLAYER_COUNTDOWN_TURN_START(100)");
    // No second countdown start once the stage has begun.
    EXPECT_EQ(table.Relay().Sent("CountDownStartAction").size(), 1u);
}

// PhaseEnd is called directly as a table of events: an event the phase knows yields the next
// phase, the turn end yields null, and one it does not know throws.
TEST(ClassicCountdownTurnTest, TheCountdownChoicesFollowTheirEventsAndRefuseOthers) {
    ClassicTableOptions options = TwoClients();
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    IGameplayInstance* instance = client.mInstance.get();
    PlayerBase* other = client.Seat("200");

    ChooseTradeOrPresentCardPhase choice(instance);
    auto present = std::dynamic_pointer_cast<PresentCardPhase>(
        choice.PhaseEnd(TurnBindFunctions::OnChoosePresentCard, client.mOwner, {}));
    ASSERT_NE(present, nullptr);
    // The present phase reached from the countdown carries this mark and starts its count at 1,
    // like the first present of a normal turn.
    EXPECT_TRUE(present->mIsCountdown);
    EXPECT_EQ(present->GetPhaseCount(), 1);
    EXPECT_NE(std::dynamic_pointer_cast<TradeStartPhase>(
                  choice.PhaseEnd(TurnBindFunctions::OnChooseTradeCard, client.mOwner, {})),
              nullptr);
    // Null means that no phase follows.
    EXPECT_EQ(choice.PhaseEnd(TurnBindFunctions::OnDirectTurnEnd, client.mOwner, {}), nullptr);
    EXPECT_THROW(choice.PhaseEnd(TurnBindFunctions::OnAddCardAction, client.mOwner, {}), QVException);

    // The mirror is built for seat 200 as the acting player, while PhaseEnd below is handed this
    // client's owner, 100. The phase that follows must go on waiting for 200.
    WaitForChooseTradeOrPresentCardPhase mirror(other, instance);
    auto waitPresent = std::dynamic_pointer_cast<WaitForPresentCardPhase>(
        mirror.PhaseEnd(TurnBindFunctions::OnChoosePresentCard, client.mOwner, {}));
    ASSERT_NE(waitPresent, nullptr);
    EXPECT_EQ(waitPresent->GetCurrentProcessPlayer(), other);
    EXPECT_NE(std::dynamic_pointer_cast<WaitForTradeCardPhase>(
                  mirror.PhaseEnd(TurnBindFunctions::OnChooseTradeCard, client.mOwner, {})),
              nullptr);
    EXPECT_THROW(mirror.PhaseEnd(TurnBindFunctions::OnSkipTrade, client.mOwner, {}), QVException);
}

// ---- the starter's preparation ----

TEST(ClassicStarterTest, TheStarterHidesACardWhileTheOthersWaitThenItsFirstTurnBegins) {
    ClassicTable table(TwoClients());
    table.Deal("100", {{"DukeCard", 1}});
    table.Run();
    table.ClearTips();
    ClassicClient& starter = table.Client("100");
    ClassicClient& waiter = table.Client("200");
    // Both clients enter the preparation before any step is run, so the waiting client is already
    // in its waiting turn when the starter's hidden card is reported.
    starter.mOwner->EnterStarterPrepareState(true);
    waiter.mOwner->EnterStarterPrepareState(true);
    EXPECT_EQ(TurnOf(starter.mOwner), "ClassicStarterHideCardTurn");
    EXPECT_EQ(TurnOf(waiter.mOwner), "ClassicWaitForStarterTurn");
    EXPECT_FALSE(waiter.mOwner->IsCardSelectEnabled());
    // The test picks no card to hide; stepping the clients is enough to bring the starter through
    // this stage and into its first turn.
    table.Run(8);

    EXPECT_EQ(TurnOf(starter.mOwner), "ClassicNormalTurn");
    EXPECT_EQ(TurnOf(waiter.mOwner), "ClassicWaitTurn");
    const std::vector<std::string> starterTips = table.Tips("100");
    const std::vector<std::string> expectedStarter = {"STRING_MATCH_INIT_2", "STRING_STARTER_PREPARE",
                                                      "Clean", "STRING_YOUR_TURN_START"};
    EXPECT_EQ(starterTips, expectedStarter);
    // The waiter learns that seat 100 has hidden a card, while the starter's own list has no such
    // tip.
    const std::vector<std::string> expectedWaiter = {"STRING_MATCH_INIT_1", "STRING_STARTER_PREPARE_WAIT",
                                                     "STRING_HIDE_CARD(100)",
                                                     "STRING_PLAYER_TURN_START(100)"};
    EXPECT_EQ(table.Tips("200"), expectedWaiter);
}

TEST(ClassicStarterTest, WithoutTheHideCardSwitchOnlyTheStarterActsAndOnlyTheOwnerMayBeAsked) {
    ClassicTable table(TwoClients());
    // The waiter is asked first to show that its call starts nothing. Its waiting turn appears
    // once the starter's call has been stepped through.
    table.Client("200").mOwner->EnterStarterPrepareState(false);
    EXPECT_EQ(TurnOf(table.Client("200").mOwner), "None");
    table.Client("100").mOwner->EnterStarterPrepareState(false);
    table.Run();
    EXPECT_EQ(TurnOf(table.Client("100").mOwner), "ClassicNormalTurn");
    EXPECT_EQ(TurnOf(table.Client("200").mOwner), "ClassicWaitTurn");
    // Seat 200 is not the owner on the client of 100, so asking it there is refused.
    EXPECT_THROW(table.Client("100").Seat("200")->EnterStarterPrepareState(false), QVException);
}

} // namespace

namespace {

// ---- computer support, which plays through the UI commands on a thread of its own ----

// Runs the phase's support routine on its own thread while the test steps the clients, until it is done.
void PlayBySupport(ClassicTable& table, const std::shared_ptr<TurnPhaseBase>& phase, PlayerBase* owner) {
    // Support is a separate interface that a phase may implement. The cast gives null for a phase
    // without it, and the assertion stops before a thread is started.
    auto* supported = dynamic_cast<IAISupportPhase*>(phase.get());
    ASSERT_NE(supported, nullptr);
    // Written by the support thread and polled by the test thread, hence atomic. It is declared
    // before the thread so that it outlives it.
    std::atomic<bool> done{false};
    std::jthread support([&] {
        supported->PhaseAISupport(owner);
        done.store(true);
    });
    // The support thread sleeps in game time, so the clients must go on stepping until it is done; the
    // bound only turns a broken routine into a failure.
    for (int round = 0; round < 200000 && !done.load(); ++round) {
        table.Run(1);
        std::this_thread::yield();
    }
    // After the join this thread alone touches the clients, so the last steps and the caller's
    // checks run without a second player.
    support.join();
    EXPECT_TRUE(done.load());
    table.Run();
}

// Support is run twice, once for the choice and once for the present, since one call plays one
// phase. The maid has index 3 and must be gone from the hand on both clients.
TEST(ClassicTurnSupportConcurrency, SupportDrawsInsteadOfTradingAndPresentsTheLeastValuedCard) {
    ClassicTable table(TwoClients());
    table.Deal("100", {{"KingCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}});
    table.Run(1);
    table.mDrawQueue = {{"QueenCard", 4}};
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");

    PlayBySupport(table, acting.mOwner->GetCurrentPhase(), acting.mOwner);
    // The choice is sent through the relay just once, as a click of the owner would be.
    EXPECT_EQ(table.Relay().Sent("PlayerChooseDrawCardAction").size(), 1u);
    ASSERT_EQ(PhaseOf(acting.mOwner), "PresentCardPhase");
    ASSERT_EQ(acting.mOwner->GetHandCardCount(), 4);

    // Four cards: the maid, whose card score is the lowest, is presented.
    PlayBySupport(table, acting.mOwner->GetCurrentPhase(), acting.mOwner);
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 3);
    EXPECT_EQ(acting.mOwner->GetHandCardDict().count(3), 0u);
    EXPECT_TRUE(table.Client("200").Seat("100")->GetHandCardDict().count(3) == 0);
}

TEST(ClassicTurnSupportConcurrency, InTheCountdownSupportAlwaysPasses) {
    ClassicTableOptions options = TwoClients();
    options.mDeckCount = 0;
    ClassicTable table(options);
    table.Deal("100", {{"KingCard", 1}});
    table.Run(1);
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    // Confirms that the countdown choice is what support is about to play, before its pass is
    // judged.
    ASSERT_EQ(PhaseOf(acting.mOwner), "ChooseTradeOrPresentCardPhase");
    PlayBySupport(table, acting.mOwner->GetCurrentPhase(), acting.mOwner);
    EXPECT_TRUE(acting.mOwner->GetFinishGame());
    // The king stays in the hand: passing finishes the seat without presenting anything.
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 1);
}

// A full hand of which no card may be presented (four silent kings, say): the owner can neither present
// nor end the turn by the plain rule, and support used to fail with "No discardable charater card in hand"
// and leave the match waiting for ever. Such a hand ends the turn as it is, on every client.
TEST(ClassicTurnSupportConcurrency, AFullHandThatMayPresentNothingEndsTheTurn) {
    ClassicTable table(TwoClients());
    table.Deal("100", {{"KingCard", 1}, {"KingCard", 2}, {"KingCard", 3}});
    table.Run(1);
    table.mDrawQueue = {{"KingCard", 4}};
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    // This call plays just the draw, which brings the fourth king and opens the present phase.
    PlayBySupport(table, acting.mOwner->GetCurrentPhase(), acting.mOwner);
    ASSERT_EQ(PhaseOf(acting.mOwner), "PresentCardPhase");
    ASSERT_EQ(acting.mOwner->GetHandCardCount(), 4);
    // What the silent skill does to each of them.
    for (Cards::CardBase* card : acting.mOwner->GetCardDict()->Values()) {
        // Done after the draw so that the fourth king is included, and after the present phase has
        // opened, since that phase sets these marks itself.
        card->SetIsDiscardable(false);
    }
    EXPECT_FALSE(ClassicRules::HasPresentableCard(acting.mOwner));

    // The pointer is held here so that the phase outlives its own routine even when the turn moves
    // on during it.
    auto phase = acting.mOwner->GetCurrentPhase();
    auto* supported = dynamic_cast<IAISupportPhase*>(phase.get());
    ASSERT_NE(supported, nullptr);
    std::atomic<bool> done{false};
    // Written by the support thread before it sets done and read after the join, so the string
    // needs no lock.
    std::string failure;
    std::jthread support([&] {
        // An exception that left the thread function would end the whole program. Caught here, its
        // text becomes an ordinary test failure.
        try {
            supported->PhaseAISupport(acting.mOwner);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done.store(true);
    });
    for (int round = 0; round < 200000 && !done.load(); ++round) {
        table.Run(1);
        std::this_thread::yield();
    }
    support.join();
    table.Run(8);
    EXPECT_EQ(failure, "");
    // All four kings are still there, so the turn ended without a present.
    EXPECT_EQ(acting.mOwner->GetHandCardCount(), 4);
    EXPECT_EQ(TurnOf(acting.mOwner), "ClassicWaitTurn");
    EXPECT_EQ(TurnOf(table.Client("200").mOwner), "ClassicNormalTurn");
}

// The rule itself: the direct turn end of a full hand is refused while a card may be presented, and
// taken once none may.
TEST(ClassicPresentChainTest, AFullHandMayEndTheTurnOnlyWhenNothingInItMayBePresented) {
    ClassicTableOptions options = TwoClients();
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}, {"EunuchCard", 4}});
    table.Run();
    PresentCardPhase phase(client.mInstance.get(), false, HandCardPile::MAX_HP_LIMIT, 1, false);
    // One presentable card among the four is enough for the turn end to be refused.
    client.mOwner->GetCardDict()->Values().front()->SetIsDiscardable(true);
    EXPECT_THROW(phase.PhaseEnd(TurnBindFunctions::OnDirectTurnEnd, client.mOwner, {}), QVException);
    for (Cards::CardBase* card : client.mOwner->GetCardDict()->Values()) {
        card->SetIsDiscardable(false);
    }
    // The same phase object accepts the event now that the marks are gone, so the rule is worked
    // out from the hand at the time of the call.
    EXPECT_NO_THROW(phase.PhaseEnd(TurnBindFunctions::OnDirectTurnEnd, client.mOwner, {}));
}

} // namespace
