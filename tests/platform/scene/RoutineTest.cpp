/*
 * Drives coroutine routines through a Runtime that is stepped by hand, and checks when each kind
 * of wait resumes and how a routine ends: by finishing, throwing, being stopped or losing its
 * owner. The coroutines near the top are small scripts that report through a log, counter or flag
 * passed by reference; the tests start them on a Host component and then advance frames. Host can
 * write its own Update and LateUpdate to the same log, which shows where in the frame a resume
 * falls. Time advances by the length given to Step, so no test sleeps.
 */
#include "platform/scene/Routine.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Runtime.h"

namespace {

using Platform::Component;
using Platform::Routine;
using Platform::RoutineHandle;
using Platform::Runtime;
using Steps = std::vector<std::string>;

// A component that the tests start routines on; it notes its own Update and LateUpdate.
class Host : public Component {
public:
    // Null by default, so a Host stays silent where frame order is not looked at. The log belongs
    // to the test and must live until the last Step.
    Steps* mLog = nullptr;

protected:
    void Update() override {
        if (mLog) mLog->push_back("Update");
    }
    void LateUpdate() override {
        if (mLog) mLog->push_back("LateUpdate");
    }
};

// Counts its own destruction, so a test can see that a routine's frame (and its locals) went away.
struct Sentinel {
    explicit Sentinel(int& counter) : mCounter(counter) {}
    ~Sentinel() { ++mCounter; }
    int& mCounter;
};

// Routines take what they use as parameters: those live in the coroutine frame, while a lambda's
// captures would die with the lambda.
Routine NoteAfterNextFrame(Steps& log, int& stage) {
    // Set before the first wait, so a test can tell that StartRoutine itself ran the body this
    // far, without a Step.
    stage = 1;
    co_await Platform::NextFrame{};
    log.push_back("resumed");
    stage = 2;
}

Routine NoteAtFrameEnds(Steps& log) {
    co_await Platform::FrameEnd{};
    log.push_back("frame end");
    // This wait begins during a frame end and must be met by the next frame's end, not by the
    // current one again.
    co_await Platform::FrameEnd{};
    log.push_back("next frame end");
}

Routine SetAfterGameSeconds(double seconds, bool& done) {
    co_await Platform::WaitSeconds{seconds};
    done = true;
}

Routine SetAfterRealSeconds(double seconds, bool& done) {
    co_await Platform::WaitRealSeconds{seconds};
    done = true;
}

Routine CountFrames(int& resumes, int& destroyed) {
    // The loop below has no exit, so this local goes away only when the suspended frame is
    // destroyed from outside, and the counter shows that.
    Sentinel local(destroyed);
    while (true) {
        co_await Platform::NextFrame{};
        ++resumes;
    }
}

Routine CountRealTicks(int& resumes) {
    while (true) {
        // Shorter than the 0.1 s frames of the test, yet one Step gives one resume: the new wait
        // begun after it is not met in the same frame.
        co_await Platform::WaitRealSeconds{0.05};
        ++resumes;
    }
}

Routine ThrowNextFrame() {
    co_await Platform::NextFrame{};
    throw std::runtime_error("routine failed");
}

Routine Inner(Steps& steps) {
    steps.push_back("inner start");
    co_await Platform::NextFrame{};
    steps.push_back("inner end");
}

// Inner runs to its own first wait within Outer's first run, and Outer goes on once Inner has
// ended. ready is a reference, so the condition sees the test change its variable later.
Routine Outer(Steps& steps, const bool& ready) {
    co_await Inner(steps);
    steps.push_back("after inner");
    co_await Platform::WaitUntil{[&ready] { return ready; }};
    steps.push_back("ready");
}

// The handle is taken by value, so the coroutine frame holds its own copy for as long as it waits.
Routine AwaitHandle(RoutineHandle handle, Steps& steps) {
    co_await handle;
    steps.push_back("waiter ended");
}

Routine SetWhenDone(RoutineHandle handle, bool& done) {
    co_await handle;
    done = true;
}

Routine StopsItself(Host& host, int& resumes, int& destroyed) {
    Sentinel local(destroyed);
    co_await Platform::NextFrame{};
    ++resumes;
    // This stops the very routine that is running. It carries on to the next co_await and is
    // destroyed there, so the second ++resumes is not reached.
    host.StopAllRoutines();
    co_await Platform::NextFrame{};
    ++resumes;
}

Routine WaitOnThrowingCondition(int& calls, bool& after) {
    co_await Platform::WaitUntil{[&calls] {
        // The first call comes as the wait begins and returns false, which leaves the routine
        // suspended; the throw then comes from a later check, outside StartRoutine.
        if (++calls == 2) throw std::runtime_error("condition failed");
        return false;
    }};
    after = true;
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt.Errors().SetHook([this](const Platform::ErrorReport& r) { reports.push_back(r); });
        host = rt.CreateObject("Host")->AddComponent<Host>();
    }
    // Declared before the runtime: routines still running when the runtime goes may touch them.
    int loopResumes = 0;
    int loopLocalsDestroyed = 0;
    std::vector<Platform::ErrorReport> reports;
    // Members are destroyed in reverse order, so the runtime goes first, and the Sentinel of a
    // routine still suspended can count into loopLocalsDestroyed.
    Runtime rt;
    // Belongs to the object in the runtime, so do not use it after a test has destroyed that
    // object and stepped.
    Host* host = nullptr;
};

TEST_F(RoutineTest, ARoutineRunsAtOnceToItsFirstWaitAndNextFrameResumesAfterUpdate) {
    Steps log;
    host->mLog = &log;
    int stage = 0;
    host->StartRoutine(NoteAfterNextFrame(log, stage));
    EXPECT_EQ(stage, 1);
    rt.Step(0.1);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(log, (Steps{"Update", "resumed", "LateUpdate"}));
}

// Starts a routine from inside its Update, once.
class Starter : public Component {
public:
    std::function<void()> mOnUpdate;

protected:
    void Update() override {
        // The exchange empties mOnUpdate before the call, so the function runs once although
        // Update comes every frame.
        if (mOnUpdate) std::exchange(mOnUpdate, nullptr)();
    }
};

TEST_F(RoutineTest, FrameEndResumesAfterLateUpdateAndTheRenderHooksOfTheSameFrame) {
    Steps log;
    host->mLog = &log;
    rt.AddFrameHook(Platform::FramePhase::Render, [&] { log.push_back("Render"); });
    auto* starter = rt.CreateObject("Starter")->AddComponent<Starter>();
    // Started from inside Update, the routine is already waiting when this frame ends, so the same
    // frame resumes it.
    starter->mOnUpdate = [&] { host->StartRoutine(NoteAtFrameEnds(log)); };
    rt.Step(0.1);
    EXPECT_EQ(log, (Steps{"Update", "LateUpdate", "Render", "frame end"}));
    log.clear();
    rt.Step(0.1);
    EXPECT_EQ(log, (Steps{"Update", "LateUpdate", "Render", "next frame end"}));
}

TEST_F(RoutineTest, AtTimeScaleZeroAGameTimeWaitStaysAndARealTimeWaitResumes) {
    bool gameDone = false;
    bool realDone = false;
    host->StartRoutine(SetAfterGameSeconds(1.0, gameDone));
    host->StartRoutine(SetAfterRealSeconds(1.0, realDone));
    rt.Clock().SetTimeScale(0.0);
    // Nine frames make 0.9 s and the tenth reaches 1 s. Ten times 0.1 added up in doubles is
    // slightly below 1.0, and the wait must still end in the tenth frame.
    rt.StepFrames(9, 0.1);
    EXPECT_FALSE(realDone);
    rt.Step(0.1);
    EXPECT_TRUE(realDone) << "ten frames of 0.1 s of real time end a 1 s real-time wait";
    rt.StepFrames(100, 0.1);
    EXPECT_FALSE(gameDone) << "game time stands still at time scale 0";
    EXPECT_DOUBLE_EQ(rt.Clock().Time(), 0.0);

    // The 110 frames at scale 0 added nothing. Now a frame counts 0.1 * 2 = 0.2 s, so four give
    // 0.8 s and the fifth completes 1 s.
    rt.Clock().SetTimeScale(2.0);
    rt.StepFrames(4, 0.1);
    EXPECT_FALSE(gameDone);
    rt.Step(0.1);
    EXPECT_TRUE(gameDone) << "at time scale 2 five frames of 0.1 s make 1 s of game time";
}

TEST_F(RoutineTest, ADestroyedOwnerEndsItsRoutinesAndTheirLocalsAreDestroyed) {
    int destroyed = 0;
    int resumes = 0;
    RoutineHandle handle = host->StartRoutine(CountFrames(resumes, destroyed));
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(resumes, 3);
    EXPECT_TRUE(handle.Running());

    host->Object().Destroy();
    rt.Step(0.1);
    EXPECT_EQ(resumes, 3) << "a routine of an object marked for destruction is not resumed";
    EXPECT_EQ(destroyed, 1);
    // The handle may still be asked after its routine is gone.
    EXPECT_FALSE(handle.Running());
    EXPECT_EQ(rt.Routines().Count(), 0u);
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(resumes, 3);
}

TEST_F(RoutineTest, ARoutineOfAChildEndsWhenItsParentIsDestroyed) {
    auto* childHost = host->Object().CreateChild("Child")->AddComponent<Host>();
    int resumes = 0;
    childHost->StartRoutine(CountRealTicks(resumes));
    rt.Step(0.1);
    EXPECT_EQ(resumes, 1);
    // Only the parent is destroyed here; the child's routine has to end because of what happens
    // above its owner.
    host->Object().Destroy();
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(rt.Find("Host"), nullptr);
    EXPECT_EQ(rt.Routines().Count(), 0u);
}

TEST_F(RoutineTest, AThrowingRoutineIsReportedNamingTheObjectAndTheNextFrameRuns) {
    host->StartRoutine(ThrowNextFrame());
    // Still running when the test ends, so it counts into fixture members; locals of this test
    // would be gone before the runtime destroys the routine.
    host->StartRoutine(CountFrames(loopResumes, loopLocalsDestroyed));
    rt.Step(0.1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mObjectPath, "Host");
    EXPECT_EQ(reports[0].mWhere, "routine");
    EXPECT_EQ(reports[0].mMessage, "routine failed");
    Steps log;
    host->mLog = &log;
    rt.Step(0.1);
    EXPECT_EQ(log, (Steps{"Update", "LateUpdate"}));
    // One resume for each of the two Steps: the throw in the first frame did not hold back the
    // routine started after it.
    EXPECT_EQ(loopResumes, 2);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(RoutineTest, NestedRoutinesConditionsAndAwaitedHandles) {
    bool ready = false;
    Steps steps;
    RoutineHandle outer = host->StartRoutine(Outer(steps, ready));
    host->StartRoutine(AwaitHandle(outer, steps));
    EXPECT_EQ(steps, (Steps{"inner start"}));
    // However many frames pass, Outer stays at its condition while ready is false, and the routine
    // awaiting its handle stays with it.
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(steps, (Steps{"inner start", "inner end", "after inner"}));
    ready = true;
    // Two frames, so the test leaves open whether the waiter goes on in the frame that ends Outer
    // or in the one after.
    rt.StepFrames(2, 0.1);
    EXPECT_EQ(steps, (Steps{"inner start", "inner end", "after inner", "ready", "waiter ended"}));
}

TEST_F(RoutineTest, AStoppedRoutineIsNeverResumedAndItsWaiterGoesOn) {
    int destroyed = 0;
    int resumes = 0;
    bool waiterDone = false;
    RoutineHandle loop = host->StartRoutine(CountFrames(resumes, destroyed));
    host->StartRoutine(SetWhenDone(loop, waiterDone));
    rt.Step(0.1);
    host->StopRoutine(loop);
    EXPECT_EQ(destroyed, 1) << "a routine that is not running is destroyed at once";
    rt.Step(0.1);
    EXPECT_EQ(resumes, 1);
    // For a waiter a stopped routine counts as ended, just like one that finished.
    EXPECT_TRUE(waiterDone);
    EXPECT_EQ(rt.Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineThatStopsItselfEndsAfterItSuspends) {
    int destroyed = 0;
    int resumes = 0;
    host->StartRoutine(StopsItself(*host, resumes, destroyed));
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, AConditionThatThrowsEndsItsRoutineWithAReport) {
    int calls = 0;
    bool after = false;
    RoutineHandle handle = host->StartRoutine(WaitOnThrowingCondition(calls, after));
    EXPECT_TRUE(handle.Running());
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(calls, 2) << "checked at the start and once more; the routine then ended";
    EXPECT_FALSE(after);
    EXPECT_FALSE(handle.Running());
    ASSERT_EQ(reports.size(), 1u);
    // A throw from the condition has its own label; one from a routine's body is reported as
    // "routine".
    EXPECT_EQ(reports[0].mWhere, "routine condition");
    EXPECT_EQ(reports[0].mObjectPath, "Host");
}

} // namespace
