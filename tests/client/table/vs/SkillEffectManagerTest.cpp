/*
 * Checks that queued skill effects play one at a time, which pictures they pick and how an
 * opponent's effect is mirrored. The fixture replaces the manager's target lookup with a recorder,
 * so a play shows up as an ID with its clock time. The tests queue effects under the camera
 * object, step the runtime to a chosen time and then read the record, the effect objects or the
 * manager's state. Effect objects are found by target ID, so the IDs within one test differ.
 */
#include "client/table/vs/SkillEffectManager.h"

#include <gtest/gtest.h>

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "platform/core/FrameClock.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

class SkillEffectManagerTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mCamera = mRuntime->CreateObject("EffectCamera");
        mManager = &SkillEffectManager::Instance(*mRuntime);
        // The lookup runs when an effect's turn comes, not when it is queued, so the time of the
        // call stands for the start of the play. An ID without an entry in mTargets is still
        // recorded and gets a default target.
        mManager->mResolveTarget = [this](const std::string& id) {
            mPlayed.push_back({id, mRuntime->Clock().Time()});
            return mTargets.count(id) ? mTargets[id] : EffectTarget{};
        };
    }
    // Takes a time on the clock, not a duration, so a time already reached steps nothing. The 1e-9
    // keeps a sum of 1/60 steps that ends a hair short of the target from costing one more frame.
    void StepTo(double seconds) {
        while (mRuntime->Clock().Time() < seconds - 1e-9)
            mRuntime->Step(1.0 / 60);
    }
    Platform::SceneObject* EffectOf(const std::string& id) { return mCamera->FindChild(id); }

    struct Played {
        std::string mID;
        double mAt;
    };
    Platform::SceneObject* mCamera = nullptr;
    SkillEffectManager* mManager = nullptr;
    std::vector<Played> mPlayed;
    std::map<std::string, EffectTarget> mTargets;
};

TEST_F(SkillEffectManagerTest, EffectsPlayOneAfterAnotherAndAreDestroyedTwoSecondsAfterTheirPlay) {
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_1", nullptr);
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_2", nullptr);
    mManager->QueueEffect({SkillEffectType::SceneSettlement, SkillAnimType::SceneNormal}, mCamera, "Scene_1",
                          nullptr);
    // Held weakly so that the test can see the object go without keeping it alive itself.
    std::weak_ptr<Platform::SceneObject> first = EffectOf("Card_1")->Weak();
    EXPECT_FALSE(EffectOf("Card_1")->ActiveSelf());

    // 3.4 lies after the third start near 3.0 and before the first effect is destroyed: its turn
    // ends at 1.5, and two seconds more make 3.5. The step to 3.7 crosses that point.
    StepTo(3.4);
    ASSERT_EQ(mPlayed.size(), 3u);
    const double expected[] = {0.0, 1.5, 3.0};
    for (int i = 0; i < 3; ++i) {
        // Each starts a frame or two after the previous one's time ran out.
        EXPECT_NEAR(mPlayed[i].mAt, expected[i], 0.1) << mPlayed[i].mID;
    }
    EXPECT_EQ(mPlayed[0].mID, "Card_1");
    EXPECT_EQ(mPlayed[2].mID, "Scene_1");
    EXPECT_FALSE(first.expired());
    StepTo(3.7);
    EXPECT_TRUE(first.expired());
    StepTo(6.0);
    EXPECT_TRUE(mManager->mIsEffectIdle);
    EXPECT_TRUE(mManager->mSkillFxList.empty());
}

TEST_F(SkillEffectManagerTest, AnEffectDestroyedBeforeItsTurnIsSkippedButKeepsItsTime) {
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_1", nullptr);
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_2", nullptr);
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_3", nullptr);
    EffectOf("Card_2")->Destroy();
    // Card_2's turn from 1.5 to 3.0 passes empty, so Card_3 starts at 3.0 and not at 1.5. No
    // lookup is made for the destroyed effect, which leaves two entries.
    StepTo(3.4);
    ASSERT_EQ(mPlayed.size(), 2u);
    EXPECT_EQ(mPlayed[1].mID, "Card_3");
    EXPECT_NEAR(mPlayed[1].mAt, 3.0, 0.1);
}

TEST_F(SkillEffectManagerTest, PicturesOfTheEffectTypesAndTheMirroredOpponent) {
    GameplayEngine::ClassicSkillInfo behead;
    behead.mPropertyID = "VSBeheadSkill";
    behead.mName = "Behead";
    EXPECT_EQ(SkillEffectController::SkillNamePicture(SkillEffectType::SceneSettlementTie, nullptr),
              "Texture/common/Skills/SkillName_SceneSettlementTie.png");
    // The scene type keeps its fixed picture even though a skill is passed. The Normal case below
    // builds the name from mPropertyID, not from mName.
    EXPECT_EQ(SkillEffectController::SkillNamePicture(SkillEffectType::SceneSettlement, &behead),
              "Texture/common/Skills/SkillName_SceneSettlementSkill.png");
    EXPECT_EQ(SkillEffectController::SkillNamePicture(SkillEffectType::SceneEndGame, nullptr),
              "Texture/common/Skills/SkillName_SceneEndGameSkill.png");
    EXPECT_EQ(SkillEffectController::SkillNamePicture(SkillEffectType::Normal, &behead),
              "Texture/common/Skills/SkillName_VSBeheadSkill.png");

    mAssets->AddMemoryAsset("Texture/common/BigCharacters/KingCard", Platform::AssetKind::Picture, {1});
    mAssets->AddMemoryAsset("Texture/common/Skills/SkillName_VSBeheadSkill", Platform::AssetKind::Picture,
                            {1});
    mTargets["Card_1"] = {EffectTarget::Kind::Card, "KingCard", false};
    mTargets["Card_2"] = {EffectTarget::Kind::Card, "KingCard", true};
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_1", &behead);
    mManager->QueueEffect({SkillEffectType::Normal, SkillAnimType::Normal}, mCamera, "Card_2", &behead);
    // 1.7 is past Card_2's start at 1.5 and before Card_1 is destroyed near 3.5, so both
    // controllers can be compared.
    StepTo(1.7);
    auto* own = EffectOf("Card_1")->GetComponent<SkillEffectController>();
    auto* theirs = EffectOf("Card_2")->GetComponent<SkillEffectController>();
    EXPECT_TRUE(EffectOf("Card_1")->ActiveSelf());
    EXPECT_EQ(own->CharacterEffect->mPicture, "Texture/common/BigCharacters/KingCard");
    EXPECT_EQ(own->SkillNameEffect->mPicture, "Texture/common/Skills/SkillName_VSBeheadSkill");
    // The shade picture does not exist: its system stays empty.
    EXPECT_FALSE(own->CharacterShadeEffect->Object().ActiveSelf());
    EXPECT_FALSE(own->mMirrored);
    EXPECT_EQ(own->CharacterEffect->mFlip, Platform::UI::UIFlip::Nothing);

    EXPECT_TRUE(theirs->mMirrored);
    EXPECT_EQ(theirs->CharacterEffect->mFlip, Platform::UI::UIFlip::Horizontally);
    EXPECT_EQ(theirs->CharacterEffect->Object().LocalPosition().x,
              -own->CharacterEffect->Object().LocalPosition().x);
}

} // namespace
} // namespace PalaceClientTests
