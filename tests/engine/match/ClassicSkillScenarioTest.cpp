// The Classic present skills played out end to end: two to four client instances over the envelope
// relay, each with its own owner seat, the test playing the server's part for what only the server
// decides (the drawn card, the Behead, Inspect and Rectify results, the cards a move hands over).

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/SkillPhaseBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "tests/engine/turns/ClassicSkillTestSupport.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::ClassicClient;
using PalaceTest::ClassicTable;
using PalaceTest::ClassicTableOptions;
using PalaceTest::EnvelopeRelay;

using PalaceTest::Envelope;
using PalaceTest::Hand;
using PalaceTest::SkillTable;
using PalaceTest::TargetedResult;

// ---- Behead ----

struct BeheadCase {
    // Shown through SCOPED_TRACE, so that a failure tells which case it came from.
    const char* mName;
    // Index of the beheaded card in seat 200's hand.
    int mTargetIndex;
    // HP changes the test's server puts in its reply. The clients only have to apply them, so
    // these are inputs as well as expectations.
    int mSourceChange;
    int mTargetChange;
    // Picks the expected tips only. It is not passed to the reply, so the clients must reach the
    // matching wording from what the reply does carry.
    bool mSuccess;
};

// The General (attack 3, recovery 1) beheads one of seat 200's cards; seat 300 looks on.
TEST(ClassicSkillScenario, BeheadDiscardsTheChosenCardAndAppliesTheServersChangesOnEveryClient) {
    const std::vector<BeheadCase> cases = {
        {"a strong card loses its owner the attack", 11, 0, -3, true},
        {"a weak card gives the source the recovery", 12, 1, 0, true},
        {"the King turns on the source", 13, -6, 0, false},
    };
    for (const BeheadCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh table for each case, since a behead alters the hands and HP that the next case
        // counts from.
        SkillTable skill({"100", "200", "300"},
                         {{"100", {{"GeneralCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                          {"200", {{"DukeCard", 11}, {"BaronCard", 12}, {"KingCard", 13}}},
                          {"300", {{"PhysicianCard", 21}}}},
                         {"EunuchCard", 4});
        int requests = 0;
        // Stands in for the server and has to be in place before the OK press sends the request.
        // Its captures are references to locals of this loop pass, so it must not be called after
        // the pass ends.
        skill.mServer = [&](EnvelopeRelay&, const EnvelopeRelay::Delivery& request) {
            if (request.ActionName() == "BeheadProcessAction") {
                ++requests;
                skill.DeliverToAll(TargetedResult("BeheadResultAction", "DiscardCard", skill, request,
                                                  c.mSourceChange, c.mTargetChange));
            }
        };
        skill.Present(1);
        ASSERT_EQ(skill.PhaseOf("100"), "SkillBeheadPhase");
        EXPECT_EQ(skill.PhaseOf("200"), "WaitForBeheadPhase");
        EXPECT_EQ(skill.PhaseOf("300"), "WaitForBeheadPhase");
        EXPECT_TRUE(skill.HasTip("100", "STRING_SKILL_BEHEAD_YOUR_START"));

        auto* dialog =
            skill.Instance("100")->GetKeyDictHandler()->GetComponent<BeheadDialog>("Behead_BeheadDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->GetShow()) << "hidden until a player is targeted";
        skill.Target("100", "200");
        EXPECT_TRUE(dialog->GetShow());
        skill.Select("100", c.mTargetIndex);
        // The chosen card is what makes the dialog ready to confirm; the press below relies on the
        // button being shown.
        ASSERT_TRUE(dialog->GetOKButton()->GetShow());
        skill.Ok("100", "Behead_BeheadDialog_BeheadOKBtn");

        EXPECT_EQ(requests, 1);
        // All seats start at 10 HP: the Duke case ends at 10 and 7, the Baron case at 11 and 10,
        // the King case at 4 and 10, for source and target.
        EXPECT_EQ(skill.HPEverywhere("100"), 10 + c.mSourceChange);
        EXPECT_EQ(skill.HPEverywhere("200"), 10 + c.mTargetChange);
        EXPECT_EQ(skill.HPEverywhere("300"), 10);
        for (const char* client : {"100", "200", "300"}) {
            // Seat 200 goes from three cards to two in the King case as well: a failed behead
            // still costs the target its card. Each client's own copy of the seat is checked.
            EXPECT_EQ(skill.Client(client).Seat("200")->GetHandCardCount(), 2) << client;
            EXPECT_NE(skill.PhaseOf(client), "SkillBeheadWaitResultPhase") << client;
            EXPECT_NE(skill.PhaseOf(client), "WaitForBeheadPhase") << client;
        }
        // The wait for the result is already over here, so PhaseOf can no longer show it; RanPhase
        // tells whether it was passed through at all.
        EXPECT_TRUE(skill.RanPhase("100", "SkillBeheadWaitResultPhase"));
        EXPECT_FALSE(dialog->GetShow());
        const std::string cardName =
            ClassicCardInfoReader::GetDisplayCardName(skill.TypeOf(SkillTable::CardID(c.mTargetIndex)));
        // The tips carry one number, the target's change on success and the source's on failure:
        // -3, 0 and -6 for the three cases. The recovery of 1 in the Baron case is therefore not
        // in any of these tips.
        const int shown = c.mSuccess ? c.mTargetChange : c.mSourceChange;
        if (c.mSuccess) {
            // Each seat gets its own wording: the target reads who did it, the source reads whom
            // it hit, and the onlooker reads both names. The card's name goes to the target alone,
            // and only on success.
            EXPECT_TRUE(
                skill.HasTip("200", "STRING_SKILL_BEHEAD_YOUR_TARGETED_SUCCESS", {"100", cardName, shown}));
            EXPECT_TRUE(skill.HasTip("100", "STRING_SKILL_BEHEAD_YOUR_RESULT_SUCCESS", {"200", shown}));
            EXPECT_TRUE(skill.HasTip("300", "STRING_SKILL_BEHEAD_RESULT_SUCCESS", {"100", "200", shown}));
        } else {
            EXPECT_TRUE(skill.HasTip("200", "STRING_SKILL_BEHEAD_YOUR_TARGETED_FAILED", {"100", shown}));
            EXPECT_TRUE(skill.HasTip("100", "STRING_SKILL_BEHEAD_YOUR_RESULT_FAILED", {"200", shown}));
            EXPECT_TRUE(skill.HasTip("300", "STRING_SKILL_BEHEAD_RESULT_FAILED", {"100", "200", shown}));
        }
    }
}

TEST(ClassicSkillScenario, ASkippedBeheadEndsThePhasesEverywhereWithoutAskingTheServer) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"GeneralCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}, {"200", {{"DukeCard", 11}}}},
        {"EunuchCard", 4});
    int requests = 0;
    // Counts requests without answering them, so a behead that wrongly reached the server would
    // show in the count.
    skill.mServer = [&](EnvelopeRelay&, const EnvelopeRelay::Delivery& request) {
        requests += request.ActionName() == "BeheadProcessAction" ? 1 : 0;
    };
    skill.Present(1);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillBeheadPhase");
    // A target is chosen first, so the skip has something to undo: the open dialog and the
    // targeted mark on seat 200 are both checked below.
    skill.Target("100", "200");
    // The skip is sent directly for the acting seat and not through a button, so the table has to
    // be run afterwards to carry it to the other client.
    SkillPhaseSupport::SendSkipSkill(skill.Acting().mOwner, "SkillBeheadPhase", skill.Instance("100"));
    skill.table.Run();

    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(skill.RanPhase("100", "SkillBeheadWaitResultPhase")) << "the follow-up is dropped";
    EXPECT_NE(skill.PhaseOf("100"), "SkillBeheadPhase");
    EXPECT_NE(skill.PhaseOf("200"), "WaitForBeheadPhase");
    auto* dialog =
        skill.Instance("100")->GetKeyDictHandler()->GetComponent<BeheadDialog>("Behead_BeheadDialog");
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(skill.Acting().Seat("200")->IsTargeted());
    // HP and hand size together show that the skip left the target untouched: still 10 HP and its
    // single card.
    EXPECT_EQ(skill.HPEverywhere("200"), 10);
    EXPECT_EQ(skill.Client("200").Seat("200")->GetHandCardCount(), 1);
}

// ---- Inspect ----

// The Duke (attack 2) inspects one of seat 200's cards: a card of 4 HP or more costs its owner the attack,
// a lesser one nothing. The inspector sees the card until it confirms, and it is face-down again after.
TEST(ClassicSkillScenario, InspectShowsTheCardToTheInspectorAppliesTheChangeAndHidesTheCardAgain) {
    struct InspectCase {
        int mIndex;
        int mTargetChange;
    };
    // The Baron (11) costs seat 200 the Duke's attack, 10 to 8; the Physician (12) leaves it at
    // 10.
    for (const InspectCase& c : {InspectCase{11, -2}, InspectCase{12, 0}}) {
        SCOPED_TRACE(c.mIndex);
        SkillTable skill({"100", "200", "300"},
                         {{"100", {{"DukeCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                          {"200", {{"BaronCard", 11}, {"PhysicianCard", 12}}},
                          {"300", {{"MaidCard", 21}}}},
                         {"EunuchCard", 4});
        skill.mServer = [&](EnvelopeRelay&, const EnvelopeRelay::Delivery& request) {
            if (request.ActionName() == "InspectProcessAction") {
                // The source change is a fixed 0: inspecting moves only the target's HP, and the
                // inspector is expected to stay at 10 in both cases.
                skill.DeliverToAll(
                    TargetedResult("InspectResultAction", "InspectCard", skill, request, 0, c.mTargetChange));
            }
        };
        skill.Present(1);
        ASSERT_EQ(skill.PhaseOf("100"), "SkillInspectPhase");
        EXPECT_EQ(skill.PhaseOf("200"), "WaitForInspectPhase");
        EXPECT_EQ(skill.PhaseOf("300"), "WaitForInspectPhase");
        skill.Target("100", "200");
        skill.Select("100", c.mIndex);
        skill.Ok("100", "Inspect_InspectDialog_inspectOKBtn");

        EXPECT_EQ(skill.HPEverywhere("200"), 10 + c.mTargetChange);
        EXPECT_EQ(skill.HPEverywhere("100"), 10);
        // The HP change is already applied while the inspector still looks at the card. Only seat
        // 100 is held until it confirms; the inspected seat has left its waiting phase by now.
        ASSERT_EQ(skill.PhaseOf("100"), "SkillInspecCompletePhase");
        EXPECT_NE(skill.PhaseOf("200"), "WaitForInspectPhase");
        auto* result = skill.Instance("100")->GetKeyDictHandler()->GetComponent<InspectResultDialog>(
            "Inspect_InspectResultDialog");
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->GetShow());
        Cards::CardBase* seen = Cards::CardUtil::GetCard(SkillTable::CardID(c.mIndex), skill.Instance("100"));
        // Compared by pointer: the dialog must show the very card object registered on the
        // inspector's client, because the same object is checked for being face-down again after
        // the confirm.
        ASSERT_EQ(result->GetTargetCard(), seen);
        EXPECT_EQ(seen->GetCardBaseInfo()->GetCardClassName(), skill.TypeOf(SkillTable::CardID(c.mIndex)));
        // Only the inspector's own client saw it.
        EXPECT_FALSE(skill.Instance("300")
                         ->GetKeyDictHandler()
                         ->GetComponent<InspectResultDialog>("Inspect_InspectResultDialog")
                         ->GetShow());

        // Confirming is what ends the inspector's phase, so the face-down check has to come after
        // this click and the run that digests it.
        skill.Commands("100")->OnConfirmBtnClicked("Inspect_InspectResultDialog_inspectConfirmBtn", false);
        skill.table.Run();
        EXPECT_NE(skill.PhaseOf("100"), "SkillInspecCompletePhase");
        EXPECT_FALSE(result->GetShow());
        // DEFAULT_CARD is the face-down card's info, so equality means that this client no longer
        // holds the card's identity.
        EXPECT_EQ(seen->GetCardBaseInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
        EXPECT_EQ(skill.Client("200").Seat("200")->GetHandCardCount(), 2) << "an inspected card stays";
    }
}

// ---- Informer ----

// Seat 100 presents the Eunuch (attack 2, recovery 2) and names seat 200 and a category; 300 looks on.
class InformerScenario : public testing::Test {
protected:
    // With kingDiscarded, a King of seat 300 has left the match before (the royal category is open then).
    void Play(const Hand& targetHand, CategoryName category, int chosenIndex, bool kingDiscarded = false) {
        // Built here and not in a constructor, because the target's hand differs from test to
        // test.
        skill = std::make_unique<SkillTable>(
            std::vector<std::string>{"100", "200", "300"},
            std::map<std::string, Hand>{{"100", {{"EunuchCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                                        {"200", targetHand},
                                        {"300", {{"PhysicianCard", 21}, {"KingCard", 22}}}},
            std::pair<std::string, int>{"MaidCard", 4});
        // Done before the Eunuch is presented, so that the royal category is already open when
        // seat 100 comes to name one.
        if (kingDiscarded) {
            skill->DiscardEverywhere(22, "KingCard");
        }
        skill->Present(1);
        ASSERT_EQ(skill->PhaseOf("100"), "SkillInformerStartPhase");
        ASSERT_EQ(skill->PhaseOf("200"), "WaitForSkillInformerProcessPhase");
        skill->Target("100", "200");
        // The icon's ID is derived from the category, in the form OfficialCat_Icon. The two rounds
        // after it let the toggle be digested before OK is pressed.
        skill->Commands("100")->OnToggleCharacIcon(CardInfoIcon::GetIconID(category), false);
        skill->table.Run(2);
        skill->Ok("100", "Informer_InformerDialog_DialogOKButton");
        // The three clients now stand in different phases: the actor waits for the reaction, the
        // target has to choose, and the onlooker waits for the result.
        ASSERT_EQ(skill->PhaseOf("100"), "SkillInformerWaitTargetReactionPhase");
        ASSERT_EQ(skill->PhaseOf("200"), "SkillInformerTaregetedPhase");
        ASSERT_EQ(skill->PhaseOf("300"), "WaitForSkillInformerResultPhase");
        // No card in these hands has index 0, so 0 means no choice: Play then returns with the
        // target still to act, and the test can look at the offered cards before going on.
        if (chosenIndex != 0) {
            skill->Select("200", chosenIndex);
            skill->Ok("200", "Informer_InformerDiscardCardButtonSet_DialogOKButton");
        }
    }
    bool Highlighted(int index) {
        // Read on seat 200's own client, the one where the choice is made.
        return Cards::CardUtil::GetCard(SkillTable::CardID(index), skill->Instance("200"))
            ->GetIsHighlighted();
    }
    // Searches for a part of the name, since both the acting and the waiting phases of this skill
    // contain "Informer". One check thus catches a client stuck anywhere in the chain.
    void ExpectChainsEnded() {
        for (const char* client : {"100", "200", "300"}) {
            const std::string phase = skill->PhaseOf(client);
            EXPECT_EQ(phase.find("Informer"), std::string::npos) << client << " still in " << phase;
        }
    }
    std::unique_ptr<SkillTable> skill;
};

TEST_F(InformerScenario, TheTargetGivesUpACardOfTheNamedCategory) {
    Play({{"DukeCard", 11}, {"MaidCard", 12}}, CategoryName::OfficialCat, 0);
    // The Duke belongs to the named category and the Maid does not, so only the Duke is offered.
    EXPECT_TRUE(Highlighted(11));
    EXPECT_FALSE(Highlighted(12));
    skill->Select("200", 11);
    skill->Ok("200", "Informer_InformerDiscardCardButtonSet_DialogOKButton");

    // The Eunuch's recovery of 2 goes to seat 100 and its attack of 2 to seat 200: 12 and 8 from a
    // start of 10.
    EXPECT_EQ(skill->HPEverywhere("100"), 12);
    EXPECT_EQ(skill->HPEverywhere("200"), 8);
    EXPECT_EQ(skill->HPEverywhere("300"), 10);
    for (const char* client : {"100", "200", "300"}) {
        EXPECT_EQ(skill->Client(client).Seat("200")->GetHandCardCount(), 1) << client;
    }
    ExpectChainsEnded();
    EXPECT_FALSE(Highlighted(12));
    EXPECT_EQ(skill->Client("100").Seat("200")->IsTargeted(), false);
    auto* informer = skill->Instance("100")->GetKeyDictHandler()->GetComponent<Cards::Informer>("Informer");
    // MaxCatCount stands for no category named, so a later use of the skill does not start with
    // this one's choice.
    EXPECT_EQ(informer->mTargetCardCategory, CategoryName::MaxCatCount) << "the actor forgets the use";
}

TEST_F(InformerScenario, ATargetWithoutACardOfTheCategoryCanOnlyDismissAndNothingChanges) {
    Play({{"MaidCard", 11}}, CategoryName::MilitaryCat, 0);
    auto* set = skill->Instance("200")->GetKeyDictHandler()->GetComponent<InformerDiscardCardButtonSet>(
        "Informer_InformerDiscardCardButtonSet");
    ASSERT_NE(set, nullptr);
    // The Maid is not a military card, so OK stays hidden and dismissing is the target's one way
    // on.
    EXPECT_TRUE(set->GetDismissButton()->GetShow());
    EXPECT_FALSE(set->GetOKButton()->GetShow());
    skill->Commands("200")->OnDismissBtnClicked("Informer_InformerDiscardCardButtonSet_DialogDismissButton",
                                                false);
    skill->table.Run();

    // A dismiss is still answered with one result, which lets the actor and the onlooker leave
    // their waits although no HP or card has changed.
    EXPECT_EQ(skill->table.Relay().Sent("InformerResultAction").size(), 1u);
    EXPECT_EQ(skill->HPEverywhere("100"), 10);
    EXPECT_EQ(skill->HPEverywhere("200"), 10);
    EXPECT_EQ(skill->Client("100").Seat("200")->GetHandCardCount(), 1);
    ExpectChainsEnded();
}

// A protect card of another category than the named one may be given up instead: its owner recovers the
// Baron's 2, the informer's user loses the Baron's attack of 1.
TEST_F(InformerScenario, AProtectCardGivenUpInsteadHealsItsOwnerAndHurtsTheInformer) {
    Play({{"BaronCard", 11}, {"MaidCard", 12}}, CategoryName::MilitaryCat, 0);
    // Neither card is military; the Baron is highlighted for its protect skill alone.
    EXPECT_TRUE(Highlighted(11)) << "offered by the protect skill";
    skill->Select("200", 11);
    skill->Ok("200", "Informer_InformerDiscardCardButtonSet_DialogOKButton");

    ASSERT_EQ(skill->table.Relay().Sent("ProtectSkillStartAction").size(), 1u);
    const auto results = skill->table.Relay().Sent("InformerResultAction");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().Content().at("Success"), 2) << "Fail_With_ProtectSkill";
    // 10 plus the Baron's recovery of 2 for its owner, and 10 minus its attack of 1 for the
    // informer. The Eunuch's own 2 and 2 are not applied on this path.
    EXPECT_EQ(skill->HPEverywhere("200"), 12);
    EXPECT_EQ(skill->HPEverywhere("100"), 9);
    EXPECT_EQ(skill->Client("300").Seat("200")->GetHandCardCount(), 1);
    ExpectChainsEnded();
}

// The Baron is the only card of the named category: the protect skill does not apply, and giving it up is
// an ordinary success of the informer.
TEST_F(InformerScenario, TheOnlyCardOfTheNamedCategoryIsAnOrdinaryDiscardEvenWithProtect) {
    // The same hand as in the test before, with the official category named instead, which turns
    // the Baron from a substitute into the card asked for. The results are the Eunuch's usual 12
    // and 8.
    Play({{"BaronCard", 11}, {"MaidCard", 12}}, CategoryName::OfficialCat, 11);
    EXPECT_TRUE(skill->table.Relay().Sent("ProtectSkillStartAction").empty());
    EXPECT_EQ(skill->HPEverywhere("100"), 12);
    EXPECT_EQ(skill->HPEverywhere("200"), 8);
    ExpectChainsEnded();
}

// Giving up the King (Shame) costs its owner the King's and the Eunuch's attack and heals the informer.
TEST_F(InformerScenario, GivingUpAShameCardHurtsItsOwnerByBothAttacks) {
    // The last argument opens the royal category by taking a King of seat 300 out first; the King
    // given up here is another card, index 11.
    Play({{"KingCard", 11}, {"MaidCard", 12}}, CategoryName::RoyalCat, 11, true);
    ASSERT_EQ(skill->table.Relay().Sent("ShameSkillStartAction").size(), 1u);
    // 10 minus the Eunuch's 2 and the King's 3 leaves 5. The informer gets only its usual recovery
    // of 2.
    EXPECT_EQ(skill->HPEverywhere("200"), 5);
    EXPECT_EQ(skill->HPEverywhere("100"), 12);
    ExpectChainsEnded();
}

// The strong informer names twice; after the first run took the target's only card, no player can be
// targeted, so the acting client skips the second run and every client's informer phase ends.
TEST(ClassicSkillScenario, TheStrongInformersSecondRunWithoutACandidateIsSkippedEverywhere) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"DowagerCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}, {"200", {{"DukeCard", 11}}}},
        {"MaidCard", 4});
    skill.Present(1);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillInformerStartPhase");
    ASSERT_EQ(skill.PhaseOf("200"), "WaitForSkillInformerProcessPhase");
    EXPECT_TRUE(skill.HasTip("200", "STRING_SKILL_STRONG_INFORMER_PLAYER_START", {"100"}));
    skill.Target("100", "200");
    // The strong variant names the same category icons, but its dialog and button set carry the
    // StrongInformer_ prefix in place of Informer_.
    skill.Commands("100")->OnToggleCharacIcon("OfficialCat_Icon", false);
    skill.table.Run(2);
    skill.Ok("100", "StrongInformer_InformerDialog_DialogOKButton");
    skill.Select("200", 11);
    skill.Ok("200", "StrongInformer_InformerDiscardCardButtonSet_DialogOKButton");
    // Further rounds for the second run, which has to start, find no candidate and be skipped on
    // both clients.
    skill.table.Run();

    // One naming and one skip: the second run never got as far as asking the target. The HP below
    // show the effect of a single run, 12 and 8.
    EXPECT_EQ(skill.table.Relay().Sent("InformerProcessAction").size(), 1u);
    EXPECT_EQ(skill.table.Relay().Sent("PlayerSkipSkillAction").size(), 1u);
    EXPECT_EQ(skill.HPEverywhere("100"), 12);
    EXPECT_EQ(skill.HPEverywhere("200"), 8);
    for (const char* client : {"100", "200"}) {
        EXPECT_EQ(skill.PhaseOf(client).find("Informer"), std::string::npos)
            << client << skill.PhaseOf(client);
    }
}

// ---- Rob ----

// Seat 100's Maid (attack 1, recovery 1) against seat 200, who holds a Duke (card 12) and a Maid.
std::unique_ptr<SkillTable> MaidAgainstADuke() {
    // Seat 100 keeps a Duke (2) and a Baron (3) after presenting the Maid, so a test can give back
    // either a card of the robbed Duke's class or one of another.
    const std::map<std::string, Hand> hands = {{"100", {{"MaidCard", 1}, {"DukeCard", 2}, {"BaronCard", 3}}},
                                               {"200", {{"DukeCard", 12}, {"MaidCard", 11}}}};
    return std::make_unique<SkillTable>(std::vector<std::string>{"100", "200"}, hands,
                                        std::pair<std::string, int>{"PhysicianCard", 4});
}

// The Maid is presented, robs the Duke and the dialog's OK is pressed. The robbed seat's move of the card
// is in, its identity is not.
void RobTheDuke(SkillTable& skill) {
    skill.Present(1);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillRobPhase");
    EXPECT_EQ(skill.PhaseOf("200"), "WaitForRobPhase");
    EXPECT_TRUE(skill.HasTip("200", "STRING_SKILL_ROB_START", {"100"}));
    skill.Target("100", "200");
    // Card 12 is chosen on the robber's client, where it lies face-down in seat 200's hand; the
    // index is enough to name it.
    skill.Select("100", 12);
    skill.Ok("100", "Rob_RobDialog_robOKBtn");
    // Callers start from this state: the rob is confirmed, but the robber's client has not been
    // told what card 12 is. A failed assertion returns from this helper only, so callers check for
    // it themselves.
    ASSERT_EQ(skill.PhaseOf("100"), "SkillRobWaitForAddedCardPhase");
}

// The Maid (attack 1, recovery 1) robs seat 200's Duke and gives a card back: of another class the usual
// changes, of the Duke's own class none.
TEST(ClassicSkillScenario, RobTakesACardGivesOneBackAndChangesHPOnlyForAnotherClass) {
    struct RobCase {
        int mReturned;
        int mSourceChange;
        int mTargetChange;
    };
    // Giving back the Baron (3) changes HP by 1 and -1; giving back the Duke (2) for the Duke
    // taken changes nothing.
    for (const RobCase& c : {RobCase{3, 1, -1}, RobCase{2, 0, 0}}) {
        SCOPED_TRACE(c.mReturned);
        const auto table = MaidAgainstADuke();
        SkillTable& skill = *table;
        // Nothing may be given back until the card's identity is in, or the return would overtake the
        // messages that bring the card.
        RobTheDuke(skill);
        // An assertion failing inside RobTheDuke does not end this test by itself, and the steps
        // below need the waiting phase it reaches.
        if (HasFatalFailure())
            return;
        // The server tells the robber's client what it got.
        skill.table.GiveCardsOn(skill.Acting(), "100", {{"DukeCard", 12}});
        skill.table.Run();
        ASSERT_EQ(skill.PhaseOf("100"), "SkillRobWaitResultPhase");
        // Seat 200 is one card short until the return, and back at two once it is made.
        EXPECT_EQ(skill.Client("200").Seat("200")->GetHandCardCount(), 1);

        skill.Select("100", c.mReturned);
        skill.Commands("100")->OnReturnCardClicked("Rob_RobDialog_returnBtn", false);
        skill.table.Run();

        // Exactly one end is sent, also in the case without an HP change, so both sides leave the
        // rob either way.
        ASSERT_EQ(skill.table.Relay().Sent("RobEndsAction").size(), 1u);
        EXPECT_EQ(skill.HPEverywhere("100"), 10 + c.mSourceChange);
        EXPECT_EQ(skill.HPEverywhere("200"), 10 + c.mTargetChange);
        EXPECT_EQ(skill.Client("200").Seat("200")->GetHandCardCount(), 2);
        EXPECT_NE(skill.PhaseOf("100"), "SkillRobWaitResultPhase");
        EXPECT_NE(skill.PhaseOf("200"), "WaitForRobPhase");
        // The tip names the card given back, not the one taken.
        EXPECT_TRUE(skill.HasTip(
            "100", "STRING_SKILL_VS_ROB_RESULT_OWNER",
            {ClassicCardInfoReader::GetDisplayCardName(skill.TypeOf(SkillTable::CardID(c.mReturned)))}));
    }
}

// A person quick enough to give a card back before the robbed one has arrived: the early return is
// refused and the rob waits, so the match does not hang; the return made once the card is in ends it.
TEST(ClassicSkillScenario, AReturnBeforeTheRobbedCardArrivesWaitsForIt) {
    const auto table = MaidAgainstADuke();
    SkillTable& skill = *table;
    ASSERT_NO_FATAL_FAILURE(RobTheDuke(skill));

    // Card 3 is already in the robber's hand, so the choice itself is valid; the return is refused
    // only because the robbed card is still outstanding.
    skill.Select("100", 3);
    skill.Commands("100")->OnReturnCardClicked("Rob_RobDialog_returnBtn", false);
    skill.table.Run();
    // No end is sent and the phase stays, so the refused click has not used up the rob.
    EXPECT_TRUE(skill.table.Relay().Sent("RobEndsAction").empty());
    EXPECT_EQ(skill.PhaseOf("100"), "SkillRobWaitForAddedCardPhase");

    // Gives the identity of card 12 to the robber's client alone, which lets the rob move on to
    // the return.
    skill.table.GiveCardsOn(skill.Acting(), "100", {{"DukeCard", 12}});
    skill.table.Run(20);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillRobWaitResultPhase");
    // The early click is not remembered: card and button are chosen again, and the single end
    // counted below belongs to this second return.
    skill.Select("100", 3);
    skill.Commands("100")->OnReturnCardClicked("Rob_RobDialog_returnBtn", false);
    skill.table.Run();
    EXPECT_EQ(skill.table.Relay().Sent("RobEndsAction").size(), 1u);
    // The Baron is given back for the Duke, so the classes differ and the Maid's 1 and -1 apply:
    // 11 and 9.
    EXPECT_EQ(skill.HPEverywhere("100"), 11);
    EXPECT_EQ(skill.HPEverywhere("200"), 9);
    EXPECT_NE(skill.PhaseOf("100"), "SkillRobWaitResultPhase");
}

TEST(ClassicSkillScenario, ASkippedRobClosesTheDialogAndShowsTheSkipTipOnBothSides) {
    SkillTable skill(
        {"100", "200"},
        {{"100", {{"MaidCard", 1}, {"DukeCard", 2}, {"BaronCard", 3}}}, {"200", {{"DukeCard", 12}}}},
        {"PhysicianCard", 4});
    skill.Present(1);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillRobPhase");
    skill.Target("100", "200");
    // Skipped after a target was chosen but before OK, so no card has been asked for yet; the last
    // check confirms that none was moved.
    SkillPhaseSupport::SendSkipSkill(skill.Acting().mOwner, "SkillRobPhase", skill.Instance("100"));
    skill.table.Run();
    // As with a skipped behead, the phase that would have followed is dropped and does not run.
    EXPECT_FALSE(skill.RanPhase("100", "SkillRobWaitForAddedCardPhase"));
    EXPECT_TRUE(skill.HasTip("100", "STRING_SKILL_ROB_SKIP"));
    EXPECT_TRUE(skill.HasTip("200", "STRING_SKILL_ROB_SKIP"));
    auto* dialog = skill.Instance("100")->GetKeyDictHandler()->GetComponent<RobDialog>("Rob_RobDialog");
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_TRUE(skill.table.Relay().Sent("PlayerMoveCardAction").empty());
}

// ---- Slut ----

TEST(ClassicSkillScenario, ASlutWithNobodyToTargetStillHealsItsOwnerAndHurtsNobody) {
    // Seat 200 holds no cards, which is what leaves the skill without anyone to target.
    SkillTable skill({"100", "200"},
                     {{"100", {{"ConcubineCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}}, {"200", {}}},
                     {"MaidCard", 4});
    skill.Present(1);
    // The end is sent from the present alone, with no dialog or choice. The owner still recovers
    // 2, to 12, while seat 200 keeps its 10.
    EXPECT_EQ(skill.table.Relay().Sent("SlutEndsAction").size(), 1u);
    EXPECT_EQ(skill.HPEverywhere("100"), 12);
    EXPECT_EQ(skill.HPEverywhere("200"), 10);
    EXPECT_TRUE(skill.HasTip("100", "STRING_SKILL_SLUT_NO_TARGET"));
    EXPECT_TRUE(skill.HasTip("200", "STRING_SKILL_SLUT_NO_TARGET_OTHERS", {"100"}));
    for (const char* client : {"100", "200"}) {
        // The skill has its own tips for this case, so the general no-target tip must not appear
        // beside them on either client.
        EXPECT_FALSE(skill.HasTip(client, "STRING_CARD_SKILL_NO_TARGET",
                                  {ClassicCardInfoReader::GetDisplayCardName(std::string("ConcubineCard"))}))
            << client;
        EXPECT_EQ(skill.PhaseOf(client).find("Slut"), std::string::npos) << client;
    }
}

TEST(ClassicSkillScenario, ASlutTakesTheChosenCardAndEndsWhenItHasArrived) {
    SkillTable skill({"100", "200", "300"},
                     {{"100", {{"ConcubineCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                      {"200", {{"DukeCard", 11}, {"BaronCard", 12}}},
                      {"300", {{"MaidCard", 21}}}},
                     {"MaidCard", 4});
    skill.Present(1);
    ASSERT_EQ(skill.PhaseOf("100"), "SkillSlutPhase");
    EXPECT_EQ(skill.PhaseOf("300"), "WaitForSlutPhase");
    skill.Target("100", "200");
    skill.Select("100", 11);
    skill.Ok("100", "Slut_SlutDialog_slutOKBtn");
    // The acting client stays here after OK until the taken card is added to its hand; the
    // delivery below supplies that.
    ASSERT_EQ(skill.PhaseOf("100"), "SkillSlutWaitResultPhase");
    EXPECT_TRUE(skill.table.Relay().Sent("SlutEndsAction").empty()) << "not before the card has arrived";

    // The server's added card on the robber's client is what the skill counts.
    skill.table.Relay().Deliver(
        skill.Acting().ID(),
        Envelope("AddCardAction", "100",
                 ordered_json{{"CardList", ordered_json::array({ordered_json{
                                               {"Type", "DukeCard"}, {"Level", 1}, {"Index", 11}}})}}));
    skill.table.Run();
    // The arrival of card 11 triggers the one end, and only then do the HP move: 10 plus 2 for the
    // taker, 10 minus 2 for seat 200, nothing for the onlooker.
    ASSERT_EQ(skill.table.Relay().Sent("SlutEndsAction").size(), 1u);
    EXPECT_EQ(skill.HPEverywhere("100"), 12);
    EXPECT_EQ(skill.HPEverywhere("200"), 8);
    EXPECT_EQ(skill.HPEverywhere("300"), 10);
    for (const char* client : {"100", "200", "300"}) {
        EXPECT_EQ(skill.PhaseOf(client).find("Slut"), std::string::npos) << client;
    }
}

// ---- Rectify ----

class RectifyScenario : public testing::Test {
protected:
    // Sets the stage for each test: the server's answer is installed, the Queen is presented, and
    // the result dialogs are open when the test body starts.
    RectifyScenario()
        : skill({"100", "200", "300"},
                {{"100", {{"QueenCard", 1}, {"MaidCard", 2}, {"MaidCard", 3}}},
                 {"200", {{"DukeCard", 11}, {"BaronCard", 12}}},
                 {"300", {{"MaidCard", 21}}}},
                {"MaidCard", 4}) {
        skill.mServer = [this](EnvelopeRelay&, const EnvelopeRelay::Delivery& request) {
            // Other requests pass through here too and are left without an answer.
            if (request.ActionName() != "RectifyProcessAction") {
                return;
            }
            // One entry per player, also for seat 300 with nothing to discard, so the dialog can
            // list all three. The card IDs follow the indices dealt above: Card_2 is seat 100's
            // Maid, Card_11 seat 200's Duke.
            ordered_json list = ordered_json::array(
                {ordered_json{{"PlayerID", "100"},
                              {"IsSourcePlayer", 1},
                              {"DiscardCardList",
                               ordered_json::array(
                                   {ordered_json{{"ID", "Card_2"}, {"Type", "MaidCard"}, {"Level", 1}}})}},
                 ordered_json{{"PlayerID", "200"},
                              {"IsSourcePlayer", 0},
                              {"DiscardCardList",
                               ordered_json::array(
                                   {ordered_json{{"ID", "Card_11"}, {"Type", "DukeCard"}, {"Level", 1}}})}},
                 ordered_json{{"PlayerID", "300"},
                              {"IsSourcePlayer", 0},
                              {"DiscardCardList", ordered_json::array()}}});
            skill.DeliverToAll(
                Envelope("RectifyResultAction", request.TargetID(), ordered_json{{"List", list}}));
        };
        // Must come after mServer is set: presenting the Queen sends the request by itself, with
        // no target or button in between, and it would otherwise find no server to answer it.
        skill.Present(1);
    }
    // Each client has a dialog of its own under the same ID, so the client has to be named.
    RectifySkillResultDialog* Dialog(const std::string& client) {
        return skill.Instance(client)->GetKeyDictHandler()->GetComponent<RectifySkillResultDialog>(
            "RectifySkill_RectifySkillResultDialog");
    }
    SkillTable skill;
};

TEST_F(RectifyScenario, EveryPlayerGivesUpTheServersCardsAndTheSourceRecovers) {
    EXPECT_EQ(skill.table.Relay().Sent("RectifyProcessAction").size(), 1u);
    // The Queen's owner recovers 2. Seat 200 loses a card but no HP.
    EXPECT_EQ(skill.HPEverywhere("100"), 12);
    EXPECT_EQ(skill.HPEverywhere("200"), 10);
    for (const char* client : {"100", "200", "300"}) {
        EXPECT_EQ(skill.Client(client).Seat("200")->GetHandCardCount(), 1) << client;
        // Seat 100 was dealt three cards and drew card 4; the presented Queen and the discarded
        // Card_2 leave two.
        EXPECT_EQ(skill.Client(client).Seat("100")->GetHandCardCount(), 2) << client;
        ASSERT_NE(Dialog(client), nullptr);
        EXPECT_TRUE(Dialog(client)->GetShow()) << client;
        // The countdown is in milliseconds and still whole, as the rounds played so far have not
        // used any of it up.
        EXPECT_EQ(Dialog(client)->GetCountDown(), 10000);
        EXPECT_EQ(Dialog(client)->GetDiscardResults().size(), 3u);
    }
    // The source is held in its end phase until its dialog closes, while seat 200 is already
    // through, although its dialog is still open.
    EXPECT_EQ(skill.PhaseOf("100"), "SkillRectifyEndPhase");
    EXPECT_EQ(skill.PhaseOf("200").find("Rectify"), std::string::npos);
}

// Closing the dialog by hand stops its timer: the phase hears of it once, and the time running out later
// clicks nothing.
TEST_F(RectifyScenario, ADismissByThePlayerStopsTheTimerAndIsTheOnlyDismiss) {
    RectifySkillResultDialog* dialog = Dialog("100");
    // Goes through the same dismiss command that the timer would use, so the timer has to be
    // stopped or the phase would hear of two dismisses.
    skill.Commands("100")->OnDismissBtnClicked(dialog->GetDismissButton()->GetPropertyID(), false);
    skill.table.Run();
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->IsCloseTimerRunning());
    EXPECT_NE(skill.PhaseOf("100"), "SkillRectifyEndPhase");
    // The button's last tick serves as a trace of the click: a dismiss made later by the timer
    // would change it.
    const int64_t clickTick = dialog->GetDismissButton()->GetLastTick();

    // Moves each client 11000 ms on, past the 10000 ms countdown, so a timer still running would
    // now go off.
    for (ClassicClient& client : skill.table.Clients()) {
        client.mInstance->StepFrame(11000);
    }
    // A few rounds give a late dismiss the chance to be digested; without them the comparison
    // below could pass too early.
    skill.table.Run(3);
    EXPECT_EQ(dialog->GetDismissButton()->GetLastTick(), clickTick) << "no second dismiss";
}

// Left alone, the dialog closes itself after its 10000 ms through its dismiss command, on the timer's own
// thread, and the phase goes on.
TEST_F(RectifyScenario, LeftAloneTheDialogClosesItselfAfterItsTimeAndThePhaseGoesOn) {
    RectifySkillResultDialog* dialog = Dialog("100");
    // Rounds alone must not bring the dialog to its end; only the large time steps below do.
    skill.table.Run(3);
    EXPECT_TRUE(dialog->GetShow()) << "not before its time";
    // The timer thread takes its deadline from the engine clock when it starts waiting, so time moves on
    // by whole seconds until its dismiss has been digested.
    ASSERT_TRUE(PalaceTest::SpinUntil([&] {
        // All clients are moved by the same second, so the other dialogs run out along with seat
        // 100's.
        for (ClassicClient& client : skill.table.Clients()) {
            client.mInstance->StepFrame(1000);
        }
        skill.table.Run(1);
        // Both conditions are needed, as a closed dialog alone would not show that its dismiss has
        // also moved the phase on.
        return !dialog->GetShow() && skill.PhaseOf("100") != "SkillRectifyEndPhase";
    }));
    EXPECT_EQ(dialog->GetCountDown(), 0);
    for (const char* client : {"200", "300"}) {
        EXPECT_TRUE(PalaceTest::SpinUntil([&] {
            // No more time is added here: the steps above already moved these clients' clocks as
            // far, so what remains is for their own timer threads to dismiss and for the rounds to
            // digest it.
            skill.table.Run(1);
            return !Dialog(client)->GetShow();
        })) << client;
    }
}

} // namespace
