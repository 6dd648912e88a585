/*
 * Walks a player-targeted dialog through its life: activation marks the other players who hold
 * cards as targetable, targeting one shows the dialog and makes that hand selectable, and
 * dismissing, confirming or deactivating lets the target go. The steps depend on that order, since
 * cards must be dealt before activation and a player targeted before a card can be selected. Some
 * tests also read the queue of sent actions, to tell a local change from one that is announced to
 * other clients.
 */
#include "engine/turns/controls/PlayerTargetedDialogBase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/CardActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/turns/controls/SelectCardOKButton.h"
#include "tests/engine/turns/DialogTestSupport.h"

namespace {

using namespace GameplayEngine;
using DialogTest::DialogTable;
using DialogTest::Queued;
using DialogTest::TestSelectDialog;

// Four seats; the owner is "100", its ally "300".
class TargetedDialogTest : public ::testing::Test {
protected:
    TargetedDialogTest() : table({"100", "200", "300", "400"}) {}

    TestSelectDialog* MakeDialog(int limit = 1) {
        return KeyDictHandler::Create<TestSelectDialog>("Skill_TestSelectDialog", table.Instance(), limit);
    }
    PlayerBase* Seat(std::size_t index) { return table.Seat(index); }

    DialogTable table;
};

// ---- activation ----

TEST_F(TargetedDialogTest, ActivationMakesOnlyPlayersWithCardsTargetable) {
    // Seat 2 is left with an empty hand and must be skipped. The owner does get a card, so its
    // exclusion below cannot come from an empty hand.
    table.Give(Seat(1), "MaidCard");
    table.Give(Seat(3), "KingCard");
    table.Give(table.mOwner, "QueenCard");
    TestSelectDialog* dialog = MakeDialog();

    dialog->Activate(true);

    EXPECT_TRUE(dialog->GetHasValidCandidate());
    EXPECT_TRUE(Seat(1)->IsTargetable());
    EXPECT_TRUE(Seat(1)->IsExclusiveTargetable());
    EXPECT_FALSE(Seat(2)->IsTargetable());
    EXPECT_TRUE(Seat(3)->IsTargetable());
    // The owner itself is never a candidate, and the dialog waits hidden for a target.
    EXPECT_FALSE(table.mOwner->IsTargetable());
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetOKButton()->GetShow());
}

TEST_F(TargetedDialogTest, ActivationWithEveryOtherHandEmptyFindsNoCandidate) {
    table.Give(table.mOwner, "QueenCard");
    // Seat 1 is marked targetable beforehand, so the test also shows that activation clears an old
    // mark and does not merely leave marks unset.
    Seat(1)->SetPlayerTargetable(true, true);
    TestSelectDialog* dialog = MakeDialog();

    dialog->Activate(true);

    EXPECT_FALSE(dialog->GetHasValidCandidate());
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(Seat(i)->IsTargetable()) << i;
    }
}

TEST_F(TargetedDialogTest, EachActivationStartsWithoutACandidate) {
    Cards::CardBase* card = table.Give(Seat(1), "MaidCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);
    ASSERT_TRUE(dialog->GetHasValidCandidate());
    dialog->Activate(false);

    Seat(1)->RemoveCardFromHand(card, nullptr);
    // Taking the pending actions empties the queue, so what the deactivation and the removal
    // queued is not digested after the second activation.
    table.Pending();
    dialog->Activate(true);
    EXPECT_FALSE(dialog->GetHasValidCandidate());
}

// ---- targeting ----

TEST_F(TargetedDialogTest, TargetingShowsTheDialogAndSwitchingMovesTheSelectableHand) {
    Cards::CardBase* first = table.Give(Seat(1), "MaidCard");
    Cards::CardBase* second = table.Give(Seat(3), "KingCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);

    table.Target(Seat(1));
    EXPECT_EQ(dialog->GetTargetPlayer(), Seat(1));
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_TRUE(dialog->GetDismissButton()->GetShow());
    EXPECT_TRUE(first->GetIsSelectable());

    // A card is chosen first so that the switch of target below has a selection to drop.
    table.Select(first);
    ASSERT_EQ(dialog->OK()->GetTargetCard(), first);

    // A second target: the selectable hand moves, the card selection starts over, the dialog stays.
    table.Target(Seat(3));
    EXPECT_EQ(dialog->GetTargetPlayer(), Seat(3));
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_FALSE(first->GetIsSelectable());
    EXPECT_TRUE(second->GetIsSelectable());
    EXPECT_EQ(dialog->OK()->GetTargetCard(), nullptr);
    EXPECT_TRUE(dialog->OK()->GetTargetCardList().empty());
    EXPECT_FALSE(dialog->OK()->GetShow());
}

TEST_F(TargetedDialogTest, ReleaseOfAPlayerThatIsNotTheTargetIsIgnored) {
    table.Give(Seat(1), "MaidCard");
    table.Give(Seat(3), "KingCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);
    table.Target(Seat(1));

    // Seat 3 is targetable but not the current target. Its release must leave seat 1 targeted,
    // while the release of seat 1 further down hides the dialog.
    table.Target(Seat(3), false);
    EXPECT_EQ(dialog->GetTargetPlayer(), Seat(1));
    EXPECT_TRUE(dialog->GetShow());

    table.Target(Seat(1), false);
    EXPECT_EQ(dialog->GetTargetPlayer(), nullptr);
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetDismissButton()->GetShow());
}

// ---- dismiss ----

TEST_F(TargetedDialogTest, DismissCancelsTheTargetWithoutSendingAndTheDialogStaysActive) {
    Cards::CardBase* card = table.Give(Seat(1), "MaidCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);
    table.Target(Seat(1));

    dialog->GetDismissButton()->OnClick();

    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetOKButton()->GetShow());
    EXPECT_FALSE(dialog->GetDismissButton()->GetShow());
    EXPECT_EQ(dialog->GetTargetPlayer(), nullptr);
    EXPECT_FALSE(Seat(1)->IsTargeted());
    EXPECT_FALSE(card->GetIsSelectable());
    // Dismissing clears the target on this client without queuing an action, unlike deactivation,
    // which sends a release.
    EXPECT_TRUE(table.Pending().Empty());
    EXPECT_EQ(dialog->mConfirmed, 0);

    // Still listening: targeting again shows the dialog.
    table.Target(Seat(1));
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_EQ(dialog->GetTargetPlayer(), Seat(1));
}

// ---- deactivation ----

TEST_F(TargetedDialogTest, DeactivationReleasesTheTargetForEveryClientAndStopsListening) {
    Cards::CardBase* card = table.Give(Seat(1), "MaidCard");
    table.Give(Seat(2), "KingCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);
    table.Target(Seat(1));

    dialog->Activate(false);

    // The queue is taken before a frame digests it. Seats 1 and 2 were both targetable, but one
    // release is expected, for the seat that was really targeted, with the owner as its source.
    Queued queued = table.Pending();
    auto releases = queued.Sent<Actions::PlayerTargeted>();
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0]->mTargetID, "200");
    EXPECT_FALSE(releases[0]->mIsTargeted);
    EXPECT_EQ(releases[0]->mSourcePlayerID, "100");
    EXPECT_FALSE(card->GetIsSelectable());
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(Seat(1)->IsTargetable());
    EXPECT_FALSE(Seat(2)->IsTargetable());

    // No longer listening: a later targeting does not bring the dialog back.
    Seat(2)->SetPlayerTargetable(true, true);
    // Deactivation took the targetable mark from this seat, so it was set again by hand above. The
    // dialog staying hidden then comes from its no longer listening and not from a seat that
    // cannot be targeted.
    table.Target(Seat(2));
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_EQ(dialog->GetTargetPlayer(), nullptr);
}

TEST_F(TargetedDialogTest, ConfirmingTheSelectionEndsTheDialog) {
    Cards::CardBase* card = table.Give(Seat(1), "MaidCard");
    TestSelectDialog* dialog = MakeDialog();
    dialog->Activate(true);
    table.Target(Seat(1));
    table.Select(card);
    ASSERT_TRUE(dialog->OK()->GetShow());

    dialog->OK()->OnClick();

    EXPECT_EQ(dialog->mConfirmed, 1);
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->OK()->GetShow());
    EXPECT_FALSE(dialog->OK()->IsActive());
    EXPECT_FALSE(Seat(1)->IsTargetable());
    // Confirming goes through the same release as deactivation, so one PlayerTargeted action is
    // queued here as well.
    EXPECT_EQ(table.Pending().Sent<Actions::PlayerTargeted>().size(), 1u);
}

} // namespace
