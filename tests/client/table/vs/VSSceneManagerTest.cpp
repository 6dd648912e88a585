/*
 * Builds the VS table scene and checks what its binding registers, how it recovers from a failed
 * registration, and when its manager ticks and starts a replay. The fixture fills the fake table
 * with three locations, installs it, then registers and loads the scene and takes the binding from
 * UIDictionary. Loading does not finish the registration for the tests: those that need it call
 * OnUIComponentRegister themselves. Created views are then found by key, by name or under the
 * location parent.
 */
#include "client/table/vs/VSSceneManager.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

// The VS table scene built by its own builder, its binding over a fake engine with three locations.
class VSSceneManagerTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mTable = std::make_shared<FakeVSTable>();
        // Not in alphabetical order, so the numbering checked later can be told apart from the
        // order of insertion.
        for (const char* id : {"Market_0", "Temple_0", "Dungeon_0"}) {
            VSLocationFacts facts;
            facts.mID = id;
            facts.mThreshold = 20;
            facts.mMine = 0;
            facts.mTheirs = 0;
            mTable->mLocations[id] = facts;
        }
        // The fake is in place before the scene loads, so anything the scene reads while it is
        // built comes from it.
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
        VSSceneManager::Register(*mRuntime);
        // The builder is only stored here under its index; the scene has to be registered before
        // LoadScene can ask for that index.
        mRuntime->Scenes().RegisterScene(VSSceneManager::BUILD_INDEX, VSSceneManager::SCENE_NAME,
                                         [](Platform::Runtime& rt) { VSSceneManager::Build(rt, true); });
        mRuntime->Scenes().LoadScene(VSSceneManager::BUILD_INDEX);
        StepFrames(3);
        // The cast gives null if the current dictionary is of another kind. The first test asserts
        // on this before it uses the binding.
        mBinding = dynamic_cast<VSSceneUIDictionary*>(PalaceClient::UIDictionary::Instance());
    }
    void TearDown() override {
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        ClientFixture::TearDown();
    }
    std::vector<std::string> ExpectedKeys() {
        // The turn end button is keyed by the signed-in user's ID, while the player and pile keys
        // use 100 and 200, the fake table's owner and enemy.
        const std::string uid = PalaceClient::DataCtr::Instance().UserData.UID();
        // This list must be complete and free of repeats, because its size is compared with the
        // registry's. A new key in the binding has to be added here as well.
        return {uid + "_TurnEndButton",
                "SeizePowerButton",
                "GameSpeedButton",
                "Market_0",
                "Temple_0",
                "Dungeon_0",
                "100",
                "HandCardPile_100",
                "CardDeckPile_100",
                "200",
                "HandCardPile_200",
                "CardDeckPile_200",
                "SeizePowerConfirmationDialog",
                "SeizePowerConfirmationDialog_DialogOKButton",
                "SeizePowerConfirmationDialog_DialogDismissButton",
                "VSGameResultDialog",
                "VSAuditSkill_VSAuditDialog",
                "PeopleCat_Icon",
                "SlaveCat_Icon",
                "OfficialCat_Icon",
                "MilitaryCat_Icon",
                "RoyalCat_Icon",
                "VSAuditSkill_VSAuditDialog_DialogOKButton",
                "VSAuditSkill_VSAuditDialog_DialogDismissButton",
                "VSAuditSkill_DiscardCardButtonSet_DialogOKButton",
                "VSAuditSkill_DiscardCardButtonSet_DialogDismissButton",
                "UIInstructor",
                "VSInspectMaxSkill_InspectResultDialog",
                "VSInspectMaxSkill_InspectResultDialog_inspectConfirmBtn",
                "VSInspectRandomSkill_InspectResultDialog",
                "VSInspectRandomSkill_InspectResultDialog_inspectConfirmBtn",
                "VSBeheadSkill_VSBeheadDialog",
                "VSBeheadSkill_VSBeheadDialog_VSBeheadOKBtn",
                "VSBeheadSkill_VSBeheadDialog_DialogDismissButton",
                "VSBeheadSkill_VSBeheadDialog_SceneTargetSkipButton",
                "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog",
                "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_VSCourtCardSelectOKBtn",
                "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_DialogDismissButton",
                "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog_SceneTargetSkipButton",
                "VSRectifyDialog_VSRectifySkill",
                "VSRectifyDialog_VSRectifySkill_VSRectifyOKBtn",
                "VSRectifyDialog_VSRectifySkill_DialogDismissButton",
                "VSRectifyDialog_VSRectifySkill_SceneTargetSkipButton",
                "VSSlutDialog_VSSlutSkill",
                "VSSlutDialog_VSSlutSkill_VSSlutOKBtn",
                "VSSlutDialog_VSSlutSkill_DialogDismissButton",
                "VSSlutDialog_VSSlutSkill_SceneTargetSkipButton",
                "VSRobSkill_RobDialog",
                "VSRobSkill_RobDialog_robOKBtn",
                "VSRobSkill_RobDialog_dismissBtn",
                "VSRobSkill_RobDialog_returnBtn",
                "SceneSettlementConfirmButton",
                "VSGameplayManager",
                "VSProtectSkill",
                "VSScapegoatSkill",
                "VSSilentSkill"};
    }
    // The live location views under the location parent.
    int LocationViews() {
        Platform::SceneObject* parent = mRuntime->FindByName("VSLocationParentObject", true);
        int count = 0;
        // Views marked for destruction can still hang under the parent, so they are left out of
        // the count.
        for (Platform::SceneObject* child : parent->Children())
            count += child->DestroyPending() ? 0 : 1;
        return count;
    }
    // Counts the binding's created views with exactly this name, which is how a duplicate left by
    // a retry would show.
    int LiveNamed(const std::string& name) {
        int count = 0;
        for (Platform::SceneObject* view : mBinding->CreatedViews())
            count += view->Name() == name ? 1 : 0;
        return count;
    }

    std::shared_ptr<FakeVSTable> mTable;
    VSSceneUIDictionary* mBinding = nullptr;
};

TEST_F(VSSceneManagerTest, RegistrationBindsEveryKeyOfTheTable) {
    ASSERT_NE(mBinding, nullptr) << "the VS scene makes the VS binding";
    // The result is checked right after the call, without stepping a frame.
    mBinding->OnUIComponentRegister();
    EXPECT_TRUE(mBinding->IsGameplayUIInitFinish());
    for (const std::string& key : ExpectedKeys())
        EXPECT_NE(mBinding->GetGameObjectByPropertyId(key), nullptr) << key;
    // The loop finds missing keys; the equal size finds extra ones.
    EXPECT_EQ(mBinding->Registry().size(), ExpectedKeys().size());
    // One view for each location the fixture wrote.
    EXPECT_EQ(LocationViews(), 3);
    // Numbered in the match's pile order (the fake lists its piles by name).
    EXPECT_EQ(mBinding->GetGameObjectByPropertyId("Dungeon_0")->Name(), "vs_location_1");
    EXPECT_EQ(mBinding->GetGameObjectByPropertyId("Temple_0")->Name(), "vs_location_3");
    // The three hold skills share one view.
    EXPECT_EQ(mBinding->GetGameObjectByPropertyId("VSProtectSkill"),
              mBinding->GetGameObjectByPropertyId("VSSilentSkill"));
}

TEST_F(VSSceneManagerTest, ARetryAfterAFailedRegistrationRegistersEachPileOnceAndNoDuplicateView) {
    // Makes the next registration stop at the dialogs step. The test does not reset this, so the
    // second attempt relies on the binding having dropped it by then.
    mBinding->mFailAtStep = "dialogs";
    EXPECT_ANY_THROW(mBinding->OnUIComponentRegister());
    // The failed attempt has to be undone before the retry, or the views it had already made would
    // stay beside the new ones.
    mBinding->OnUIComponentUnregister();
    EXPECT_TRUE(mBinding->Registry().empty());
    // Gives the removed views frames in which to be destroyed.
    StepFrames(2);
    EXPECT_EQ(LocationViews(), 0) << "what the failed attempt made is gone";

    mBinding->OnUIComponentRegister();
    StepFrames(2);
    for (const std::string& key : ExpectedKeys())
        EXPECT_NE(mBinding->GetGameObjectByPropertyId(key), nullptr) << key;
    EXPECT_EQ(LocationViews(), 3);
    // Two is right here: the max and the random inspect skills each have a result dialog made
    // under the same name.
    EXPECT_EQ(LiveNamed("vs_inspect_dialog"), 2);
    EXPECT_EQ(LiveNamed("game_result_dialog"), 1);
    EXPECT_EQ(LiveNamed("vs_tipmessage"), 1);
}

TEST_F(VSSceneManagerTest, TicksComeEveryFourthFrameWithASteadyFrameTime) {
    // A separate object keeps this timer apart from the one in the loaded scene, which has already
    // run for some frames.
    auto* manager = mRuntime->CreateObject("TickProbe")->AddComponent<VSSceneManager>();
    std::vector<int> ticks;
    // A frame time a binary fraction holds exactly, so the sums are exact.
    for (int frame = 1; frame <= 12; ++frame) {
        // Four steps of 0.25 make 1.0, so the sums at frames 4, 8 and 12 are 1.0, 2.0 and 3.0.
        // With a step such as 0.1, rounding could move a tick by a frame.
        if (manager->AdvanceTickTimer(0.25))
            ticks.push_back(frame);
    }
    EXPECT_EQ(ticks, (std::vector<int>{4, 8, 12}));
}

TEST_F(VSSceneManagerTest, AReplayStartsOnTheFirstTickAndOnlyOnce) {
    // The loaded scene's own manager, since the replay has to start from its frame updates.
    auto* scene = mRuntime->FindByName("Communication")->GetComponent<VSSceneManager>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->MainInstance(), nullptr) << "no instance is made at scene start outside a guide battle";
    std::vector<std::string> started;
    // The starter is static and holds a reference to the local list, so it must be removed before
    // the test returns. The null instance it hands back plays the part of a replay that fails to
    // start.
    VSSceneManager::SetReplayStarter([&started](const std::string& replay) {
        started.push_back(replay);
        return std::shared_ptr<GameplayEngine::GameplayInstance>();
    });
    // Set after the scene has loaded, so the start has to come from a later tick and not from the
    // scene's setup.
    PalaceClient::DataCtr::Instance().isReplayMode = true;
    PalaceClient::DataCtr::Instance().PlayerChooseToPlay = "Replay_2026_12_28";
    StepFrames(12);
    // Exactly one entry after twelve frames shows that the name is passed on unchanged and that
    // the failure leads to no second call.
    EXPECT_EQ(started, (std::vector<std::string>{"Replay_2026_12_28"}));
    EXPECT_TRUE(scene->isReplayStarted);
    // A replay that could not start leaves the table waiting, without views and without retrying.
    EXPECT_FALSE(scene->isGameplayInitialized);
    EXPECT_FALSE(scene->isInitFinish);
    // Removes the starter while the list it refers to still exists.
    VSSceneManager::SetReplayStarter(nullptr);
    // DataCtr is a singleton, so the replay flag would otherwise carry over into later tests.
    PalaceClient::DataCtr::Instance().isReplayMode = false;
}

} // namespace
} // namespace PalaceClientTests
