#pragma once

// The scene the app starts with until the client's own scenes exist: a few objects with small
// components, enough to see the frame loop, routines and the kept-alive objects at work.

namespace Platform {
class Runtime;
}

namespace PalaceApp {

constexpr int PLACEHOLDER_SCENE_INDEX = 98;
constexpr const char* PLACEHOLDER_SCENE_NAME = "placeholderScene";

// Registers the placeholder scene with the runtime's scene table.
void RegisterPlaceholderScene(Platform::Runtime& runtime);
// Makes the objects that live for the whole run (kept across scene loads).
void CreateKeptObjects(Platform::Runtime& runtime);

} // namespace PalaceApp
