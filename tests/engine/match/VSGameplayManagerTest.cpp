/*
 * Runs a two-seat VS match through set-up, seizing power, turn counting, the final result and
 * reconnecting. Messages enter as JSON envelopes, are turned into actions and are digested by the
 * manager under the engine state lock. Actions the manager queues itself have no loop to run them
 * here, so a test takes them from the client queue and digests them by hand. The seats' HP, the
 * scene piles and the very last seat are the state that the checks compare.
 */
#include "engine/match/VSGameplayManager.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ResultActions.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/NeedCheckComponent.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/SeizePowerConfirmationDialog.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// One client ("100", the owner) of a two-seat VS match, digesting on the test's thread.
class VSGameplayManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are loaded before the instance is created; card loyalty and scene rewards
        // checked further down are table values.
        LoadVSTables();
        mHeadless = CreateVSInstance("100");
        // The cast gives null if the instance was built with another kind of manager, and the
        // assertion then stops the test before its body runs.
        mManager = dynamic_cast<VSGameplayManager*>(mHeadless->GetGameplayManager());
        ASSERT_NE(mManager, nullptr);
    }
    void TearDown() override {
        // The fixture gives up its own reference first, so that it does not keep the instance
        // alive while the headless instances are deleted. Extra settings and the error flag are
        // reached through static calls and would otherwise carry over to the next test.
        mHeadless.reset();
        PalaceTest::DeleteHeadlessInstances();
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }

    // Both seats begin with 20 HP and a deck of 10, and each is dealt one card. The totals
    // expected in later tests, such as 20 + 13 = 33, start from these figures.
    static std::vector<VSSeat> Seats() {
        // The owner does not start, so the set-up starts no turn here.
        return {VSSeat{"100", 0, false, 20, 10, {{"VSSlaveMaleCard", 1}}},
                VSSeat{"200", 1, true, 20, 10, {{"VSSlaveMaleCard", 11}}}};
    }

    void DigestEnvelope(const std::string& action, const std::string& target, const ordered_json& content) {
        auto read = EngineActionAPIs::CreateActionFromJson(
            ClassicMatchTest::Envelope(action, target, content), mHeadless.get(), 1);
        ASSERT_NE(read, nullptr);
        // Taken here and held until the function returns, so callers use this helper without
        // holding the lock themselves.
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->DigestOneAction(read, 1);
    }
    void SetUpMatch(const std::vector<VSScene>& scenes = {}) {
        DigestEnvelope("MatchInitAction", VSGameplayManager::NAME,
                       VSMatchInitContent(Seats(), "100", scenes));
    }
    // Gives null for a component that is not a VSPlayer, since the result goes through a
    // dynamic_cast.
    VSPlayer* SeatOf(const std::string& id) {
        return dynamic_cast<VSPlayer*>(mHeadless->GetKeyDictHandler()->GetRegisteredComponent(id, true));
    }
    // The actions this thread queued for local digestion, taken out of the queues.
    std::vector<Actions::EngineActionPtr> TakeClientActions() {
        // Actions stay in the calling thread's list until dispatched, so extracting alone would
        // miss them. The extraction empties the queue, and a second call returns only what was
        // queued since.
        mHeadless->GetActionManager()->DispatchThreadActions();
        return mHeadless->GetActionManager()->ExtractClientQueue();
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    VSGameplayManager* mManager = nullptr;
};

// The scene pile container exists before the set-up and is empty, so a caller gets a valid pointer
// rather than null.
TEST_F(VSGameplayManagerTest, BeforeTheSetUpThereAreNoKeyPilesAndTheStageIsNormal) {
    EXPECT_TRUE(mManager->GetKeyPiles().empty());
    EXPECT_FALSE(mManager->IsCountDownStage());
    ASSERT_NE(mManager->GetScenePiles(), nullptr);
    EXPECT_TRUE(mManager->GetScenePiles()->empty());
}

TEST_F(VSGameplayManagerTest, SetUpBuildsTheVSSeatsTheBoardAndTheSnapshot) {
    // A scene pile's ID joins the scene's name and its owner: the first scene, given no owner,
    // becomes Temple_0, and the second, owned by seat 200, becomes Market_200.
    SetUpMatch({VSScene{"Temple"}, VSScene{"Market", "200"}});
    VSPlayer* owner = SeatOf("100");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(SeatOf("200"), nullptr);
    EXPECT_TRUE(owner->IsOwner());
    // The set holding the owner's controls is attached to the owner's seat; the other seat has
    // none.
    EXPECT_NE(owner->GetVSOwnerPlayerSet(), nullptr);
    EXPECT_EQ(SeatOf("200")->GetVSOwnerPlayerSet(), nullptr);
    EXPECT_EQ(owner->GetPlayerHP()->GetPropertyID(), "100_HP");
    ASSERT_EQ(mManager->GetScenePileList().size(), 2u);
    EXPECT_EQ(mManager->GetScenePileList()[1]->GetPropertyID(), "Market_200");
    // Scene piles first, then each seat's hand pile.
    const std::vector<CardPileBase*> piles = mManager->GetKeyPiles();
    // Two scenes and two hands make four piles, so index 2 is the hand of the first seat.
    ASSERT_EQ(piles.size(), 4u);
    EXPECT_EQ(piles[2], owner->GetHandCardPile());
    const ordered_json snapshot = mManager->ToJsonData();
    EXPECT_EQ(snapshot["VSMode"], 1);
    ASSERT_EQ(snapshot["SceneList"].size(), 2u);
    EXPECT_EQ(snapshot["SceneList"][0]["SceneID"], "Temple_0");
    // The starting hand moves from the deck into the hand pile (deck 10 = 9 left + 1 in hand).
    {
        // The set-up only queues the dealing of the starting hand. The card counts below hold once
        // these queued actions have been digested.
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        for (const auto& action : TakeClientActions()) {
            mManager->DigestOneAction(action, 1);
        }
    }
    EXPECT_EQ(owner->GetHandCardCount(), 1);
    EXPECT_EQ(owner->GetDeckCardCount(), 9);
    EXPECT_EQ(owner->ToJsonData()["startHP"], 20);
}

// Loyalty points at level 1: VSDukeCard 4, VSMayorCard 3, VSPeopleFemaleCard 2, VSSlaveMaleCard 1.
struct SeizeCase {
    const char* mName;
    std::vector<VSScene> mScenes;
    int mExpected;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const SeizeCase& value, std::ostream* out) {
    *out << value.mName;
}

class VSSeizePowerAmountTest : public VSGameplayManagerTest,
                               public ::testing::WithParamInterface<SeizeCase> {};

TEST_P(VSSeizePowerAmountTest, TheRewardIsTenPlusAPositiveLoyaltyLead) {
    SetUpMatch(GetParam().mScenes);
    EXPECT_EQ(mManager->GetOwnerSeizePowerAmount(), GetParam().mExpected);
    // The confirmation dialog shows the manager's amount when it opens.
    SeizePowerConfirmationDialog* dialog =
        SeatOf("100")->GetVSOwnerPlayerSet()->GetSeizePowerButton()->GetConfirmationDialog();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog is what stores the amount. The first check below reads that stored value,
    // the second computes it afresh, and both must agree with the manager.
    dialog->Activate(true);
    EXPECT_EQ(dialog->GetHPRewardAmount(), GetParam().mExpected);
    EXPECT_EQ(dialog->ComputeOwnerSeizePowerAmount(), GetParam().mExpected);
}

// The leads of the scenes are added up before negative totals are cut to zero. First case: Temple
// gives 4 + 2 = 6, Market 1 - 3 = -2, the sum is 4 and the reward 14; cutting each scene on its
// own would give 16. Second case: 3 - 5 = -2, so the reward stays at 10. Third case: 2 - 1 = 1 and
// 0 - 1 = -1 cancel out, and again 10 is left.
INSTANTIATE_TEST_SUITE_P(
    Scenes, VSSeizePowerAmountTest,
    ::testing::Values(
        SeizeCase{
            "PlusSixMinusTwo",
            {VSScene{"Temple", "0", {{"100", {{"VSDukeCard", 50}, {"VSPeopleFemaleCard", 51}}}}},
             VSScene{"Market", "0", {{"100", {{"VSSlaveMaleCard", 52}}}, {"200", {{"VSMayorCard", 53}}}}}},
            14},
        SeizeCase{"PlusThreeMinusFive",
                  {VSScene{"Temple", "0", {{"100", {{"VSMayorCard", 50}}}}},
                   VSScene{"Market", "0", {{"200", {{"VSDukeCard", 51}, {"VSSlaveMaleCard", 52}}}}}},
                  10},
        SeizeCase{"SumExactlyZero",
                  {VSScene{"Temple",
                           "0",
                           {{"100", {{"VSPeopleFemaleCard", 50}}}, {"200", {{"VSSlaveMaleCard", 51}}}}},
                   VSScene{"Market", "0", {{"200", {{"VSSlaveMaleCard", 52}}}}}},
                  10},
        SeizeCase{"NoScenes", {}, 10}),
    [](const ::testing::TestParamInfo<SeizeCase>& info) { return std::string(info.param.mName); });

// The counter stands at 1 after the set-up, and the end of seat 200's turn raises it to 2. The
// check passes silently on a match and throws LocalTestFailure on any other count, as the outdated
// 1 shows.
TEST_F(VSGameplayManagerTest, TheTurnCountCheckReadsTheTurnCounterByName) {
    SetUpMatch();
    EXPECT_NO_THROW(TurnCountCheckCommand(1, mManager).Validate(mHeadless.get()));
    {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->HandleAction(std::make_shared<Actions::PlayerTurnEndAction>("200", mHeadless.get()));
    }
    EXPECT_NO_THROW(TurnCountCheckCommand(2, mManager).Validate(mHeadless.get()));
    EXPECT_THROW(TurnCountCheckCommand(1, mManager).Validate(mHeadless.get()), LocalTestFailure);
}

TEST_F(VSGameplayManagerTest, SeizingPowerSendsTheRewardAndItsDigestionRaisesTheSeatsHP) {
    SetUpMatch({VSScene{"Temple", "0", {{"100", {{"VSMayorCard", 50}}}}}});
    // Clears out the actions left by the set-up, so that the search below runs over what seizing
    // power queued.
    TakeClientActions();
    mManager->OwnerSeizePower();
    std::shared_ptr<Actions::SeizePowerAction> seize;
    for (const auto& action : TakeClientActions()) {
        if (auto found = std::dynamic_pointer_cast<Actions::SeizePowerAction>(action)) {
            seize = found;
        }
    }
    ASSERT_NE(seize, nullptr);
    EXPECT_EQ(seize->mPlayerID, "100");
    // The owner's VSMayorCard gives a lead of 3, so the reward is 10 + 3 = 13.
    EXPECT_EQ(seize->mHPReward, 13);
    EXPECT_EQ(seize->mTargetID, VSGameplayManager::NAME);
    {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        // Digesting the action is the step that pays out: 20 HP at the start plus 13 gives 33.
        mManager->DigestOneAction(seize, 1);
    }
    EXPECT_EQ(SeatOf("100")->GetPlayerHP()->GetValue(), 33);

    // A seize of another seat, relayed from its client, raises that seat.
    DigestEnvelope("SeizePowerAction", VSGameplayManager::NAME, {{"PlayerID", "200"}, {"HPReward", 10}});
    EXPECT_EQ(SeatOf("200")->GetPlayerHP()->GetValue(), 30);
}

// The result rule over two seats: (owner HP, other HP, index of the very last seat or -1) -> winner.
struct WinnerCase {
    const char* mName;
    int mFirstHP;
    int mSecondHP;
    int mVeryLast;
    int mWinner;
};

void PrintTo(const WinnerCase& value, std::ostream* out) {
    *out << value.mName;
}

class VSWinnerTest : public VSGameplayManagerTest, public ::testing::WithParamInterface<WinnerCase> {};

TEST_P(VSWinnerTest, TheHighestResultWinsAndTheVeryLastSeatNeverWinsATie) {
    SetUpMatch();
    const WinnerCase& c = GetParam();
    VSPlayer* seats[] = {SeatOf("100"), SeatOf("200")};
    // HP is stored directly, so the result depends on these numbers and not on any play that led
    // to them.
    seats[0]->GetPlayerHP()->StoreValue(c.mFirstHP);
    seats[1]->GetPlayerHP()->StoreValue(c.mSecondHP);
    if (c.mVeryLast >= 0) {
        // Starting the countdown is how the manager learns which seat is the very last; the two
        // assertions confirm this before the result is computed.
        DigestEnvelope("CountDownStartAction", VSGameplayManager::NAME,
                       {{"VeryLastPlayerID", seats[c.mVeryLast]->GetID()}});
        ASSERT_TRUE(mManager->IsCountDownStage());
        ASSERT_EQ(mManager->GetVeryLastPlayer(), seats[c.mVeryLast]);
    }
    mManager->CheckGameResultInternal();
    // Each seat is compared with the expected index, so a case fails when both seats win or
    // neither does, not only when the wrong one does.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(seats[i]->GetResultSet(), nullptr);
        EXPECT_EQ(seats[i]->GetResultSet()->mIsWinner, i == c.mWinner) << "seat " << i;
    }
}

// More HP wins whatever the order, even for the very last seat, as 21 against 20 shows. The other
// cases are ties at 25: with no very last seat the later one wins, and otherwise the seat that is
// not the very last does, whichever position it has.
INSTANTIATE_TEST_SUITE_P(Results, VSWinnerTest,
                         ::testing::Values(WinnerCase{"HigherFirstWins", 30, 20, 1, 0},
                                           WinnerCase{"HigherSecondWins", 20, 30, 1, 1},
                                           WinnerCase{"TieWithoutVeryLastGoesToTheLaterSeat", 25, 25, -1, 1},
                                           WinnerCase{"VeryLastTyingTheLeaderLoses", 25, 25, 1, 0},
                                           WinnerCase{"SeatAfterTheVeryLastTakesATie", 25, 25, 0, 1},
                                           WinnerCase{"VeryLastWinsWithMore", 20, 21, 1, 1}),
                         [](const ::testing::TestParamInfo<WinnerCase>& info) {
                             return std::string(info.param.mName);
                         });

TEST_F(VSGameplayManagerTest, ASeatWithoutRewardScenesHasItsHPAsItsOwnPart) {
    SetUpMatch();
    VSPlayer* owner = SeatOf("100");
    owner->GetPlayerHP()->StoreValue(27);
    // Creating the result set records the HP but picks no winner, so mIsWinner is still false here
    // although the seat has a result.
    owner->CreateResultSet();
    ASSERT_NE(owner->GetResultSet(), nullptr);
    EXPECT_EQ(owner->GetResultSet()->mResultHP, 27);
    EXPECT_EQ(owner->GetResultSet()->mSelfHP, 27);
    EXPECT_FALSE(owner->GetResultSet()->mIsWinner);
}

TEST_F(VSGameplayManagerTest, AnEndGameRewardSceneSplitsTheResultIntoRewardAndOwnPart) {
    SetUpMatch({VSScene{"Temple"}});
    VSPlayer* owner = SeatOf("100");
    owner->GetPlayerHP()->StoreValue(35);
    // The scene is attached to the seat by hand, without playing up to the end of the game. The 35
    // HP count as already including its reward of 10, so the seat's own part is 35 - 10 = 25 and
    // the total is not raised.
    owner->AddEndGameRewardScene(mManager->GetScenePileList()[0]);
    owner->CreateResultSet();
    // The temple's end-game reward is 10.
    EXPECT_EQ(owner->GetResultSet()->mResultHP, 35);
    EXPECT_EQ(owner->GetResultSet()->mSelfHP, 25);
    EXPECT_EQ(owner->GetResultSet()->GetSettlementBonusHP(), 10);
}

// Builds the content of a reconnect message: the progress of the match first, then the fields of
// an ordinary match set-up, copied in at the same level rather than nested. The hands are left
// empty. The skip flag travels as 0 or 1 and is read back as a bool.
ordered_json ReconnectContent(const std::string& state, const std::string& lastPlayer, int skipFirstDraw) {
    ordered_json content = ordered_json::object();
    content["CurrentClassicGameState"] = state;
    content["CountdownLastPlayer"] = lastPlayer;
    content["CurrentTurnCount"] = 7;
    content["SkipFirstDrawCard"] = skipFirstDraw;
    const ordered_json init =
        VSMatchInitContent({VSSeat{"100", 0, false, 20, 10, {}}, VSSeat{"200", 1, true, 20, 10, {}}}, "100",
                           {VSScene{"Temple"}});
    for (const auto& [key, value] : init.items()) {
        content[key] = value;
    }
    return content;
}

// The very last player is taken from the message even though the stage is not the countdown, so
// having one does not by itself mean that the countdown is running. The turn number is the 7 in
// the message, not a count made locally.
TEST_F(VSGameplayManagerTest, ReconnectInTheNormalStageKeepsTheStageButTakesTheLastPlayer) {
    DigestEnvelope("ReconnectAction", VSGameplayManager::NAME, ReconnectContent("NormalStage", "200", 1));
    EXPECT_FALSE(mManager->IsCountDownStage());
    EXPECT_EQ(mManager->GetVeryLastPlayer(), SeatOf("200"));
    EXPECT_EQ(mManager->GetCurrentTurn(), 7);
    EXPECT_TRUE(mManager->GetSkipFirstDrawCard());
    EXPECT_TRUE(SeatOf("100")->IsReconnecting());
}

// The same message with the other stage name: this time the stage is entered as well, without a
// CountDownStartAction being sent.
TEST_F(VSGameplayManagerTest, ReconnectInTheCountdownStageEntersTheCountdown) {
    DigestEnvelope("ReconnectAction", VSGameplayManager::NAME, ReconnectContent("CountdownStage", "100", 0));
    EXPECT_TRUE(mManager->IsCountDownStage());
    EXPECT_EQ(mManager->GetVeryLastPlayer(), SeatOf("100"));
    EXPECT_FALSE(mManager->GetSkipFirstDrawCard());
}

TEST_F(VSGameplayManagerTest, TheStoredSettlementAndEndGameActionsAreTheLatestDigested) {
    SetUpMatch({VSScene{"Temple"}});
    auto settlement = std::make_shared<Actions::SceneSettlementAction>("Temple_0", mHeadless.get());
    settlement->Init(6, "100", "Temple_0");
    {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        // Handed straight to HandleAction, since the point is what the manager remembers. It must
        // keep this very object, as the pointers are compared, while the slot for end-game rewards
        // stays null.
        mManager->HandleAction(settlement);
    }
    EXPECT_EQ(mManager->GetLastSceneSettlementAction(), settlement);
    EXPECT_EQ(mManager->GetLastSceneEndGameRewardAction(), nullptr);
}

} // namespace
