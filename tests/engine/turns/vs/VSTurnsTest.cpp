#include "engine/turns/vs/VSTurns.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/HP.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/controls/VSGameResultDialog.h"
#include "engine/turns/vs/VSSceneSettlementPhases.h"
#include "tests/engine/match/VSMatchTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

TEST(VSDrawCardPhaseTest, OneCardInEachOfTheFirstFourTurnsAndTwoFromTheFifthWhileTheDeckLasts) {
    struct Case {
        int mDeck;
        int mTurn;
        int mExpected;
    };
    for (const Case& c :
         {Case{10, 1, 1}, Case{10, 4, 1}, Case{10, 5, 2}, Case{1, 5, 1}, Case{10, 9, 2}, Case{0, 2, 0}}) {
        EXPECT_EQ(VSDrawCardPhase::DrawCount(c.mDeck, c.mTurn), c.mExpected)
            << "deck " << c.mDeck << " turn " << c.mTurn;
    }
}

std::vector<VSSeat> SmallDecks() {
    // Three cards in hand and one left in each deck.
    return {VSSeat{"100",
                   0,
                   true,
                   20,
                   4,
                   {{"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 2}, {"VSSlaveFemaleCard", 3}}},
            VSSeat{"200",
                   1,
                   false,
                   20,
                   4,
                   {{"VSSlaveMaleCard", 11}, {"VSPeopleFemaleCard", 12}, {"VSSlaveFemaleCard", 13}}}};
}

class VSCountdownTest : public ::testing::Test {
protected:
    void SetUp() override { mWaitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(2); }
    void TearDown() override { QVSettings::GAME_WAIT_RESULT_TIME.store(mWaitTicks); }
    int mWaitTicks = 90;
};

TEST_F(VSCountdownTest, AnEmptyDeckStartsTheCountdownAndTheVeryLastSeatEndsTheMatchScenebyScene) {
    // Temple: end-game reward 10 from 12 HP, held by 100. Cold palace: 8 of the 10 it needs. Market: no
    // end-game skill.
    VSMatchScenario match(
        SmallDecks(), {VSScene{"Temple", "0", {{"100", {{"VSDukeCard", 50}, {"VSBaronCard", 51}}}}},
                       VSScene{"ColdPalace", "0", {{"200", {{"VSGeneralCard", 60}}}}}, VSScene{"Market"}});
    match.mDraws["100"] = {{"VSSlaveMaleCard", 4}};
    match.mDraws["200"] = {{"VSSlaveMaleCard", 14}};
    match.Run();
    ASSERT_EQ(match.Turn(0), "VSNormalTurn");
    match.EndTurn(0);
    match.Run();
    ASSERT_EQ(match.Turn(1), "VSNormalTurn");
    EXPECT_EQ(match.Owner(1)->GetDeckCardCount(), 0);
    EXPECT_FALSE(match.Manager(0)->IsCountDownStage());
    match.EndTurn(1);
    match.Run();

    // 100 finds its deck empty: the countdown starts with 200, the seat before it, as the very last.
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_TRUE(match.Manager(client)->IsCountDownStage()) << "client " << client;
        EXPECT_EQ(match.Manager(client)->GetVeryLastPlayer(), match.Seat(client, "200"));
    }
    ASSERT_EQ(match.Turn(0), "VSCountdownTurn");
    EXPECT_EQ(match.Turn(1), "VSCountdownWaitTurn");
    // No draw from an empty deck.
    EXPECT_EQ(match.mDrawCounts.size(), 2u);
    EXPECT_EQ(match.Phase(0), "VSPresentCardPhase");
    match.EndTurn(0);
    match.Run();
    EXPECT_TRUE(match.Owner(0)->GetFinishGame());
    EXPECT_TRUE(match.Seat(1, "100")->GetFinishGame());

    ASSERT_EQ(match.Turn(1), "VSCountdownTurn");
    ASSERT_EQ(match.Turn(0), "VSCountdownWaitTurn");
    match.EndTurn(1);
    match.Run(12);

    const std::vector<std::string> actor = match.History(1);
    const std::vector<std::string> expectedTail{"ScenePileEndGamePhase", "ScenePileEndGamePhase",
                                                "ScenePileEndGamePhase", "VSGetGameResultPhase"};
    ASSERT_GE(actor.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(actor.end() - 4, actor.end()), expectedTail);
    const std::vector<std::string> waiter = match.History(0);
    ASSERT_GE(waiter.size(), 4u);
    EXPECT_EQ(waiter.back(), "VSWaitForGameResultPhase");
    EXPECT_EQ(std::count(waiter.begin(), waiter.end(), "ScenePileEndGameWaitPhase"), 3);

    for (const std::string& client : {std::string("100"), std::string("200")}) {
        EXPECT_TRUE(match.HasTip(client, "STRING_PILE_SCENE_ENDGAME_NO_REWARD(")) << client;
        EXPECT_TRUE(match.HasTip(client, "STRING_PILE_SCENE_ENDGAME_NO_SKILL(")) << client;
    }
    for (std::size_t client = 0; client < 2; ++client) {
        VSPlayer* winner = match.Seat(client, "100");
        VSPlayer* loser = match.Seat(client, "200");
        EXPECT_EQ(winner->GetPlayerHP()->GetValue(), 30) << "client " << client;
        ASSERT_EQ(winner->GetEndGameRewardScenes().size(), 1u);
        EXPECT_EQ(winner->GetEndGameRewardScenes()[0]->GetPropertyID(), "Temple_0");
        ASSERT_NE(winner->GetResultSet(), nullptr) << "client " << client;
        ASSERT_NE(loser->GetResultSet(), nullptr) << "client " << client;
        EXPECT_TRUE(winner->GetResultSet()->mIsWinner);
        EXPECT_FALSE(loser->GetResultSet()->mIsWinner);
        EXPECT_EQ(winner->GetResultSet()->mSelfHP, 20);
        EXPECT_TRUE(match.Manager(client)->GetGameResultDialog()->GetShow()) << "client " << client;
    }
    // The result phases ended when the dialogs were shown.
    EXPECT_EQ(match.Owner(1)->GetCurrentPhase(), nullptr);
    EXPECT_EQ(match.Owner(0)->GetCurrentPhase(), nullptr);
}

TEST(VSReconnectTurnTest, TheFirstTurnAfterAReconnectWithTheSkipFlagStartsWithItsPresent) {
    LoadVSTables();
    auto headless = CreateVSInstance("100");
    auto* manager = dynamic_cast<VSGameplayManager*>(headless->GetGameplayManager());
    ASSERT_NE(manager, nullptr);
    ordered_json content = ordered_json::object();
    content["CurrentClassicGameState"] = "NormalStage";
    content["CountdownLastPlayer"] = "";
    content["CurrentTurnCount"] = 3;
    content["SkipFirstDrawCard"] = 1;
    content["CurrentTurn"] = "VSNormalTurn";
    content["CurrentPhase"] = "VSPresentCardPhase";
    const ordered_json init = VSMatchInitContent(
        {VSSeat{"100", 0, true, 20, 6, {{"VSSlaveMaleCard", 1}}}, VSSeat{"200", 1, false, 20, 6, {}}}, "100",
        {VSScene{"Temple"}});
    for (const auto& [key, value] : init.items()) {
        content[key] = value;
    }
    auto read = EngineActionAPIs::CreateActionFromJson(
        ClassicMatchTest::Envelope("ReconnectAction", VSGameplayManager::NAME, content), headless.get(), 1);
    ASSERT_NE(read, nullptr);
    {
        GameplayEngine::EngineStateGuard lock(headless->GetEngineStateLock());
        manager->DigestOneAction(read, 1);
    }
    for (int frame = 0; frame < 4; ++frame) {
        headless->StepFrame();
    }
    auto* owner = dynamic_cast<VSPlayer*>(manager->GetOwner());
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->GetCurrentTurn(), nullptr);
    EXPECT_EQ(owner->GetCurrentTurn()->GetClassName(), "VSNormalTurn");
    std::vector<std::string> history;
    for (const auto& phase : *owner->GetCurrentTurnPhaseHistory()) {
        history.push_back(phase->GetClassName());
    }
    EXPECT_EQ(history, std::vector<std::string>{"VSPresentCardPhase"});
    EXPECT_FALSE(manager->GetSkipFirstDrawCard());
    headless.reset();
    PalaceTest::DeleteHeadlessInstances();
}

// ---- the classes the match flow does not build ----

std::vector<std::string> TurnHistory(VSPlayer* owner) {
    std::vector<std::string> names;
    if (const auto* history = owner->GetCurrentTurnPhaseHistory()) {
        for (const auto& phase : *history) {
            names.push_back(phase->GetClassName());
        }
    }
    return names;
}

// Remembers the tips every client shows while it lives.
class TipRecorder {
public:
    TipRecorder() {
        ClassicRules::SetTipObserver(
            [this](IGameplayInstance*, const std::string& key, const QVArgList&) { mKeys.push_back(key); });
    }
    ~TipRecorder() { ClassicRules::SetTipObserver(nullptr); }
    bool Has(const std::string& key) const {
        return std::find(mKeys.begin(), mKeys.end(), key) != mKeys.end();
    }

private:
    std::vector<std::string> mKeys;
};

TEST(VSWaitTurnTest, MirrorsTheActingSeatsTurnWithItsLogsAndTipsAndEndsOnItsTurnEnd) {
    TipRecorder tips;
    PalaceTest::LogCapture logs;
    VSClient client("200");
    client.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}},
                  VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                 {VSScene{"Temple"}});
    client.DigestEnvelope("PlayerTurnStartAction", "100", ordered_json::object());
    client.DigestQueued();
    VSPlayer* owner = client.Seat("200");
    ASSERT_EQ(owner->GetCurrentTurn()->GetClassName(), "VSWaitTurn");
    EXPECT_TRUE(logs.Has("VSWaitTurn Start!"));
    EXPECT_TRUE(tips.Has("STRING_PLAYER_AUTO_DRAWCARD"));
    EXPECT_EQ(owner->GetCurrentPhase()->GetClassName(), "WaitForVSDrawCardPhase");

    client.DigestEnvelope("AddCardAction", "100",
                          {{"CardList", ordered_json::array({CardJson("DefaultCard", 20)})}});
    client.DigestQueued();
    ASSERT_EQ(owner->GetCurrentPhase()->GetClassName(), "VSWaitForPresentCardPhase");
    EXPECT_FALSE(logs.Has("VSWaitTurn TurnEnd!"));
    client.DigestEnvelope("PlayerDirectTurnEndAction", "100", ordered_json::object());
    client.DigestQueued();
    EXPECT_TRUE(logs.Has("VSWaitTurn TurnEnd!"));
    EXPECT_TRUE(tips.Has("STRING_PLAYER_TURN_END"));
    EXPECT_TRUE(owner->GetCurrentTurn()->IsEnd());
    // A wait turn hands nothing on: the acting seat's own client does.
    const std::vector<std::string> sent = client.TakeServerActions();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "PlayerTurnEndAction"), sent.end());
}

// The acting seat's direct turn end can reach the mirror while its wait turn is still passing between
// phases (each skipped or self-ending phase ends by a deferred report). The end used to be refused by the
// phase current then and lost: the wait turn ran on, and the seat's next turn was assigned before it
// ended ("Assigning a new turn VSNormalTurn before old turn VSWaitTurn ends!"). It is kept for the phase
// that waits for it.
TEST(VSWaitTurnTest, ADirectTurnEndThatArrivesBetweenPhasesStillEndsTheWaitTurn) {
    PalaceTest::LogCapture logs;
    VSClient client("200");
    client.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}},
                  VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                 {VSScene{"Temple"}});
    client.DigestEnvelope("PlayerTurnStartAction", "100", ordered_json::object());
    client.DigestQueued();
    VSPlayer* owner = client.Seat("200");
    ASSERT_EQ(owner->GetCurrentPhase()->GetClassName(), "WaitForVSDrawCardPhase");
    // The draw and the direct end in one go: the end's report is digested before the wait turn has
    // reached its present phase.
    client.DigestEnvelope("AddCardAction", "100",
                          {{"CardList", ordered_json::array({CardJson("DefaultCard", 20)})}});
    client.DigestEnvelope("PlayerDirectTurnEndAction", "100", ordered_json::object());
    client.DigestQueued();
    EXPECT_TRUE(logs.Has("between its phases"));
    const auto phase = owner->GetCurrentPhase();
    EXPECT_TRUE(owner->GetCurrentTurn()->IsEnd()) << (phase != nullptr ? phase->GetClassName() : "no phase");
    EXPECT_TRUE(logs.Has("VSWaitTurn TurnEnd!"));
}

// The plain computer move without a decision: the presentable card of the highest base HP, and with
// none left, seize power only while leading on the board, else end the turn.
TEST(VSPresentCardPhaseFallbackTest, PresentsTheStrongestAllowedCardThenEndsTheTurnWithoutALead) {
    VSClient client("100");
    // Base HP: VSSlaveMaleCard 4, VSPeopleFemaleCard 3. The other seat leads on the only scene.
    client.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSPeopleFemaleCard", 1}, {"VSSlaveMaleCard", 2}}},
                  VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                 {VSScene{"Temple", "0", {{"200", {{"VSDukeCard", 50}}}}}});
    client.DigestEnvelope("AddCardAction", "100",
                          {{"CardList", ordered_json::array({CardJson("VSSlaveMaleCard", 3)})}});
    client.DigestQueued();
    VSPlayer* owner = client.Seat("100");
    auto presentPhase = [&] {
        auto phase = std::dynamic_pointer_cast<VSPresentCardPhase>(owner->GetCurrentPhase());
        EXPECT_NE(phase, nullptr);
        return phase;
    };
    auto onTemple = [&](int index) {
        const ScenePileSinglePlayerData* data =
            client.Scene("Temple_0")->GetScenePileCommonData().FindPlayerData(owner);
        const Cards::ICard* card = client.Card(index);
        return data != nullptr &&
               std::find(data->mCardList.begin(), data->mCardList.end(), card) != data->mCardList.end();
    };

    // Two cards of HP 4: the first of them in hand order goes.
    ASSERT_NE(presentPhase(), nullptr);
    presentPhase()->PhaseAISupportFallback(owner);
    client.DigestQueued();
    EXPECT_TRUE(onTemple(2));
    EXPECT_TRUE(owner->GetHandCardPile()->HasCard(client.Card(3)));

    // Below 4 only the HP-3 card may follow.
    ASSERT_NE(presentPhase(), nullptr);
    EXPECT_EQ(presentPhase()->mLimitedCardHP, 4);
    presentPhase()->PhaseAISupportFallback(owner);
    client.DigestQueued();
    EXPECT_TRUE(onTemple(1));

    // Nothing below 3 is left and the other seat leads: the turn ends, no seizure.
    ASSERT_NE(presentPhase(), nullptr);
    client.TakeServerActions();
    presentPhase()->PhaseAISupportFallback(owner);
    const std::vector<std::string> sent = client.TakeServerActions();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "SeizePowerAction"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "PlayerTurnEndAction"), sent.end());
    EXPECT_TRUE(owner->GetCurrentTurn()->IsEnd());
}

TEST(VSUnbuiltTurnClassesTest, AreKnownByName) {
    EXPECT_TRUE(TurnRegistry::IsCreatable(TurnPhaseFullName("VSPrepareHandCardTurn")));
    EXPECT_TRUE(PhaseRegistry::IsCreatable(TurnPhaseFullName("PrepareHandCardPhase")));
    EXPECT_TRUE(PhaseRegistry::IsCreatable(TurnPhaseFullName("VSGameResultCheckPhase")));
}

// The owner client of each seat runs the preparation; only the starter's ends in its first turn.
struct PrepareCase {
    const char* mClientID;
    bool mStarter;
};

void PrintTo(const PrepareCase& value, std::ostream* out) {
    *out << value.mClientID << (value.mStarter ? " (starter)" : "");
}

class VSPrepareHandCardTurnTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(VSPrepareHandCardTurnTest, WaitsForTheOwnersOwnCardsAndOnlyTheStarterStartsItsTurn) {
    const PrepareCase& c = GetParam();
    TipRecorder tips;
    PalaceTest::LogCapture logs;
    VSClient client(c.mClientID);
    client.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}},
                  VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                 {VSScene{"Temple"}});
    VSPlayer* owner = client.Seat(c.mClientID);
    VSPlayer* other = client.Seat(c.mStarter ? "200" : "100");
    ASSERT_EQ(owner->GetIsStarter(), c.mStarter);
    if (c.mStarter) {
        // The set-up started the starter's first turn: it draws and ends it, so a new turn may begin.
        client.DigestEnvelope("AddCardAction", owner->GetID(),
                              {{"CardList", ordered_json::array({CardJson("VSSlaveMaleCard", 30)})}});
        client.DigestQueued();
        {
            GameplayEngine::EngineStateGuard lock(client.Instance()->GetEngineStateLock());
            owner->OnPlayerDirectTurnEnd(true);
        }
        client.DigestQueued();
        ASSERT_TRUE(owner->GetCurrentTurn()->IsEnd());
    }
    client.TakeServerActions();
    const int handBefore = owner->GetHandCardCount();
    {
        GameplayEngine::EngineStateGuard lock(client.Instance()->GetEngineStateLock());
        owner->StartNewTurn(std::make_shared<VSPrepareHandCardTurn>(owner, client.Instance()));
    }
    client.DigestQueued();
    EXPECT_EQ(owner->GetCurrentPhase()->GetClassName(), "PrepareHandCardPhase");
    EXPECT_TRUE(tips.Has("STRING_HANDCARD_PREPARE"));
    EXPECT_TRUE(logs.Has("VSPrepareHandCardTurn Start!"));

    // Another seat's cards do not end the preparation.
    client.DigestEnvelope("AddCardAction", other->GetID(),
                          {{"CardList", ordered_json::array({CardJson("DefaultCard", 20)})}});
    client.DigestQueued();
    ASSERT_NE(owner->GetCurrentPhase(), nullptr);
    EXPECT_EQ(owner->GetCurrentPhase()->GetClassName(), "PrepareHandCardPhase");
    EXPECT_FALSE(logs.Has("VSPrepareHandCardTurn TurnEnd!"));

    client.DigestEnvelope("AddCardAction", owner->GetID(),
                          {{"CardList", ordered_json::array({CardJson("VSSlaveMaleCard", 21),
                                                             CardJson("VSPeopleFemaleCard", 22)})}});
    const std::vector<std::string> sent = client.TakeServerActions();
    EXPECT_TRUE(logs.Has("VSPrepareHandCardTurn TurnEnd!"));
    EXPECT_EQ(owner->GetHandCardCount(), handBefore + 2);
    const bool turnStartSent = std::find(sent.begin(), sent.end(), "PlayerTurnStartAction") != sent.end();
    EXPECT_EQ(turnStartSent, c.mStarter);
    ASSERT_NE(owner->GetCurrentTurn(), nullptr);
    if (c.mStarter) {
        EXPECT_EQ(owner->GetCurrentTurn()->GetClassName(), "VSNormalTurn");
    } else {
        EXPECT_EQ(owner->GetCurrentTurn()->GetClassName(), "VSPrepareHandCardTurn");
        EXPECT_TRUE(owner->GetCurrentTurn()->IsEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(Seats, VSPrepareHandCardTurnTest,
                         ::testing::Values(PrepareCase{"100", true}, PrepareCase{"200", false}),
                         [](const ::testing::TestParamInfo<PrepareCase>& info) {
                             return info.param.mStarter ? std::string("Starter") : std::string("Other");
                         });

// A turn of the check phase and one phase behind it, so the test sees where the check's phases go.
class CheckThenPresentTurn : public PlayerTurnBase {
public:
    CheckThenPresentTurn(PlayerBase* owner, IGameplayInstance* instance) : PlayerTurnBase(owner, instance) {
        QueueNewPhase(std::make_shared<VSGameResultCheckPhase>(instance), false);
        QueueNewPhase(
            std::make_shared<VSPresentCardPhase>(instance, false, VSPresentCardPhase::MAX_HP_LIMIT, 1, false),
            false);
    }
};

TEST(VSGameResultCheckPhaseTest, RunsTheEndGameOfEverySceneAndTheResultRightAfterItself) {
    // The client of 200, which does not start, so no turn is running yet.
    VSClient client("200");
    // Neither scene has an active end-game skill, so each end-game phase ends at once with its tip.
    client.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}},
                  VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                 {VSScene{"Temple"}, VSScene{"Market"}});
    client.DigestEnvelope("CountDownStartAction", VSGameplayManager::NAME, {{"VeryLastPlayerID", "200"}});
    client.TakeServerActions();
    VSPlayer* owner = client.Seat("200");
    {
        GameplayEngine::EngineStateGuard lock(client.Instance()->GetEngineStateLock());
        owner->StartNewTurn(std::make_shared<CheckThenPresentTurn>(owner, client.Instance()));
    }
    client.DigestQueued();
    const std::vector<std::string> expected{"VSGameResultCheckPhase", "ScenePileEndGamePhase",
                                            "ScenePileEndGamePhase", "VSGetGameResultPhase"};
    EXPECT_EQ(TurnHistory(owner), expected);
    std::vector<std::string> scenes;
    for (const auto& phase : *owner->GetCurrentTurnPhaseHistory()) {
        if (auto* endGame = dynamic_cast<ScenePileEndGamePhase*>(phase.get())) {
            scenes.push_back(endGame->GetTargetScenePile()->GetPropertyID());
        }
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"Temple_0", "Market_0"}));
    // The result phase asked for the result and waits for the dialog; the present has not started.
    EXPECT_EQ(owner->GetCurrentPhase()->GetClassName(), "VSGetGameResultPhase");
    const std::vector<std::string> sent = client.TakeServerActions();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "VSSceneFinalRewardAction"), sent.end());
}

} // namespace
