#pragma once

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class InGameSceneManager;

// The Classic table scene (build index 9, "GameScene"): the seats, hands, buttons, dialog windows, the
// result screen and the deck window, with the controller and the holder of its views.
class ClassicTableScene {
public:
    static constexpr int BUILD_INDEX = 9;
    static constexpr const char* SCENE_NAME = "GameScene";

    // Registers the scene and the templates it makes at run time.
    static void Register(Platform::Runtime& runtime);
    // Registers only the templates (tests build the scene themselves).
    static void RegisterTemplates(Platform::Runtime& runtime);
    // Builds the scene's tree into the runtime; returns the controller. allowLaunchThrough skips the
    // sign-in check and the room messages.
    static InGameSceneManager* Build(Platform::Runtime& runtime, bool allowLaunchThrough = false);
};

} // namespace PalaceClient
