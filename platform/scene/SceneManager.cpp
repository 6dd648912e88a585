/*
 * Holds scene builders by build index and changes scenes in two steps. LoadScene only checks the
 * request and stores its index, so callers can ask from within a frame without losing their own
 * objects under them. ApplyPendingLoad then destroys the old objects, sets the active scene, runs
 * the builder and calls the hooks, in that order.
 */
#include "platform/scene/SceneManager.h"

#include "platform/core/Runtime.h"

namespace Platform {

SceneManager::SceneManager(Runtime& runtime) : mRuntime(runtime) {}

void SceneManager::RegisterScene(int buildIndex, std::string name, Builder builder) {
    mScenes[buildIndex] = Entry{std::move(name), std::move(builder)};
}

bool SceneManager::HasScene(int buildIndex) const { return mScenes.count(buildIndex) != 0; }

bool SceneManager::HasScene(std::string_view name) const {
    for (const auto& [index, entry] : mScenes) {
        if (entry.mName == name) return true;
    }
    return false;
}

std::vector<SceneInfo> SceneManager::Scenes() const {
    std::vector<SceneInfo> out;
    for (const auto& [index, entry] : mScenes) out.push_back(SceneInfo{index, entry.mName});
    return out;
}

bool SceneManager::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        mRuntime.ReportError(nullptr, nullptr, "LoadScene",
                             "no scene has build index " + std::to_string(buildIndex));
        return false;
    }
    mPending = buildIndex;
    return true;
}

bool SceneManager::LoadScene(std::string_view name) {
    // Names need not be unique: the map is ordered by build index, so the lowest index with this
    // name wins.
    for (const auto& [index, entry] : mScenes) {
        if (entry.mName == name) {
            mPending = index;
            return true;
        }
    }
    mRuntime.ReportError(nullptr, nullptr, "LoadScene", "no scene is named \"" + std::string(name) + "\"");
    return false;
}

std::optional<SceneInfo> SceneManager::PendingScene() const {
    if (!mPending) return std::nullopt;
    // at() finds the entry because LoadScene stores only registered indexes and scenes are never
    // removed.
    return SceneInfo{*mPending, mScenes.at(*mPending).mName};
}

int SceneManager::AddLoadedHook(LoadedHook hook) {
    const int id = mNextHookId++;
    mHooks.emplace(id, std::move(hook));
    return id;
}

void SceneManager::RemoveLoadedHook(int id) { mHooks.erase(id); }

void SceneManager::ApplyPendingLoad() {
    if (!mPending) return;
    const int index = *mPending;
    // Cleared before the builder and hooks run, so a LoadScene call made by one of them is kept
    // for the next ApplyPendingLoad.
    mPending.reset();
    auto it = mScenes.find(index);
    if (it == mScenes.end()) return;
    // Copy the entry: a builder may register scenes.
    const Entry entry = it->second;

    // The old scene goes first, whole, so nothing of it sees the new scene start.
    mRuntime.DestroySceneObjects();
    mActive = SceneInfo{index, entry.mName};
    if (entry.mBuilder) {
        mRuntime.Guard(nullptr, nullptr, "building scene " + entry.mName, [&] { entry.mBuilder(mRuntime); });
    }
    // A copy, so hooks can add or remove hooks during the loop. One added now first runs at the
    // next load, and one removed now may still be called this time.
    auto hooks = mHooks;
    for (auto& [id, hook] : hooks) {
        mRuntime.Guard(nullptr, nullptr, "scene-loaded hook", [&] { hook(mActive); });
    }
}

} // namespace Platform
