/*
 * Drives a Runtime by hand with Step, StepFrames and Run, and checks what each frame does to the
 * clock, the posted work, the frame hooks and the quit request. Each test builds its own Runtime,
 * so frame counts, hooks and queued work start empty. Where times are checked, the length of a
 * frame is passed in, so the expected values are exact and do not depend on the speed of the
 * machine.
 */
#include "platform/core/Runtime.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Platform::Runtime;

TEST(FrameLoopTest, TheSteppedClockMovesGameAndRealTimeAndCountsFrames) {
    Runtime rt;
    EXPECT_EQ(rt.Clock().FrameCount(), 0);
    rt.StepFrames(3, 0.5);
    EXPECT_EQ(rt.Clock().FrameCount(), 3);
    EXPECT_DOUBLE_EQ(rt.Clock().RealTime(), 1.5);
    EXPECT_DOUBLE_EQ(rt.Clock().Time(), 1.5);
    rt.Clock().SetTimeScale(-4.0);
    EXPECT_DOUBLE_EQ(rt.Clock().TimeScale(), 0.0) << "a negative time scale counts as 0";
    rt.Clock().SetTimeScale(0.5);
    // At scale 0.5 a step of 1.0 adds 0.5 to game time (1.5 to 2.0) and the full 1.0 to real time
    // (1.5 to 2.5).
    rt.Step(1.0);
    EXPECT_DOUBLE_EQ(rt.Clock().DeltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(rt.Clock().UnscaledDeltaTime(), 1.0);
    EXPECT_DOUBLE_EQ(rt.Clock().Time(), 2.0);
    EXPECT_DOUBLE_EQ(rt.Clock().RealTime(), 2.5);
}

TEST(FrameLoopTest, PostedWorkRunsInALaterFrameAndAThrowingItemDoesNotStopTheRest) {
    Runtime rt;
    std::vector<std::string> reports;
    rt.Errors().SetHook([&](const Platform::ErrorReport& r) { reports.push_back(r.mWhere + ": " + r.mMessage); });
    std::vector<std::string> ran;
    rt.Post([&] {
        ran.push_back("first");
        // Posted while draining: waits for the next frame, even when due "now".
        rt.Post([&] { ran.push_back("posted by first"); });
    });
    rt.Post([] { throw std::runtime_error("bad item"); });
    // The count starts at the post: the first two steps leave this item waiting and the third runs
    // it.
    rt.PostAfterFrames(3, [&] { ran.push_back("third frame"); });
    rt.Post([&] { ran.push_back("last"); });
    EXPECT_TRUE(ran.empty()) << "never inside the call";
    rt.Step(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(reports, (std::vector<std::string>{"posted work: bad item"}));
    rt.Step(0.1);
    EXPECT_EQ(ran.back(), "posted by first");
    rt.Step(0.1);
    EXPECT_EQ(ran.back(), "third frame");
}

TEST(FrameLoopTest, RunStopsAtTheFrameLimitOrWhenAskedToQuit) {
    Runtime rt;
    rt.Clock().SetTargetFrameRate(0);
    EXPECT_EQ(rt.Run(5), 5);
    EXPECT_EQ(rt.Clock().FrameCount(), 5);
    int frames = 0;
    rt.AddFrameHook(Platform::FramePhase::EndFrame, [&] {
        if (++frames == 3) rt.Quit();
    });
    // Run returns the frames of this call, not the clock's total, which already stood at 5 when it
    // began.
    EXPECT_EQ(rt.Run(), 3);
}

TEST(FrameLoopTest, HooksRunInTheirPhasesAndTheTreeDumpShowsTheObjects) {
    Runtime rt;
    std::vector<std::string> order;
    int begin = rt.AddFrameHook(Platform::FramePhase::BeginFrame, [&] { order.push_back("begin"); });
    // Registered before the render hook but expected after it: the phase decides the order, not
    // the registration.
    rt.AddFrameHook(Platform::FramePhase::EndFrame, [&] { order.push_back("end"); });
    rt.AddFrameHook(Platform::FramePhase::Render, [&] { order.push_back("render"); });
    rt.Step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "render", "end"}));
    rt.RemoveFrameHook(begin);
    order.clear();
    rt.Step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"render", "end"}));

    auto* canvas = rt.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->CreateChild("Hidden")->SetActive(false);
    rt.CreateObject("Kept")->DontDestroyOnLoad();
    EXPECT_EQ(rt.DumpTree(), "Canvas #UI\n  Hidden [inactive]\nKept [kept]\n");
}

TEST(FrameLoopTest, CurrentNamesTheNewestLiveRuntime) {
    Runtime outer;
    EXPECT_EQ(Runtime::Current(), &outer);
    {
        // The inner runtime hides the outer one only while it lives; its destruction at the end of
        // the scope makes the outer one current again.
        Runtime inner;
        EXPECT_EQ(Runtime::Current(), &inner);
    }
    EXPECT_EQ(Runtime::Current(), &outer);
}

} // namespace
