/*
 * Checks when skills apply and what they remember after firing. The HoldSkillTest cases send
 * conditions through HandleHoldSkill and then read the list of booked cards, the log and the
 * render update registry. The ClassicHoldTests call SkillUtil functions directly with hand-made
 * conditions, and the SkillFamilyActivation tests ask IsSkillActivated about moves and states it
 * should take or refuse. Where real cards or category skills are needed, a ScopedLoader is put in
 * place first and the shipped card table is loaded through it.
 */
#include "engine/cards/HoldSkill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/RevealSkill.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/SkillUtil.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/DiscardedCardSet.h"
#include "tests/engine/cards/SkillTestSupport.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace SkillTest {
namespace {

using GameDataTest::ScopedLoader;

// A hold skill that accepts the pile-status condition and records, at each firing, whether the card was
// already booked when its effect ran.
class RecordingHoldSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;

    bool HasHoldSkill(const HoldSkillCondition& condition) override {
        // The cast is made on a pointer, because a failed cast then gives null, whereas one on a
        // reference would throw.
        return dynamic_cast<const CardPileHoldSkillCondition*>(&condition) != nullptr;
    }
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override {
        // Asked from inside the effect, this shows the order of the two steps: a first firing sees
        // false because the base class books the card only after the effect has run.
        mBookedDuringEffect.push_back(HasHandled(condition.mSkillCard));
    }

    std::vector<bool> mBookedDuringEffect;
};

class HoldSkillTest : public ::testing::Test {
protected:
    // Runs after each test, also when an ASSERT ended it early, so exception state kept by
    // QVExceptionWorker is not carried into the next one.
    void TearDown() override { QVExceptionWorker::RestException(); }

    PalaceTest::FakeInstance mInstance{"Hold"};
    // The booked list holds plain pointers to these cards, so they are members of the fixture and
    // outlive the skills created in the test bodies.
    FakeCard mGuard{"Card_1", MakeRecord("VSGuardCard", CategoryName::MilitaryCat)};
    FakeCard mMaid{"Card_2", MakeRecord("VSMaidCard", CategoryName::PeopleCat)};
};

TEST_F(HoldSkillTest, FirstFiringForACardIsBookedAfterTheEffectAndOnlyOnce) {
    RecordingHoldSkill skill("VSProtectSkill", &mInstance);
    // Empties the set of components waiting for a render update, so the skill can be found there
    // later only because the firing put it there.
    mInstance.Registry().ExtractRenderUpdateComponentList();
    PalaceTest::LogLineCapture log;

    CardPileHoldSkillCondition onGuard(&mGuard);
    skill.HandleHoldSkill(onGuard);
    EXPECT_EQ(skill.GetHoldSkillHandledCardList(), std::vector<ICard*>{&mGuard});
    EXPECT_TRUE(mInstance.Registry().IsInRenderUpdateComponentDict("VSProtectSkill"));
    EXPECT_TRUE(log.Has("First time trigger hold skill for Card_1 VSGuardCard"));

    // The registry and the log are both emptied again, so that the checks after the second firing
    // judge that firing alone.
    mInstance.Registry().ExtractRenderUpdateComponentList();
    log.Clear();
    skill.HandleHoldSkill(onGuard);
    // The effect ran a second time for the same card, but the booking, the log line and the render
    // update belong to the first time only.
    EXPECT_EQ(skill.GetHoldSkillHandledCardList(), std::vector<ICard*>{&mGuard});
    EXPECT_FALSE(mInstance.Registry().IsInRenderUpdateComponentDict("VSProtectSkill"));
    EXPECT_FALSE(log.Has("First time trigger hold skill"));

    // First time is counted per card, not per skill. The maid is new although the skill has fired
    // twice already, so the three firings record false, true and false.
    CardPileHoldSkillCondition onMaid(&mMaid);
    skill.HandleHoldSkill(onMaid);
    EXPECT_EQ(skill.GetHoldSkillHandledCardList(), (std::vector<ICard*>{&mGuard, &mMaid}));
    // The effect of each first firing ran before its card was booked.
    EXPECT_EQ(skill.mBookedDuringEffect, (std::vector<bool>{false, true, false}));
}

TEST_F(HoldSkillTest, ActivationNeedsAHoldConditionTheSkillAccepts) {
    RecordingHoldSkill skill("VSProtectSkill", &mInstance);
    ConditionSet conditions;
    for (const SkillCondition* condition : conditions.All()) {
        // Conditions are compared by address: one object of the set has to be accepted and the
        // rest refused.
        const bool expected = condition == &conditions.mPileHold;
        EXPECT_EQ(skill.IsSkillActivated(condition), expected)
            << (condition ? condition->GetClassName() : "null");
    }
    // Asking fires nothing.
    EXPECT_TRUE(skill.GetHoldSkillHandledCardList().empty());
}

TEST(ClassicHoldTests, EachTestAcceptsOnlyItsOwnConditions) {
    ConditionSet c;
    struct Case {
        const char* mName;
        bool (*mTest)(const HoldSkillCondition&);
        // Lists every condition the function has to accept; one that is absent here has to be
        // refused.
        std::vector<const HoldSkillCondition*> mAccepted;
    };
    const std::vector<Case> cases = {
        {"exempt", &SkillUtil::IsExemptSkillActivated, {&c.mTarget}},
        // Both informer steps name the card's own category here, and the hand holds no other card of it,
        // so protect does not apply; the category cases follow below.
        {"protect", &SkillUtil::IsProtectSkillActivated, {}},
        {"shame", &SkillUtil::IsShameSkillActivated, {&c.mResult}},
        {"silent", &SkillUtil::IsSilentSkillActivated, {&c.mPresent}},
    };
    const std::vector<const HoldSkillCondition*> holdConditions = {
        &c.mPresent,      &c.mProcess,     &c.mTarget,   &c.mResult,
        &c.mAuditProcess, &c.mAuditResult, &c.mPileHold, &c.mPostEnter};
    for (const Case& test : cases) {
        for (const HoldSkillCondition* condition : holdConditions) {
            // The search by address turns the table into an expected answer for each pair, which
            // makes 4 functions times 8 conditions, or 32 checks. A function that accepts too much
            // fails just like one that accepts too little.
            const bool expected =
                std::find(test.mAccepted.begin(), test.mAccepted.end(), condition) != test.mAccepted.end();
            EXPECT_EQ(test.mTest(*condition), expected) << test.mName << " on " << condition->GetClassName();
        }
    }
}

TEST(ClassicHoldTests, ProtectAppliesToAnotherCategoryOrWhenTheHandHoldsAnotherCardOfIt) {
    FakeCard baron("Card_1", MakeRecord("BaronCard", CategoryName::OfficialCat));
    // The hand lists below contain the baron's own record as well, so the rule has to leave the
    // card itself out when it looks for another one of its category.
    const auto baronRecord = baron.mRecord;
    // A second record object of the same class. A comparison by address would take it for another
    // card, while the last case demands that copies of one class count as one.
    const auto secondBaron = MakeRecord("BaronCard", CategoryName::OfficialCat);
    const auto duke = MakeRecord("DukeCard", CategoryName::OfficialCat);
    const auto maid = MakeRecord("MaidCard", CategoryName::SlaveCat);
    struct Case {
        const char* mName;
        CategoryName mNamed;
        std::vector<const ClassicCardBaseInfo*> mHand;
        // Depends on the card and the hand alone, not on the category named, which is why it stays
        // true in the first case although protect applies there.
        bool mOnlyOfItsCategory;
        bool mApplies;
    };
    // Protect applies when the named category differs from the card's or when the hand holds
    // another class of that category. With RoyalCat named, the official baron is protected even as
    // the only official. With OfficialCat named he is not, unless the duke is in hand too.
    const std::vector<Case> cases = {
        {"another category is named", CategoryName::RoyalCat, {baronRecord.get(), maid.get()}, true, true},
        {"its category, and it is the hand's only card of it",
         CategoryName::OfficialCat,
         {baronRecord.get(), maid.get()},
         true,
         false},
        {"its category, with another class of it in hand",
         CategoryName::OfficialCat,
         {baronRecord.get(), duke.get()},
         false,
         true},
        {"two copies of one class are still the only card of the category",
         CategoryName::OfficialCat,
         {baronRecord.get(), secondBaron.get()},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The process step and the result step have to agree on each case; the null passed to the
        // second plays no part in the answer.
        EXPECT_EQ(SkillUtil::IsProtectSkillActivated(InformerProcessCondition(&baron, c.mNamed, c.mHand)),
                  c.mApplies);
        EXPECT_EQ(
            SkillUtil::IsProtectSkillActivated(InformerResultCondition(&baron, c.mNamed, c.mHand, nullptr)),
            c.mApplies);
        // Checking the helper by itself shows, when a case fails, whether the hand was judged
        // wrongly or the named category.
        EXPECT_EQ(SkillUtil::IsOnlyHandCardInTargetedCategory(&baron, c.mHand), c.mOnlyOfItsCategory);
    }
}

TEST(ClassicHoldTests, ExemptHoldsUntilAKingIsDiscarded) {
    ScopedLoader shipped(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR));
    LoadShippedCardTable();
    PalaceTest::FakeInstance instance("Exempt");
    DiscardedCardSet graveyard("GameplayManagerBase_ID_Exempt_DiscardedCardSet", &instance);
    FakeCard royalIcon("TempCard", MakeRecord("RoyalCat", CategoryName::RoyalCat));
    // The condition refers to the graveyard instead of taking a copy, so the same object can be
    // asked again after each discard.
    InformerTargetCardCondition condition(&royalIcon, nullptr, &graveyard);
    EXPECT_TRUE(SkillUtil::IsExemptSkillActivated(condition));

    CardBase* queen = MakeCard(&instance, "QueenCard", 1);
    ASSERT_NE(queen, nullptr);
    // The queen is the counterexample: a rule that only asked whether the graveyard holds a card
    // would already end the exemption here.
    graveyard.AddCardtoGraveyard(queen);
    EXPECT_TRUE(SkillUtil::IsExemptSkillActivated(condition));

    CardBase* king = MakeCard(&instance, "KingCard", 2);
    ASSERT_NE(king, nullptr);
    graveyard.AddCardtoGraveyard(king);
    EXPECT_FALSE(SkillUtil::IsExemptSkillActivated(condition));
    QVExceptionWorker::RestException();
}

TEST(ClassicHoldTests, CategoryIconsReachTheExemptSkillsOfTheirCategorysCards) {
    // The icons' placeholder records list no skills; the exempt rule reaches the category dialog through
    // the skills of the category's real Classic cards.
    ScopedLoader shipped(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR));
    LoadShippedCardTable();
    const std::vector<const ClassicSkillInfo*> royal =
        SkillUtil::GetCategoryHoldSkills(CategoryName::RoyalCat);
    // This has to be an ASSERT, since calling front on an empty vector is undefined.
    ASSERT_EQ(royal.size(), 1u);
    EXPECT_EQ(royal.front()->mPropertyID, "ExemptSkill");
    for (CategoryName other : {CategoryName::PeopleCat, CategoryName::SlaveCat, CategoryName::OfficialCat,
                               CategoryName::MilitaryCat}) {
        EXPECT_TRUE(SkillUtil::GetCategoryHoldSkills(other).empty()) << ToString(other);
    }
    EXPECT_TRUE(ClassicCardBaseInfo::GetCategoryCard(CategoryName::RoyalCat)->mSkillList.empty());
}

// Pile-move families, each with no phases of its own.
class SceneEnter : public VSSceneEnterSkill {
public:
    using VSSceneEnterSkill::VSSceneEnterSkill;
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard*) override { return nullptr; }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard*) override { return nullptr; }
};
class DiscardEnter : public VSDiscardPileEnterSkill {
public:
    using VSDiscardPileEnterSkill::VSDiscardPileEnterSkill;
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard*) override { return nullptr; }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard*) override { return nullptr; }
};
class Activate : public VSActivateSkill {
public:
    using VSActivateSkill::VSActivateSkill;
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard*) override { return nullptr; }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard*) override { return nullptr; }
};
class Reveal : public RevealSkill {
public:
    // The priority is assigned in the body because a member of the base class can't stand in a
    // derived class's initializer list. The test reads it back through GetPriority.
    Reveal(const std::string& id, IGameplayInstance* instance) : RevealSkill(id, instance) { mPriority = 1; }
    bool IsActive(IGameplayInstance*) override { return true; }
    ResultSetProperty GetResultSet(ICard*) override { return ResultSetProperty(0, 0, false); }
    std::string GetSkillExplain() override { return ""; }
};

TEST(SkillFamilyActivation, PileMoveSkillsFollowTheTargetPile) {
    PalaceTest::FakeInstance instance("PileMove");
    SceneEnter sceneEnter("VSHealSkill", &instance);
    DiscardEnter discardEnter("VSShameSkill", &instance);
    ConditionSet c;
    FakePile hand("HandCardPile_1001");
    // The scene is the source here and the hand the target. A skill that looked at the source pile
    // would accept this move by mistake.
    PileMoveSkillCondition toHand(&c.mScene, &hand, &c.mCard);

    EXPECT_TRUE(sceneEnter.IsSkillActivated(&c.mMoveToScene));
    EXPECT_FALSE(sceneEnter.IsSkillActivated(&c.mMoveToDiscard));
    EXPECT_FALSE(sceneEnter.IsSkillActivated(&toHand));
    // The flag is set on the scene that mMoveToScene already points to, so the very condition
    // accepted above is now refused. It stays set for the rest of the test.
    c.mScene.mIsSettlement = true;
    EXPECT_FALSE(sceneEnter.IsSkillActivated(&c.mMoveToScene)) << "a settled location runs no enter skill";

    EXPECT_TRUE(discardEnter.IsSkillActivated(&c.mMoveToDiscard));
    EXPECT_FALSE(discardEnter.IsSkillActivated(&c.mMoveToScene));
    EXPECT_FALSE(discardEnter.IsSkillActivated(&toHand));
    // The null entry requires that a missing condition is refused and not dereferenced.
    for (const SkillCondition* other :
         std::vector<const SkillCondition*>{&c.mPileHold, &c.mEndGame, nullptr}) {
        EXPECT_FALSE(sceneEnter.IsSkillActivated(other));
        EXPECT_FALSE(discardEnter.IsSkillActivated(other));
    }
}

TEST(SkillFamilyActivation, ActivateSkillsNeedAFreshlyPresentedCardAndRevealSkillsAlwaysApply) {
    ScopedLoader shipped(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR));
    LoadShippedCardTable();
    PalaceTest::FakeInstance instance("Activate");
    Activate activate("VSBeheadSkill", &instance);
    // The condition takes a VSCardBase, so the created card has to be cast. The shipped table must
    // be loaded by now for the card's record to be found.
    auto* card = dynamic_cast<VSCardBase*>(MakeCard(&instance, "VSGuardCard", 3));
    ASSERT_NE(card, nullptr);
    VSActivateSkillCondition condition(card);
    // Asked before and after the state is added, with nothing else changed, so FreshPresented
    // alone makes the difference.
    EXPECT_FALSE(activate.IsSkillActivated(&condition));
    card->AddCardState(CardState::FreshPresented, CardStateResetPoint::YourPresentCardPhaseStart, 0);
    EXPECT_TRUE(activate.IsSkillActivated(&condition));
    ConditionSet others;
    // Of the right kind but without a card, so the skill has to check for null before it reads any
    // state.
    EXPECT_FALSE(activate.IsSkillActivated(&others.mActivate)) << "no card";
    EXPECT_FALSE(activate.IsSkillActivated(&others.mMoveToScene));

    Reveal reveal("BackstageSkill", &instance);
    EXPECT_EQ(reveal.GetPriority(), 1);
    // The loop variable hides the condition declared above, and the skill is asked about each
    // entry of the set, including kinds that the other families refuse.
    for (const SkillCondition* condition : others.All()) {
        EXPECT_TRUE(reveal.IsSkillActivated(condition));
    }
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace SkillTest
