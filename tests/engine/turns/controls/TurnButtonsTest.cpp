/*
 * Drives the owner's turn buttons as a player would and checks what they do: turn end, trade,
 * return, present, the two-way choices, computer support, game speed, settlement confirmation and
 * seizing power. A test sets up a table, shows or activates the button, feeds it selections and
 * targets where it needs them, clicks, and then reads the queued actions, the moves recorded on
 * the owner or the game speed. Taking the pending actions empties the queue, so one snapshot is
 * kept when several kinds are checked. Clicks that are throttled need frames stepped between them.
 */
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/CardActions.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/turns/controls/AISupportButton.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"
#include "engine/turns/controls/ChoosePresentOrTradeButton.h"
#include "engine/turns/controls/GameSpeedButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SceneSettlementConfirmButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/SeizePowerConfirmationDialog.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "tests/engine/turns/DialogTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using DialogTest::DialogTable;
using DialogTest::FailureOf;
using DialogTest::Queued;

// ---- turn end ----

TEST(TurnEndButtonTest, EndsTheTurnDirectlyWhileTheHandIsWithinTheLimit) {
    DialogTable table({"100", "200"});
    // Three cards is the largest hand that may end the turn here; the next test shows four being
    // refused.
    for (int i = 0; i < 3; ++i) {
        table.Give(table.mOwner, "MaidCard");
    }
    TurnEndButton* button = table.OwnerSet().GetTurnEndButton();
    EXPECT_EQ(button->GetPropertyID(), "100_TurnEndButton");
    table.mOwner->ShowTurnEndButton(true);

    button->OnClick();

    Queued queued = table.Pending();
    auto ends = queued.Sent<Actions::PlayerDirectTurnEndAction>();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->mTargetID, "100");
    EXPECT_FALSE(button->GetShow());
}

TEST(TurnEndButtonTest, RefusesAHandOfFourCardsAndSendsNothing) {
    DialogTable table({"100", "200"});
    for (int i = 0; i < 4; ++i) {
        table.Give(table.mOwner, "MaidCard");
    }
    TurnEndButton* button = table.OwnerSet().GetTurnEndButton();
    table.mOwner->ShowTurnEndButton(true);
    // As the present phase marks them: each of the four may be presented.
    for (Cards::CardBase* card : table.mOwner->GetCardDict()->Values()) {
        card->SetIsDiscardable(true);
    }

    // FailureOf gives back the text of the failure that the click raises. The refusal comes before
    // anything is sent or hidden, so the button stays shown and can be clicked again.
    EXPECT_EQ(FailureOf([&] { button->OnClick(); }),
              "Owner Player handcard is larger than CLASSIC_MAX_HAND_CARD, should not click TurnEnd!");
    EXPECT_TRUE(table.Pending().Empty());
    EXPECT_TRUE(button->GetShow());

    // A full hand of which none may be presented (silent cards) ends the turn as it is.
    for (Cards::CardBase* card : table.mOwner->GetCardDict()->Values()) {
        card->SetIsDiscardable(false);
    }
    // The same four cards no longer block the turn, because the refusal needs a card that may be
    // presented. Otherwise a player whose whole hand is silent could not end the turn.
    button->OnClick();
    EXPECT_FALSE(table.Pending().Empty());
}

// ---- trade ----

struct TradeEnableCase {
    const char* mName;
    std::vector<std::string> mSeats;
    // Null leaves the default rule in force; otherwise a line of name, comma and value that
    // overrides it.
    const char* mExtraSettings;
    bool mExpectedDisabled;
};

void PrintTo(const TradeEnableCase& value, std::ostream* out) {
    *out << value.mName;
}

class TradeButtonEnableTest : public ::testing::TestWithParam<TradeEnableCase> {};

TEST_P(TradeButtonEnableTest, IsEnabledByDefaultOnlyAtATableOfFour) {
    const TradeEnableCase& c = GetParam();
    DialogTable table(c.mSeats);
    if (c.mExtraSettings != nullptr) {
        // The setting has to be added before the button is activated, because activation and
        // deactivation are where the disabled state is worked out.
        SettingsReader::AddExtraSettings(std::string(c.mExtraSettings));
    }
    TradeButton* button = table.OwnerSet().GetTradeButton();
    table.mOwner->ActivateTradeButton(true);
    EXPECT_EQ(button->GetDisable(), c.mExpectedDisabled);
    // Deactivation applies the same rule.
    table.mOwner->ActivateTradeButton(false);
    EXPECT_EQ(button->GetDisable(), c.mExpectedDisabled);
}

// The default disables trade at three seats and enables it at four. The setting wins over the seat
// count both ways: 1 enables it at three seats and 0 disables it at four.
INSTANTIATE_TEST_SUITE_P(
    Cases, TradeButtonEnableTest,
    ::testing::Values(
        TradeEnableCase{"ThreeSeats", {"100", "200", "300"}, nullptr, true},
        TradeEnableCase{"ThreeSeatsForced", {"100", "200", "300"}, "FORCE_ENABLE_TRADE_BUTTON,1\n", false},
        TradeEnableCase{"FourSeats", {"100", "200", "300", "400"}, nullptr, false},
        TradeEnableCase{
            "FourSeatsForcedOff", {"100", "200", "300", "400"}, "FORCE_ENABLE_TRADE_BUTTON,0\n", true}),
    [](const ::testing::TestParamInfo<TradeEnableCase>& info) { return std::string(info.param.mName); });

class TradeButtonTest : public ::testing::Test {
protected:
    // Puts the table in the state of a trade phase: two cards in the owner's hand that can be
    // selected, three partners that can be targeted, and the button active. Activation comes last,
    // so the tests start with no card and no partner chosen.
    TradeButtonTest() : table({"100", "200", "300", "400"}) {
        card = table.Give(table.mOwner, "MaidCard");
        other = table.Give(table.mOwner, "EunuchCard");
        table.mOwner->SetCardSelectable(true);
        for (std::size_t i = 1; i < 4; ++i) {
            table.Seat(i)->SetPlayerTargetable(true, false);
        }
        button = table.OwnerSet().GetTradeButton();
        table.mOwner->ActivateTradeButton(true);
    }

    DialogTable table;
    Cards::CardBase* card = nullptr;
    Cards::CardBase* other = nullptr;
    TradeButton* button = nullptr;
};

TEST_F(TradeButtonTest, ShowsOnlyWhileACardAndAPartnerAreChosen) {
    // A card alone is not enough, so the button stays hidden until a partner is targeted as well.
    table.Select(card);
    EXPECT_EQ(button->GetTargetCard(), card);
    EXPECT_FALSE(button->GetShow());

    table.Target(table.Seat(1));
    EXPECT_TRUE(button->GetShow());

    table.Target(table.Seat(1), false);
    EXPECT_EQ(button->GetTargetPlayer(), nullptr);
    EXPECT_FALSE(button->GetShow());

    // Targeting seat 3 replaces seat 1 without a release in between. The late release of seat 1
    // then has to be compared with the current partner, or it would wipe out the new choice.
    table.Target(table.Seat(1));
    table.Target(table.Seat(3));
    EXPECT_EQ(button->GetTargetPlayer(), table.Seat(3));
    // Releasing the replaced partner leaves the new one.
    table.Target(table.Seat(1), false);
    EXPECT_EQ(button->GetTargetPlayer(), table.Seat(3));

    // Unselecting another card keeps the chosen one.
    table.Unselect(other);
    EXPECT_EQ(button->GetTargetCard(), card);
    table.Unselect(card);
    EXPECT_EQ(button->GetTargetCard(), nullptr);
    EXPECT_FALSE(button->GetShow());
}

TEST_F(TradeButtonTest, ClickMovesTheChosenCardToThePartner) {
    table.Select(card);
    table.Target(table.Seat(2));
    button->OnClick();

    // The move is read from the owner's record of moves and not from the queue. It must carry the
    // chosen card, the partner and the initiative flag.
    ASSERT_EQ(table.mOwner->mMoves.size(), 1u);
    EXPECT_TRUE(table.mOwner->mMoves[0].mInitiative);
    EXPECT_EQ(table.mOwner->mMoves[0].mCardID, card->GetPropertyID());
    EXPECT_EQ(table.mOwner->mMoves[0].mTarget, table.Seat(2));
}

// A card without a partner can still be clicked by calling OnClick directly, although the button
// is hidden. The click has to check both halves itself, log the refusal and leave both the moves
// and the queue empty.
TEST_F(TradeButtonTest, ClickWithoutAPartnerIsLoggedAndMovesNothing) {
    table.Select(card);
    PalaceTest::LogLineCapture log;
    button->OnClick();
    EXPECT_TRUE(log.Has("Invalide click!"));
    EXPECT_TRUE(log.Has("TradeButton clicked without a card or a partner, nothing sent"));
    EXPECT_TRUE(table.mOwner->mMoves.empty());
    EXPECT_TRUE(table.Pending().Empty());
}

TEST_F(TradeButtonTest, DeactivationForgetsTheChoiceAndStopsListening) {
    table.Select(card);
    table.Target(table.Seat(1));
    table.mOwner->ActivateTradeButton(false);
    EXPECT_EQ(button->GetTargetCard(), nullptr);
    EXPECT_EQ(button->GetTargetPlayer(), nullptr);
    EXPECT_FALSE(button->GetShow());

    // The cards and seats are still there, so this selection and targeting would show an active
    // button. That it stays hidden proves the button no longer listens.
    table.Select(other);
    table.Target(table.Seat(3));
    EXPECT_EQ(button->GetTargetCard(), nullptr);
    EXPECT_FALSE(button->GetShow());
}

// ---- return ----

TEST(ReturnCardButtonTest, ReturnsTheChosenCardToThePlayerThePhaseNamed) {
    DialogTable table({"100", "200", "300"});
    Cards::CardBase* card = table.Give(table.mOwner, "MaidCard");
    table.mOwner->SetCardSelectable(true);
    ReturnCardButton* button = table.OwnerSet().GetReturnCardButton();
    // The partner is fixed at activation, so unlike trading no player has to be targeted and one
    // selected card is enough to show the button.
    table.mOwner->ActivateReturnCardButton(true, table.Seat(2));
    EXPECT_FALSE(button->GetShow());

    table.Select(card);
    EXPECT_TRUE(button->GetShow());
    button->OnClick();
    ASSERT_EQ(table.mOwner->mMoves.size(), 1u);
    EXPECT_EQ(table.mOwner->mMoves[0].mCardID, card->GetPropertyID());
    EXPECT_EQ(table.mOwner->mMoves[0].mTarget, table.Seat(2));

    // Deactivation takes no partner, and it must clear the old one together with the card so that
    // neither carries over into the next return.
    table.mOwner->ActivateReturnCardButton(false, nullptr);
    EXPECT_EQ(button->GetTargetCard(), nullptr);
    EXPECT_EQ(button->GetTargetPlayer(), nullptr);
    EXPECT_FALSE(button->GetShow());
}

TEST(ReturnCardButtonTest, ClickWithoutACardMovesNothing) {
    DialogTable table({"100", "200"});
    ReturnCardButton* button = table.OwnerSet().GetReturnCardButton();
    // A partner is named but no card is selected, the opposite half of the choice from the trade
    // button's refused click.
    table.mOwner->ActivateReturnCardButton(true, table.Seat(1));
    button->OnClick();
    EXPECT_TRUE(table.mOwner->mMoves.empty());
    EXPECT_TRUE(table.Pending().Empty());
}

// ---- present ----

class PresentCardButtonTest : public ::testing::Test {
protected:
    PresentCardButtonTest() : table({"100", "200"}) {
        button = table.OwnerSet().GetPresentCardButton();
        // Activated before a card is dealt. The tests deal theirs afterwards, so the button has to
        // accept cards that were not in the hand at activation.
        table.mOwner->ActivatePresentCardButton(true);
    }
    DialogTable table;
    PresentCardButton* button = nullptr;
};

// The button shows for a selected card either way; whether the card may be presented decides the
// disabled state alone.
TEST_F(PresentCardButtonTest, ShowsTheSelectedCardEnabledOnlyWhenItMayBePresented) {
    struct Row {
        const char* mType;
        bool mDiscardable;
        bool mExpectedDisabled;
    };
    const Row rows[] = {
        {"MaidCard", true, false},
        {"EunuchCard", false, true},
        // The king's silent skill forbids presenting him, however discardable he was.
        {"KingCard", true, true},
    };
    for (const Row& row : rows) {
        Cards::CardBase* card = table.Give(table.mOwner, row.mType);
        card->SetIsDiscardable(row.mDiscardable);
        table.Select(card);
        EXPECT_TRUE(button->GetShow()) << row.mType;
        EXPECT_EQ(button->GetDisable(), row.mExpectedDisabled) << row.mType;
        // Unselecting brings the button back to hidden, so the next row starts without a card left
        // over from this one.
        table.Unselect(card);
        EXPECT_FALSE(button->GetShow()) << row.mType;
    }
}

TEST_F(PresentCardButtonTest, AnyCardTheOwnerSelectsCountsAndANewOneReplacesIt) {
    Cards::CardBase* first = table.Give(table.mOwner, "MaidCard");
    Cards::CardBase* second = table.Give(table.mOwner, "EunuchCard");
    table.Select(first);
    table.Select(second);
    // One more frame lets the unselect of the first card be digested; its selected flag is read
    // below.
    table.Step();
    EXPECT_EQ(button->GetTargetCard(), second);
    EXPECT_FALSE(first->GetSelected());
    EXPECT_TRUE(button->GetShow());
}

TEST_F(PresentCardButtonTest, ClickDiscardsTheCardForEveryClientAndDeactivates) {
    Cards::CardBase* card = table.Give(table.mOwner, "MaidCard");
    card->SetIsDiscardable(true);
    table.Select(card);

    button->OnClick();

    // The discard is read as a queued action addressed to the card itself. The button has already
    // hidden and deactivated by then, without waiting for the discard to be digested.
    Queued queued = table.Pending();
    auto discards = queued.Sent<Actions::CardDiscardAction>();
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0]->mTargetID, card->GetPropertyID());
    EXPECT_FALSE(button->GetShow());
    EXPECT_FALSE(button->IsActive());
}

// The button is active but has no card, so the click logs a line and leaves the queue empty
// instead of sending a discard without a target.
TEST_F(PresentCardButtonTest, ClickWithoutASelectedCardSendsNothing) {
    PalaceTest::LogLineCapture log;
    button->OnClick();
    EXPECT_TRUE(log.Has("PresentCardButton clicked without a selected card, nothing sent"));
    EXPECT_TRUE(table.Pending().Empty());
}

// ---- the two-way choices ----

struct ChoiceCase {
    const char* mName;
    // Picks the button: true for present or trade, false for draw or trade.
    bool mPresentOrTrade;
    bool mYes;
    const char* mExpectedAction;
};

void PrintTo(const ChoiceCase& value, std::ostream* out) {
    *out << value.mName;
}

class ChoiceButtonTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceButtonTest, EachHalfSendsItsChoiceForTheOwnerAndHidesWithoutThrottle) {
    const ChoiceCase& c = GetParam();
    DialogTable table({"100", "200"});
    // Both branches are cast to the shared base because the conditional operator needs one common
    // type, and the two button classes are different.
    YesNoButtonBase* button =
        c.mPresentOrTrade ? static_cast<YesNoButtonBase*>(table.OwnerSet().GetPresentOrTradeButton())
                          : static_cast<YesNoButtonBase*>(table.OwnerSet().GetChooseDrawOrTradeButton());
    button->SetShow(true);

    // Pressed twice with no frame in between. A throttle would swallow the second press, and so
    // would a check for being shown, since the first press already hides the button.
    for (int press = 0; press < 2; ++press) {
        c.mYes ? button->OnYes() : button->OnNo();
    }

    Queued queued = table.Pending();
    // Two presses, with one action for the client and one for the server each time, make two
    // entries in either queue.
    ASSERT_EQ(queued.mClient.size(), 2u);
    ASSERT_EQ(queued.mServer.size(), 2u);
    for (const auto& action : queued.mClient) {
        EXPECT_EQ(action->GetClassName(), c.mExpectedAction);
        EXPECT_EQ(action->mTargetID, "100");
    }
    EXPECT_FALSE(button->GetShow());
}

// Yes means trade on both buttons. No means drawing a card on one and presenting on the other, so
// the No cases are what tells the two buttons apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceButtonTest,
    ::testing::Values(ChoiceCase{"DrawOrTradeYes", false, true, "PlayerChooseTradeAction"},
                      ChoiceCase{"DrawOrTradeNo", false, false, "PlayerChooseDrawCardAction"},
                      ChoiceCase{"PresentOrTradeYes", true, true, "PlayerChooseTradeAction"},
                      ChoiceCase{"PresentOrTradeNo", true, false, "PlayerChoosePresentAction"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.mName); });

// ---- computer support ----

TEST(AISupportButtonTest, SendsAChangeOnlyWhenTheToggleDiffersFromTheStatus) {
    DialogTable table({"100", "200"});
    AISupportButton* button = table.OwnerSet().GetAISupportButton();
    EXPECT_TRUE(button->GetShow());
    EXPECT_EQ(button->GetPropertyID(), "100_AISupportButton");

    struct Press {
        ConnectionStatus mStatusBefore;
        bool mExpectedToggle;
        bool mExpectSent;
        // Compared only when a change is expected to be sent; the rows that send nothing carry 0.
        int mExpectedStatus;
    };
    // The toggle carries over from row to row while the status is set anew, so the order matters.
    // The toggle goes on, off, on, off. Rows two and three send because the new toggle disagrees
    // with the status, and the last row sends nothing because off already matches Connected.
    const Press presses[] = {
        // A time-out already handed the seat to computer support: the toggle catches up, nothing is sent.
        {ConnectionStatus::AISupport, true, false, 0},
        {ConnectionStatus::AISupport, false, true, static_cast<int>(ConnectionStatus::Connected)},
        {ConnectionStatus::Connected, true, true, static_cast<int>(ConnectionStatus::AISupport)},
        {ConnectionStatus::Connected, false, false, 0},
    };
    for (const Press& press : presses) {
        table.mOwner->SetConnectionStatus(press.mStatusBefore);
        button->OnClick();
        EXPECT_EQ(button->GetToggle(), press.mExpectedToggle);
        Queued queued = table.Pending();
        auto changes = queued.Sent<Actions::PlayerConnectionChangeAction>();
        // Stops the test when the count is wrong, so that changes[0] is not read from an empty
        // list.
        ASSERT_EQ(changes.size(), press.mExpectSent ? 1u : 0u);
        if (press.mExpectSent) {
            EXPECT_EQ(changes[0]->mTargetID, "100");
            EXPECT_EQ(changes[0]->mNewStatus, press.mExpectedStatus);
        }
    }
}

// ---- game speed ----

TEST(GameSpeedButtonTest, LevelsCycleOneToThreeAndSetTwiceTheLevelAsSpeed) {
    DialogTable table({"100", "200"});
    // A speed of 1 is not twice a level. The button still starts at level 1, and creating and
    // activating it must leave the manager's speed at 1 until the first click.
    table.mManager->SetGameSpeed(1);
    auto* button = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton", table.Instance());
    button->Activate(true);
    EXPECT_EQ(button->GetGameSpeed(), 1);
    EXPECT_EQ(table.mManager->GetGameSpeed(), 1);

    PalaceTest::LogLineCapture log;
    std::vector<int> speeds;
    for (int click = 0; click < 4; ++click) {
        // Eleven frames are enough to get past the throttle, so each click in the loop counts.
        table.Step(11);
        button->OnClick();
        speeds.push_back(table.mManager->GetGameSpeed());
    }
    // The level goes from 1 to 2, 3, back to 1 and then 2. Twice the level gives the speeds 4, 6,
    // 2 and 4.
    EXPECT_EQ(speeds, (std::vector<int>{4, 6, 2, 4}));
    EXPECT_TRUE(log.Has("Current Game Speed: 3"));

    // A click within the throttle changes nothing.
    button->OnClick();
    EXPECT_EQ(table.mManager->GetGameSpeed(), 4);
}

TEST(GameSpeedButtonTest, StartsFromTheManagersSpeedAndScriptsSetTheLevelByName) {
    DialogTable table({"100", "200"});
    // Speed 6 is twice level 3, so the button must take over level 3 and leave the manager's speed
    // as it was.
    table.mManager->SetGameSpeed(6);
    auto* button = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton", table.Instance());
    EXPECT_EQ(button->GetGameSpeed(), 3);
    EXPECT_EQ(table.mManager->GetGameSpeed(), 6);

    // The setter is looked up by attribute name, as a script would do it. It is checked for null
    // before being called.
    const ComponentAttributeTable::SetterFn* setter = button->GetAttributeTable().FindSetter("mGameSpeed");
    ASSERT_NE(setter, nullptr);
    (*setter)(*button, QVArg(5));
    // The 5 passed in lies outside the three levels and ends up as level 2, which also sets the
    // manager's speed to 4.
    EXPECT_EQ(button->GetGameSpeed(), 2);
    EXPECT_EQ(table.mManager->GetGameSpeed(), 4);
}

// ---- scene settlement ----

TEST(SceneSettlementConfirmButtonTest, ConfirmsForTheOwnerAndStaysShown) {
    DialogTable table({"100", "200"});
    auto* button =
        KeyDictHandler::Create<SceneSettlementConfirmButton>("TestSettlementConfirmButton", table.Instance());
    button->SetShow(true);
    button->OnClick();
    auto confirms = table.Pending().Sent<Actions::SceneSettlementConfirmAction>();
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0]->mTargetID, "100");
    // Unlike the turn end and present buttons, this one does not hide itself after a successful
    // click.
    EXPECT_TRUE(button->GetShow());
}

// ---- seize power ----

class SeizePowerTest : public ::testing::Test {
protected:
    // Creating the button also creates its confirmation dialog, which the fixture fetches from the
    // button. The button is then shown and enabled, so a test can click it at once.
    SeizePowerTest() : table({"100", "200"}) {
        button = KeyDictHandler::Create<SeizePowerButton>("SeizePowerButton", table.Instance());
        dialog = button->GetConfirmationDialog();
        button->ShowSeizePowerButton(true, true);
    }
    DialogTable table;
    SeizePowerButton* button = nullptr;
    SeizePowerConfirmationDialog* dialog = nullptr;
};

TEST_F(SeizePowerTest, ButtonOpensItsConfirmationDialog) {
    // The dialog and its two buttons are found in the registry under fixed IDs. The IDs of the
    // buttons are the dialog's ID plus the button's class name.
    KeyDictHandler* registry = table.Instance()->GetKeyDictHandler();
    EXPECT_EQ(registry->GetComponent<SeizePowerConfirmationDialog>("SeizePowerConfirmationDialog"), dialog);
    ASSERT_NE(registry->GetComponent<DialogOKButton>("SeizePowerConfirmationDialog_DialogOKButton"), nullptr);
    ASSERT_NE(registry->GetComponent<DialogDismissButton>("SeizePowerConfirmationDialog_DialogDismissButton"),
              nullptr);
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_EQ(dialog->GetHPRewardAmount(), 10);

    button->OnClick();
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_TRUE(dialog->GetOKButton()->GetShow());
    EXPECT_TRUE(dialog->GetDismissButton()->GetShow());
    EXPECT_EQ(dialog->GetHPRewardAmount(), 10);
    // Opening the dialog is a local step; power is seized when the choice is confirmed.
    EXPECT_TRUE(table.Pending().Empty());
}

TEST_F(SeizePowerTest, ShowFlagsFollowTheVSPresentPhase) {
    // The first argument is whether the button shows and the second whether it is enabled. The two
    // are independent: hiding the button with the second one true still clears the disabled state.
    button->ShowSeizePowerButton(true, false);
    EXPECT_TRUE(button->GetShow());
    EXPECT_TRUE(button->GetDisable());
    button->ShowSeizePowerButton(false, true);
    EXPECT_FALSE(button->GetShow());
    EXPECT_FALSE(button->GetDisable());
}

TEST_F(SeizePowerTest, ConfirmingSeizesPowerDisablesTheButtonAndEndsTheTurn) {
    button->OnClick();
    dialog->GetOKButton()->OnClick();

    // One snapshot holds both the seizure and the turn end. Asking for the pending actions a
    // second time would find the queue already emptied.
    Queued queued = table.Pending();
    auto seizures = queued.Sent<Actions::SeizePowerAction>();
    ASSERT_EQ(seizures.size(), 1u);
    // The seizure is addressed to the manager, with the player as a separate field, while the turn
    // end is a second action of its own.
    EXPECT_EQ(seizures[0]->mTargetID, table.mManager->GetPropertyID());
    EXPECT_EQ(seizures[0]->mPlayerID, "100");
    EXPECT_EQ(seizures[0]->mHPReward, 10);
    EXPECT_EQ(queued.Sent<Actions::PlayerDirectTurnEndAction>().size(), 1u);
    EXPECT_TRUE(button->GetDisable());
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetOKButton()->GetShow());
}

TEST_F(SeizePowerTest, WithDirectEndTurnOffTheTurnGoesOnForTheRestOfTheMatch) {
    // Called once before two uses. The second use shows that the setting outlasts a confirmation
    // and is not reset when the dialog opens again.
    dialog->OnDisableDirectEndTurn();
    for (int use = 0; use < 2; ++use) {
        // Confirming disables the button, so it has to be enabled again before the second use.
        button->SetDisable(false);
        button->OnClick();
        dialog->OKBtnClicked();
        Queued queued = table.Pending();
        EXPECT_EQ(queued.Sent<Actions::SeizePowerAction>().size(), 1u) << use;
        EXPECT_TRUE(queued.Sent<Actions::PlayerDirectTurnEndAction>().empty()) << use;
        EXPECT_TRUE(button->GetDisable());
        // Lets the throttle run out and the seizure be digested before the button is clicked
        // again.
        table.Step(11);
    }
    EXPECT_FALSE(dialog->GetDirectEndTurn());
}

TEST_F(SeizePowerTest, TheConfirmCommandIsNotThrottledButTheOKButtonIs) {
    button->OnClick();
    // Called directly, the command sends one seizure per call, two here. The same two calls
    // through the OK button below give one, so the throttle sits in the button.
    dialog->OKBtnClicked();
    dialog->OKBtnClicked();
    EXPECT_EQ(table.Pending().Sent<Actions::SeizePowerAction>().size(), 2u);

    table.Step();
    // Confirming closed the dialog, so it is activated again to bring the OK button back before it
    // is clicked.
    dialog->Activate(true);
    dialog->GetOKButton()->OnClick();
    dialog->GetOKButton()->OnClick();
    EXPECT_EQ(table.Pending().Sent<Actions::SeizePowerAction>().size(), 1u);
}

TEST_F(SeizePowerTest, DismissHidesTheDialogAndSendsNothing) {
    button->OnClick();
    dialog->GetDismissButton()->OnClick();
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetDismissButton()->GetShow());
    // Dismissing leaves the seize button enabled, so the player can open the dialog again;
    // confirming is what disables it.
    EXPECT_FALSE(button->GetDisable());
    EXPECT_TRUE(table.Pending().Empty());
}

} // namespace
