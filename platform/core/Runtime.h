#pragma once

// The runtime: one frame loop with its clock, its scene tree, its scenes and templates, its built-in
// assets, its routines, the queue of work posted by other threads and the error reporter. A process
// makes one (the app); each test makes its own. Everything here is main-thread only, except
// QueueHandle()/Post() and ErrorReporter::Report.
//
// One frame, in this order (Step, RunFrame and Run all run exactly this):
//   1. the clock moves (stepped: by the given interval; real: by the measured one)
//   2. BeginFrame hooks (input is read here)
//   3. work posted by other threads (or by earlier frames) runs
//   4. Start of every component that is enabled and active and has not started
//   5. Update, over the tree in order (roots in creation order, depth first, components in order)
//   6. routines whose waits are over (next frame, seconds, real seconds, conditions, routines)
//   7. LateUpdate, in the same order
//   8. Render hooks (drawing, screenshots)
//   9. routines waiting for the frame end
//  10. objects and components marked for destruction are destroyed (OnDisable, OnDestroy)
//  11. a pending scene load: the old scene's objects are destroyed, then the new scene is built
//  12. EndFrame hooks (stored settings are saved here)
// A component that throws in any callback is reported, and the frame goes on.

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/core/ErrorReporter.h"
#include "platform/core/FrameClock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"

namespace Platform {

enum class FramePhase { BeginFrame, Render, EndFrame };

class Runtime {
public:
    Runtime();
    // Destroys every object (OnDisable, OnDestroy), ends every routine, closes the queue.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The most recently made runtime that still exists (for client-wide singletons that must
    // create their scene object on first use). Main thread only.
    static Runtime* Current();

    FrameClock& Clock() { return mClock; }
    const FrameClock& Clock() const { return mClock; }
    SceneManager& Scenes() { return mScenes; }
    TemplateLibrary& Templates() { return mTemplates; }
    AssetStore& Assets() { return mAssets; }
    ErrorReporter& Errors() { return *mErrors; }
    RoutineScheduler& Routines() { return mRoutines; }

    // ---- work from other threads
    // Thread-safe: runs `work` on the main thread at the start of the next frame.
    bool Post(MainThreadQueue::Work work) { return mQueue->Post(std::move(work)); }
    bool PostAfterFrames(int frames, MainThreadQueue::Work work) {
        return mQueue->PostAfterFrames(frames, std::move(work));
    }
    // For other threads to keep: posting through it after the runtime is gone does nothing.
    std::shared_ptr<MainThreadQueue> QueueHandle() const { return mQueue; }
    // The error reporter, shareable the same way.
    std::shared_ptr<ErrorReporter> ErrorsHandle() const { return mErrors; }

    // ---- objects
    // A new object, a root of the current scene when parent is nullptr.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    std::vector<SceneObject*> Roots() const;
    // An absolute path "Canvas/Dialog/Ok" from a root (inactive objects too).
    SceneObject* Find(std::string_view path) const;
    // The first object, depth first from the first root, with this name.
    SceneObject* FindByName(std::string_view name, bool includeInactive = false) const;
    SceneObject* FindWithTag(std::string_view tag, bool includeInactive = false) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag, bool includeInactive = false) const;
    // The first component of this type anywhere (active objects only unless asked).
    template <typename T>
    T* FindComponent(bool includeInactive = false) const {
        for (auto* root : Roots()) {
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    // Delivers a text message to every component of the first object (active or not) named
    // `objectName`, through Component::OnMessage, on the calling (main) thread. False when no object
    // has that name or no component handled the method (reported as a warning).
    bool SendMessage(std::string_view objectName, std::string_view method, std::string_view payload);
    // The tree as text, one object per line, two spaces per level:
    //   Canvas [active] (Panel, Label) #UI
    std::string DumpTree() const;

    // ---- the frame loop
    // One frame with the stepped clock: exactly `unscaledDelta` seconds of real time pass.
    void Step(double unscaledDelta);
    void StepFrames(int frames, double unscaledDelta);
    // One frame timed by the steady clock (the first frame counts as 0 s).
    void RunFrame();
    // Runs frames with the steady clock, paced to the target frame rate, until Quit() or until
    // maxFrames frames have run (maxFrames < 0: no limit). Returns the frames run.
    std::int64_t Run(std::int64_t maxFrames = -1);
    // Asks the loop to stop after the current frame. Thread-safe.
    void Quit() { mQuit.store(true); }
    bool QuitRequested() const { return mQuit.load(); }

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    // ---- used by the scene classes
    void ReportError(const SceneObject* object, const Component* component, std::string_view where,
                     std::string_view message);
    // Runs a callback, reporting what escapes it.
    template <typename F>
    void Guard(const SceneObject* object, const Component* component, std::string_view where, F&& f);
    void MarkForDestroy(SceneObject& object);
    void MarkForDestroy(Component& component);
    // Destroys every root that is not kept across loads (the scene manager's unload).
    void DestroySceneObjects();
    bool InFrame() const { return mInFrame; }

private:
    friend class SceneObject;
    friend class TemplateLibrary;
    void Frame(double unscaledDelta, bool clamp);
    void RunHooks(FramePhase phase);
    void ForEachComponent(const std::function<void(Component&)>& f);
    void DestroyPending();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);

    FrameClock mClock;
    std::shared_ptr<MainThreadQueue> mQueue;
    std::shared_ptr<ErrorReporter> mErrors;
    AssetStore mAssets;
    SceneManager mScenes;
    TemplateLibrary mTemplates;
    RoutineScheduler mRoutines;
    std::vector<std::shared_ptr<SceneObject>> mRoots;
    std::vector<std::weak_ptr<SceneObject>> mPendingObjects;
    std::vector<std::weak_ptr<Component>> mPendingComponents;
    struct Hook {
        FramePhase mPhase;
        std::function<void()> mHook;
    };
    std::map<int, Hook> mHooks;
    int mNextHookId = 1;
    std::atomic<bool> mQuit{false};
    bool mInFrame = false;
    bool mShuttingDown = false;
    bool mHaveLastFrameTime = false;
    std::int64_t mLastFrameNanos = 0;
    Runtime* mPreviousCurrent = nullptr;
};

template <typename F>
void Runtime::Guard(const SceneObject* object, const Component* component, std::string_view where, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportError(object, component, where, e.what());
    } catch (...) {
        ReportError(object, component, where, "unknown exception");
    }
}

} // namespace Platform
