/*
 * Checks which effects the VS views queue when the table changes, and how an effect's target is
 * resolved. Each test edits the fake table, calls ApplyChangesById on a view and reads the list
 * held by SkillEffectManager, which nothing here empties, so later expectations repeat the earlier
 * entries. Phases, settlements and rewards are told apart by an identity pointer, and this is what
 * lets a redraw leave out effects that were already queued.
 */
#include "client/table/vs/VSEffectViews.h"

#include <gtest/gtest.h>

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

// Puts the manager view and the hold skill view on one object, with the same camera and the same
// fake table behind them. Both get their camera before any update runs.
class VSEffectViewsTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mTable = std::make_shared<FakeVSTable>();
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
        mCamera = mRuntime->CreateObject("EffectCamera");
        Platform::SceneObject* object = mRuntime->CreateObject("VSGameManagerComp");
        mManagerView = object->AddComponent<VSGameManagerComponent>();
        mManagerView->EffectCamera = mCamera;
        mHoldView = object->AddComponent<VSHoldSkillEffectComponent>();
        mHoldView->EffectCamera = mCamera;
        mSkill.mPropertyID = "VSBeheadSkill";
        mSkill.mName = "Behead";
    }
    void TearDown() override {
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        ClientFixture::TearDown();
    }
    // The queued effects' targets and types, oldest first.
    std::vector<std::string> Queued() {
        // Each entry reads "target:type", with the type as the enum's number, so an effect of type
        // 3 on Card_1 becomes "Card_1:3".
        std::vector<std::string> out;
        for (const EffectInfo& effect : SkillEffectManager::Instance(*mRuntime).mSkillFxList)
            out.push_back(effect.mTargetPropertyID + ":" +
                          std::to_string(static_cast<int>(effect.mEffectInfo.mEffectType)));
        return out;
    }
    VSPhaseFacts Phase(int identity, const std::string& name, const std::string& card) {
        VSPhaseFacts phase;
        // The address of the array element is the phase's identity, so the same index means the
        // same phase in every redraw. The index must stay within 0 to 7.
        phase.mIdentity = &mIdentities[identity];
        phase.mClassName = name;
        phase.mIsCardSkillPhase = true;
        phase.mSourceCardID = card;
        phase.mSourceSkill = &mSkill;
        return phase;
    }

    std::shared_ptr<FakeVSTable> mTable;
    Platform::SceneObject* mCamera = nullptr;
    VSGameManagerComponent* mManagerView = nullptr;
    VSHoldSkillEffectComponent* mHoldView = nullptr;
    GameplayEngine::ClassicSkillInfo mSkill;
    // Only the addresses matter; the values stay zero.
    int mIdentities[8] = {};
};

TEST_F(VSEffectViewsTest, NewSkillPhasesOfTheOwnerQueueEffectsInPhaseOrder) {
    mTable->mPhases = {Phase(0, "VSTurnStartPhase", ""), Phase(1, "SkillVSBeheadPhase", "Card_1"),
                       Phase(2, "SkillVSSlutPhase", "Card_2")};
    // Phase marks everything as a card skill phase, so the turn start is switched back here. It
    // also has no source card, and adds nothing to the queue.
    mTable->mPhases[0].mIsCardSkillPhase = false;
    mManagerView->ApplyChangesById("VSGameplayManager");
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Card_1:3", "Card_2:3"}));
    // A redraw with one newer phase queues only that one; a listed phase without a source queues nothing.
    mTable->mPhases.push_back(Phase(3, "SkillVSRectifyPhase", "Card_3"));
    mTable->mPhases.push_back(Phase(4, "SkillVSHealActionPhase", ""));
    mManagerView->ApplyChangesById("VSGameplayManager");
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Card_1:3", "Card_2:3", "Card_3:3"}));
}

TEST_F(VSEffectViewsTest, ASettlementAndTwoRewardsEachPlayOnce) {
    // The addresses of these locals serve as identities, so they have to outlive every update in
    // the test.
    int settlement = 0, rewardA = 0, rewardB = 0;
    mTable->mSettlement = {&settlement, 12, "Scene_1", nullptr};
    for (int i = 0; i < 3; ++i)
        mManagerView->ApplyChangesById("VSGameplayManager");
    // The settlement stays set while the rewards come in, so all nine updates see it and it must
    // still appear only once.
    mTable->mReward = {&rewardA, 0, "Scene_1", nullptr};
    for (int i = 0; i < 3; ++i)
        mManagerView->ApplyChangesById("VSGameplayManager");
    mTable->mReward = {&rewardB, 0, "Scene_2", nullptr};
    for (int i = 0; i < 3; ++i)
        mManagerView->ApplyChangesById("VSGameplayManager");
    // The settlement with 12 gives type 0. Both rewards carry 0 and still give type 2.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Scene_1:0", "Scene_1:2", "Scene_2:2"}));
}

TEST_F(VSEffectViewsTest, ASettlementWithoutRewardIsATie) {
    int settlement = 0;
    mTable->mSettlement = {&settlement, 0, "Scene_1", nullptr};
    mManagerView->ApplyChangesById("VSGameplayManager");
    // An amount of 0 turns the settlement's type from 0 into 1.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Scene_1:1"}));
}

TEST_F(VSEffectViewsTest, HoldSkillsPlayOnTheLastHandledCardOnly) {
    mTable->mHoldSkills["VSProtectSkill"] = {"VSProtectSkill", "", &mSkill};
    // The skill is listed but its last handled card is empty, so there is no card to play on yet.
    mHoldView->ApplyChangesById("VSProtectSkill");
    EXPECT_TRUE(Queued().empty());
    mTable->mHoldSkills["VSProtectSkill"].mLastHandledCard = "Card_7";
    mHoldView->ApplyChangesById("VSProtectSkill");
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Card_7:3"}));
}

TEST_F(VSEffectViewsTest, AnOpponentsCardResolvesAsMirrored) {
    FakeVSTable::Facts theirs = FakeVSTable::OwnersHandCard("Card_9");
    // Ownership is the only fact changed, so it alone must decide the mirroring.
    theirs.mOwnedByLocalOwner = false;
    mTable->mCards["Card_9"] = theirs;
    EXPECT_TRUE(ResolveEffectTarget("Card_9").mIsOpponentCard);
    mTable->mCards["Card_9"].mOwnedByLocalOwner = true;
    EXPECT_FALSE(ResolveEffectTarget("Card_9").mIsOpponentCard);
    // Indexing the map creates the entry. Scene_1 is not among the cards, so it can only be found
    // as a location.
    mTable->mLocations["Scene_1"].mSceneNameID = "Scene_Garden_1";
    EXPECT_EQ(ResolveEffectTarget("Scene_1").mKind, EffectTarget::Kind::ScenePile);
}

} // namespace
} // namespace PalaceClientTests
