/*
 * Checks which components hear an action when the queue manager passes it to the listeners
 * registered for its class. Each test creates recording components, registers them through the
 * queues and hands an action straight to HandleListener, so no queue has to be digested first. The
 * outcome is read from the components' recorded actions, from a call order collected by callbacks,
 * or from the log file. Registration is keyed by action class and, within a class, by the
 * component's property ID, and the tests cover duplicates, clashes, failed removals and changes
 * made during a pass.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/ActionListener.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/engine/actions/TestActions.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Actions;
using ActionTest::ActionTestInstance;
using ActionTest::RecordingComponent;

class ActionListenerTest : public ::testing::Test {
protected:
    // The returned pointer is borrowed: the owner instance frees the component in its destructor,
    // so the pointer must not be used after that instance is gone.
    RecordingComponent* Make(const std::string& id, ActionTestInstance& owner) {
        return KeyDictHandler::Create<RecordingComponent>(id, &owner);
    }
    RecordingComponent* Make(const std::string& id) { return Make(id, mInstance); }

    // The action is always bound to mInstance, even in tests where a listener belongs to another
    // instance.
    template <class T>
    std::shared_ptr<T> Action(const std::string& target) {
        return std::make_shared<T>(target, &mInstance);
    }

    ActionTestInstance mInstance;
    // Must stay declared after mInstance: members are initialised in declaration order, and this
    // reference is taken from the finished instance.
    EngineActionQueueManager& mQueues = mInstance.Queues();
};

TEST_F(ActionListenerTest, ListenersHearExactlyTheirClassAndNeverTheirOwnTarget) {
    RecordingComponent* baseListener = Make("BaseListener");
    RecordingComponent* derivedListener = Make("DerivedListener");
    RecordingComponent* target = Make("Target");
    mQueues.AddListener<TestListenedBaseAction>(baseListener);
    mQueues.AddListener<TestListenedDerivedAction>(derivedListener);
    // The target is registered for the class as well, so its empty record below comes from being
    // the addressee and not from a lack of registration.
    mQueues.AddListener<TestListenedBaseAction>(target);

    mQueues.HandleListener(Action<TestListenedBaseAction>("Target"));
    EXPECT_EQ(baseListener->mReceived.size(), 1u);
    EXPECT_TRUE(derivedListener->mReceived.empty());
    EXPECT_TRUE(target->mReceived.empty());

    // A listener of the base class hears nothing of a subclass.
    mQueues.HandleListener(Action<TestListenedDerivedAction>("Target"));
    EXPECT_EQ(baseListener->mReceived.size(), 1u);
    EXPECT_EQ(derivedListener->mReceived.size(), 1u);
}

TEST_F(ActionListenerTest, ListenersAreCalledInTheOrderTheyWereAdded) {
    std::vector<std::string> calls;
    // The IDs are deliberately not in alphabetical order: a store sorted by ID would call Alpha,
    // Mid, Zeta and fail the comparison.
    std::vector<RecordingComponent*> listeners = {Make("Zeta"), Make("Alpha"), Make("Mid")};
    for (RecordingComponent* listener : listeners) {
        // The listener pointer is captured by value because the loop variable changes with each
        // round, while calls is shared by reference so that all callbacks append to one list.
        listener->mOnAction = [&calls, listener](const auto&) { calls.push_back(listener->GetPropertyID()); };
        mQueues.AddListener<TestNormalAction>(listener);
    }
    // No listener has the ID Nobody, so none of the three is skipped as the target.
    mQueues.HandleListener(Action<TestNormalAction>("Nobody"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
}

TEST_F(ActionListenerTest, AddingTheSameComponentTwiceKeepsOneEntry) {
    RecordingComponent* listener = Make("Listener");
    mQueues.AddListener<TestNormalAction>(listener);
    mQueues.AddListener<TestNormalAction>(listener);
    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    // Two entries would have delivered the action twice and given a size of 2.
    EXPECT_EQ(listener->mReceived.size(), 1u);

    // One removal must undo both additions. The class itself also disappears from the listened
    // classes once its last listener is gone, so an empty list is expected and not a class with
    // zero listeners.
    mQueues.RemoveListener<TestNormalAction>(listener);
    EXPECT_TRUE(mQueues.GetActionListener().GetListenedClasses().empty());
    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    EXPECT_EQ(listener->mReceived.size(), 1u);
}

TEST_F(ActionListenerTest, ADifferentComponentUnderARegisteredIDIsRefused) {
    // Two instances may hold components under the same property ID; only one of them may listen.
    ActionTestInstance otherInstance("Other");
    RecordingComponent* first = Make("Seat_1");
    RecordingComponent* second = Make("Seat_1", otherInstance);
    mQueues.AddListener<TestNormalAction>(first);
    // The exception is caught by hand because the whole message is compared, including the ID that
    // clashed.
    try {
        mQueues.AddListener<TestNormalAction>(second);
        ADD_FAILURE() << "the second component was accepted";
    } catch (const QVException& error) {
        EXPECT_EQ(std::string(error.what()), "Prev Seat_1 is not unregistered, check your game flow!");
    }
    // The refused call must leave the earlier registration working: the first component still
    // hears the action and the second does not.
    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    EXPECT_EQ(first->mReceived.size(), 1u);
    EXPECT_TRUE(second->mReceived.empty());
}

TEST_F(ActionListenerTest, RemovalsThatFindNothingToRemoveOnlyLog) {
    PalaceTest::TempDataFolder folder;
    // The log has to be started before the removals, since their messages are the only visible
    // result of the calls.
    const std::string logPath = folder.StartMainLog(QVLogger::DEBUG);
    ActionTestInstance otherInstance("Other");
    RecordingComponent* kept = Make("Seat_1");
    RecordingComponent* impostor = Make("Seat_1", otherInstance);
    RecordingComponent* stranger = Make("Stranger");
    mQueues.AddListener<TestNormalAction>(kept);

    // Three different misses follow: a registered ID held by another component, an ID that is
    // unknown to a class with listeners, and a class that has no listeners at all. Each has its
    // own message, and none of them throws.
    mQueues.RemoveListener<TestNormalAction>(impostor);
    mQueues.RemoveListener<TestNormalAction>(stranger);
    mQueues.RemoveListener<TestBroadCastOnlyAction>(stranger);
    // Flushing comes before reading, otherwise buffered lines could still be absent from the file.
    QVLogger::FlushAll();
    const std::string log = PalaceTest::TempDataFolder::ReadFile(logPath);

    EXPECT_NE(
        log.find("[ERROR]\tComponent Seat_1 ref mis match, might be calling RemoveListener() too late, check "
                 "your game flow!"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Stranger has already been removed from listener"), std::string::npos) << log;
    EXPECT_NE(log.find("Stranger has already been removed from TestBroadCastOnlyAction's listener"),
              std::string::npos)
        << log;

    // The mismatched removal left the registered component in place.
    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    EXPECT_EQ(kept->mReceived.size(), 1u);
}

// Traces one pass that changes its own list. It starts with First and Second; First's callback
// turns the list into just Late, yet Late must wait and Second must be skipped. The second pass
// then reaches Late alone, so First stays at one action and Late gets its first.
TEST_F(ActionListenerTest, AListenerMayAddAndRemoveListenersWhileItHandles) {
    RecordingComponent* first = Make("First");
    RecordingComponent* second = Make("Second");
    RecordingComponent* late = Make("Late");
    mQueues.AddListener<TestNormalAction>(first);
    mQueues.AddListener<TestNormalAction>(second);
    // The first listener leaves, adds a newcomer and takes the second one out.
    first->mOnAction = [&](const auto&) {
        mQueues.RemoveListener<TestNormalAction>(first);
        mQueues.AddListener<TestNormalAction>(late);
        mQueues.RemoveListener<TestNormalAction>(second);
    };

    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    EXPECT_EQ(first->mReceived.size(), 1u);
    // Removed by an earlier listener of the same pass: not called any more.
    EXPECT_TRUE(second->mReceived.empty());
    // Added during the pass: heard from the next pass on.
    EXPECT_TRUE(late->mReceived.empty());

    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    EXPECT_EQ(first->mReceived.size(), 1u);
    EXPECT_EQ(late->mReceived.size(), 1u);
}

TEST_F(ActionListenerTest, ListenersAreKeyedByClassNameForScriptedWaits) {
    RecordingComponent* waiter = Make("Waiter");
    // This overload takes the class name as text, without a namespace, where the other tests name
    // the class as a template argument.
    mQueues.AddListener("TestServerCheckAction", waiter);
    mQueues.HandleListener(Action<TestServerCheckAction>("Other"));
    // An action of another class serves as the counter-check: it must not raise the count to 2.
    mQueues.HandleListener(Action<TestNormalAction>("Other"));
    // An assertion and not an expectation, because the next line indexes the first element.
    ASSERT_EQ(waiter->mReceived.size(), 1u);
    EXPECT_EQ(waiter->mReceived[0]->GetClassName(), "TestServerCheckAction");
}

} // namespace
