#pragma once

// A named object in the scene tree: a transform, tags, an active flag and a list of components.
// Objects are made by the runtime (Runtime::CreateObject), by a parent (CreateChild), by a template
// (TemplateLibrary::Instantiate) or by a scene builder, and are owned by their parent (a root object
// by the runtime). Raw pointers handed out stay valid until the object is destroyed at the end of the
// frame in which Destroy() was called (or when its scene is unloaded); keep a Weak() reference when
// an object must be held across frames. Main thread only.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Vec3.h"

namespace Platform {

class Component;
class Runtime;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    Runtime& GetRuntime() const { return *mRuntime; }
    std::weak_ptr<SceneObject> Weak() { return weak_from_this(); }

    // ---- names and the tree
    const std::string& Name() const { return mName; }
    void SetName(std::string name);
    // Names from the root down, joined with '/': "Canvas/Dialog/OkButton".
    std::string Path() const;
    SceneObject* Parent() const { return mParent; }
    SceneObject* Root();
    // Moves the object under another parent (nullptr: a root object), as the last child. With
    // keepWorld the world position, rotation and scale stay; otherwise the local values stay.
    // Refused (false) when the new parent is the object itself or one of its descendants.
    bool SetParent(SceneObject* parent, bool keepWorld = false);
    std::size_t ChildCount() const { return mChildren.size(); }
    SceneObject* Child(std::size_t index) const;
    std::vector<SceneObject*> Children() const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);  // clamped to the last place
    // A descendant by relative path "a/b/c" (each part a child's name, first match); inactive
    // objects are found too; an empty path is the object itself.
    SceneObject* FindChild(std::string_view path) const;
    // The first descendant, depth first, with this name.
    SceneObject* FindDescendant(std::string_view name, bool includeInactive = true) const;
    SceneObject* CreateChild(std::string name);
    bool IsChildOf(const SceneObject* ancestor) const;

    // ---- tags (an object may carry several)
    void AddTag(std::string tag);
    void RemoveTag(std::string_view tag);
    bool HasTag(std::string_view tag) const;
    const std::set<std::string, std::less<>>& Tags() const { return mTags; }

    // ---- active state
    bool ActiveSelf() const { return mActiveSelf; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    // Changes run OnEnable/OnDisable (and a first Awake) of the components below at once.
    void SetActive(bool active);

    // ---- transform (UI units, degrees about z)
    Vec3 LocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vec3 position) { mLocalPosition = position; }
    Vec3 LocalScale() const { return mLocalScale; }
    void SetLocalScale(Vec3 scale) { mLocalScale = scale; }
    float LocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(float degrees) { mLocalRotation = degrees; }
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    // The product of the scales up the tree (exact without rotation; with rotation it is the
    // lossy per-axis product a UI needs for sizes).
    Vec3 WorldScale() const;
    float WorldRotation() const;
    // From this object's local space to the world and back (position, rotation, scale of every
    // ancestor applied; z is carried through with the scale only).
    Vec3 LocalToWorld(Vec3 point) const;
    Vec3 WorldToLocal(Vec3 point) const;

    // ---- life
    // Marks the object and its subtree for destruction at the end of the frame. Idempotent.
    void Destroy();
    bool DestroyPending() const { return mDestroyPending; }
    // Keeps this object's root (and so this object) alive when another scene is loaded.
    void DontDestroyOnLoad();
    bool KeptAcrossLoads() const;

    // ---- components
    template <typename T>
    T* AddComponent() {
        auto component = std::make_shared<T>();
        T* raw = component.get();
        Attach(std::move(component), typeid(T));
        return raw;
    }
    // By registered name; nullptr (and a report) when the name is unknown.
    Component* AddComponent(std::string_view registeredName);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : mComponents) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !ComponentGone(*c)) return t;
        }
        return nullptr;
    }
    Component* GetComponent(std::string_view registeredName) const;
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : mComponents) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !ComponentGone(*c)) out.push_back(t);
        }
        return out;
    }
    // This object first, then its descendants depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : mChildren) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->mParent) {
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    // Every live component, in the order they were added.
    std::vector<Component*> Components() const;

private:
    friend class Runtime;
    friend class TemplateLibrary;
    SceneObject(Runtime& runtime, std::string name);

    void Attach(std::shared_ptr<Component> component, const std::type_info& type);
    static bool ComponentGone(const Component& c);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (const auto& child : mChildren) child->CollectInChildren<T>(out, includeInactive);
    }
    // Runs Awake / OnEnable / OnDisable on the subtree after an activation change.
    void RefreshActivation();

    Runtime* mRuntime;
    std::string mName;
    SceneObject* mParent = nullptr;
    std::vector<std::shared_ptr<SceneObject>> mChildren;
    std::vector<std::shared_ptr<Component>> mComponents;
    std::set<std::string, std::less<>> mTags;
    Vec3 mLocalPosition{};
    Vec3 mLocalScale{1.0f, 1.0f, 1.0f};
    float mLocalRotation = 0.0f;
    bool mActiveSelf = true;
    bool mDestroyPending = false;
    bool mKeepAcrossLoads = false;
};

} // namespace Platform
