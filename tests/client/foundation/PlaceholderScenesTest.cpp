#include "client/foundation/PlaceholderScenes.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace {

using namespace PalaceClient;

TEST(PlaceholderScenes, EveryBuildIndexLoadsAControllerWithItsNameAndWorkingSwitches) {
    Platform::Runtime runtime;
    SceneServices::ResetToRecording();
    PlaceholderScenes::Register(runtime);
    for (const PlaceholderScenes::Entry& entry : PlaceholderScenes::Scenes()) {
        runtime.Scenes().LoadScene(entry.mBuildIndex);
        runtime.StepFrames(2, 1.0 / 60);
        ASSERT_EQ(runtime.Scenes().ActiveScene().mName, entry.mName);
        auto* controller = runtime.FindComponent<PlaceholderSceneController>();
        ASSERT_NE(controller, nullptr) << entry.mName;
        EXPECT_EQ(controller->mSceneName, entry.mName);
        EXPECT_EQ(runtime.Find("Canvas/Title")->GetComponent<Platform::UI::UILabel>()->Text(), entry.mName);
    }
    // A button of the scene performs its switch.
    runtime.Scenes().LoadScene(0);
    runtime.StepFrames(2, 1.0 / 60);
    runtime.Find("Canvas/Switch_Settings")->GetComponent<Platform::UI::UIButton>()->mOnClick.Invoke();
    runtime.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(runtime.Scenes().ActiveScene().mBuildIndex, SceneControllerBase::SETTINGS);
    EXPECT_EQ(SceneServices::Current().mCalls.back(), "metrics:SettingsSceneCnt");
    DataCtr::ResetInstance();
}

} // namespace
