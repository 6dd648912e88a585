/*
 * Checks the classic trade from the choice to trade up to the present phase, and the phases around
 * it. On a table of linked clients, choosing the trade puts the acting client and the others into
 * matching phases; the moved card then splits the others into target and onlookers, and the
 * returned card or a skip brings them all together again. Rounds must be run after each step so
 * that the actions reach the other clients, and the test stands in for the server when it tells a
 * client which card it got. The last two tests use phase objects directly, asking what they wait
 * for and what follows them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/classic/ClassicTradePhases.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "tests/engine/turns/ClassicTurnTestSupport.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::ClassicClient;
using PalaceTest::ClassicTable;
using PalaceTest::ClassicTableOptions;

// Gives a readable name even when no phase is running, so a failed comparison prints "None" and no
// null phase is followed.
std::string PhaseOf(PlayerBase* owner) {
    auto phase = owner->GetCurrentPhase();
    return phase != nullptr ? phase->GetClassName() : std::string("None");
}

// Four clients at one table: 100 acts, 300 is its ally (the opposite seat), 200 and 400 look on.
class ClassicTradeTest : public testing::Test {
protected:
    // Leaves each test with the trade already open on all clients. The hands go out before the
    // turn starts, and the tips are cleared just before the trade is chosen, so the tip lists
    // compared later begin with the trade's own messages.
    ClassicTradeTest() : table(Options()) {
        table.Deal("100", {{"DukeCard", 1}, {"BaronCard", 2}});
        table.Deal("300", {{"MaidCard", 3}, {"EunuchCard", 4}});
        table.Run(1);
        PalaceTest::StartTurnOf(table, "100");
        table.ClearTips();
        acting().mOwner->ChooseTrade();
        table.Run();
    }
    static ClassicTableOptions Options() {
        ClassicTableOptions options;
        options.mSeatIDs = {"100", "200", "300", "400"};
        // The numbers are positions in mSeatIDs, not seat IDs: with all four listed, each seat has
        // a client of its own.
        options.mClientOwners = {0, 1, 2, 3};
        return options;
    }
    ClassicClient& acting() { return table.Client("100"); }
    ClassicClient& target() { return table.Client("300"); }
    ClassicClient& onlooker() { return table.Client("200"); }
    ClassicTable table;
};

TEST_F(ClassicTradeTest, TheTradeRunsOnTheActingTargetAndOtherClientsAndTheTurnGoesOnToPresent) {
    EXPECT_EQ(PhaseOf(acting().mOwner), "TradeStartPhase");
    EXPECT_TRUE(acting().mOwner->IsTradeButtonActive());
    // Every other seat is targetable, and the ally is targeted at once.
    for (const char* id : {"200", "300", "400"}) {
        EXPECT_TRUE(acting().Seat(id)->IsTargetable()) << id;
    }
    // No one has picked a target yet, so this one comes from the phase itself. The onlooker's
    // client must show the same target.
    EXPECT_EQ(acting().mOwner->GetTargetedPlayer(), acting().Seat("300"));
    EXPECT_EQ(onlooker().Seat("100")->GetTargetedPlayer(), onlooker().Seat("300"));
    for (const char* id : {"200", "300", "400"}) {
        EXPECT_EQ(PhaseOf(table.Client(id).mOwner), "WaitForTradeCardPhase") << id;
    }

    // The acting seat gives the duke to its ally; the server tells the ally's client what it got.
    acting().mOwner->MoveOneCard(true, "Card_1", acting().Seat("300"));
    // These rounds carry the move to the other clients before the ally is told what it received.
    // GiveCardsOn addresses the ally's client alone, which is why only that client is expected to
    // know the card as a duke.
    table.Run(3);
    table.GiveCardsOn(target(), "300", {{"DukeCard", 1}});
    table.Run();
    EXPECT_EQ(PhaseOf(acting().mOwner), "TradeWaitTargetReturnCardPhase");
    EXPECT_FALSE(acting().mOwner->IsTradeButtonActive());
    EXPECT_FALSE(acting().Seat("200")->IsTargetable());
    // Once given away, the card is face down on the client that gave it, although that client knew
    // it before.
    EXPECT_NE(dynamic_cast<Cards::DefaultCard*>(Cards::CardUtil::GetCard("Card_1", acting().mInstance.get())),
              nullptr);
    EXPECT_EQ(Cards::CardUtil::GetCard("Card_1", target().mInstance.get())->GetClassName(), "DukeCard");
    EXPECT_EQ(PhaseOf(target().mOwner), "TradeCardTargetedPhase");
    EXPECT_TRUE(target().mOwner->IsReturnCardButtonActive());
    EXPECT_EQ(target().mOwner->GetReturnCardTarget(), target().Seat("100"));
    // Both onlookers go to the process phase: they saw a card move that was not meant for them,
    // while the ally went to the targeted phase.
    EXPECT_EQ(PhaseOf(onlooker().mOwner), "WaitForTradeCardProcessPhase");
    EXPECT_EQ(PhaseOf(table.Client("400").mOwner), "WaitForTradeCardProcessPhase");

    // The ally gives the eunuch back.
    target().mOwner->MoveOneCard(true, "Card_4", target().Seat("100"));
    table.Run(3);
    // The way back mirrors the way out: the acting client now has to be told which card it
    // received before its trade can end.
    table.GiveCardsOn(acting(), "100", {{"EunuchCard", 4}});
    table.Run();

    EXPECT_EQ(PhaseOf(acting().mOwner), "PresentCardPhase");
    // One card went out and one came back, so the hand is again at the 2 it was dealt.
    EXPECT_EQ(acting().mOwner->GetHandCardCount(), 2);
    EXPECT_EQ(acting().mOwner->GetTargetedPlayer(), nullptr);
    EXPECT_FALSE(target().mOwner->IsReturnCardButtonActive());
    for (const char* id : {"200", "300", "400"}) {
        EXPECT_EQ(PhaseOf(table.Client(id).mOwner), "WaitForPresentCardPhase") << id;
        EXPECT_EQ(table.Client(id).Seat("100")->GetHandCardCount(), 2) << id;
        EXPECT_FALSE(table.Client(id).Seat("300")->IsTargeted()) << id;
    }

    // The tip lists are compared whole and in order, so an extra or repeated message fails as well
    // as a missing one. The ally and the onlookers differ only in the second entry: the ally is
    // told it was targeted, the onlookers are told of a trade between 100 and 300.
    const std::vector<std::string> actingTips = {
        "STRING_YOUR_TRADECARD_START", "Clean", "STRING_YOUR_TRADECARD_WAIT(300)",
        "STRING_YOUR_TRADEPHASE_END(300)", "STRING_YOUR_PRESENT_CARD_START"};
    EXPECT_EQ(table.Tips("100"), actingTips);
    const std::vector<std::string> targetTips = {
        "STRING_PLAYER_TRADECARD_START(100)", "STRING_PLAYER_TRADE_TARGETED(100)",
        "STRING_PLAYER_TRADECARD_END(100)", "STRING_PLAYER_PRESENT_CARD_START(100)"};
    EXPECT_EQ(table.Tips("300"), targetTips);
    const std::vector<std::string> onlookerTips = {
        "STRING_PLAYER_TRADECARD_START(100)", "STRING_PLAYER_TRADECARD_PROCESS(100,300)",
        "STRING_PLAYER_TRADECARD_END(100)", "STRING_PLAYER_PRESENT_CARD_START(100)"};
    EXPECT_EQ(table.Tips("200"), onlookerTips);
    EXPECT_EQ(table.Tips("400"), onlookerTips);
}

TEST_F(ClassicTradeTest, ASkippedTradeEndsEveryTradePhaseAndThePresentFollowsAtOnce) {
    acting().mOwner->SkipTrade();
    table.Run();
    EXPECT_EQ(PhaseOf(acting().mOwner), "PresentCardPhase");
    EXPECT_FALSE(acting().mOwner->IsTradeButtonActive());
    EXPECT_FALSE(acting().Seat("300")->IsTargetable());
    for (const char* id : {"200", "300", "400"}) {
        EXPECT_EQ(PhaseOf(table.Client(id).mOwner), "WaitForPresentCardPhase") << id;
    }
    // A skip must close the trade without any card having been moved.
    EXPECT_TRUE(table.Relay().Sent("PlayerMoveCardAction").empty());
}

TEST(ClassicTradeSupportTest, ComputerSupportWithoutAnAllyNeverTrades) {
    ClassicTableOptions options;
    // With only two seats there is no ally to trade with, which is the case this test needs.
    options.mSeatIDs = {"100", "200"};
    options.mClientOwners = {0, 1};
    ClassicTable table(options);
    table.Deal("100", {{"DukeCard", 1}});
    table.Run(1);
    PalaceTest::StartTurnOf(table, "100");
    ClassicClient& acting = table.Client("100");
    acting.mOwner->ChooseTrade();
    table.Run();
    // The support routine is called by hand on the open phase, without handing the seat to
    // computer support, so the phase object itself is needed. The null check also proves that the
    // trade is still waiting at this point.
    auto phase = std::dynamic_pointer_cast<TradeStartPhase>(acting.mOwner->GetCurrentPhase());
    ASSERT_NE(phase, nullptr);
    phase->PhaseAISupport(acting.mOwner);
    table.Run();
    // The routine has to end the phase by sending a single skip; the rounds then bring both
    // clients to the present.
    ASSERT_EQ(table.Relay().Sent("PlayerSkipTradeAction").size(), 1u);
    EXPECT_TRUE(table.Relay().Sent("PlayerMoveCardAction").empty());
    EXPECT_EQ(PhaseOf(acting.mOwner), "PresentCardPhase");
    EXPECT_EQ(PhaseOf(table.Client("200").mOwner), "WaitForPresentCardPhase");
}

TEST(ClassicTradePhaseTest, TheWaitForTradeBranchFollowsWhatReachedThisClient) {
    ClassicTableOptions options;
    options.mSeatIDs = {"100", "200"};
    // Only seat 200 gets a client here; seat 100 exists just as the other seat on it.
    options.mClientOwners = {1};
    ClassicTable table(options);
    ClassicClient& client = table.Client("200");
    PlayerBase* acting = client.Seat("100");
    // The phase is built on its own and not queued in a turn, so the same object can be asked
    // about one ending after another.
    WaitForTradeCardPhase phase(acting, client.mInstance.get());
    // The event that ended the wait decides the branch: a card that arrived here makes this client
    // the target, a move meant for someone else makes it an onlooker.
    auto targeted = std::dynamic_pointer_cast<TradeCardTargetedPhase>(
        phase.PhaseEnd(TurnBindFunctions::OnAddCardAction, client.mOwner, {}));
    ASSERT_NE(targeted, nullptr);
    // The follow-up phase must carry on the acting seat as the one being processed, not this
    // client's owner.
    EXPECT_EQ(targeted->GetCurrentProcessPlayer(), acting);
    auto process = std::dynamic_pointer_cast<WaitForTradeCardProcessPhase>(
        phase.PhaseEnd(TurnBindFunctions::OnMoveCardNotTargeted, client.mOwner, {}));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetCurrentProcessPlayer(), acting);
    // After a skip there is no further trade phase, so null is returned, whereas an ending the
    // phase does not expect raises.
    EXPECT_EQ(phase.PhaseEnd(TurnBindFunctions::OnSkipTrade, client.mOwner, {}), nullptr);
    EXPECT_THROW(phase.PhaseEnd(TurnBindFunctions::OnDirectTurnEnd, client.mOwner, {}), QVException);
}

TEST(ClassicRevivePhaseTest, TheRevivePhasesAreKnownByNameAndWaitOnlyForTheRevive) {
    // The registries are keyed by full name, so the short class name goes through
    // TurnPhaseFullName first. A phase or turn left out of its registry could not be found by
    // name.
    for (const char* name :
         {"PlayerRevivePhase", "PlayerReviveWaitPhase", "TradeStartPhase", "TradeWaitTargetReturnCardPhase",
          "WaitForTradeCardPhase", "TradeCardTargetedPhase", "WaitForTradeCardProcessPhase",
          "PresentCardPhase", "ChooseTradeOrDrawCardPhase"}) {
        EXPECT_TRUE(PhaseRegistry::Contains(TurnPhaseFullName(name))) << name;
    }
    for (const char* name : {"ClassicStarterHideCardTurn", "ClassicWaitForStarterTurn", "ClassicNormalTurn",
                             "ClassicWaitTurn", "ClassicCountdownTurn", "ClassicCountdownWaitTurn"}) {
        EXPECT_TRUE(TurnRegistry::Contains(TurnPhaseFullName(name))) << name;
    }
    ClassicTableOptions options;
    options.mClientOwners = {0};
    ClassicTable table(options);
    ClassicClient& client = table.Client("100");
    PlayerRevivePhase revive(client.mInstance.get());
    // PhaseStart returns the events the phase waits for. The whole set is compared, so one more
    // event next to the revive would fail, both for the reviving seat and for the one waiting.
    EXPECT_EQ(revive.PhaseStart(client.mOwner), (TurnBindFunctionSet{TurnBindFunctions::OnPlayerRevived}));
    PlayerReviveWaitPhase wait(client.Seat("200"), client.mInstance.get());
    EXPECT_EQ(wait.PhaseStart(client.mOwner), (TurnBindFunctionSet{TurnBindFunctions::OnPlayerRevived}));
}

} // namespace
