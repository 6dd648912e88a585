/*
 * Keeps a tree of named objects and drives the callbacks of the components attached to them. Links
 * go both ways: a parent owns its children through shared pointers, or the runtime does for roots,
 * while each child holds a raw pointer back up. World transforms and the effective active state
 * aren't cached but worked out by walking those parent pointers, so code that changes a link or
 * flag must read the old values first. Activation changes meet in RefreshActivation, which uses
 * per-component flags to run Awake once and to pair OnEnable with OnDisable.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace Platform {

namespace {

constexpr float DEG_TO_RAD = 3.14159265358979323846f / 180.0f;

// The demangler allocates its result with malloc, hence the free after copying. If demangling
// fails, the raw type name is used instead.
std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : type.name();
    std::free(name);
    return out;
}

// An axis scaled to zero has no inverse; returning 0 keeps infinities and NaNs from such a
// division out of the transforms.
float SafeDivide(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// One step from a child's space into its parent's: scale, rotate about z, move.
Vec3 ToParentSpace(Vec3 p, Vec3 position, Vec3 scale, float rotation) {
    // Scale comes before rotation, and FromParentSpace undoes the steps in reverse. With scale 2,
    // rotation 90 and position (10, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (10,
    // 2).
    const float sx = p.x * scale.x;
    const float sy = p.y * scale.y;
    const float c = std::cos(rotation * DEG_TO_RAD);
    const float s = std::sin(rotation * DEG_TO_RAD);
    return {sx * c - sy * s + position.x, sx * s + sy * c + position.y, p.z * scale.z + position.z};
}

// Inverse of ToParentSpace: move back, rotate by the negative angle, divide by the scale. With the
// same numbers, (10, 2) becomes (0, 2), then (2, 0), then (1, 0). A zero scale loses the
// coordinate, which comes back as 0.
Vec3 FromParentSpace(Vec3 p, Vec3 position, Vec3 scale, float rotation) {
    const float dx = p.x - position.x;
    const float dy = p.y - position.y;
    const float c = std::cos(rotation * DEG_TO_RAD);
    const float s = std::sin(rotation * DEG_TO_RAD);
    return {SafeDivide(dx * c + dy * s, scale.x), SafeDivide(-dx * s + dy * c, scale.y),
            SafeDivide(p.z - position.z, scale.z)};
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts. The
// views point into the caller's text and must not outlive it.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

SceneObject::SceneObject(Runtime& runtime, std::string name) : mRuntime(&runtime), mName(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) { mName = std::move(name); }

// Walks up to the root, then joins the names in reverse order.
std::string SceneObject::Path() const {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->mParent) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->mName;
    }
    return out;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->mParent) o = o->mParent;
    return o;
}

// The walk starts at the parent, so an object isn't its own child, and a null ancestor gives
// false.
bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = mParent; o; o = o->mParent) {
        if (o == ancestor) return true;
    }
    return false;
}

// Asking for the current parent succeeds without touching the sibling order. The ancestor check
// prevents a cycle, which would make every walk up the tree endless. Objects of different runtimes
// can't be joined either.
bool SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == mParent) return true;
    if (parent == this || (parent && parent->IsChildOf(this))) return false;
    if (parent && &parent->GetRuntime() != mRuntime) return false;

    // These are computed through mParent, so they have to be read before the links change.
    const Vec3 worldPosition = WorldPosition();
    const Vec3 worldScale = WorldScale();
    const float worldRotation = WorldRotation();
    const bool wasActive = ActiveInHierarchy();

    // Erasing the list entry drops the owner's reference; this one keeps the object alive until
    // the new list holds it.
    std::shared_ptr<SceneObject> self = shared_from_this();
    auto& oldList = mParent ? mParent->mChildren : mRuntime->mRoots;
    oldList.erase(std::remove(oldList.begin(), oldList.end(), self), oldList.end());
    mParent = parent;
    auto& newList = parent ? parent->mChildren : mRuntime->mRoots;
    newList.push_back(self);

    // Local values are solved against the new parent. A world rotation of 90 under a parent at 30
    // becomes 60 locally; a world scale of 4 under a parent scale of 2 becomes 2.
    if (keepWorld) {
        const Vec3 parentScale = parent ? parent->WorldScale() : Vec3{1.0f, 1.0f, 1.0f};
        mLocalPosition = parent ? parent->WorldToLocal(worldPosition) : worldPosition;
        mLocalRotation = worldRotation - (parent ? parent->WorldRotation() : 0.0f);
        mLocalScale = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                       SafeDivide(worldScale.z, parentScale.z)};
    }
    // A child moved under an object that is going away goes with it.
    if (parent && parent->mDestroyPending) Destroy();
    // Callbacks are needed just when the move changed the effective state, for example from an
    // active parent to an inactive one.
    if (wasActive != ActiveInHierarchy()) RefreshActivation();
    return true;
}

SceneObject* SceneObject::Child(std::size_t index) const {
    return index < mChildren.size() ? mChildren[index].get() : nullptr;
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(mChildren.size());
    for (const auto& c : mChildren) out.push_back(c.get());
    return out;
}

std::size_t SceneObject::SiblingIndex() const {
    const auto& list = mParent ? mParent->mChildren : mRuntime->mRoots;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return i;
    }
    return 0;
}

// The index counts places after the object has been taken out. In A, B, C, moving A to 1 gives B,
// A, C; moving it to 5 is clamped to 2 and gives B, C, A.
void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& list = mParent ? mParent->mChildren : mRuntime->mRoots;
    const std::size_t current = SiblingIndex();
    // Copying the shared pointer keeps the object alive between the erase and the insert.
    auto self = list[current];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(current));
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// There is no backtracking: once the first child matching a part is chosen, a later sibling with
// the same name isn't tried, even if the rest of the path exists there.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* current = this;
    for (std::string_view part : SplitPath(path)) {
        const SceneObject* next = nullptr;
        for (const auto& child : current->mChildren) {
            if (child->mName == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

// Each child's own subtree is searched before its next sibling. When inactive objects are
// excluded, an inactive child hides everything below it; the starting object's own state isn't
// checked.
SceneObject* SceneObject::FindDescendant(std::string_view name, bool includeInactive) const {
    for (const auto& child : mChildren) {
        if (!includeInactive && !child->mActiveSelf) continue;
        if (child->mName == name) return child.get();
        if (auto* found = child->FindDescendant(name, includeInactive)) return found;
    }
    return nullptr;
}

SceneObject* SceneObject::CreateChild(std::string name) { return mRuntime->CreateObject(std::move(name), this); }

void SceneObject::AddTag(std::string tag) {
    if (!tag.empty()) mTags.insert(std::move(tag));
}

void SceneObject::RemoveTag(std::string_view tag) {
    // The set's transparent comparator allows lookup by string_view without building a string.
    auto it = mTags.find(tag);
    if (it != mTags.end()) mTags.erase(it);
}

bool SceneObject::HasTag(std::string_view tag) const { return mTags.find(tag) != mTags.end(); }

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->mParent) {
        if (!o->mActiveSelf) return false;
    }
    return true;
}

// Under an inactive ancestor the flag is stored but no callback runs; it takes effect when that
// ancestor becomes active.
void SceneObject::SetActive(bool active) {
    if (mActiveSelf == active) return;
    const bool wasActive = ActiveInHierarchy();
    mActiveSelf = active;
    if (wasActive != ActiveInHierarchy()) RefreshActivation();
}

// Brings each component's notified state in line with the object's effective state, then goes down
// the tree. Callers invoke it after the flag or link has changed.
void SceneObject::RefreshActivation() {
    const bool active = ActiveInHierarchy();
    // Take a copy: a callback may add components or children; those get their own callbacks as
    // they are added.
    auto components = mComponents;
    for (auto& c : components) {
        if (c->mDestroyed) continue;
        // The flag is set before the call so that a nested refresh started from inside Awake
        // doesn't run Awake again.
        if (active && !c->mAwoken) {
            c->mAwoken = true;
            mRuntime->Guard(this, c.get(), "Awake", [&] { c->Awake(); });
        }
        // Evaluated after Awake, because Awake may have disabled or destroyed the component.
        // mEnableNotified remembers which callback ran last, so a repeated refresh sends neither
        // twice in a row.
        const bool shouldBeEnabled = active && c->mEnabled && c->mAwoken && !c->mDestroyed;
        if (shouldBeEnabled && !c->mEnableNotified) {
            c->mEnableNotified = true;
            mRuntime->Guard(this, c.get(), "OnEnable", [&] { c->OnEnable(); });
        } else if (!shouldBeEnabled && c->mEnableNotified) {
            c->mEnableNotified = false;
            mRuntime->Guard(this, c.get(), "OnDisable", [&] { c->OnDisable(); });
        }
    }
    // The copy holds the children alive while callbacks change the list; a child moved elsewhere
    // meanwhile is skipped. Children that are inactive themselves are left out, since an
    // ancestor's change doesn't alter their effective state.
    auto children = mChildren;
    for (auto& child : children) {
        if (child->mActiveSelf && child->mParent == this) child->RefreshActivation();
    }
}

Vec3 SceneObject::LocalToWorld(Vec3 point) const {
    Vec3 p = point;
    for (const SceneObject* o = this; o; o = o->mParent) {
        p = ToParentSpace(p, o->mLocalPosition, o->mLocalScale, o->mLocalRotation);
    }
    return p;
}

// The recursion reaches the root first and undoes the transforms on the way back down, the reverse
// of LocalToWorld.
Vec3 SceneObject::WorldToLocal(Vec3 point) const {
    const Vec3 inParent = mParent ? mParent->WorldToLocal(point) : point;
    return FromParentSpace(inParent, mLocalPosition, mLocalScale, mLocalRotation);
}

// The local position is already in the parent's space, so the object's own scale and rotation play
// no part.
Vec3 SceneObject::WorldPosition() const {
    return mParent ? mParent->LocalToWorld(mLocalPosition) : mLocalPosition;
}

void SceneObject::SetWorldPosition(Vec3 position) {
    mLocalPosition = mParent ? mParent->WorldToLocal(position) : position;
}

Vec3 SceneObject::WorldScale() const {
    Vec3 s{1.0f, 1.0f, 1.0f};
    for (const SceneObject* o = this; o; o = o->mParent) {
        s = {s.x * o->mLocalScale.x, s.y * o->mLocalScale.y, s.z * o->mLocalScale.z};
    }
    return s;
}

// A plain sum that isn't wrapped: 200 under 200 gives 400.
float SceneObject::WorldRotation() const {
    float r = 0.0f;
    for (const SceneObject* o = this; o; o = o->mParent) r += o->mLocalRotation;
    return r;
}

// The flag is set before the recursion, so children see a pending parent and don't register
// themselves. The runtime is thus told about the top of the subtree, not about each child reached
// from here.
void SceneObject::Destroy() {
    if (mDestroyPending) return;
    mDestroyPending = true;
    for (auto& child : mChildren) child->Destroy();
    if (!mParent || !mParent->mDestroyPending) mRuntime->MarkForDestroy(*this);
}

// The flag goes on whichever object is the root at this moment. KeptAcrossLoads asks the current
// root, so moving the object under another root changes the answer.
void SceneObject::DontDestroyOnLoad() { Root()->mKeepAcrossLoads = true; }

bool SceneObject::KeptAcrossLoads() const {
    const SceneObject* o = this;
    while (o->mParent) o = o->mParent;
    return o->mKeepAcrossLoads;
}

bool SceneObject::ComponentGone(const Component& c) { return c.mDestroyed; }

// Name, owner and list entry are set before any callback, so Awake can already find the component
// through its object. On an inactive object it stops there, and RefreshActivation runs Awake
// later.
void SceneObject::Attach(std::shared_ptr<Component> component, const std::type_info& type) {
    if (component->mTypeName.empty()) {
        component->mTypeName = ComponentRegistry::Instance().NameOf(type);
        if (component->mTypeName.empty()) component->mTypeName = DemangledName(type);
    }
    component->mObject = this;
    mComponents.push_back(component);
    if (!ActiveInHierarchy()) return;
    Component* c = component.get();
    c->mAwoken = true;
    mRuntime->Guard(this, c, "Awake", [&] { c->Awake(); });
    // Awake may have changed anything, so all is checked again. If it switched the object off and
    // on, a nested refresh has already sent OnEnable, which the notified flag shows.
    if (c->mEnabled && !c->mDestroyed && !c->mEnableNotified && ActiveInHierarchy()) {
        c->mEnableNotified = true;
        mRuntime->Guard(this, c, "OnEnable", [&] { c->OnEnable(); });
    }
}

Component* SceneObject::AddComponent(std::string_view registeredName) {
    auto component = ComponentRegistry::Instance().Create(registeredName);
    if (!component) {
        mRuntime->ReportError(this, nullptr, "AddComponent",
                              "no component is registered as \"" + std::string(registeredName) + "\"");
        return nullptr;
    }
    Component* raw = component.get();
    // typeid on the dereferenced pointer gives the concrete type, not Component. The raw pointer
    // is taken earlier because the shared pointer is moved away here.
    Attach(std::move(component), typeid(*raw));
    return raw;
}

Component* SceneObject::GetComponent(std::string_view registeredName) const {
    for (const auto& c : mComponents) {
        if (!c->mDestroyed && c->mTypeName == registeredName) return c.get();
    }
    return nullptr;
}

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> out;
    for (const auto& c : mComponents) {
        if (!c->mDestroyed) out.push_back(c.get());
    }
    return out;
}

} // namespace Platform
