#pragma once

namespace Platform {
class Runtime;
}

namespace PalaceApp {

// The story and the offline battles the game starts by itself (story chapters, the relax tutorial, the
// quick VS match): the story and thanks scenes, the VS table, the offline host the tables start guide
// battles through, which table a battle folder needs, and the lesson overlays. In a development build
// the setting STORY_TABLE_AUTOPLAY 1 lets the scripted pointer play the player's seat of those battles
// (walks and headless runs).
void InstallStory(Platform::Runtime& runtime);

} // namespace PalaceApp
