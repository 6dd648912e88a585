/*
 * Checks how IntProperty and HP store a value, mark themselves for a render update, drop a
 * prediction and, for HP, report a change as a client action. The tests create properties in a
 * FakeInstance through KeyDictHandler, change them, and then look at the registry's marks and the
 * instance's queued actions. Creation leaves a mark of its own, and looking at marks or actions
 * here also takes them away, so a test clears what is pending before the step it judges.
 */
#include "engine/foundation/IntProperty.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/HPChangeAction.h"
#include "engine/actions/HighlightAction.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/GameplayManagerBase.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

class IntPropertyTest : public ::testing::Test {
protected:
    // Whether the property was marked since the last call.
    bool Marked(const std::string& id) {
        // The mark has to be read first, because the extraction below clears it.
        const bool marked = mInstance.Registry().IsInRenderUpdateComponentDict(id);
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return marked;
    }

    FakeInstance mInstance{"IntPropertyInstance"};
};

TEST_F(IntPropertyTest, ConstructionStoresTheValueWithoutPrediction) {
    IntProperty* zero = KeyDictHandler::Create<IntProperty>("TurnCount", &mInstance, 0);
    TP* tp = KeyDictHandler::Create<TP>("TP_1", &mInstance, 12);
    EXPECT_EQ(zero->GetValue(), 0);
    EXPECT_EQ(tp->GetValue(), 12);
    // A property without a prediction holds this sentinel, the largest 32-bit integer, so that one
    // number cannot serve as a real prediction.
    EXPECT_EQ(tp->GetPredictedValue(), IntProperty::INVALID_PRED_VALUE);
    EXPECT_EQ(IntProperty::INVALID_PRED_VALUE, 2147483647);
    EXPECT_FALSE(zero->GetIsStatic());
    EXPECT_TRUE(mInstance.Registry().IsInRenderUpdateComponentDict("TurnCount"));
    EXPECT_TRUE(mInstance.Registry().IsInRenderUpdateComponentDict("TP_1"));
}

TEST_F(IntPropertyTest, OnlyRealChangesMarkARenderUpdate) {
    IntProperty* value = KeyDictHandler::Create<IntProperty>("VP_1", &mInstance, 4);
    // Throws away the mark set by creation, which would otherwise hide whether the next call set
    // one.
    Marked("VP_1");

    value->StoreValue(4);
    EXPECT_FALSE(Marked("VP_1"));
    value->StoreValue(6);
    EXPECT_EQ(value->GetValue(), 6);
    EXPECT_TRUE(Marked("VP_1"));

    value->AddValue(0);
    EXPECT_FALSE(Marked("VP_1"));
    EXPECT_EQ(value->GetValue(), 6);
    value->AddValue(-2);
    EXPECT_EQ(value->GetValue(), 4);
    EXPECT_TRUE(Marked("VP_1"));

    IntProperty* other = KeyDictHandler::Create<IntProperty>("Other", &mInstance, 10);
    // This overload adds the other property's current value: 4 + 10 = 14.
    value->AddValue(*other);
    EXPECT_EQ(value->GetValue(), 14);
    EXPECT_TRUE(Marked("VP_1"));

    // There is no prediction to drop, so nothing changes and no mark is set.
    value->ResetPredict();
    EXPECT_FALSE(Marked("VP_1"));
}

TEST_F(IntPropertyTest, SetValueClearsAPredictionEvenWhenTheValueStays) {
    IntProperty* value = KeyDictHandler::Create<IntProperty>("TP_2", &mInstance, 5);
    value->Predict(8);
    EXPECT_EQ(value->GetPredictedValue(), 8);
    Marked("TP_2");
    value->Predict(8);
    EXPECT_FALSE(Marked("TP_2"));

    // The value is 5 before and after, so the mark expected below can come only from the
    // prediction going from 8 back to the sentinel.
    value->SetValue(5);
    EXPECT_EQ(value->GetPredictedValue(), IntProperty::INVALID_PRED_VALUE);
    EXPECT_TRUE(Marked("TP_2"));

    // StoreValue is the plain mValue setter: it leaves a prediction alone.
    value->SetPredictedValue(9);
    value->StoreValue(1);
    EXPECT_EQ(value->GetPredictedValue(), 9);
}

// One SetValue call on a new HP: the first two fields are the input, the others the expected
// outcome. Mark and report are separate because they follow different comparisons. From 0 to -2
// the requested value differs from the old one, so the change is reported, but the clamped value
// is 0 again, so there is no mark.
struct HPCase {
    int mStart;
    int mSet;
    int mStored;
    bool mMarked;
    bool mReported;
};

TEST_F(IntPropertyTest, HPClampsAtZeroAndReportsEveryChangeWithTheOldValue) {
    const std::vector<HPCase> cases = {
        {3, -5, 0, true, true},  // clamped
        {3, 3, 3, false, false}, // no change at all
        {0, -2, 0, false, true}, // clamped to the same value: nothing stored, still reported with 0
        {3, 7, 7, true, true},   {5, 0, 0, true, true},
    };
    int index = 0;
    for (const HPCase& c : cases) {
        // All cases share one instance, so each needs an ID of its own.
        const std::string id = "HP_" + std::to_string(index++);
        HP* hp = KeyDictHandler::Create<HP>(id, &mInstance, c.mStart);
        // Empties the actions and the mark left by creation, so that what is found below comes
        // from SetValue alone.
        mInstance.TakeClientActions();
        Marked(id);

        hp->SetValue(c.mSet);

        EXPECT_EQ(hp->GetValue(), c.mStored) << id;
        EXPECT_EQ(Marked(id), c.mMarked) << id;
        const auto actions = mInstance.TakeClientActions();
        if (!c.mReported) {
            EXPECT_TRUE(actions.empty()) << id;
            continue;
        }
        ASSERT_EQ(actions.size(), 1u) << id;
        // The cast gives null for any other kind of action, and the assertion then ends the test
        // before the fields are read.
        auto* change = dynamic_cast<Actions::HPChangeAction*>(actions[0].get());
        ASSERT_NE(change, nullptr) << id;
        EXPECT_EQ(change->mTargetID, id);
        // The action carries the value from before the change, not the requested or the clamped
        // one: 3 for the case that goes from 3 to -5.
        EXPECT_EQ(change->mOldValue, c.mStart) << id;
        // Local digestion only: nothing is sent.
        EXPECT_TRUE(mInstance.TakeServerActions().empty()) << id;
    }
}

TEST_F(IntPropertyTest, HPChangeClearsThePredictionButAnUnchangedValueKeepsIt) {
    HP* hp = KeyDictHandler::Create<HP>("HP_Pred", &mInstance, 4);
    hp->Predict(9);
    // Unlike IntProperty::SetValue, HP leaves the prediction alone when the requested value equals
    // the current one.
    hp->SetValue(4);
    EXPECT_EQ(hp->GetPredictedValue(), 9);
    hp->SetValue(-1);
    EXPECT_EQ(hp->GetPredictedValue(), IntProperty::INVALID_PRED_VALUE);
}

// A match manager that only records whether an immediate update was asked for.
class RecordingManager : public GameplayManagerBase {
public:
    using GameplayManagerBase::GameplayManagerBase;
    GameStatsComponentBase* InitGameStatsComponent() override { return nullptr; }
    bool IsCountDownStage() override { return false; }
    void MatchInit(const std::shared_ptr<Actions::MatchInitAction>&) override {}
    void UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>&) override {}
    // Reads and clears the flag in one step, so a call tells only of requests made since the one
    // before.
    bool TakeImmediateUpdate() { return mImmediateUpdate.exchange(false); }
};

TEST_F(IntPropertyTest, HPChangeIsDigestedInTheSameFrame) {
    RecordingManager* manager = KeyDictHandler::Create<RecordingManager>("TestGameplayManager", &mInstance);
    mInstance.SetGameplayManager(manager);
    HP* hp = KeyDictHandler::Create<HP>("HP_Frame", &mInstance, 6);

    hp->SetValue(6);
    EXPECT_FALSE(manager->TakeImmediateUpdate());
    // Only a real change asks the manager for an immediate update; the equal value above did not.
    hp->SetValue(2);
    EXPECT_TRUE(manager->TakeImmediateUpdate());
    // Detaches the manager, so that the fixture is torn down without it.
    mInstance.SetGameplayManager(nullptr);
}

TEST_F(IntPropertyTest, HPLogsTheActionsItHandles) {
    HP* hp = KeyDictHandler::Create<HP>("HP_P1", &mInstance, 10);
    LogLineCapture log;
    auto highlight = std::make_shared<Actions::HighlightAction>("HP_P1", &mInstance);
    highlight->Init(true);
    // The action is sent by ID through the registry, so this covers the lookup as well as the
    // handling, which must both log the action and switch the highlight on.
    mInstance.Registry().HandleAction("HP_P1", highlight);
    EXPECT_TRUE(log.Has("HPProperty Handle Action: HighlightAction"));
    EXPECT_TRUE(hp->GetIsHighlighted());
}

TEST_F(IntPropertyTest, ValueIsPublishedToScripts) {
    IntProperty* value = KeyDictHandler::Create<IntProperty>("VP_9", &mInstance, 2);
    const auto* getter = value->GetAttributeTable().FindGetter("mValue");
    ASSERT_NE(getter, nullptr);
    // The table's entries are not bound to an object: the property is passed in as the first
    // argument, for the getter here and for the setter below.
    EXPECT_EQ((*getter)(*value), QVArg(2));
    const auto* setter = value->GetAttributeTable().FindSetter("mValue");
    ASSERT_NE(setter, nullptr);
    (*setter)(*value, QVArg(5));
    EXPECT_EQ(value->GetValue(), 5);
}

} // namespace
