/*
 * Checks a component registry from the outside: keys are taken and freed, actions are delivered by
 * key, changed components are collected for rendering, and a loop updates components until they
 * finish. A typical test creates components in a FakeInstance, changes them, and reads the
 * registry's lookup, render and loop state back. The loop tests hook mOnUpdate to make changes
 * from inside a running pass, and use update counts to see when those changes took effect. The
 * closing tests put one component into the registries of two instances through ComponentProxy and
 * end the share from either side.
 */
#include "engine/foundation/KeyDictHandler.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/HighlightAction.h"
#include "engine/foundation/ComponentProxy.h"
#include "engine/foundation/QVException.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;
using PalaceTest::RecordingComponent;

// Behaves like its base and differs in its class name alone, which lets a test tell whether the
// duplicate-key message names the newcomer's class or that of the object already registered.
class OtherComponent : public RecordingComponent {
public:
    using RecordingComponent::RecordingComponent;
};

// The message of the QVException a call raises, or "" when it raises none.
template <class F>
std::string QVExceptionText(F&& call) {
    try {
        // Another exception type is not caught here, so it escapes and fails the test instead of
        // passing for silence.
        call();
    } catch (const QVException& exception) {
        return exception.what();
    }
    // A QVException with an empty message would give the same result, so comparing with "" proves
    // silence only for calls whose messages have text.
    return "";
}

// GoogleTest builds a new fixture for each test, so IDs such as Card_1 can be reused from test to
// test without clashing.
class KeyDictHandlerTest : public ::testing::Test {
protected:
    // The returned pointer is borrowed: an object made by Create belongs to the registry, so a
    // test must not delete it.
    RecordingComponent* Make(const std::string& id, bool isStatic = false) {
        return KeyDictHandler::Create<RecordingComponent>(id, &mInstance, isStatic);
    }
    KeyDictHandler& Registry() { return mInstance.Registry(); }

    // Outlives the locals of a test body, so components held there by a unique_ptr are destroyed
    // while their registry still exists.
    FakeInstance mInstance{"KeyDictTestInstance"};
};

// ---------------------------------------------------------------------------------------------------
// Registration and deletion

TEST_F(KeyDictHandlerTest, ConstructionRegistersLogsAndMarksForRender) {
    // The capture has to begin before the component is made, because the line looked for is logged
    // during creation.
    LogLineCapture log;
    RecordingComponent* component = Make("Card_1");

    EXPECT_EQ(Registry().GetRegisteredComponent("Card_1"), component);
    // A new component counts as changed from the start. Tests that look for a later mark therefore
    // have to empty the render set first.
    EXPECT_TRUE(Registry().IsInRenderUpdateComponentDict("Card_1"));
    EXPECT_FALSE(component->GetIsDeprecated());
    EXPECT_FALSE(component->GetIsHighlighted());
    const auto lines = log.Matching("ID:Card_1 is registerd");
    ASSERT_EQ(lines.size(), 1u);
    // The line goes through the instance's logger, so it carries the instance's channel.
    EXPECT_NE(lines[0].find("[KeyDictTestInstance]"), std::string::npos) << lines[0];
}

TEST_F(KeyDictHandlerTest, TakenKeyRaisesWithTheNewClassAndKeepsTheFirst) {
    RecordingComponent* first = Make("Card_1");

    // The text says static component for a plain one too: Card_1 was made without the static flag.
    EXPECT_EQ(QVExceptionText([&] { KeyDictHandler::Create<OtherComponent>("Card_1", &mInstance); }),
              "Static component Card_1 : OtherComponent has already been registered!");
    EXPECT_EQ(Registry().GetRegisteredComponent("Card_1"), first);
    // The failed creation must leave no entry of its own, so the count stays at 1.
    EXPECT_EQ(Registry().RegisteredComponentCount(), 1u);

    // Registering an existing object by hand names that object's class.
    OtherComponent* other = KeyDictHandler::Create<OtherComponent>("Card_2", &mInstance);
    EXPECT_EQ(QVExceptionText([&] { Registry().Register("Card_1", other); }),
              "Static component Card_1 : OtherComponent has already been registered!");
    EXPECT_EQ(Registry().GetRegisteredComponent("Card_1"), first);
}

TEST_F(KeyDictHandlerTest, MissingKeyGivesNullOrTheLookupFailure) {
    // The second argument decides what a missing key means: true gives null, false raises
    // std::out_of_range. The typed GetComponent below gives null.
    EXPECT_EQ(Registry().GetRegisteredComponent("Nobody", true), nullptr);
    EXPECT_THROW(Registry().GetRegisteredComponent("Nobody", false), std::out_of_range);
    EXPECT_EQ(mInstance.Registry().GetComponent<RecordingComponent>("Nobody"), nullptr);
}

TEST_F(KeyDictHandlerTest, UnRegisterRemovesFromEverySetAndLogs) {
    RecordingComponent* component = Make("HP_1");
    // Creation already put HP_1 in the registry and in the render set. This adds it to the third
    // place, so each check after the call sees a real removal.
    component->AddToUpdateLoopComponentDict();
    LogLineCapture log;

    Registry().UnRegister("HP_1", component, &mInstance);

    EXPECT_FALSE(Registry().IsRegistered("HP_1"));
    EXPECT_FALSE(Registry().IsInUpdateLoopComponentDict("HP_1"));
    EXPECT_FALSE(Registry().IsInRenderUpdateComponentDict("HP_1"));
    EXPECT_TRUE(log.Has("Unregistered component HP_1"));
}

TEST_F(KeyDictHandlerTest, UnRegisterOfAnAbsentKeyRaisesAndOfAnotherObjectDoesNothing) {
    RecordingComponent* registered = Make("HP_1");
    OtherComponent* stranger = KeyDictHandler::Create<OtherComponent>("HP_2", &mInstance);

    // An absent key raises even though the object passed is itself registered, under HP_1.
    EXPECT_EQ(QVExceptionText([&] { Registry().UnRegister("HP_9", registered, &mInstance); }),
              "ID HP_9 has already been deleted!");

    // HP_1 is taken, but by a different object, so the call changes nothing and stays silent. The
    // comparison by object keeps one component from removing another that holds the key.
    EXPECT_EQ(QVExceptionText([&] { Registry().UnRegister("HP_1", stranger, &mInstance); }), "");
    EXPECT_EQ(Registry().GetRegisteredComponent("HP_1"), registered);
    EXPECT_TRUE(Registry().IsInRenderUpdateComponentDict("HP_1"));
}

TEST_F(KeyDictHandlerTest, SelfDeleteUnregistersOnceAndKeepsTheObjectAlive) {
    RecordingComponent* component = Make("Card_3");
    component->SelfDelete();

    EXPECT_FALSE(Registry().IsRegistered("Card_3"));
    EXPECT_TRUE(component->GetIsDeprecated());
    // A second call does not try to unregister again (that would raise "has already been deleted").
    EXPECT_NO_THROW(component->SelfDelete());
    // The registry still owns the object: an owner that kept the pointer can read it.
    EXPECT_EQ(component->GetPropertyID(), "Card_3");
}

TEST_F(KeyDictHandlerTest, StaticComponentSurvivesSelfDeleteButNotDestruction) {
    // With make_unique the test owns the object while the constructor still registers it. Create
    // would hand it to the registry, and its destructor could not be run at a chosen moment.
    auto component = std::make_unique<RecordingComponent>("TurnPhaseInfo", &mInstance, true);
    component->SelfDelete();
    component->SelfDelete();
    // However often SelfDelete is called, a static component stays registered and is not marked
    // deprecated. It is the destruction below that frees the key.
    EXPECT_EQ(Registry().GetRegisteredComponent("TurnPhaseInfo", true), component.get());
    EXPECT_FALSE(component->GetIsDeprecated());

    component.reset();
    EXPECT_FALSE(Registry().IsRegistered("TurnPhaseInfo"));
}

TEST_F(KeyDictHandlerTest, UnRegisterAllLeavesExactlyTheStaticComponents) {
    // Plain and static components alternate, so a removal that skipped the neighbour of a removed
    // entry would show.
    RecordingComponent* a = Make("A");
    RecordingComponent* instructor = Make("UIInstructor", true);
    RecordingComponent* b = Make("B");
    RecordingComponent* stats = Make("Stats", true);

    Registry().UnRegisterAll();

    // The IDs come back in the order of registration, and this comparison depends on it: A,
    // UIInstructor, B, Stats shrinks to UIInstructor, Stats.
    EXPECT_EQ(Registry().RegisteredComponentIDs(), (std::vector<std::string>{"UIInstructor", "Stats"}));
    EXPECT_TRUE(a->GetIsDeprecated());
    EXPECT_TRUE(b->GetIsDeprecated());
    EXPECT_FALSE(instructor->GetIsDeprecated());
    EXPECT_FALSE(stats->GetIsDeprecated());
}

TEST_F(KeyDictHandlerTest, ReplacedObjectLeavingLaterDoesNotTakeItsSuccessorAlong) {
    // A face-down swap: the old card leaves, a new object takes the same ID, and the old one is only
    // destroyed afterwards. Its destruction must not unregister the new card.
    auto faceDown = std::make_unique<RecordingComponent>("Card_7", &mInstance);
    // This frees the key while the old object still exists. Without it, the next creation would
    // raise because Card_7 is taken.
    faceDown->SelfDelete();
    RecordingComponent* revealed = Make("Card_7");
    revealed->AddToUpdateLoopComponentDict();

    // The old object carries the same ID as the new one, so a removal by key alone would empty all
    // three places checked below.
    faceDown.reset();

    EXPECT_EQ(Registry().GetRegisteredComponent("Card_7", true), revealed);
    EXPECT_TRUE(Registry().IsInRenderUpdateComponentDict("Card_7"));
    EXPECT_TRUE(Registry().IsInUpdateLoopComponentDict("Card_7"));
}

TEST_F(KeyDictHandlerTest, DestroyedComponentLeavesNoEntryBehind) {
    auto component = std::make_unique<RecordingComponent>("Timer", &mInstance);
    component->AddToUpdateLoopComponentDict();
    // A deprecated component may still be marked for a redraw; it must not stay listed once it is gone.
    component->SelfDelete();
    // These two calls come after the key was freed, so the destructor cannot count on a registry
    // entry to lead it to what it has to clear.
    component->NeedsRenderUpdate();
    component->AddToUpdateLoopComponentDict();

    component.reset();

    EXPECT_EQ(Registry().RenderUpdateComponentCount(), 0u);
    EXPECT_EQ(Registry().UpdateLoopComponentCount(), 0u);
    // A leftover entry would make this pass call into a destroyed object, so the pass must find
    // nothing to do.
    Registry().UpdateLoopComponentDict();
}

TEST(KeyDictHandlerLifetimeTest, ComponentThatOutlivesItsRegistryIsDetached) {
    std::unique_ptr<RecordingComponent> survivor;
    {
        FakeInstance instance("ShortLived");
        // survivor is declared outside the block, so the instance and its registry end first and
        // the component has to cope with their absence.
        survivor = std::make_unique<RecordingComponent>("Survivor", &instance);
        // The registry owns this one and takes it along, so its teardown meets both an object to
        // destroy and one that it may only detach.
        RecordingComponent* owned = KeyDictHandler::Create<RecordingComponent>("Owned", &instance);
        (void)owned;
    }
    EXPECT_TRUE(survivor->GetIsDeprecated());
    EXPECT_EQ(survivor->GetHomeRegistry(), nullptr);
    // Marking and deleting a detached component reach no registry.
    survivor->NeedsRenderUpdate();
    survivor->SelfDelete();
    // The destructor, too, has to manage without a registry to unregister from.
    survivor.reset();
}

// ---------------------------------------------------------------------------------------------------
// Delivery of actions

TEST_F(KeyDictHandlerTest, HandleActionReachesTheTargetOrRaises) {
    RecordingComponent* target = Make("Player_1");
    auto action = std::make_shared<Actions::HighlightAction>("Player_1", &mInstance);

    Registry().HandleAction("Player_1", action);
    ASSERT_EQ(target->mReceived.size(), 1u);
    // Comparing shared pointers compares addresses, so this proves that the very same action
    // object arrived and not a copy.
    EXPECT_EQ(target->mReceived[0], action);

    // The key given to HandleAction decides the delivery: the action was built with Player_1,
    // which exists, yet the call raises for Player_9.
    EXPECT_EQ(QVExceptionText([&] { Registry().HandleAction("Player_9", action); }),
              "Player_9 does not exist in registeredPropertyDict. Timing is wrong!");
}

TEST_F(KeyDictHandlerTest, HighlightActionSetsAndClearsTheHighlight) {
    RecordingComponent* target = Make("Player_1");
    // True comes first, so the second round clears a highlight that is really set.
    for (bool flag : {true, false}) {
        // Empties the set that creation, or the action of the round before, has filled. The mark
        // checked at the end of the round then has to come from this round's action.
        Registry().ExtractRenderUpdateComponentList();
        auto action = std::make_shared<Actions::HighlightAction>("Player_1", &mInstance);
        action->Init(flag);
        Registry().HandleAction("Player_1", action);
        EXPECT_EQ(target->GetIsHighlighted(), flag);
        EXPECT_TRUE(Registry().IsInRenderUpdateComponentDict("Player_1")) << "flag " << flag;
    }
}

// ---------------------------------------------------------------------------------------------------
// Render-update set

TEST_F(KeyDictHandlerTest, RenderSetListsEachComponentOnceInMarkingOrder) {
    RecordingComponent* a = Make("A");
    RecordingComponent* b = Make("B");
    // Creation has already marked A and then B, so these three marks change neither the count nor
    // the order: A keeps the first place although it is also marked last.
    a->NeedsRenderUpdate();
    b->NeedsRenderUpdate();
    a->NeedsRenderUpdate();
    EXPECT_EQ(Registry().RenderUpdateComponentCount(), 2u);

    EXPECT_EQ(Registry().ExtractRenderUpdateComponentList(), (std::vector<ComponentBase*>{a, b}));
    EXPECT_EQ(Registry().RenderUpdateComponentCount(), 0u);
    // Extracting hands out the list and empties the set in one call, so a second call gets nothing
    // until a component is marked again.
    EXPECT_TRUE(Registry().ExtractRenderUpdateComponentList().empty());

    b->NeedsRenderUpdate();
    Registry().RemoveFromRenderUpdateComponentDict("B");
    // The second removal finds no entry and must simply do nothing.
    Registry().RemoveFromRenderUpdateComponentDict("B");
    EXPECT_FALSE(Registry().IsInRenderUpdateComponentDict("B"));
}

// ---------------------------------------------------------------------------------------------------
// Update loop

TEST_F(KeyDictHandlerTest, ComponentLeavesTheLoopWhenItsUpdateReturnsTrue) {
    RecordingComponent* once = Make("Once");
    once->mOnUpdate = [](RecordingComponent&) { return true; };
    // Always gets no hook and still stays in the loop, so an update without a hook reports that it
    // has not finished.
    RecordingComponent* always = Make("Always");
    once->AddToUpdateLoopComponentDict();
    always->AddToUpdateLoopComponentDict();
    // Adding a component twice must not double its updates: three passes give a count of 3, not 6.
    always->AddToUpdateLoopComponentDict();

    for (int frame = 0; frame < 3; ++frame) {
        Registry().UpdateLoopComponentDict();
    }

    EXPECT_EQ(once->mUpdateCount, 1);
    EXPECT_EQ(always->mUpdateCount, 3);
    EXPECT_FALSE(Registry().IsInUpdateLoopComponentDict("Once"));
    EXPECT_TRUE(Registry().IsInUpdateLoopComponentDict("Always"));
}

// A component that finished in a pass and is given new work later in the same pass (a tip slot that
// hid itself and is handed the next text by another component's update) stays for the next pass: an
// engine whose loop then held nothing would otherwise wait for work that was already given.
TEST_F(KeyDictHandlerTest, AComponentAddedAgainAfterItFinishedInThePassStaysInTheLoop) {
    RecordingComponent* finisher = Make("Finisher");
    RecordingComponent* giver = Make("Giver");
    bool hasWork = false;
    // Asks to leave only if there was no work, and uses up the work either way. Over the three
    // passes below it returns true, false, true.
    finisher->mOnUpdate = [&hasWork](RecordingComponent&) {
        const bool leave = !hasWork;
        hasWork = false;
        return leave;
    };
    giver->mOnUpdate = [&](RecordingComponent& self) {
        // The count is raised before the hook runs, so 1 means that this is the first update.
        if (self.mUpdateCount == 1) {
            hasWork = true;
            finisher->AddToUpdateLoopComponentDict();
        }
        return true;
    };
    // The walk follows the order of adding. Finisher has to come first, so that it has already
    // asked to leave when Giver hands it new work.
    finisher->AddToUpdateLoopComponentDict();
    giver->AddToUpdateLoopComponentDict();

    // Finisher's request to leave and Giver's new add meet in this pass, and the later add has to
    // win.
    Registry().UpdateLoopComponentDict();
    EXPECT_TRUE(Registry().IsInUpdateLoopComponentDict("Finisher"));
    EXPECT_FALSE(Registry().IsInUpdateLoopComponentDict("Giver"));
    Registry().UpdateLoopComponentDict();
    EXPECT_EQ(finisher->mUpdateCount, 2) << "the new work was seen";
    EXPECT_TRUE(Registry().IsInUpdateLoopComponentDict("Finisher")) << "it had work in its second update";
    Registry().UpdateLoopComponentDict();
    EXPECT_FALSE(Registry().IsInUpdateLoopComponentDict("Finisher"));
    EXPECT_EQ(Registry().UpdateLoopComponentCount(), 0u);
}

TEST_F(KeyDictHandlerTest, RemovingAnAbsentKeyIsSilentWithoutTheSentinel) {
    // The second argument says whether an absent key is an error: false ignores it, true raises
    // with the key in the text.
    EXPECT_NO_THROW(Registry().RemoveFromUpdateLoopComponentDict("Nobody", false));
    EXPECT_EQ(QVExceptionText([&] { Registry().RemoveFromUpdateLoopComponentDict("Nobody", true); }),
              "Nobody does not exist in updateLoopComponentDict. Timing is wrong!");
}

// Changes made from inside an Update wait for the end of the pass.
struct LoopChangeCase {
    const char* mName;
    // What the first component does to the second one during its Update.
    void (*mChange)(KeyDictHandler& registry, RecordingComponent& second,
                    std::unique_ptr<RecordingComponent>& owned);
    // This is 0 in all the rows: First makes the change before the walk reaches Second, so a
    // removed entry is skipped at once and an added one waits for the next pass.
    int mSecondUpdatesInFirstPass;
    // Says whether Second is in the loop once the pass has ended. If so, the next pass gives it
    // one update.
    bool mSecondInLoopAfterPass;
};

// GoogleTest finds this function through the namespace of its argument and prints the case by
// name; without it, a failure would show the raw bytes of the struct.
void PrintTo(const LoopChangeCase& value, std::ostream* out) {
    *out << value.mName;
}

class KeyDictHandlerLoopChangeTest : public ::testing::TestWithParam<LoopChangeCase> {
protected:
    FakeInstance mInstance{"LoopChangeInstance"};
};

TEST_P(KeyDictHandlerLoopChangeTest, ChangeTakesEffectAfterThePass) {
    const LoopChangeCase& testCase = GetParam();
    KeyDictHandler& registry = mInstance.Registry();
    RecordingComponent* first = KeyDictHandler::Create<RecordingComponent>("First", &mInstance);
    // The test owns Second, not the registry, so a case can destroy it in the middle of the pass
    // by resetting owned.
    auto owned = std::make_unique<RecordingComponent>("Second", &mInstance);
    RecordingComponent* second = owned.get();
    RecordingComponent* third = KeyDictHandler::Create<RecordingComponent>("Third", &mInstance);
    first->AddToUpdateLoopComponentDict();
    // This case needs Second registered but outside the loop, so that the add comes from within
    // the pass. The row is picked by its text, so renaming it in the table means changing it here
    // as well.
    if (std::string(testCase.mName) != "AddDuringPass") {
        second->AddToUpdateLoopComponentDict();
    }
    third->AddToUpdateLoopComponentDict();

    // Left at -1, this would show that the change never ran. A value of 0 shows that it ran before
    // Third had its turn.
    int thirdUpdatesAtChange = -1;
    first->mOnUpdate = [&](RecordingComponent&) {
        // The change is made in the first pass only, so the second pass shows its lasting effect.
        if (first->mUpdateCount == 1) {
            testCase.mChange(registry, *second, owned);
            thirdUpdatesAtChange = third->mUpdateCount;
        }
        // First stays in the loop, and its final count of 2 proves that the second pass ran
        // normally.
        return false;
    };
    registry.UpdateLoopComponentDict();

    // The walk goes on past the change: later components still get their update.
    EXPECT_EQ(thirdUpdatesAtChange, 0);
    EXPECT_EQ(third->mUpdateCount, 1);
    // DestroyDuringPass resets owned and leaves second dangling, so the count may be read only
    // while owned still holds the object.
    if (owned) {
        EXPECT_EQ(second->mUpdateCount, testCase.mSecondUpdatesInFirstPass);
    }
    EXPECT_EQ(registry.IsInUpdateLoopComponentDict("Second"), testCase.mSecondInLoopAfterPass);

    registry.UpdateLoopComponentDict();
    EXPECT_EQ(first->mUpdateCount, 2);
    if (owned) {
        // AddDuringPass expects 0 + 1 = 1 here, and RemoveDuringPass 0 + 0 = 0.
        EXPECT_EQ(second->mUpdateCount,
                  testCase.mSecondUpdatesInFirstPass + (testCase.mSecondInLoopAfterPass ? 1 : 0));
    }
}

// The change lambdas capture nothing, which is what lets them convert to the plain function
// pointer mChange. The last argument turns mName into part of the test name, so each mName has to
// be unique and made of characters GoogleTest allows there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeyDictHandlerLoopChangeTest,
    ::testing::Values(
        LoopChangeCase{"RemoveDuringPass",
                       [](KeyDictHandler& r, RecordingComponent&, std::unique_ptr<RecordingComponent>&) {
                           r.RemoveFromUpdateLoopComponentDict("Second", true);
                       },
                       0, false},
        LoopChangeCase{"SelfDeleteDuringPass",
                       [](KeyDictHandler&, RecordingComponent& s, std::unique_ptr<RecordingComponent>&) {
                           s.SelfDelete();
                       },
                       0, false},
        LoopChangeCase{
            "DestroyDuringPass",
            [](KeyDictHandler&, RecordingComponent&, std::unique_ptr<RecordingComponent>& o) { o.reset(); },
            0, false},
        LoopChangeCase{"AddDuringPass",
                       [](KeyDictHandler&, RecordingComponent& s, std::unique_ptr<RecordingComponent>&) {
                           s.AddToUpdateLoopComponentDict();
                       },
                       0, true},
        LoopChangeCase{"RemoveThenAddAgainDuringPass",
                       [](KeyDictHandler& r, RecordingComponent& s, std::unique_ptr<RecordingComponent>&) {
                           // The last request wins. Second was in the loop, is taken out and put
                           // back: it loses its turn in this pass and is updated again in the
                           // next.
                           r.RemoveFromUpdateLoopComponentDict("Second", true);
                           s.AddToUpdateLoopComponentDict();
                       },
                       0, true}),
    [](const ::testing::TestParamInfo<LoopChangeCase>& info) { return std::string(info.param.mName); });

TEST_F(KeyDictHandlerTest, ComponentMayLeaveTheLoopFromItsOwnUpdate) {
    RecordingComponent* component = Make("SelfRemoving");
    component->mOnUpdate = [this](RecordingComponent&) {
        // The true returned after this asks a second time for the same removal. That must pass
        // without raising, although the key was already given up here.
        Registry().RemoveFromUpdateLoopComponentDict("SelfRemoving", true);
        return true;
    };
    component->AddToUpdateLoopComponentDict();
    Registry().UpdateLoopComponentDict();
    Registry().UpdateLoopComponentDict();
    EXPECT_EQ(component->mUpdateCount, 1);
    EXPECT_EQ(Registry().UpdateLoopComponentCount(), 0u);
}

TEST_F(KeyDictHandlerTest, ComponentThatAskedToLeaveDoesNotTakeANewcomerUnderItsKey) {
    RecordingComponent* leaving = Make("Slot");
    auto newcomer = std::make_unique<RecordingComponent>("Newcomer", &mInstance);
    leaving->mOnUpdate = [&](RecordingComponent&) {
        Registry().RemoveFromUpdateLoopComponentDict("Slot", true);
        // Newcomer enters the loop under Slot, a key other than its own ID. The true returned next
        // concerns the object that was updated, not whoever now holds the key, so pass one updates
        // leaving once and pass two updates Newcomer once.
        Registry().AddToUpdateLoopComponentDict("Slot", newcomer.get());
        return true;
    };
    leaving->AddToUpdateLoopComponentDict();
    Registry().UpdateLoopComponentDict();
    Registry().UpdateLoopComponentDict();
    EXPECT_EQ(leaving->mUpdateCount, 1);
    EXPECT_EQ(newcomer->mUpdateCount, 1);
}

TEST_F(KeyDictHandlerTest, FailingUpdateStillEndsThePass) {
    RecordingComponent* failing = Make("Failing");
    RecordingComponent* other = Make("Other");
    failing->mOnUpdate = [&](RecordingComponent&) -> bool {
        // Added while the pass is running and before the throw, so the test can see whether a
        // failing pass still applies the changes that were waiting.
        other->AddToUpdateLoopComponentDict();
        throw std::runtime_error("update failed");
    };
    failing->AddToUpdateLoopComponentDict();
    // The exception reaches the caller, but the pass has to be closed on the way out. Otherwise
    // the removal below would go on waiting for the end of a pass that is already over.
    EXPECT_THROW(Registry().UpdateLoopComponentDict(), std::runtime_error);

    // The change made before the failure took effect, and later changes apply at once again.
    EXPECT_TRUE(Registry().IsInUpdateLoopComponentDict("Other"));
    // A throw does not count as a finished update: Failing is still in the loop, so removing it
    // with true does not raise.
    Registry().RemoveFromUpdateLoopComponentDict("Failing", true);
    EXPECT_FALSE(Registry().IsInUpdateLoopComponentDict("Failing"));
}

// ---------------------------------------------------------------------------------------------------
// Sharing static components

class ComponentProxyTest : public ::testing::Test {
protected:
    FakeInstance mHuman{"Human"};
    // Members are destroyed in reverse order, so the borrowing instance goes before the one that
    // made the shared components.
    FakeInstance mComputer{"Computer"};
};

TEST_F(ComponentProxyTest, StaticComponentIsTheSameObjectInBothInstances) {
    RecordingComponent* instructor =
        KeyDictHandler::Create<RecordingComponent>("UIInstructor", &mHuman, true);
    ComponentProxy proxy(&mComputer, instructor);

    EXPECT_EQ(mComputer.Registry().GetRegisteredComponent("UIInstructor"), instructor);
    EXPECT_EQ(proxy.mProxyInstance, &mComputer);
    EXPECT_EQ(proxy.mStaticComponent, instructor);
    // The component still belongs to the instance that made it.
    EXPECT_EQ(instructor->GetBaseGame(), &mHuman);
    // Empties the computer's set first, so the check below is about the mark made next and not
    // about one left from the sharing.
    mComputer.Registry().ExtractRenderUpdateComponentList();
    // A component marks itself with the instance that made it, not with those that borrow it.
    instructor->NeedsRenderUpdate();
    EXPECT_FALSE(mComputer.Registry().IsInRenderUpdateComponentDict("UIInstructor"));
    EXPECT_TRUE(mHuman.Registry().IsInRenderUpdateComponentDict("UIInstructor"));

    // An action addressed in the computer's instance reaches the shared object.
    mComputer.Registry().HandleAction("UIInstructor",
                                      std::make_shared<Actions::HighlightAction>("UIInstructor", &mComputer));
    EXPECT_EQ(instructor->mReceived.size(), 1u);

    // A borrowing registry also keeps its static components when it is cleared.
    mComputer.Registry().UnRegisterAll();
    EXPECT_EQ(mComputer.Registry().GetRegisteredComponent("UIInstructor", true), instructor);
}

TEST_F(ComponentProxyTest, NonStaticComponentIsSharedWithAnAssertion) {
    LogLineCapture log;
    RecordingComponent* plain = KeyDictHandler::Create<RecordingComponent>("Plain", &mHuman);
    ComponentProxy proxy(&mComputer, plain);
    // The assertion only logs. The share goes ahead, as the lookup below shows.
    EXPECT_TRUE(log.Has("Only use static component for ComponentProxy"));
    EXPECT_EQ(mComputer.Registry().GetRegisteredComponent("Plain", true), plain);
}

TEST_F(ComponentProxyTest, ShareEndsWithWhicheverSideGoesFirst) {
    // The component goes first: the computer's registry must not keep a dangling entry.
    auto shared = std::make_unique<RecordingComponent>("Shared", &mHuman, true);
    ComponentProxy proxy(&mComputer, shared.get());
    // The proxy is still alive at this point, so it is the component's destruction that has to
    // clear the computer's entry, not the end of the proxy.
    shared.reset();
    EXPECT_FALSE(mComputer.Registry().IsRegistered("Shared"));

    // The borrowing instance goes first: the component lives on and can be destroyed safely later.
    auto instructor = std::make_unique<RecordingComponent>("UIInstructor", &mHuman, true);
    {
        FakeInstance lookAhead("LookAhead");
        // The block ends share and then lookAhead while instructor lives on. The later destruction
        // of instructor must not reach back into the registry that is gone.
        ComponentProxy share(&lookAhead, instructor.get());
        EXPECT_TRUE(lookAhead.Registry().IsRegistered("UIInstructor"));
    }
    EXPECT_TRUE(mHuman.Registry().IsRegistered("UIInstructor"));
    instructor.reset();
    EXPECT_FALSE(mHuman.Registry().IsRegistered("UIInstructor"));
}

} // namespace
