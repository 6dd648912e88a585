/*
 * Checks how changed components travel from the instance to the screen or the log. A component
 * marks itself with NeedsRenderUpdate, the key dictionary collects the marks in order, and
 * RenderUpdate takes out the whole set and passes each entry on, so a mark is used up by one pass.
 * The fixture starts no engine thread and its tests call RenderUpdate directly, which makes the
 * order of draws predictable. A separate test runs the engine alongside the render pass to check
 * that the two exclude each other.
 */
#include "engine/match/StreamUpdate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/UIDictionary.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;
using PalaceTest::ProbeComponent;

namespace {

// The screen's binding as the render pass sees it: it records what it is asked to redraw, and the views
// named in mFailing throw.
class RecordingUIDictionary : public UIDictionary {
public:
    bool IsGameplayUIInitFinish() const override { return mInitFinished; }
    // The hook runs first and the id is recorded before the throw, so a failing view still appears
    // in mApplied and the tests can see that it was tried.
    void ApplyChangesToUIComponent(const std::string& propertyID) override {
        if (mOnApply) {
            mOnApply(propertyID);
        }
        mApplied.push_back(propertyID);
        if (mFailing.count(propertyID) != 0) {
            throw std::runtime_error("view of " + propertyID + " broke");
        }
    }

    bool mInitFinished = true;
    std::set<std::string> mFailing;
    std::vector<std::string> mApplied;
    std::function<void(const std::string&)> mOnApply;
};

class StreamUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        PalaceTest::HeadlessOptions options;
        options.mID = "Table";
        options.mStartThread = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        // The instance's own components start marked; the tests begin from an empty set.
        mInstance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
        // Creating a component marks it as changed, so each test starts with A and B pending, in
        // that order.
        mA = KeyDictHandler::Create<ProbeComponent>("A", mInstance.get());
        mB = KeyDictHandler::Create<ProbeComponent>("B", mInstance.get());
        // Clears any exception left pending earlier, so that what a test peeks at comes from its
        // own render pass.
        QVExceptionWorker::RestException();
    }
    void TearDown() override {
        QVExceptionWorker::RestException();
        InstanceManager::DeleteGPInstance();
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    ProbeComponent* mA = nullptr;
    ProbeComponent* mB = nullptr;
    RecordingUIDictionary mBinding;
};

} // namespace

TEST_F(StreamUpdateTest, EachChangedComponentIsAppliedOnceInTheOrderItAsked) {
    mB->NeedsRenderUpdate();
    mA->NeedsRenderUpdate();
    mB->NeedsRenderUpdate();
    StreamUpdateNimboUI stream(mBinding);
    PalaceTest::LogLines log;
    stream.RenderUpdate(mInstance.get());
    // A and B asked on construction already; B's later asks do not add another entry.
    EXPECT_EQ(mBinding.mApplied, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(log.Has({"[Table][DEBUG]", "[Nimbo UI] Property Update: A"}));

    // The list is emptied so that the second pass shows only what it draws itself, which must be
    // nothing.
    mBinding.mApplied.clear();
    stream.RenderUpdate(mInstance.get());
    EXPECT_TRUE(mBinding.mApplied.empty());
}

TEST_F(StreamUpdateTest, UpdatesBeforeTheScreenIsReadyAreDroppedUntilTheComponentAsksAgain) {
    mBinding.mInitFinished = false;
    StreamUpdateNimboUI stream(mBinding);
    stream.RenderUpdate(mInstance.get());
    EXPECT_TRUE(mBinding.mApplied.empty());
    // The pass takes the marks out even though it draws nothing, so they do not pile up while the
    // screen is loading.
    EXPECT_EQ(mInstance->GetKeyDictHandler()->RenderUpdateComponentCount(), 0u);

    mBinding.mInitFinished = true;
    stream.RenderUpdate(mInstance.get());
    EXPECT_TRUE(mBinding.mApplied.empty());
    mB->NeedsRenderUpdate();
    stream.RenderUpdate(mInstance.get());
    // Only B asked again, so A stays undrawn although its first update was dropped as well.
    EXPECT_EQ(mBinding.mApplied, (std::vector<std::string>{"B"}));
}

TEST_F(StreamUpdateTest, AFailingViewIsReportedAndTheOthersAreStillDrawn) {
    // A comes first in the order, so B is drawn only if the pass goes on after the exception.
    mBinding.mFailing = {"A"};
    StreamUpdateNimboUI stream(mBinding);
    PalaceTest::LogLines log;
    stream.RenderUpdate(mInstance.get());
    EXPECT_EQ(mBinding.mApplied, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(log.Has({"[DEFAULT][ERROR]", "view of A broke:"}));
    QVExceptionWorker::PendingException pending = QVExceptionWorker::PeekException();
    EXPECT_TRUE(pending.mShowException);
    // Searching backwards from position 0 tests for a prefix; whatever follows the colon is left
    // unchecked.
    EXPECT_EQ(pending.mQVExceptionMessage.rfind("view of A broke:", 0), 0u) << pending.mQVExceptionMessage;
}

TEST_F(StreamUpdateTest, APassWithNothingChangedDoesNothingAndLogsNothing) {
    // Removes the marks A and B got on construction; otherwise the pass would have two components
    // to draw.
    mInstance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
    StreamUpdateNimboUI stream(mBinding);
    PalaceTest::LogLines log;
    stream.RenderUpdate(mInstance.get());
    EXPECT_TRUE(mBinding.mApplied.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StreamUpdateTest, CommandLineStreamOnlyLogsTheChangedComponents) {
    StreamUpdateCmd stream;
    PalaceTest::LogLines log;
    stream.RenderUpdate(mInstance.get());
    EXPECT_TRUE(log.Has({"[Table][INFO]", "[Render] Property Update: A"}));
    EXPECT_TRUE(log.Has({"[Table][INFO]", "[Render] Property Update: B"}));
    EXPECT_TRUE(log.Has({"[Table][INFO]", "Update finished!"}));
    // The logging stream uses up the marks just as the drawing one does.
    EXPECT_EQ(mInstance->GetKeyDictHandler()->RenderUpdateComponentCount(), 0u);
}

// The render pass reads components under the instance's engine-state mutex, so a view never reads them
// in the middle of an engine frame.
TEST(StreamUpdateConcurrency, ViewsNeverReadComponentsInTheMiddleOfAnEngineFrame) {
    PalaceTest::HeadlessOptions options;
    options.mStartThread = false;
    // Without pacing the engine runs its frames freely, so they can overlap the render loop below.
    options.mPaced = false;
    auto instance = PalaceTest::CreateHeadlessInstance(options);
    ProbeComponent* probe = KeyDictHandler::Create<ProbeComponent>("P", instance.get());
    std::atomic<bool> inFrame{false};
    std::atomic<int> frames{0};
    // The update keeps the flag up over 200 yields, to give the render thread many chances to get
    // in, and marks the probe in the middle so that there is always something new to draw.
    probe->mOnUpdate = [&] {
        inFrame.store(true);
        for (int i = 0; i < 200; ++i) {
            std::this_thread::yield();
        }
        probe->NeedsRenderUpdate();
        inFrame.store(false);
        frames.fetch_add(1);
        return false;
    };
    probe->AddToUpdateLoopComponentDict();
    RecordingUIDictionary binding;
    std::atomic<int> appliedMidFrame{0};
    // Called on the test's thread from within RenderUpdate. The flag can be up here only if the
    // pass does not hold the lock that the engine frame holds.
    binding.mOnApply = [&](const std::string&) {
        if (inFrame.load()) {
            appliedMidFrame.fetch_add(1);
        }
    };
    instance->Manager().Start();
    StreamUpdateNimboUI stream(binding);
    while (frames.load() < 50) {
        stream.RenderUpdate(instance.get());
    }
    EXPECT_EQ(appliedMidFrame.load(), 0);
    // Guards against an empty success: with nothing applied, the zero above would prove nothing.
    EXPECT_FALSE(binding.mApplied.empty());
    // The probe's callback refers to local variables of this test, so the engine has to be stopped
    // before they go out of scope.
    InstanceManager::DeleteGPInstance();
}

namespace {

// A binding that takes each changed component itself, read-only, as a view bound to it would.
class ComponentViewBinding : public UIDictionary {
public:
    bool IsGameplayUIInitFinish() const override { return true; }
    void ApplyChangesToUIComponent(const std::string& propertyID) override { mByID.push_back(propertyID); }
    // Keeps only the address, which is enough to tell that the very component was passed and not a
    // copy.
    void ApplyChangesToView(const ComponentBase& component) override { mViewed.push_back(&component); }

    std::vector<std::string> mByID;
    std::vector<const ComponentBase*> mViewed;
};

} // namespace

TEST_F(StreamUpdateTest, AViewGetsItsComponentItselfAndNoLookUpByID) {
    ComponentViewBinding binding;
    StreamUpdateNimboUI stream(binding);
    stream.RenderUpdate(mInstance.get());
    EXPECT_EQ(binding.mViewed, (std::vector<const ComponentBase*>{mA, mB}));
    // Once a binding takes the component itself, the path by id must not run as well, or a view
    // would be drawn twice.
    EXPECT_TRUE(binding.mByID.empty());
}
