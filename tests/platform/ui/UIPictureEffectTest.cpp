/*
 * Steps a picture effect through its duration and checks that scale and opacity move evenly from
 * start to end values, with the finished list run once unless the effect loops.
 */
#include "platform/ui/UIPictureEffect.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

class UIPictureEffectTest : public UITest {};

TEST_F(UIPictureEffectTest, ScalesAndFadesOverItsDurationThenRunsItsFinishedList) {
    SceneObject* o = mRuntime.CreateObject("Boom");
    auto* effect = o->AddComponent<UIPictureEffect>();
    effect->mDuration = 1.0f;
    effect->mStartScale = 0.5f;
    effect->mEndScale = 1.5f;
    effect->mStartAlpha = 1.0f;
    effect->mEndAlpha = 0.0f;
    int finished = 0;
    effect->mOnFinished.Add([&] { ++finished; });
    mRuntime.Step(0.25); // Start, then the first quarter
    EXPECT_NEAR(effect->Progress(), 0.25f, 1e-4f);
    // A quarter of the way from 0.5 to 1.5 is 0.75, and from 1 down to 0 also 0.75.
    EXPECT_NEAR(effect->CurrentScale(), 0.75f, 1e-4f);
    EXPECT_NEAR(effect->mColor.a, 0.75f, 1e-4f);
    mRuntime.StepFrames(4, 0.25);
    // 1.25 s have passed in total, so the effect stops at its end values.
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(effect->mColor.a, 0.0f, 1e-4f);
    // Looping, it starts over and never finishes.
    effect->mLoop = true;
    effect->Play();
    mRuntime.StepFrames(5, 0.25);
    EXPECT_TRUE(effect->IsPlaying());
    // 1.25 s into a loop of 1 s is a quarter of the second round.
    EXPECT_NEAR(effect->Progress(), 0.25f, 1e-4f);
    EXPECT_EQ(finished, 1);
}
