#pragma once

#include "client/foundation/SceneControllerBase.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// The closing screen at the end of the story ("thanksScene", build index 13): the back button works
// once the screen has been up for a moment, and the main menu comes by itself after half a minute.
class ThanksSceneMgr : public SceneControllerBase {
public:
    static constexpr const char* SCENE_NAME = "thanksScene";
    static constexpr float ALLOW_TO_GO_BACK_TIME = 3.6f;
    static constexpr float AUTO_GO_BACK_TIME = 30.0f;

    Platform::SceneObject* Background = nullptr;
    float _Timer = 0;
    bool IsAllowedToGoBack = false;

    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    void OnPlayerChoosesToBackToMainScene();
    // How many times the screen asked for the main menu (once at most).
    int MenuRequests() const { return mMenuRequests; }

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "ThanksSceneMgr"; }

private:
    void GoBack();
    int mMenuRequests = 0;
};

} // namespace PalaceClient
