#pragma once

// The base of every component. A component lives on one scene object, is created by the object
// (SceneObject::AddComponent) and dies with it. The frame loop calls the callbacks below on the main
// thread, in this order over a component's life:
//
//   Awake       once, when the component first sits on an object that is active in the hierarchy
//               (at AddComponent, or later when the object is first activated; for a template or a
//               scene, after the whole tree was built)
//   OnEnable    each time it becomes enabled while its object is active in the hierarchy (right
//               after Awake the first time)
//   Start       once, at the start of the first frame in which it is enabled and active, before its
//               first Update (a component added during a frame starts in the next frame)
//   Update      every frame while enabled and active
//   LateUpdate  every frame while enabled and active, after every Update and the routines
//   OnDisable   each time it stops being enabled-and-active, and before OnDestroy
//   OnDestroy   once, when it is destroyed (at frame end), only when Awake ran
//
// An exception escaping a callback is reported (ErrorReporter, naming the object and the callback)
// and the frame goes on; a component whose Awake threw still gets its later callbacks.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Routine.h"

namespace Platform {

class Runtime;
class SceneObject;

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& Object() const { return *mObject; }
    Runtime& GetRuntime() const;
    // The registered name ("Label"), or the C++ type name when the type was never registered.
    const std::string& TypeName() const { return mTypeName; }

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the state in which Update runs.
    bool ActiveAndEnabled() const;
    // Removes this component at the end of the frame (OnDisable, OnDestroy, routines end).
    void Destroy();
    bool DestroyPending() const { return mDestroyPending; }

    // Starts a routine owned by this component: it runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Called by template and scene instantiation with the component's "props" object (before
    // Awake). The default ignores it. Bad properties should be reported by throwing; instantiation
    // reports the failure naming the object and goes on with the rest of the tree.
    virtual void Configure(const nlohmann::ordered_json& props);

    // A text message sent to this component's object by name (Runtime::SendMessage; the activity
    // bridge answers this way). Return true when the method name is one this component handles.
    virtual bool OnMessage(std::string_view method, std::string_view payload);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Runtime;
    friend class ComponentRegistry;
    friend class TemplateLibrary;
    friend class RoutineScheduler;

    SceneObject* mObject = nullptr;
    std::string mTypeName;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnableNotified = false;  // OnEnable ran and OnDisable has not yet
    bool mDestroyPending = false;
    bool mDestroyed = false;
};

} // namespace Platform
