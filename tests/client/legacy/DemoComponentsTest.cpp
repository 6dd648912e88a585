/*
 * Checks two demo components by attaching them to bare scene objects, stepping the runtime and
 * reading their public state. The fixture forces a development build, and the story test switches
 * that flavour itself for its second pass. The flavour is process-wide, so TearDown drops the
 * override before the base fixture goes.
 */
#include "client/legacy/DeveloperComponents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/story/StoryTestSupport.h"

namespace {

using namespace PalaceClient;
using nlohmann::ordered_json;

class DemoComponentsTest : public PalaceClientTests::StoryPlayerFixture {
protected:
    void SetUp() override {
        StoryPlayerFixture::SetUp();
        BuildFlavour::SetForTests(false);
    }
    void TearDown() override {
        BuildFlavour::SetForTests(std::nullopt);
        StoryPlayerFixture::TearDown();
    }
};

// The story demo plays its script from the first step; a production build plays nothing.
TEST_F(DemoComponentsTest, TheStoryDemoPlaysItsScriptFromTheStartInDevelopmentBuildsOnly) {
    WriteScript(DemoGalSceneCtr::SCRIPT,
                ordered_json::array({{{"type", "talk"}, {"character", "narrator"}, {"line", "first"}},
                                     {{"type", "talk"}, {"character", "narrator"}, {"line", "second"}}}));
    // Development runs first, then production, with a new player and demo object in both passes.
    for (const bool production : {false, true}) {
        SCOPED_TRACE(production);
        BuildFlavour::SetForTests(production);
        GalUICtr* player = MakePlayer(false);
        auto* demo = mRuntime->CreateObject("DemoGal")->AddComponent<DemoGalSceneCtr>();
        demo->GalUI = mRuntime->Find("GalUI");
        Run(0.5);
        // Comparing with !production checks both ways: a production build must leave UICtr off the
        // player and the line "first" unshown.
        EXPECT_EQ(demo->UICtr == player, !production);
        EXPECT_EQ(player->ShownLine() == "first", !production) << player->ShownLine();
        // Both objects go before the next pass, which looks up its own "GalUI" by the same name.
        mRuntime->Find("DemoGal")->Destroy();
        mRuntime->Find("GalUI")->Destroy();
        Run(0.1);
    }
}

TEST_F(DemoComponentsTest, TheCameraDemoSwapsTheUIForTheNovelView) {
    auto* demo = mRuntime->CreateObject("NewDemo")->AddComponent<NewDemoCtr>();
    demo->VN = mRuntime->CreateObject("VN");
    demo->VNCamera = mRuntime->CreateObject("VNCamera");
    demo->UIRoot = mRuntime->CreateObject("UIRoot");
    demo->BackGround = mRuntime->CreateObject("BackGround");
    // One frame is enough for the demo to hide the novel view, so the later checks prove that
    // CaptureAndShow turned it on.
    mRuntime->Step(1.0 / 60);
    EXPECT_FALSE(demo->VN->ActiveSelf());
    EXPECT_FALSE(demo->VNCamera->ActiveSelf());
    demo->CaptureAndShow();
    EXPECT_TRUE(demo->VN->ActiveSelf());
    EXPECT_TRUE(demo->VNCamera->ActiveSelf());
    EXPECT_FALSE(demo->UIRoot->ActiveSelf());
    EXPECT_FLOAT_EQ(demo->mOrthographicSize, NewDemoCtr::VN_ORTHOGRAPHIC_SIZE);
    EXPECT_EQ(demo->mCaptures, 1);
}

} // namespace
