/*
 * Registers the story and thanks scenes with the runtime, and installs in WordParser a
 * story-settings loader that runs GlobalBasicSetting's initialisation when called.
 */
#include "client/story/StoryScenes.h"

#include "client/foundation/WordParser.h"
#include "client/story/GlobalBasicSetting.h"
#include "client/story/GuideSceneController.h"
#include "client/story/ThanksSceneMgr.h"

namespace PalaceClient {

void StoryScenes::Register(Platform::Runtime& runtime) {
    GuideSceneController::Register(runtime);
    ThanksSceneMgr::Register(runtime);
    WordParser::StorySettingsLoader() = [] { GlobalBasicSetting::InitGlobalBasicSetting(); };
}

} // namespace PalaceClient
