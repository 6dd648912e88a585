/*
 * Steps tweens through a runtime clock in fixed 0.1 s steps and reads back what they wrote to
 * positions, scales, rotations and colours. Most cases use Move, which makes an object travel from
 * x 0 to 100, so with a duration of 1 s each step is worth 10 units and the expected value is the
 * step count times ten. The tweens start on the first step without a play call, unless a test
 * disables them first. Each test gets its own runtime from the fixture, so object names need to be
 * unique only within a test.
 */
#include "platform/ui/UITweener.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

// Tweens stepped 0.1 s at a time. Values are sampled after each step.
class UITweenerTest : public UITest {
protected:
    // The fields are set after the component is attached but before any step, so the first step
    // already sees them. The name is the key X uses later to find the object.
    TweenPosition* Move(const std::string& name, float duration, UITweenStyle style = UITweenStyle::Once) {
        SceneObject* o = mRuntime.CreateObject(name);
        auto* t = o->AddComponent<TweenPosition>();
        t->mFrom = Vec3{0, 0, 0};
        t->mTo = Vec3{100, 0, 0};
        t->mDuration = duration;
        t->mStyle = style;
        return t;
    }
    // Find's result is used unchecked, so the name must belong to an object that Move created.
    float X(const std::string& name) { return mRuntime.Find(name)->LocalPosition().x; }
    // Makes n separate steps rather than one long one, so delays, turns and ends are crossed frame
    // by frame.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            mRuntime.Step(0.1);
        }
    }
};

TEST_F(UITweenerTest, ForwardThenBackwardWithTheFinishedListEachTime) {
    TweenPosition* t = Move("A", 1.0f);
    int finished = 0;
    t->mOnFinished.Add([&] { ++finished; });
    Step(3);
    EXPECT_NEAR(X("A"), 30.0f, 1e-3f);
    EXPECT_NEAR(t->Factor(), 0.3f, 1e-5f);
    // Three and seven steps add up to the 1 s duration, so the tween ends here: it calls the
    // finished list once and disables itself.
    Step(7);
    EXPECT_NEAR(X("A"), 100.0f, 1e-3f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t->Enabled());
    Step(2); // stays at the end
    EXPECT_NEAR(X("A"), 100.0f, 1e-3f);
    t->PlayReverse();
    // PlayReverse woke the disabled tween, and four steps take it from 100 down to 60.
    Step(4);
    EXPECT_NEAR(X("A"), 60.0f, 1e-3f);
    t->PlayForward(); // turns around where it is
    Step(1);
    EXPECT_NEAR(X("A"), 70.0f, 1e-3f);
    t->PlayReverse();
    // Seven steps would reach 0 from 70. The other thirteen show that the value stays there and
    // that the finished list is not called again.
    Step(20);
    EXPECT_NEAR(X("A"), 0.0f, 1e-3f);
    EXPECT_EQ(finished, 2);
}

TEST_F(UITweenerTest, ResetGoesBackToTheStartAndTheDelayCountsAgain) {
    TweenPosition* t = Move("A", 1.0f);
    t->mDelay = 0.25f;
    Step(2);
    EXPECT_NEAR(X("A"), 0.0f, 1e-3f); // still in the delay
    Step(1);
    EXPECT_NEAR(X("A"), 5.0f, 1e-3f); // only the 0.05 s after the delay counted
    // 0.05 s had counted before, and 0.5 s more gives 0.55 of the way.
    Step(5);
    EXPECT_NEAR(X("A"), 55.0f, 1e-3f);
    // The reset writes the start position at once, without waiting for a step. The delay runs
    // again too: 0.3 s less 0.25 s leaves 0.05 s, so x is 5 afterwards.
    t->ResetToBeginning();
    EXPECT_NEAR(X("A"), 0.0f, 1e-3f);
    Step(3);
    EXPECT_NEAR(X("A"), 5.0f, 1e-3f);
    // Backwards, the beginning is the end.
    t->PlayReverse();
    t->ResetToBeginning();
    EXPECT_NEAR(X("A"), 100.0f, 1e-3f);
}

TEST_F(UITweenerTest, LoopAndPingPong) {
    TweenPosition* loop = Move("Loop", 1.0f, UITweenStyle::Loop);
    TweenPosition* ping = Move("Ping", 1.0f, UITweenStyle::PingPong);
    Step(13);
    // 1.3 s wraps round to 0.3 s of the second pass.
    EXPECT_NEAR(X("Loop"), 30.0f, 1e-2f);
    EXPECT_NEAR(X("Ping"), 70.0f, 1e-2f); // up for 1 s, down for 0.3 s
    EXPECT_FALSE(ping->Forwards());
    Step(8);
    EXPECT_NEAR(X("Ping"), 10.0f, 1e-2f); // at 2.1 s: on its way up again
    EXPECT_TRUE(ping->Forwards());
    EXPECT_TRUE(loop->Enabled());
}

TEST_F(UITweenerTest, EasingShapesTheValueButNotTheFactor) {
    TweenPosition* t = Move("A", 1.0f);
    t->mEase = UIEase::EaseIn;
    Step(5);
    EXPECT_NEAR(t->Factor(), 0.5f, 1e-5f);
    // At half time the eased value is 0.25 of the 100 units, where a linear tween would be at 50.
    EXPECT_NEAR(X("A"), 25.0f, 1e-3f);
    EXPECT_NEAR(Ease(UIEase::EaseOut, 0.5f), 0.75f, 1e-6f);
    // The bounce curves must still hit 0 and 1 at their ends, or a tween would stop short of its
    // target.
    EXPECT_NEAR(Ease(UIEase::BounceOut, 1.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(Ease(UIEase::BounceIn, 0.0f), 0.0f, 1e-4f);
}

TEST_F(UITweenerTest, GroupsPlayTogetherAndOthersStay) {
    SceneObject* card = mRuntime.CreateObject("Card");
    card->AddComponent<UISprite>();
    auto* lift = card->AddComponent<TweenPosition>();
    // The start and duration keep their defaults. The 25 expected after five steps needs them to
    // be zero and 1 s.
    lift->mTo = Vec3{0, 50, 0};
    lift->mGroup = 1;
    auto* grow = card->AddComponent<TweenScale>();
    grow->mFrom = Vec3{1, 1, 1};
    grow->mTo = Vec3{2, 2, 1};
    grow->mGroup = 1;
    auto* fade = card->AddComponent<TweenAlpha>();
    fade->mFrom = 1;
    fade->mTo = 0;
    fade->mGroup = 4;
    // All three are switched off first, so that only PlayGroup can start them and a change in the
    // alpha would reveal that the wrong group ran.
    for (UITweener* t : {static_cast<UITweener*>(lift), static_cast<UITweener*>(grow), static_cast<UITweener*>(fade)}) {
        t->SetEnabled(false);
    }
    EXPECT_EQ(UITweener::TweensOf(*card, 1).size(), 2u);
    UITweener::PlayGroup(*card, 1, true);
    Step(5);
    EXPECT_NEAR(card->LocalPosition().y, 25.0f, 1e-3f);
    EXPECT_NEAR(card->LocalScale().x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(card->GetComponent<UISprite>()->mColor.a, 1.0f);
    // Backwards with a reset: from the end (the beginning of a backward play) down to the start.
    UITweener::PlayGroup(*card, 1, false, true);
    // Without the reset the backward play would start from the 25 reached above.
    EXPECT_NEAR(card->LocalPosition().y, 50.0f, 1e-3f);
    Step(1);
    EXPECT_NEAR(card->LocalPosition().y, 45.0f, 1e-3f);
    // At 5 units a step, nine steps lead from 45 to 0, and the tenth runs past the end.
    Step(10);
    EXPECT_NEAR(card->LocalPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(card->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_FALSE(lift->Enabled());
    UITweener::PlayGroup(*card, 4, true);
    Step(5);
    EXPECT_NEAR(card->GetComponent<UISprite>()->mColor.a, 0.5f, 1e-4f);
}

TEST_F(UITweenerTest, GameTimeStopsAtTimeScaleZeroRealTimeGoesOn) {
    TweenPosition* game = Move("Game", 1.0f);
    TweenPosition* real = Move("Real", 1.0f);
    real->mIgnoreTimeScale = true;
    (void)game;
    mRuntime.Clock().SetTimeScale(0.0);
    Step(4);
    EXPECT_NEAR(X("Game"), 0.0f, 1e-3f);
    EXPECT_NEAR(X("Real"), 40.0f, 1e-3f);
    mRuntime.Clock().SetTimeScale(1.0);
}

TEST_F(UITweenerTest, RotationColourAndAlphaTweens) {
    SceneObject* o = mRuntime.CreateObject("O");
    auto* sprite = o->AddComponent<UISprite>();
    auto* turn = o->AddComponent<TweenRotation>();
    turn->mTo = 90;
    auto* colour = o->AddComponent<TweenColor>();
    colour->mFrom = Gfx::Color{1, 0, 0, 1};
    colour->mTo = Gfx::Color{0, 0, 1, 1};
    Step(5);
    EXPECT_NEAR(o->LocalRotation(), 45.0f, 1e-3f);
    EXPECT_NEAR(sprite->mColor.r, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->mColor.b, 0.5f, 1e-4f);
    // Alpha on an object without a widget fades its panel.
    SceneObject* layer = mRuntime.CreateObject("Layer");
    auto* panel = layer->AddComponent<UIPanel>();
    auto* fade = layer->AddComponent<TweenAlpha>();
    fade->mFrom = 1;
    fade->mTo = 0;
    fade->mDuration = 0.5f;
    // One step is a fifth of the 0.5 s duration, so the alpha falls from 1 to 0.8.
    Step(1);
    EXPECT_NEAR(panel->mAlpha, 0.8f, 1e-4f);
}
