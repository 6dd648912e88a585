/*
 * Builds the closing screen in code and runs its two timed ways out. BuildScene makes the views
 * and the controller; the controller then adds up frame time, first unlocking the back button and
 * later leaving by itself. Both ways go through GoBack, whose request count stops a second switch
 * to the main scene.
 */
#include "client/story/ThanksSceneMgr.h"

#include "client/lobby/LobbyUi.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using Platform::SceneObject;
using namespace LobbyUi;

void ThanksSceneMgr::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::THANKS, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void ThanksSceneMgr::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    communication->AddTag("ThanksSceneMgr");
    auto* self = communication->AddComponent<ThanksSceneMgr>();
    self->BGMName = "StoryTheme";

    SceneObject* background = Node(canvas, "Background", 0, 0);
    Rect(background, 4000, 2400, Palette::Night, -20);
    self->Background = background;
    Text(canvas, "Title", 0, 300, "Thank you for playing", 72, 2, Palette::Gold);
    Text(canvas, "Credits", 0, 60,
         "Palace Court\n\nStory, rules and code: the Palace Court team\nArt: placeholder pictures drawn by "
         "the game",
         36, 2, Palette::Ivory, 1200);
    // The click handler keeps a plain pointer to the controller, so the controller must live as
    // long as this button can be tapped.
    Button(
        canvas, "Back", 0, -360, 280, 90, "Back", [self] { self->OnPlayerChoosesToBackToMainScene(); }, 5);
}

void ThanksSceneMgr::StartInternal() {
    _Timer = 0;
    IsAllowedToGoBack = false;
    mMenuRequests = 0;
    StartBackgroundMusic();
}

void ThanksSceneMgr::OnUpdateInternal() {
    _Timer += static_cast<float>(GetRuntime().Clock().DeltaTime());
    // The test is strict: at exactly 3.6 seconds the button is still locked. The automatic exit
    // sits inside this branch, so its limit must stay the larger of the two to keep its own
    // timing.
    if (_Timer > ALLOW_TO_GO_BACK_TIME) {
        IsAllowedToGoBack = true;
        // The menu is asked for once: asking on every frame until the scene is replaced loaded it again
        // and again.
        if (_Timer > AUTO_GO_BACK_TIME && mMenuRequests == 0)
            GoBack();
    }
}

void ThanksSceneMgr::OnPlayerChoosesToBackToMainScene() {
    if (IsAllowedToGoBack && mMenuRequests == 0)
        GoBack();
}

void ThanksSceneMgr::GoBack() {
    ++mMenuRequests;
    SwitchToMainScene();
}

} // namespace PalaceClient
