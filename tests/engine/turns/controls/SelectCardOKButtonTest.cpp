/*
 * Checks how the OK button of a card-selecting dialog keeps its queue of chosen cards. A selection
 * by the owner of a card from the targeted hand joins the end of the queue, the head is the target
 * card, and the button shows once the queue holds the required number. That number is the dialog's
 * limit or the size of the hand, whichever is smaller. One card too many makes the button send an
 * unselect for the head, which takes effect when it is digested.
 */
#include "engine/turns/controls/SelectCardOKButton.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/CardActions.h"
#include "tests/engine/turns/DialogTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using DialogTest::DialogTable;
using DialogTest::Queued;
using DialogTest::TestSelectDialog;

// The owner "100" picks cards of the targeted seat "200" through a dialog with a given limit.
class SelectCardTest : public ::testing::Test {
protected:
    SelectCardTest() : table({"100", "200", "300"}) {}

    // Gives the target `count` cards, opens the dialog and targets the seat.
    std::vector<Cards::CardBase*> Open(int limit, int count) {
        // The cards are dealt before the dialog is activated, because activation makes only
        // players who hold cards targetable, and the dialog needs a target.
        std::vector<Cards::CardBase*> cards;
        for (int i = 0; i < count; ++i) {
            cards.push_back(table.Give(Target(), i % 2 == 0 ? "MaidCard" : "EunuchCard"));
        }
        dialog = KeyDictHandler::Create<TestSelectDialog>("Skill_TestSelectDialog", table.Instance(), limit);
        dialog->Activate(true);
        table.Target(Target());
        return cards;
    }
    PlayerBase* Target() { return table.Seat(1); }
    // Usable only after dialog is set, by Open or by the test itself; until then the pointer is
    // null.
    SelectCardOKButton* OK() { return dialog->OK(); }

    DialogTable table;
    TestSelectDialog* dialog = nullptr;
};

// The limit is 2 but the hand has one card, so one selection is enough for the button to show.
TEST_F(SelectCardTest, TargetWithFewerCardsThanTheLimitIsConfirmedWithAll) {
    std::vector<Cards::CardBase*> cards = Open(2, 1);
    EXPECT_EQ(OK()->GetSelectableCardCount(), 1);
    EXPECT_FALSE(OK()->GetShow());

    table.Select(cards[0]);
    EXPECT_TRUE(OK()->GetShow());
    EXPECT_EQ(OK()->GetTargetCard(), cards[0]);
}

TEST_F(SelectCardTest, SelectionBeyondTheLimitUnselectsTheOldestForEveryClient) {
    std::vector<Cards::CardBase*> cards = Open(2, 3);
    EXPECT_EQ(OK()->GetSelectableCardCount(), 2);
    table.Select(cards[0]);
    EXPECT_FALSE(OK()->GetShow());
    table.Select(cards[1]);
    EXPECT_TRUE(OK()->GetShow());

    table.Select(cards[2]);
    // The unselect the button sent for the oldest card is digested in the next frame.
    table.Step();

    // Choosing cards 0, 1 and 2 at a limit of 2 drops card 0 from the front. The queue is then 1,
    // 2 and the new head, card 1, is the target card.
    EXPECT_EQ(OK()->GetTargetCardList(), (std::vector<Cards::CardBase*>{cards[1], cards[2]}));
    EXPECT_EQ(OK()->GetTargetCard(), cards[1]);
    EXPECT_FALSE(cards[0]->GetSelected());
    EXPECT_TRUE(OK()->GetShow());
}

TEST_F(SelectCardTest, TheOldestCardIsUnselectedByASentAction) {
    std::vector<Cards::CardBase*> cards = Open(1, 2);
    table.Select(cards[0]);

    // Digest the new selection by hand, so that what the button sends can be seen before it is digested.
    auto selected = std::make_shared<Actions::CardSelected>(cards[1]->GetPropertyID(), table.Instance());
    // Init names the player whose client made the selection. It must be the owner's ID here, since
    // a selection initialised with "300" is not counted in a later test.
    selected->Init("100");
    OK()->HandleAction(selected);

    Queued queued = table.Pending();
    auto unselects = queued.Sent<Actions::CardUnSelected>();
    ASSERT_EQ(unselects.size(), 1u);
    EXPECT_EQ(unselects[0]->mTargetID, cards[0]->GetPropertyID());
    EXPECT_EQ(unselects[0]->mTargetPlayerID, "100");
    EXPECT_EQ(OK()->GetTargetCard(), cards[1]);
    EXPECT_TRUE(OK()->GetShow());
}

// Four cards at a limit of 3 need three selections. Removing the head leaves two, so the target
// card moves on to cards[1] and the button hides again.
TEST_F(SelectCardTest, UnselectingTheHeadMovesTheTargetCardAndUnknownCardsChangeNothing) {
    std::vector<Cards::CardBase*> cards = Open(3, 4);
    table.Select(cards[0]);
    table.Select(cards[1]);
    table.Select(cards[2]);
    ASSERT_TRUE(OK()->GetShow());

    // Not in the queue.
    table.Unselect(cards[3]);
    EXPECT_EQ(OK()->GetTargetCardList().size(), 3u);
    EXPECT_TRUE(OK()->GetShow());

    table.Unselect(cards[0]);
    EXPECT_EQ(OK()->GetTargetCard(), cards[1]);
    EXPECT_EQ(OK()->GetTargetCardList(), (std::vector<Cards::CardBase*>{cards[1], cards[2]}));
    EXPECT_FALSE(OK()->GetShow());

    table.Unselect(cards[1]);
    table.Unselect(cards[2]);
    EXPECT_EQ(OK()->GetTargetCard(), nullptr);
}

TEST_F(SelectCardTest, CardsOfAnotherPlayerAndSelectionsOfAnotherClientAreNotCounted) {
    std::vector<Cards::CardBase*> cards = Open(1, 1);
    Cards::CardBase* foreign = table.Give(table.Seat(2), "KingCard");
    PalaceTest::LogLineCapture log;

    table.Select(foreign);
    EXPECT_TRUE(log.Has("Select a wrong card " + foreign->GetPropertyID()));
    EXPECT_EQ(OK()->GetTargetCard(), nullptr);
    EXPECT_FALSE(OK()->GetShow());

    // The same card selected on seat 300's client reaches this client as a received action.
    auto remote = std::make_shared<Actions::CardSelected>(cards[0]->GetPropertyID(), table.Instance());
    remote->Init("300");
    OK()->HandleAction(remote);
    EXPECT_TRUE(log.Has("CardSelected from non-owner player 300, not counted"));
    EXPECT_EQ(OK()->GetTargetCard(), nullptr);
}

TEST_F(SelectCardTest, ActivationWithoutSelectableCardsIsAssertedAndTheButtonNeverShows) {
    table.Give(Target(), "MaidCard");
    // Created by hand instead of through Open, so that the seat is not targeted and there is no
    // hand to count.
    dialog = KeyDictHandler::Create<TestSelectDialog>("Skill_TestSelectDialog", table.Instance(), 2);
    PalaceTest::LogLineCapture log;
    // No target yet: the dialog reports -1 selectable cards.
    OK()->Activate(true);
    EXPECT_TRUE(log.Has("activated without selectable card: -1"));
    EXPECT_EQ(OK()->GetSelectableCardCount(), -1);

    table.Select(table.Seat(1)->GetHandCardList().at(0));
    EXPECT_FALSE(OK()->GetShow());
    EXPECT_FALSE(OK()->SelectEnoughCard(-1));
}

// The click deactivates the button and empties its queue. The second selection must therefore
// leave the list empty instead of starting a new one.
TEST_F(SelectCardTest, ConfirmedButtonHearsNoMoreSelections) {
    std::vector<Cards::CardBase*> cards = Open(1, 2);
    table.Select(cards[0]);
    OK()->OnClick();
    EXPECT_FALSE(OK()->IsActive());

    table.Select(cards[1]);
    EXPECT_EQ(OK()->GetTargetCard(), nullptr);
    EXPECT_TRUE(OK()->GetTargetCardList().empty());
    EXPECT_FALSE(OK()->GetShow());
}

} // namespace
