// The scene skills' handling of their own actions on a client of a VS match.

#include "engine/cards/vs/SceneSkills.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/actions/SceneActions.h"
#include "engine/cards/vs/SceneEndGameSkill.h"
#include "engine/foundation/HP.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// Runs the skills on one client of a two-seat match. A test must call SetUpMatch before it looks
// up a seat or a scene, because both come from that call.
class SceneSettlementSkillsTest : public ::testing::Test {
protected:
    // Level-1 HP: VSDukeCard 7, VSBaronCard 5.
    void SetUpMatch(const std::vector<VSScene>& scenes) {
        // Both seats start at 20 HP, so the results below read as 20 plus the reward: 50 for the
        // harem, 30 for the temple.
        mClient.SetUp({VSSeat{"100", 0, false, 20, 10, {}}, VSSeat{"200", 1, true, 20, 10, {}}}, scenes);
    }
    int HP(const std::string& seat) { return mClient.Seat(seat)->GetPlayerHP()->GetValue(); }

    VSClient mClient{"100"};
};

TEST_F(SceneSettlementSkillsTest, TheHaremPaysItsFixedThirtyWhateverTheActionSays) {
    SetUpMatch({VSScene{"Harem"}});
    auto* skill = dynamic_cast<Cards::HaremSettlementSkill*>(mClient.Scene("Harem_0")->GetSettlementSkill());
    ASSERT_NE(skill, nullptr);
    // The 5 in the action tells the two sources apart: a skill that honoured it would leave seat
    // 200 at 25, while the fixed 30 gives 20 + 30 = 50.
    mClient.DigestEnvelope("SettlementActivatorRewardAction", skill->GetPropertyID(),
                           {{"HPReward", 5}, {"PlayerID", "200"}, {"TargetSceneID", "Harem_0"}});
    EXPECT_EQ(HP("200"), 50);
    EXPECT_EQ(HP("100"), 20);
}

TEST_F(SceneSettlementSkillsTest, OnlyTheCourtAndHarmonySkillsAddExtraPhases) {
    // A scene's ID is its name plus _0 even for the fourth entry, so the suffix is not the
    // position in this list.
    SetUpMatch({VSScene{"Court"}, VSScene{"Harem"}, VSScene{"HallOfHarmony"}, VSScene{"Temple"}});
    struct Case {
        const char* mScene;
        const char* mActor;
        const char* mWaiter;
    };
    // Rows without phase names expect null from both factories, since the comparison below turns a
    // null phase into an empty string.
    for (const Case& c :
         {Case{"Court_0", "CourtSettlementCardDiscardPhase", "CourtSettlementCardDiscardWaitPhase"},
          Case{"Harem_0", "", ""}, Case{"Temple_0", "", ""},
          Case{"HallOfHarmony_0", "HarmonySettlementSeizePowerPhase",
               "HarmonySettlementSeizePowerWaitPhase"}}) {
        ScenePileBase* scene = mClient.Scene(c.mScene);
        Cards::SceneSettlementSkill* skill = scene->GetSettlementSkill();
        ASSERT_NE(skill, nullptr) << c.mScene;
        auto actor = skill->CreateExtraActorPhase(scene);
        auto waiter = skill->CreateExtraWaiterPhase(scene, mClient.Seat("200"));
        EXPECT_EQ(actor != nullptr ? actor->GetClassName() : std::string(), c.mActor) << c.mScene;
        EXPECT_EQ(waiter != nullptr ? waiter->GetClassName() : std::string(), c.mWaiter) << c.mScene;
    }
}

TEST_F(SceneSettlementSkillsTest, AnEndGameTieChangesNoHPAndRecordsNoRewardScene) {
    // Temple: activated from 12 HP; both seats hold 7.
    SetUpMatch({VSScene{"Temple", "0", {{"100", {{"VSDukeCard", 50}}}, {"200", {{"VSDukeCard", 60}}}}}});
    ScenePileBase* scene = mClient.Scene("Temple_0");
    auto* skill = dynamic_cast<Cards::SceneEndGameSkill*>(scene->GetEndGameSkill());
    ASSERT_NE(skill, nullptr);
    // Start queues the reward action and DigestQueued carries it out; the checks need both calls,
    // in this order.
    skill->Start(scene);
    mClient.DigestQueued();
    // A tie still produces an action, so the reward type, not a missing action, tells that nobody
    // was paid.
    const auto& reward = mClient.Manager()->GetLastSceneEndGameRewardAction();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->mRewardType, Actions::SceneEndGameRewardAction::EndGameRewardType::NoRewardHPEqual);
    EXPECT_EQ(HP("100"), 20);
    EXPECT_EQ(HP("200"), 20);
    EXPECT_TRUE(mClient.Seat("100")->GetEndGameRewardScenes().empty());
    EXPECT_TRUE(mClient.Seat("200")->GetEndGameRewardScenes().empty());
}

TEST_F(SceneSettlementSkillsTest, ANormalEndGameRewardPaysTheStrongestSeatAndRecordsTheScene) {
    // The cards give 7 + 5 = 12 HP, exactly the activation value, and seat 100 leads 7 to 5, so it
    // alone gets the 10.
    SetUpMatch({VSScene{"Temple", "0", {{"100", {{"VSDukeCard", 50}}}, {"200", {{"VSBaronCard", 60}}}}}});
    ScenePileBase* scene = mClient.Scene("Temple_0");
    auto* skill = dynamic_cast<Cards::SceneEndGameSkill*>(scene->GetEndGameSkill());
    ASSERT_NE(skill, nullptr);
    skill->Start(scene);
    mClient.DigestQueued();
    EXPECT_EQ(HP("100"), 30);
    EXPECT_EQ(HP("200"), 20);
    // Has to stop the test on failure, because indexing an empty list on the next line would be
    // undefined.
    ASSERT_EQ(mClient.Seat("100")->GetEndGameRewardScenes().size(), 1u);
    EXPECT_EQ(mClient.Seat("100")->GetEndGameRewardScenes()[0], scene);
}

} // namespace
