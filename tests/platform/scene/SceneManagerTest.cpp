/*
 * Checks scene loading through a Runtime: LoadScene takes the number or name of a registered
 * scene, and the swap happens at the end of the next Step, where old objects are destroyed and the
 * new scene's builder runs. The fixture registers two scenes, each making one canvas whose
 * Lifecycle component writes to a global log. The tests ask for a scene, step, and then look at
 * the log, the active scene and the objects left.
 */
#include "platform/scene/SceneManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Runtime.h"

namespace {

using Platform::Component;
using Platform::Runtime;
using Platform::SceneObject;
using Steps = std::vector<std::string>;

// Global because the scene builders make the components and know nothing of the fixture. It
// outlasts a single test, so SetUp clears it.
Steps gLog;

// Notes its lifecycle with its object's name.
class Lifecycle : public Component {
protected:
    void Awake() override { gLog.push_back(Object().Name() + ":Awake"); }
    void Start() override { gLog.push_back(Object().Name() + ":Start"); }
    // Counted and not logged, so the expected logs do not depend on how many frames were stepped.
    void Update() override { ++mUpdates; }
    void OnDisable() override { gLog.push_back(Object().Name() + ":OnDisable"); }
    void OnDestroy() override { gLog.push_back(Object().Name() + ":OnDestroy"); }

public:
    int mUpdates = 0;
};

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        rt.Errors().SetHook([this](const Platform::ErrorReport& r) { reports.push_back(r); });
        rt.Scenes().RegisterScene(0, "login", [](Runtime& r) {
            r.CreateObject("LoginCanvas")->AddComponent<Lifecycle>();
        });
        rt.Scenes().RegisterScene(16, "main", [](Runtime& r) {
            r.CreateObject("MainCanvas")->AddComponent<Lifecycle>();
        });
    }
    std::vector<Platform::ErrorReport> reports;  // outlives the runtime, which may report as it goes
    Runtime rt;
};

TEST_F(SceneManagerTest, ALoadHappensAtFrameEndOldDestroyedBeforeTheNewStarts) {
    ASSERT_TRUE(rt.Scenes().LoadScene(0));
    EXPECT_EQ(rt.Scenes().ActiveScene().mBuildIndex, -1) << "a load only asks; the frame end loads";
    rt.Step(0.1);
    EXPECT_EQ(rt.Scenes().ActiveScene().mName, "login");
    // LoginCanvas was built at the end of the previous frame and gets its Start in this one, so
    // that line is gone before the log is compared.
    rt.Step(0.1);
    gLog.clear();

    ASSERT_TRUE(rt.Scenes().LoadScene("main"));
    EXPECT_NE(rt.Find("LoginCanvas"), nullptr);
    rt.Step(0.1);
    // There is no MainCanvas:Start yet: the new scene came up at the frame end, and its Start
    // follows in the next Step.
    EXPECT_EQ(gLog, (Steps{"LoginCanvas:OnDisable", "LoginCanvas:OnDestroy", "MainCanvas:Awake"}));
    EXPECT_EQ(rt.Find("LoginCanvas"), nullptr);
    EXPECT_EQ(rt.Scenes().ActiveScene().mBuildIndex, 16);
    rt.Step(0.1);
    EXPECT_EQ(gLog.back(), "MainCanvas:Start");
    EXPECT_EQ(rt.Find("MainCanvas")->GetComponent<Lifecycle>()->mUpdates, 1);
}

TEST_F(SceneManagerTest, KeptAliveObjectsOutliveALoadAndKeepRunning) {
    rt.Scenes().LoadScene(0);
    rt.Step(0.1);
    SceneObject* kept = rt.CreateObject("DataCtr");
    auto* keptComponent = kept->AddComponent<Lifecycle>();
    kept->CreateChild("Cache");
    kept->DontDestroyOnLoad();
    SceneObject* keptChild = rt.Find("LoginCanvas")->CreateChild("Child");
    keptChild->DontDestroyOnLoad();  // keeps its root, as the phone engines do
    // Not marked to be kept, so it goes with the old scene even though no builder made it.
    rt.CreateObject("Loose");

    rt.Scenes().LoadScene(16);
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(rt.Find("DataCtr"), kept);
    EXPECT_NE(rt.Find("DataCtr/Cache"), nullptr);
    EXPECT_NE(rt.Find("LoginCanvas/Child"), nullptr);
    EXPECT_EQ(rt.Find("Loose"), nullptr);
    // Three Steps, three updates: the frame that does the load still updates the kept object.
    EXPECT_EQ(keptComponent->mUpdates, 3);
    for (const auto& line : gLog) EXPECT_NE(line, "DataCtr:OnDestroy");
}

TEST_F(SceneManagerTest, AnUnknownSceneIsRefusedAndTheCurrentSceneStays) {
    rt.Scenes().LoadScene(0);
    rt.Step(0.1);
    // A refused call returns false at once and leaves one report, so the two calls here account
    // for the two reports below. No load is left pending for the Step.
    EXPECT_FALSE(rt.Scenes().LoadScene(99));
    EXPECT_FALSE(rt.Scenes().LoadScene("nowhere"));
    rt.Step(0.1);
    EXPECT_EQ(rt.Scenes().ActiveScene().mName, "login");
    EXPECT_NE(rt.Find("LoginCanvas"), nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].mMessage.find("99"), std::string::npos);
}

TEST_F(SceneManagerTest, TheLastRequestOfAFrameWinsAndTheLoadedHookSeesTheNewScene) {
    std::vector<std::string> loaded;
    rt.Scenes().AddLoadedHook([&](const Platform::SceneInfo& s) { loaded.push_back(s.mName); });
    rt.Scenes().LoadScene(0);
    // Replaces the pending request for scene 0 instead of queuing behind it, so the hook is called
    // once.
    rt.Scenes().LoadScene(16);
    rt.Step(0.1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"main"}));
    EXPECT_EQ(rt.Find("LoginCanvas"), nullptr);
}

TEST_F(SceneManagerTest, ABuilderThatThrowsIsReportedAndKeepsWhatItMade) {
    rt.Scenes().RegisterScene(3, "broken", [](Runtime& r) {
        r.CreateObject("First");
        throw std::runtime_error("table missing");
    });
    rt.Scenes().LoadScene(3);
    rt.Step(0.1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mMessage, "table missing");
    EXPECT_NE(rt.Find("First"), nullptr);
    // One more frame, to see that the runtime still steps after a builder has failed.
    rt.Step(0.1);
}

} // namespace
