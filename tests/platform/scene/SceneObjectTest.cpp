/*
 * Pins down how objects and components behave in a Runtime that is stepped by hand: callback
 * order, activation, delayed destruction, lookup, parenting and error reports. Recorder components
 * write their callbacks to one shared log, and TakeLog returns that log and empties it. Each
 * comparison therefore covers what happened since the last take, and a missing, extra or misplaced
 * callback makes it fail.
 */
#include "platform/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

using Platform::Component;
using Platform::Runtime;
using Platform::SceneObject;
using Platform::Vec3;

// The tests count frames and callbacks, so their results do not depend on this length.
constexpr double FRAME = 1.0 / 60.0;

// Writes every callback it gets, with its object's name, to one shared log.
class Recorder : public Component {
public:
    // A function-local static outlives the fixture's runtime, so components that are destroyed
    // with it can still write here. SetUp clears what they leave.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    std::string mLabel;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) { Log().push_back(Name() + ":" + what); }
    std::string Name() const { return mLabel.empty() ? Object().Name() : mLabel; }
};

class SceneObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Log().clear();
        rt.Errors().SetHook([this](const Platform::ErrorReport& r) { reports.push_back(r); });
    }
    std::vector<std::string> TakeLog() {
        // Must be a copy: Log() returns a reference to the shared vector, which the next line
        // empties.
        auto log = Recorder::Log();
        Recorder::Log().clear();
        return log;
    }
    std::vector<Platform::ErrorReport> reports;  // outlives the runtime, which may report as it goes
    Runtime rt;
};

using Log = std::vector<std::string>;

TEST_F(SceneObjectTest, CallbacksRunInTheDocumentedOrderAndStartComesBeforeTheFirstUpdate) {
    SceneObject* a = rt.CreateObject("a");
    a->AddComponent<Recorder>();
    // Both callbacks run inside AddComponent, before any Step; Start waits for the next frame.
    EXPECT_EQ(TakeLog(), (Log{"a:Awake", "a:OnEnable"}));

    rt.Step(FRAME);
    EXPECT_EQ(TakeLog(), (Log{"a:Start", "a:Update", "a:LateUpdate"}));
    rt.Step(FRAME);
    EXPECT_EQ(TakeLog(), (Log{"a:Update", "a:LateUpdate"}));

    a->Destroy();
    EXPECT_EQ(rt.Find("a"), a) << "a destroyed object stays until the frame ends";
    rt.Step(FRAME);
    // Destroy only marks the object. It still gets this frame's Update and LateUpdate, and the two
    // closing callbacks come at the frame end.
    EXPECT_EQ(TakeLog(), (Log{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(rt.Find("a"), nullptr);
}

// A component made during another's Update must not get an Update before its Start.
class Spawner : public Component {
protected:
    void Update() override {
        if (mDone) return;
        mDone = true;
        // Adds an object while the runtime is in the middle of its Update pass, which is the case
        // under test.
        Object().GetRuntime().CreateObject("spawned")->AddComponent<Recorder>();
    }
    bool mDone = false;
};

TEST_F(SceneObjectTest, AComponentAddedDuringUpdateStartsInTheNextFrameBeforeItsUpdate) {
    rt.CreateObject("spawner")->AddComponent<Spawner>();
    rt.Step(FRAME);
    // No LateUpdate either in this frame, since the new component has not had its Start.
    EXPECT_EQ(TakeLog(), (Log{"spawned:Awake", "spawned:OnEnable"}));
    rt.Step(FRAME);
    EXPECT_EQ(TakeLog(), (Log{"spawned:Start", "spawned:Update", "spawned:LateUpdate"}));
}

TEST_F(SceneObjectTest, AnInactiveObjectAwakesWhenFirstActivatedAndTogglingRunsEnableAndDisable) {
    SceneObject* parent = rt.CreateObject("parent");
    // Switched off before the child exists, so the component is added below an inactive parent and
    // its Awake is held back.
    parent->SetActive(false);
    SceneObject* child = parent->CreateChild("child");
    child->AddComponent<Recorder>();
    rt.Step(FRAME);
    EXPECT_TRUE(TakeLog().empty()) << "nothing runs below an inactive parent";
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    parent->SetActive(true);
    // The held-back callbacks run inside SetActive itself, without a Step.
    EXPECT_EQ(TakeLog(), (Log{"child:Awake", "child:OnEnable"}));
    rt.Step(FRAME);
    EXPECT_EQ(TakeLog(), (Log{"child:Start", "child:Update", "child:LateUpdate"}));

    parent->SetActive(false);
    EXPECT_EQ(TakeLog(), (Log{"child:OnDisable"}));
    // The component is already inactive through its parent and has had its OnDisable. Disabling it
    // now must not run that again, which the empty log below also shows.
    child->GetComponent<Recorder>()->SetEnabled(false);
    parent->SetActive(true);
    EXPECT_TRUE(TakeLog().empty()) << "a disabled component stays quiet when its object comes back";
    child->GetComponent<Recorder>()->SetEnabled(true);
    // OnEnable alone: Awake belongs to the first activation and is not repeated.
    EXPECT_EQ(TakeLog(), (Log{"child:OnEnable"}));
}

class Thrower : public Component {
public:
    int mUpdates = 0;

protected:
    void Update() override {
        ++mUpdates;
        throw std::runtime_error("boom");
    }
};

TEST_F(SceneObjectTest, AnExceptionFromACallbackIsReportedNamingTheObjectAndTheFrameGoesOn) {
    // Nested on purpose, so the report has to give the whole path and not just the object's own
    // name.
    SceneObject* bad = rt.CreateObject("Canvas")->CreateChild("Bad");
    auto* thrower = bad->AddComponent<Thrower>();
    rt.CreateObject("after")->AddComponent<Recorder>();
    // Drops the Awake and OnEnable lines, so the list at the end begins with the first frame.
    TakeLog();
    rt.Step(FRAME);
    rt.Step(FRAME);
    EXPECT_EQ(thrower->mUpdates, 2);
    // A throw does not switch the component off: two Steps give two updates and two reports.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].mObjectPath, "Canvas/Bad");
    EXPECT_EQ(reports[0].mWhere, "Update");
    EXPECT_EQ(reports[0].mMessage, "boom");
    EXPECT_EQ(TakeLog(), (Log{"after:Start", "after:Update", "after:LateUpdate", "after:Update", "after:LateUpdate"}));
}

TEST_F(SceneObjectTest, PathsNamesAndTagsFindObjects) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    SceneObject* dialog = canvas->CreateChild("Dialog");
    SceneObject* ok = dialog->CreateChild("Ok");
    ok->AddTag("Button");
    SceneObject* hidden = canvas->CreateChild("Hidden");
    hidden->AddTag("Button");
    hidden->SetActive(false);

    EXPECT_EQ(ok->Path(), "Canvas/Dialog/Ok");
    EXPECT_EQ(rt.Find("Canvas/Dialog/Ok"), ok);
    // A leading slash is accepted and finds the same object.
    EXPECT_EQ(rt.Find("/Canvas/Dialog/Ok"), ok);
    EXPECT_EQ(canvas->FindChild("Dialog/Ok"), ok);
    EXPECT_EQ(canvas->FindChild(""), canvas);
    EXPECT_EQ(rt.Find("Canvas/Nope"), nullptr);
    EXPECT_EQ(rt.FindByName("Ok"), ok);
    // Searches by name and tag pass over inactive objects unless the second argument is true. For
    // the tag that means 1 (Ok) without it and 2 (Ok and Hidden) with it.
    EXPECT_EQ(rt.FindByName("Hidden"), nullptr);
    EXPECT_EQ(rt.FindByName("Hidden", true), hidden);
    EXPECT_EQ(rt.FindAllWithTag("Button").size(), 1u);
    EXPECT_EQ(rt.FindAllWithTag("Button", true).size(), 2u);
    ok->RemoveTag("Button");
    // Only Hidden still has the tag, and being inactive it is not found.
    EXPECT_EQ(rt.FindWithTag("Button"), nullptr);
}

TEST_F(SceneObjectTest, ReparentingKeepsLocalOrWorldValuesAndRefusesCycles) {
    SceneObject* a = rt.CreateObject("a");
    a->SetLocalPosition({100.0f, 0.0f, 0.0f});
    a->SetLocalScale({2.0f, 2.0f, 1.0f});
    a->SetLocalRotation(90.0f);
    SceneObject* b = a->CreateChild("b");
    b->SetLocalPosition({10.0f, 0.0f, 0.0f});
    // Scaled by 2, turned a quarter: (10, 0) lands at (100, 20).
    Vec3 w = b->WorldPosition();
    EXPECT_NEAR(w.x, 100.0f, 1e-4);
    EXPECT_NEAR(w.y, 20.0f, 1e-4);
    // Out to world space and back must give the starting point, so WorldToLocal has to undo the
    // scale, turn and offset of LocalToWorld.
    EXPECT_NEAR(b->WorldToLocal(b->LocalToWorld({3.0f, 4.0f, 0.0f})).x, 3.0f, 1e-4);

    EXPECT_FALSE(a->SetParent(b)) << "an object cannot go under its own child";
    // With keepWorld the local values are worked out anew so that b stays in place. Without a
    // parent, local equals world, so b takes over position (100, 20), the 90 degree turn and the
    // scale of 2 that came from a.
    ASSERT_TRUE(b->SetParent(nullptr, true));
    EXPECT_NEAR(b->LocalPosition().x, 100.0f, 1e-4);
    EXPECT_NEAR(b->LocalPosition().y, 20.0f, 1e-4);
    EXPECT_NEAR(b->LocalRotation(), 90.0f, 1e-4);
    EXPECT_NEAR(b->LocalScale().x, 2.0f, 1e-4);
    // The same numbers are now read in a's space, so b moves in the world: (100, 20) scaled by 2
    // is (200, 40), turned a quarter (-40, 200), and offset by 100 it lands at (60, 200).
    ASSERT_TRUE(b->SetParent(a, false));
    EXPECT_NEAR(b->LocalPosition().x, 100.0f, 1e-4) << "without keepWorld the local values stay";
    EXPECT_EQ(rt.Roots().size(), 1u);
}

TEST_F(SceneObjectTest, ComponentsByTypeAndByRegisteredName) {
    // The registry is shared by the whole process. The static registers once even if this test
    // runs again, and the check below also accepts a name that is already there.
    static const bool registered = Platform::ComponentRegistry::Instance().Register(
        "TestRecorder", typeid(Recorder), [] { return std::make_shared<Recorder>(); });
    ASSERT_TRUE(registered || Platform::ComponentRegistry::Instance().Has("TestRecorder"));
    SceneObject* o = rt.CreateObject("o");
    auto* byType = o->AddComponent<Recorder>();
    EXPECT_EQ(byType->TypeName(), "TestRecorder");
    EXPECT_EQ(o->GetComponent("TestRecorder"), byType);
    Component* byName = o->AddComponent("TestRecorder");
    ASSERT_NE(byName, nullptr);
    // An object may hold several components of one type; the one added by name counts as a
    // Recorder too.
    EXPECT_EQ(o->GetComponents<Recorder>().size(), 2u);
    EXPECT_EQ(o->AddComponent("NoSuchComponent"), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].mMessage.find("NoSuchComponent"), std::string::npos);
    SceneObject* child = o->CreateChild("child");
    // child has no Recorder, so the search goes up to o, and of the two there it returns the one
    // added first.
    EXPECT_EQ(child->GetComponentInParent<Recorder>(), byType);
    EXPECT_EQ(o->GetComponentInChildren<Thrower>(), nullptr);
}

TEST_F(SceneObjectTest, DestroyingAComponentAloneLeavesTheObject) {
    SceneObject* o = rt.CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    rt.Step(FRAME);
    TakeLog();
    r->Destroy();
    rt.Step(FRAME);
    // A component destroyed alone follows the same timing as a whole object: a last full frame,
    // then OnDisable and OnDestroy.
    EXPECT_EQ(TakeLog(), (Log{"o:Update", "o:LateUpdate", "o:OnDisable", "o:OnDestroy"}));
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(rt.Find("o"), o);
}

} // namespace
