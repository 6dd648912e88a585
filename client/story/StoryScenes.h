#pragma once

namespace Platform {
class Runtime;
}

namespace PalaceClient {

// The story's scenes: the story scene (11) and the thanks scene (13).
struct StoryScenes {
    static void Register(Platform::Runtime& runtime);
};

} // namespace PalaceClient
