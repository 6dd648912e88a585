#pragma once

#include <string>
#include <vector>

#include "client/foundation/SceneControllerBase.h"

namespace Platform {
class Runtime;
}

namespace PalaceClient {

// Until the screens exist, every build index loads a placeholder scene: its name, its music and one
// button per scene switch, on a controller derived from the scene controller base.
class PlaceholderSceneController : public SceneControllerBase {
public:
    std::string mSceneName;
    // The loading dialog in tips mode for three seconds.
    Platform::Routine ShowLoadingForAWhile();
    // The reward dialog with nine sample items (three rows, scrolled).
    void ShowSampleRewards();

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "PlaceholderSceneController"; }
};

struct PlaceholderScenes {
    struct Entry {
        int mBuildIndex;
        const char* mName;
    };
    // The build indices and scene names the switches load.
    static const std::vector<Entry>& Scenes();
    // Registers a placeholder for every build index that has no scene yet.
    static void Register(Platform::Runtime& runtime);
};

} // namespace PalaceClient
