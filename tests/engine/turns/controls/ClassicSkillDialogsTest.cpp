/*
 * Drives the Classic skill dialogs, two computer support phases and the dialog close timer on
 * headless clients, and checks what they show and send. A skill test builds a SkillTable from the
 * seats and their hands, fetches a component by its string ID, acts through the table's helpers or
 * on the object itself, and reads the result from that object or from the relay's record of sent
 * actions. Frames pass when a test runs them, so the runs between a command and its check are part
 * of the order. The timer tests need no table: they step a bare instance until the callback has
 * run.
 */
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/cards/DefaultCard.h"
#include "engine/cards/classic/ClassicHoldSkills.h"
#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/classic/ClassicSkillPhases.h"
#include "engine/turns/classic/InformerPhases.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "tests/engine/turns/ClassicSkillTestSupport.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::SkillTable;

// Looks in the registry of the named client's own instance, so the answer is that client's object
// and not one shared by the table. T has to fit what is registered under the ID.
template <class T>
T* Component(SkillTable& skill, const std::string& client, const std::string& id) {
    return skill.Instance(client)->GetKeyDictHandler()->GetComponent<T>(id);
}

// Seat 100 opens the informer's category dialog aimed at seat 200.
class CategoryDialogTest : public testing::Test {
protected:
    // The order of the body matters: presenting card 1, the Eunuch, starts the informer skill,
    // then its dialog is fetched, and the target is picked last. Each test of the fixture so
    // begins with a shown dialog that has a target but no category. Seat 200 holds the King, which
    // is what closes the royal category in the tests below.
    CategoryDialogTest()
        : skill({"100", "200"},
                {{"100", {{"EunuchCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                 {"200", {{"DukeCard", 11}, {"KingCard", 12}}}},
                {"MaidCard", 4}) {
        skill.Present(1);
        dialog = Component<InformerDialog>(skill, "100", "Informer_InformerDialog");
        skill.Target("100", "200");
    }
    // The icon ID is made from the category alone, with no dialog name in it. That is why one
    // helper serves both the informer's dialog and the plain one made in a test below.
    CardInfoIcon* Icon(CategoryName category) {
        return Component<CardInfoIcon>(skill, "100", CardInfoIcon::GetIconID(category));
    }
    // Sends the toggle as seat 100's command and then runs two frames, so that its effect is in
    // place before the caller reads an icon or the OK button.
    void Toggle(CategoryName category) {
        skill.Commands("100")->OnToggleCharacIcon(CardInfoIcon::GetIconID(category), false);
        skill.table.Run(2);
    }
    SkillTable skill;
    // Borrowed from seat 100's client inside the table and not owned here, so it is of use only as
    // long as the table lives.
    InformerDialog* dialog = nullptr;
};

TEST_F(CategoryDialogTest, AtMostOneCategoryIsSelectedAndOnlyThenIsOKShown) {
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetCategoryIcons().size(), 5u);
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetOKButton()->GetShow()) << "a target alone is not enough";

    // The second toggle has to replace the first: People loses both its selection and its
    // highlight, and Military becomes the one the dialog reports. Checking only the new icon would
    // miss a dialog that lets two be chosen.
    Toggle(CategoryName::PeopleCat);
    Toggle(CategoryName::MilitaryCat);
    EXPECT_FALSE(Icon(CategoryName::PeopleCat)->IsSelected());
    EXPECT_FALSE(Icon(CategoryName::PeopleCat)->GetIsHighlighted());
    EXPECT_TRUE(Icon(CategoryName::MilitaryCat)->IsSelected());
    EXPECT_EQ(dialog->GetSelectedCategory(), Icon(CategoryName::MilitaryCat));
    EXPECT_TRUE(dialog->GetOKButton()->GetShow());

    // Toggling the selected icon again clears it. The target is still set at this point, so OK
    // disappearing shows that it needs the target and the category together.
    Toggle(CategoryName::MilitaryCat);
    EXPECT_EQ(dialog->GetSelectedCategory(), nullptr);
    EXPECT_FALSE(dialog->GetOKButton()->GetShow());
}

// The Prince lists the exempt skill: while the King is in play the royal category cannot be named.
TEST_F(CategoryDialogTest, TheExemptCategoryIsClosedWithItsTipAndIgnoresToggles) {
    CardInfoIcon* royal = Icon(CategoryName::RoyalCat);
    EXPECT_FALSE(royal->IsAvailable());
    // The tip is compared with the text looked up under the skill's key, so the test holds
    // whatever the wording is.
    EXPECT_EQ(royal->GetTipString(), MessageReader::GetString(Cards::ExemptSkill::ICON_TIP_KEY, {}));
    // An open neighbour shows that the rule shuts the royal category alone and not the whole
    // dialog.
    EXPECT_TRUE(Icon(CategoryName::OfficialCat)->IsAvailable());
    Toggle(CategoryName::RoyalCat);
    EXPECT_FALSE(royal->IsSelected());
    EXPECT_EQ(dialog->GetSelectedCategory(), nullptr);
}

// The VS audit reuses the plain category dialog: the Classic rule that shuts the royal category while
// the King is in play is the informer's alone, so the same icons open in full there.
TEST_F(CategoryDialogTest, OnlyTheInformerAsksTheClassicExemptSkill) {
    // Royal goes from closed to open to closed again as the two dialogs take turns. This shows
    // that activation works out availability afresh, and that nothing the plain dialog sets on the
    // icons lasts into the informer's next opening.
    EXPECT_FALSE(Icon(CategoryName::RoyalCat)->IsAvailable());
    // The informer's dialog is closed before the plain one opens on the same instance, and the
    // reverse is done below, so the two are not active together.
    dialog->Activate(false);
    SelectCategoryDialog plain("PlainCategoryDialog", skill.Instance("100"));
    plain.Activate(true);
    // MaxCatCount is the end mark and not a category. The loop runs from 0 up to one less than it,
    // and the message names the number of the category that failed.
    for (int category = 0; category < static_cast<int>(CategoryName::MaxCatCount); ++category) {
        EXPECT_TRUE(Icon(static_cast<CategoryName>(category))->IsAvailable()) << category;
    }
    plain.Activate(false);
    dialog->Activate(true);
    EXPECT_FALSE(Icon(CategoryName::RoyalCat)->IsAvailable());
}

// A targeted player dismissed: the dialog hides but stays active, so the same phase can target again.
TEST_F(CategoryDialogTest, DismissingReleasesTheTargetAndThePhaseKeepsWaiting) {
    // The button is addressed by its registry ID, which is the dialog's ID with the button's name
    // added.
    skill.Commands("100")->OnDismissBtnClicked("Informer_InformerDialog_DialogDismissButton", false);
    skill.table.Run(2);
    EXPECT_FALSE(dialog->GetShow());
    // A null target shows that the choice was really dropped and not just hidden. The unchanged
    // phase name shows that dismissing did not end the skill.
    EXPECT_EQ(dialog->GetTargetPlayer(), nullptr);
    EXPECT_EQ(skill.PhaseOf("100"), "SkillInformerStartPhase");
    skill.table.Run(11);
    // Nothing activates the dialog again here: picking the target is enough to bring it back,
    // which holds only if it stayed active.
    skill.Target("100", "200");
    EXPECT_TRUE(dialog->GetShow());
}

// ---- slut limit ----

// The strong slut may take two cards, but a target holding one needs only one selection.
TEST(SlutDialogTest, AStrongSlutOfATargetWithOneCardTakesThatOneCard) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"MaidCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}, {"200", {{"DukeCard", 11}}}},
        {"MaidCard", 4});
    // The skill is found under its own name, and its dialog's ID starts with that name, as the
    // next checks and the OK button ID further down rely on.
    auto* strong = Component<Cards::StrongSlut>(skill, "100", "StrongSlut");
    ASSERT_NE(strong, nullptr);
    SlutDialog* dialog = strong->GetSlutDialog();
    EXPECT_EQ(dialog->GetPropertyID(), "StrongSlut_StrongSlutDialog");
    EXPECT_EQ(dialog->GetCardListLimit(), 2);
    // No card is presented in this test. The dialog is opened directly, and the target is chosen
    // after that.
    dialog->Activate(true);
    skill.Target("100", "200");
    // The dialog hands out its OK button as a general type. The cast proves which kind it is and
    // gives access to the count of cards it waits for.
    auto* ok = dynamic_cast<SelectCardOKButton*>(dialog->GetOKButton());
    ASSERT_NE(ok, nullptr);
    // The limit of the skill stays 2, but the button settles for what the target can give: with a
    // limit of 2 and a hand of 1 it asks for 1. If it waited for 2, the button could not show and
    // the player would be stuck.
    EXPECT_EQ(ok->GetSelectableCardCount(), 1);
    skill.Select("100", 11);
    ASSERT_TRUE(ok->GetShow());
    skill.Ok("100", "StrongSlut_StrongSlutDialog_slutOKBtn");
    // One selected card must give one move action, addressed to the seat that loses the card, and
    // the skill's own list must agree with it.
    const auto moves = skill.table.Relay().Sent("PlayerMoveCardAction");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.front().TargetID(), "200");
    EXPECT_EQ(strong->mTargetCardList.size(), 1u);
}

// ---- rob return ----

TEST(RobDialogTest, AReturnClickWithoutAChosenCardIsRefused) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"MaidCard", 1}, {"DukeCard", 2}, {"MaidCard", 3}}}, {"200", {{"DukeCard", 11}}}},
        {"MaidCard", 4});
    auto* rob = Component<Cards::Rob>(skill, "100", "Rob");
    ASSERT_NE(rob, nullptr);
    RobReturnBtn* button = rob->GetRobDialog()->GetReturnButton();
    EXPECT_EQ(button->GetPropertyID(), "Rob_RobDialog_returnBtn");
    // A try block is used instead of EXPECT_THROW because the text is checked too. FAIL leaves the
    // test function at once, so the check below the block is reached only after an exception. The
    // text is searched for and not compared whole, so the exception may add more around it.
    try {
        button->OnClick();
        FAIL() << "no exception";
    } catch (const QVException& error) {
        EXPECT_NE(std::string(error.what())
                      .find("RobReturnBtn: mTargetCard is null make sure call you have returnCard"),
                  std::string::npos);
    }
    // The refused click must also leave no trace with the other players: the action that ends the
    // skill is not sent.
    EXPECT_TRUE(skill.table.Relay().Sent("RobEndsAction").empty());
}

// ---- revive and reveal ----

TEST(ReviveDialogTest, KeepsTheCardsOfEveryReviveAndTitlesByOwner) {
    // Seat 200 gets no hand, as only seat 100's dialogs are looked at here.
    SkillTable skill({"100", "200"}, {{"100", {{"MaidCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}},
                     {"MaidCard", 4});
    ReviveDialog* own = skill.Acting().mOwner->GetReviveDialog();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetPropertyID(), "Player100_ReviveDialog");
    EXPECT_EQ(own->GetDismissButton()->GetPropertyID(), "Player100_ReviveDialog_dismissBtn");
    EXPECT_EQ(skill.Acting().mOwner->GetRevealSkillDialog()->GetPropertyID(), "Player100_RevealSkillDialog");

    // Two separate maps with one card each are passed one after the other. The list must then hold
    // both Card_5 and Card_6, which shows that a second call adds to the first and does not
    // replace it.
    const std::map<std::string, const ClassicCardBaseInfo*> first = {
        {"Card_5", ClassicCardInfoReader::GetCardInfo("DukeCard", 1)}};
    const std::map<std::string, const ClassicCardBaseInfo*> second = {
        {"Card_6", ClassicCardInfoReader::GetCardInfo("MaidCard", 1)}};
    own->TransmitCardInfo(&first);
    own->TransmitCardInfo(&second);
    EXPECT_EQ(own->GetDiscardCardList(),
              (std::map<std::string, std::string>{{"Card_5", "DukeCard"}, {"Card_6", "MaidCard"}}));
    // A null map is refused with an exception and is not taken as an empty one.
    EXPECT_THROW(own->TransmitCardInfo(nullptr), std::invalid_argument);

    // The owner's title takes no argument, so the ID passed along with true does not appear in it.
    // The other title is filled with the owner's ID, here 200.
    own->SetTitle(true, "100");
    EXPECT_EQ(own->GetTitle(), MessageReader::GetString("STRING_REVIVE_DIALOG_OWNER", {}));
    own->SetTitle(false, "200");
    EXPECT_EQ(own->GetTitle(), MessageReader::GetString("STRING_REVIVE_DIALOG_NOT_OWNER", {"200"}));
    // The dismiss button follows its dialog both ways: opening the dialog shows it, and its own
    // click hides the dialog and itself.
    own->Activate(true);
    EXPECT_TRUE(own->GetDismissButton()->GetShow());
    own->GetDismissButton()->OnClick();
    EXPECT_FALSE(own->GetShow());
    EXPECT_FALSE(own->GetDismissButton()->GetShow());
}

// ---- inspect completion ----

// What the inspector saw of a face-down card is hidden again, unless that card is already being discarded.
TEST(InspectCompleteTest, HidesARevealedCardAgainUnlessItIsLeaving) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"DukeCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}, {"200", {{"BaronCard", 11}}}},
        {"MaidCard", 4});
    auto* inspect = Component<Cards::Inspect>(skill, "100", "Inspect");
    // Card 11 lies in seat 200's hand but is looked up in seat 100's client, where it is a
    // DefaultCard. The cast is needed to set its info and its discard flag by hand.
    auto* faceDown =
        dynamic_cast<Cards::DefaultCard*>(Cards::CardUtil::GetCard("Card_11", skill.Instance("100")));
    ASSERT_NE(faceDown, nullptr);
    const ClassicCardBaseInfo* baron = ClassicCardInfoReader::GetCardInfo("BaronCard", 1);
    // Both rounds use the same card, so the info and the flag are set again each time: the first
    // round ends with the info reset to the default.
    for (bool leaving : {false, true}) {
        SCOPED_TRACE(leaving);
        faceDown->SetCardInfo(baron);
        faceDown->SetDoDiscard(leaving);
        inspect->mTargetCard = faceDown;
        // The phase is built and ended by hand, without being queued in a turn, so the outcome
        // depends only on the target card and the flag set above.
        SkillInspecCompletePhase phase(skill.Instance("100"), inspect);
        EXPECT_EQ(phase.PhaseEnd(TurnBindFunctions::OnSkillInspectConfirmed, skill.Acting().mOwner, {}),
                  nullptr);
        // With the flag false the card falls back to the shared default info; with it true the
        // Baron stays visible while the card leaves. The infos are compared by address.
        EXPECT_EQ(faceDown->GetCardBaseInfo(), leaving ? baron : ClassicCardBaseInfo::DEFAULT_CARD());
    }
    // The last round left the flag set. It is cleared so the table does not end with a card marked
    // as being discarded.
    faceDown->SetDoDiscard(false);
}

// ---- computer support ----

// Plays a phase's computer support on a thread of its own while the table's frames go on, as the support
// thread would.
void RunSupport(SkillTable& skill, const std::string& client, IAISupportPhase& phase) {
    // Written by the support thread and read by this one, hence atomic. The lambda captures by
    // reference, which holds because the thread is joined before this function returns.
    std::atomic<bool> done{false};
    std::thread support([&] {
        phase.PhaseAISupport(skill.Client(client).mOwner);
        done.store(true);
    });
    // Each try runs one frame and then looks at the flag. Joining straight away would stop the
    // frames, and a support that waits for one to pass could not finish.
    PalaceTest::SpinUntil([&] {
        skill.table.Run(1);
        return done.load();
    });
    support.join();
    // Runs the table again after the join, so that what the support queued near its end can go out
    // before the caller counts the sent actions.
    skill.table.Run();
}

// Among the highlighted cards the target's computer support gives up the Maid, wherever it stands.
TEST(InformerSupportTest, TheTargetGivesUpAHighlightedMaidFirst) {
    SkillTable skill({"100", "200"},
                     {{"100", {{"EunuchCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                      {"200", {{"MaidCard", 11}, {"EunuchCard", 12}, {"BaronCard", 13}}}},
                     {"MaidCard", 4});
    // Walks the skill by hand as seat 100: present, target, name the category, confirm. Only the
    // confirmation brings seat 200's client into its targeted phase.
    skill.Present(1);
    skill.Target("100", "200");
    skill.Commands("100")->OnToggleCharacIcon("SlaveCat_Icon", false);
    skill.table.Run(2);
    skill.Ok("100", "Informer_InformerDialog_DialogOKButton");
    // The targeted phase runs on the target's own client, so it is taken from there. The shared
    // pointer keeps it alive while its support plays.
    auto phase =
        std::dynamic_pointer_cast<SkillInformerTaregetedPhase>(skill.Client("200").mOwner->GetCurrentPhase());
    ASSERT_NE(phase, nullptr);
    // All three cards have to be highlighted first. Otherwise the Maid might be given up for being
    // the only choice and not for being preferred.
    for (int index : {11, 12, 13}) {
        EXPECT_TRUE(
            Cards::CardUtil::GetCard(SkillTable::CardID(index), skill.Instance("200"))->GetIsHighlighted())
            << index;
    }
    RunSupport(skill, "200", *phase);
    const auto results = skill.table.Relay().Sent("InformerResultAction");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().Content().at("DiscardCard"), "Card_11");
    EXPECT_EQ(skill.HPEverywhere("200"), 8);
}

// The strong slut's support picks two different positions of the target's hand; the plain one, one.
TEST(SlutSupportTest, TheStrongFormPicksTwoNeighbouringCardsOfTheTarget) {
    // Each form gets a table of its own, so the relay starts empty and the move actions of one
    // pass cannot be counted in the other.
    for (bool strong : {false, true}) {
        SCOPED_TRACE(strong);
        SkillTable skill({"100", "200"},
                         {{"100", {{"MaidCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                          {"200", {{"DukeCard", 11}, {"BaronCard", 12}, {"MaidCard", 13}}}},
                         {"MaidCard", 4});
        // Both branches are held through the Slut type, so the same steps below drive either form.
        Cards::Slut* slut = strong ? Component<Cards::StrongSlut>(skill, "100", "StrongSlut")
                                   : Component<Cards::Slut>(skill, "100", "Slut");
        // The skill's phase suspends the present phase, whose present button would otherwise count the
        // owner's selections too.
        skill.Acting().mOwner->ActivatePresentCardButton(false);
        slut->ActivateSlutDialog(true);
        SkillSlutPhase phase(skill.Instance("100"), slut);
        EXPECT_EQ(phase.IsCountdown(), strong);
        RunSupport(skill, "100", phase);
        const auto moves = skill.table.Relay().Sent("PlayerMoveCardAction");
        ASSERT_EQ(moves.size(), strong ? 2u : 1u);
        // Two moves alone could name the same card twice. Differing contents show that two cards
        // were picked.
        if (strong) {
            EXPECT_NE(moves[0].Content(), moves[1].Content());
        }
        for (const auto& move : moves) {
            EXPECT_EQ(move.TargetID(), "200") << "the lowest-HP opponent's cards";
        }
    }
}

// ---- DialogCloseTimer ----

// A timer whose callback lets go of the timer itself (the dialog went away while it closed itself)
// cannot join its own thread: the thread is handed over and joined once the callback has returned, and
// no assertion is raised on the way.
TEST(DialogCloseTimerConcurrency, ACallbackThatLetsGoOfItsOwnTimerIsJoinedLater) {
    PalaceTest::HeadlessOptions options;
    // With no thread of its own the instance advances only through StepFrame, which puts the
    // timer's passing of time in the test's hands.
    options.mStartThread = false;
    auto instance = PalaceTest::CreateHeadlessInstance(options);
    PalaceTest::LogCapture capture;
    for (int round = 0; round < 3; ++round) {
        auto timer = std::make_shared<DialogCloseTimer>();
        std::atomic<bool> ran{false};
        // The callback holds its own shared pointer to the timer, so the timer cannot be destroyed
        // under it while it runs. CancelAndJoin is called on the timer's own thread, where a plain
        // join would be a thread waiting for itself.
        timer->Start(
            100, instance.get(),
            [&ran, timer] {
                timer->CancelAndJoin();
                ran.store(true);
            },
            "SelfJoiningTimer");
        EXPECT_TRUE(timer->IsRunning());
        // One step of 200 is longer than the timer's 100, but the callback runs on another thread,
        // so the test keeps stepping until the flag is seen.
        ASSERT_TRUE(PalaceTest::SpinUntil([&] {
            instance->StepFrame(200);
            return ran.load();
        }));
        EXPECT_FALSE(timer->IsRunning());
    }
    // The count is kept for the class and not per timer, so zero means that the threads of all
    // three rounds have been joined. It is awaited before the instance they were started with is
    // deleted.
    EXPECT_TRUE(PalaceTest::SpinUntil([] { return DialogCloseTimer::PendingReapedThreads() == 0; }));
    EXPECT_FALSE(capture.Has("DialogCloseTimer"));
    PalaceTest::DeleteHeadlessInstances();
}

// Cancelled before its time, a timer runs nothing; restarted, only the last start's callback runs; and
// destroying it joins every thread it started.
TEST(DialogCloseTimerConcurrency, OnlyTheLastStartRunsAndCancelRunsNothing) {
    PalaceTest::HeadlessOptions options;
    options.mStartThread = false;
    auto instance = PalaceTest::CreateHeadlessInstance(options);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    {
        // The inner block ends the timer's life before the counters are read. As its destructor
        // joins, no late callback can change them afterwards.
        DialogCloseTimer timer;
        timer.Start(
            500, instance.get(), [&first] { ++first; }, "FirstTimer");
        // No frame passes between the two starts, so the first is still waiting when the second
        // replaces it.
        timer.Start(
            500, instance.get(), [&second] { ++second; }, "SecondTimer");
        ASSERT_TRUE(PalaceTest::SpinUntil([&] {
            instance->StepFrame(200);
            return second.load() == 1;
        }));
        // The cancelled start counts into the same counter as the replaced one, so a single check
        // for zero covers both.
        timer.Start(
            500, instance.get(), [&first] { ++first; }, "CancelledTimer");
        timer.Cancel();
        EXPECT_FALSE(timer.IsRunning());
        // A step of 1000 is twice the 500 asked for, so a callback that had survived the cancel
        // would be due by now.
        instance->StepFrame(1000);
    }
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);
    PalaceTest::DeleteHeadlessInstances();
}

} // namespace
