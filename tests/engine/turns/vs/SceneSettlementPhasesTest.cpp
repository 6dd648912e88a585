// Scene settlements played out on both clients of a VS match: confirmation, the settlement itself and the
// extra phases of the court, harem and harmony skills.

#include "engine/turns/vs/VSSceneSettlementPhases.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/SceneActions.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/vs/SceneSkills.h"
#include "engine/foundation/HP.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSTurns.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// Skill-less cards in the hands (base HP 4, 3, 2); the board cards carry skills only of the activate
// kind, which never fire for cards placed by the set-up. Level-1 HP: VSGeneralCard 8, VSDukeCard 7,
// VSBaronCard 5, VSMayorCard 4.
std::vector<VSSeat> Seats() {
    // Card numbers must not repeat across hands, draws and boards, because the tests find a card
    // by its number: the hands use 1 to 3 and 11 to 12, the draw is 4, and the boards use the
    // fifties and sixties. Both players start with 20 HP, the base for every HP total expected
    // below.
    return {VSSeat{"100",
                   0,
                   true,
                   20,
                   10,
                   {{"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 2}, {"VSSlaveFemaleCard", 3}}},
            VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}, {"VSPeopleFemaleCard", 12}}}};
}

// The starter has drawn and waits in its first present.
class SceneSettlementPhasesTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. The closing
    // assertion also fixes the starting point of each test: cards placed by the set-up do not
    // begin a settlement, whatever they add up to.
    void Start(const std::vector<VSScene>& scenes) {
        mMatch = std::make_unique<VSMatchScenario>(Seats(), scenes);
        // The draw has to be laid down before Run, since Run plays the starter's draw on the way
        // to its first present.
        mMatch->mDraws["100"] = {{"VSSlaveMaleCard", 4}};
        mMatch->Run();
        ASSERT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
    }
    // The starter presents its HP-4 card onto the scene, which brings it to its threshold.
    void PresentAndSettle(const std::string& sceneID) {
        // Card 1 adds 4 HP to whatever 100 already has on the scene, so a board meant for this
        // helper must lie at most 4 below its threshold.
        mMatch->Present(0, 1, sceneID);
        mMatch->Run();
        ASSERT_EQ(mMatch->Phase(0), "ScenePileSettlementConfirmPhase");
        ASSERT_EQ(mMatch->Phase(1), "WaitForScenePileSettlementConfirmPhase");
        EXPECT_TRUE(mMatch->Owner(0)->GetVSOwnerPlayerSet()->GetSceneSettlementConfirmButton()->GetShow());
        // Nothing is settled until the activator confirms. Both clients are held in their confirm
        // phases up to here, and the button shown to client 0 must be gone again afterwards.
        mMatch->ConfirmSettlement(0);
        mMatch->Run();
        EXPECT_FALSE(mMatch->Owner(0)->GetVSOwnerPlayerSet()->GetSceneSettlementConfirmButton()->GetShow());
    }
    // Reads the HP from the given client's own copy of the seat, so asking both clients shows
    // whether the settlement reached each of them.
    int HP(std::size_t client, const std::string& seat) {
        return mMatch->Seat(client, seat)->GetPlayerHP()->GetValue();
    }

    // Empty until Start has run, so Start comes first in every test.
    std::unique_ptr<VSMatchScenario> mMatch;
};

// The board holds 7 + 5 = 12 HP and the presented card adds 4, which meets the threshold of 16
// exactly.
TEST_F(SceneSettlementPhasesTest, ASceneWithoutSettlementSkillPaysNothingDiscardsItsCardsAndTheChainGoesOn) {
    // The cold palace (16 HP) has only an end-game skill.
    Start({VSScene{"ColdPalace", "0", {{"100", {{"VSDukeCard", 50}, {"VSBaronCard", 51}}}}}});
    PresentAndSettle("ColdPalace_0");
    for (std::size_t client = 0; client < 2; ++client) {
        const auto& settlement = mMatch->Manager(client)->GetLastSceneSettlementAction();
        ASSERT_NE(settlement, nullptr) << "client " << client;
        // A scene that has no settlement skill leaves -1 here. That differs from a scene that
        // could pay but ends in a tie, which gives 0 in the Temple tie test.
        EXPECT_EQ(settlement->mHPReward, -1);
        EXPECT_EQ(settlement->mPlayerID, "");
        EXPECT_EQ(mMatch->Scene(client, "ColdPalace_0")->GetTotalHP(), 0);
        // The three cards are the two from the board and the one just presented, so the card that
        // set off the settlement is discarded along with the rest.
        EXPECT_EQ(mMatch->Seat(client, "100")->GetDiscardPile()->GetPlayerCards(nullptr).size(), 3u);
        EXPECT_EQ(HP(client, "100"), 20);
    }
    // No extra phase: the interrupted present ends and the chain goes on under the presented card's HP.
    auto* present = dynamic_cast<VSPresentCardPhase*>(mMatch->Owner(0)->GetCurrentPhase().get());
    ASSERT_NE(present, nullptr);
    // The count is 2 because the first present was used up by the card that caused the settlement,
    // and the limit of 4 is that card's HP.
    EXPECT_EQ(present->GetPhaseCount(), 2);
    EXPECT_EQ(present->mLimitedCardHP, 4);
    EXPECT_EQ(mMatch->Phase(1), "VSWaitForPresentCardPhase");
    const std::vector<std::string> history = mMatch->History(0);
    // An exact count is compared, since a settlement that ran twice would also leave the phase in
    // the history.
    EXPECT_EQ(std::count(history.begin(), history.end(), "ScenePileSettlementPhase"), 1);
    // The opening bracket belongs to the searched text: it keeps the longer CONFIRM_WAIT key,
    // meant for the other player, from matching here.
    EXPECT_TRUE(mMatch->HasTip("100", "STRING_PILE_SCENE_SETTLEMENT_CONFIRM(")) << "confirm tip";
    EXPECT_TRUE(mMatch->HasTip("200", "STRING_PILE_SCENE_SETTLEMENT_CONFIRM_WAIT("));
}

// The board starts at 12 + 7 = 19, one short of 20, and the presented card lifts it to 23. With 16
// HP against 7, player 100 is the strongest and goes from 20 to 20 + 6 = 26.
TEST_F(SceneSettlementPhasesTest, TheStrongestPlayerOfASettledSceneGetsTheRewardOnEveryClient) {
    // Temple: 20 HP, reward 6. 100 holds 12 + 4, 200 holds 7.
    Start({VSScene{
        "Temple", "0", {{"100", {{"VSDukeCard", 50}, {"VSBaronCard", 51}}}, {"200", {{"VSDukeCard", 60}}}}}});
    PresentAndSettle("Temple_0");
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_EQ(HP(client, "100"), 26) << "client " << client;
        EXPECT_EQ(HP(client, "200"), 20) << "client " << client;
        // Player 200 gets back just its own duke, as settled cards go to the discard pile of their
        // owner and not to that of the winner.
        EXPECT_EQ(mMatch->Seat(client, "200")->GetDiscardPile()->GetPlayerCards(nullptr).size(), 1u);
    }
    EXPECT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
}

// The set-up already totals 9 + 12 = 21, above the threshold of 20, yet the starter still reaches
// its first present: the settlement waits for a card to be presented.
TEST_F(SceneSettlementPhasesTest, ATieAtTheTopOfASettledScenePaysNobody) {
    // Temple: 100 holds 9 + 3 = 12, 200 holds 12.
    Start({VSScene{"Temple",
                   "0",
                   {{"100", {{"VSDukeCard", 50}, {"VSSlaveFemaleCard", 51}}},
                    {"200", {{"VSDukeCard", 60}, {"VSBaronCard", 61}}}}}});
    // The shared helper is not used because it presents card 1, whose 4 HP would make 13 against
    // 12. Card 2 has 3 HP and gives the tie at 12.
    mMatch->Present(0, 2, "Temple_0");
    mMatch->Run();
    ASSERT_EQ(mMatch->Phase(0), "ScenePileSettlementConfirmPhase");
    mMatch->ConfirmSettlement(0);
    mMatch->Run();
    for (std::size_t client = 0; client < 2; ++client) {
        const auto& settlement = mMatch->Manager(client)->GetLastSceneSettlementAction();
        ASSERT_NE(settlement, nullptr);
        // A tie is recorded as a reward of 0 with no player named, so neither total moves from 20.
        EXPECT_EQ(settlement->mHPReward, 0);
        EXPECT_EQ(settlement->mPlayerID, "");
        EXPECT_EQ(HP(client, "100"), 20);
        EXPECT_EQ(HP(client, "200"), 20);
    }
}

// The set-up totals 15 + 19 = 34 and the presented card brings it to 38, past 36. Both sides then
// stand at 19. A tie pays nobody, so the whole gain from 20 to 50 comes from the harem's own
// skill.
TEST_F(SceneSettlementPhasesTest, TheHaremRewardsTheActivatorEvenWhenTheSettlementTies) {
    // Harem: 36 HP. 100 holds 15 + 4, 200 holds 19: a tie at the top, yet 100 set it off.
    Start({VSScene{"Harem",
                   "0",
                   {{"100", {{"VSGeneralCard", 50}, {"VSDukeCard", 51}}},
                    {"200", {{"VSGeneralCard", 60}, {"VSDukeCard", 61}, {"VSMayorCard", 62}}}}}});
    PresentAndSettle("Harem_0");
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_EQ(HP(client, "100"), 50) << "client " << client;
        EXPECT_EQ(HP(client, "200"), 20) << "client " << client;
    }
    EXPECT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
}

// The presented card takes the scene from 36 to exactly 40. Player 100 leads with 27 to 13 and
// collects 12 for the settlement, then 10 for the seizure: 20 + 12 + 10 = 42.
TEST_F(SceneSettlementPhasesTest, TheHarmonySettlementMakesTheActivatorSeizePower) {
    // Hall of harmony: 40 HP, reward 12. 100 holds 23 + 4, 200 holds 13. Once the cards are gone no
    // loyalty lead is left, so the seizure is worth 10.
    Start({VSScene{"HallOfHarmony",
                   "0",
                   {{"100", {{"VSGeneralCard", 50}, {"VSGeneralCard", 51}, {"VSDukeCard", 52}}},
                    {"200", {{"VSGeneralCard", 60}, {"VSBaronCard", 61}}}}}});
    PresentAndSettle("HallOfHarmony_0");
    // A further run after the one inside the helper, so that the seizure following the settlement
    // has played out on both clients before HP and histories are read.
    mMatch->Run();
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_EQ(HP(client, "100"), 42) << "client " << client;
        EXPECT_EQ(HP(client, "200"), 20) << "client " << client;
    }
    const std::vector<std::string> history = mMatch->History(0);
    // The activator's client goes through the seizing phase once and the other client through its
    // waiting counterpart once. If one side lacked its half, the two phase chains would no longer
    // match.
    EXPECT_EQ(std::count(history.begin(), history.end(), "HarmonySettlementSeizePowerPhase"), 1);
    const std::vector<std::string> waits = mMatch->History(1);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), "HarmonySettlementSeizePowerWaitPhase"), 1);
    EXPECT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
    EXPECT_EQ(mMatch->Phase(1), "VSWaitForPresentCardPhase");
}

// The court starts at 23 + 8 = 31, and the presented card takes it to 35, past 32. Player 100
// leads with 27 to 8, so it earns the reward and the right to discard.
TEST_F(SceneSettlementPhasesTest, SkippingTheCourtDiscardEndsBothSidesWithTheNothingTip) {
    // Court: 32 HP, reward 12. The market holds a card of 200 the court's activator could discard.
    Start({VSScene{"Court",
                   "0",
                   {{"100", {{"VSGeneralCard", 50}, {"VSGeneralCard", 51}, {"VSDukeCard", 52}}},
                    {"200", {{"VSGeneralCard", 60}}}}},
           VSScene{"Market", "0", {{"200", {{"VSBaronCard", 61}}}}}});
    PresentAndSettle("Court_0");
    ASSERT_EQ(mMatch->Phase(0), "CourtSettlementCardDiscardPhase");
    ASSERT_EQ(mMatch->Phase(1), "CourtSettlementCardDiscardWaitPhase");
    // The reward is paid before the discard is decided: the waiting client already shows 20 + 12 =
    // 32 while the activator still has its choice open.
    EXPECT_EQ(HP(1, "100"), 32);

    // The skill is taken from client 0's copy of the court, because the activator makes its choice
    // in the dialog on that client. It can still be reached though the court has been settled.
    auto* skill =
        dynamic_cast<Cards::CourtSettlementSkill*>(mMatch->Scene(0, "Court_0")->GetSettlementSkill());
    ASSERT_NE(skill, nullptr);
    VSCourtSettlementCardDiscardDialog* dialog = skill->GetCourtSettlementDialog();
    ASSERT_NE(dialog, nullptr);
    // The settling court is never offered; the market is.
    const std::vector<ScenePileBase*> offered = dialog->GetAvailableSceneList();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]->GetPropertyID(), "Market_0");
    {
        // The test clicks from outside the engine, so it holds the engine state lock during the
        // click. The inner braces release the lock before Run is called.
        GameplayEngine::EngineStateGuard lock(mMatch->Client(0)->GetEngineStateLock());
        dialog->GetSkipButton()->OnClick();
    }
    mMatch->Run();
    EXPECT_TRUE(mMatch->HasTip("100", "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_NOTHING"));
    EXPECT_TRUE(mMatch->HasTip("200", "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_NOTHING"));
    // The baron's 5 HP still lie on the market, so skipping costs player 200 nothing.
    EXPECT_EQ(mMatch->Scene(1, "Market_0")->GetTotalHP(), 5);
    EXPECT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
    EXPECT_EQ(mMatch->Phase(1), "VSWaitForPresentCardPhase");
}

// Same board as in the skipping test, so the two differ just in the answer given to the discard
// phase.
TEST_F(SceneSettlementPhasesTest, TheCourtActivatorsChosenCardGoesToItsOwnersDiscardPileOnBothClients) {
    Start({VSScene{"Court",
                   "0",
                   {{"100", {{"VSGeneralCard", 50}, {"VSGeneralCard", 51}, {"VSDukeCard", 52}}},
                    {"200", {{"VSGeneralCard", 60}}}}},
           VSScene{"Market", "0", {{"200", {{"VSBaronCard", 61}}}}}});
    PresentAndSettle("Court_0");
    ASSERT_EQ(mMatch->Phase(0), "CourtSettlementCardDiscardPhase");
    auto* skill =
        dynamic_cast<Cards::CourtSettlementSkill*>(mMatch->Scene(0, "Court_0")->GetSettlementSkill());
    ASSERT_NE(skill, nullptr);
    // The chosen card as the dialog's OK button sends it.
    {
        GameplayEngine::EngineStateGuard lock(mMatch->Client(0)->GetEngineStateLock());
        // The action is created under the skill's property ID, which ties it to this court's
        // settlement skill and not to a scene or a player.
        auto process = std::make_shared<Actions::VSCourtSettlementProcessAction>(skill->GetPropertyID(),
                                                                                 mMatch->Client(0));
        // The first argument is the ID of the chosen card, number 61, and the second is the
        // activator who chose it, not the card's owner.
        process->Init("Card_61", "100");
        process->NeedClientDigest();
        process->NeedServerBroadcast();
    }
    mMatch->Run();
    for (std::size_t client = 0; client < 2; ++client) {
        // The baron was the market's single card, so removing it takes the total from 5 to 0.
        EXPECT_EQ(mMatch->Scene(client, "Market_0")->GetTotalHP(), 0) << "client " << client;
        const auto discarded = mMatch->Seat(client, "200")->GetDiscardPile()->GetPlayerCards(nullptr);
        // The card is looked up anew for each client, because every client has its own card
        // objects and a pointer from one would not be found in the piles of the other.
        EXPECT_NE(std::find(discarded.begin(), discarded.end(), mMatch->Card(client, 61)), discarded.end());
    }
    // The two players get different texts: the activator's key ends in OWNER, and the bracket
    // after CARD in the next check keeps that longer key from matching for player 200.
    EXPECT_TRUE(mMatch->HasTip("100", "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_OWNER("));
    EXPECT_TRUE(mMatch->HasTip("200", "STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD("));
    EXPECT_EQ(mMatch->Phase(0), "VSPresentCardPhase");
    EXPECT_EQ(mMatch->Phase(1), "VSWaitForPresentCardPhase");
}

} // namespace
