#pragma once

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {

// A scene with one of every widget, for a person to click through (`palace --scene gallery`) and for
// the screenshot tests. Everything lies under the root "Gallery"; the sections are "Controls",
// "Labels", "Lists" and "Board". Status labels show what the last action did.
class WidgetGallery {
public:
    static constexpr int BUILD_INDEX = 90;
    static constexpr const char* SCENE_NAME = "gallery";

    static void Register(Runtime& runtime);
    // Builds the gallery into the current scene and returns its root.
    static SceneObject* Build(Runtime& runtime);
};

} // namespace Platform::UI
