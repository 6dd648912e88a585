#pragma once

// Scenes by build index and name. A scene is a builder that creates the scene's objects (directly,
// or by instantiating templates). LoadScene only asks: the load happens at the end of the current
// frame, after the frame's destructions:
//   1. every object not kept across loads (SceneObject::DontDestroyOnLoad) is destroyed: OnDisable
//      and OnDestroy of all its components, its routines end;
//   2. the new scene becomes the active scene and its builder runs; its objects get Awake and
//      OnEnable as they are made (a template tree after it is whole);
//   3. the scene-loaded hooks run;
//   4. the new objects' Start runs at the start of the next frame, before their first Update.
// Asking twice in one frame loads the last scene asked for. An unknown index or name is refused
// with a report, and the current scene stays.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Runtime;

struct SceneInfo {
    int mBuildIndex = -1;
    std::string mName;
};

class SceneManager {
public:
    using Builder = std::function<void(Runtime&)>;
    using LoadedHook = std::function<void(const SceneInfo&)>;

    explicit SceneManager(Runtime& runtime);

    // Replaces an earlier scene with the same index.
    void RegisterScene(int buildIndex, std::string name, Builder builder);
    bool HasScene(int buildIndex) const;
    bool HasScene(std::string_view name) const;
    std::vector<SceneInfo> Scenes() const;

    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    // The scene now running ({-1, ""} before the first load).
    const SceneInfo& ActiveScene() const { return mActive; }
    std::optional<SceneInfo> PendingScene() const;

    int AddLoadedHook(LoadedHook hook);
    void RemoveLoadedHook(int id);

    // Called by the frame loop at the end of a frame.
    void ApplyPendingLoad();

private:
    struct Entry {
        std::string mName;
        Builder mBuilder;
    };
    Runtime& mRuntime;
    std::map<int, Entry> mScenes;
    SceneInfo mActive;
    std::optional<int> mPending;
    std::map<int, LoadedHook> mHooks;
    int mNextHookId = 1;
};

} // namespace Platform
