/*
 * Drives an application one frame at a time over a tree of objects held by shared pointers: roots
 * in mRoots, other objects in their parent's mChildren. Each phase of Frame walks its own
 * snapshot, so callbacks may create or destroy objects while it runs. Destruction normally takes
 * two steps: MarkForDestroy queues weak pointers, then DestroyPending runs the callbacks and
 * unlinks late in the frame. Component callbacks and frame hooks go through Guard, which turns an
 * exception into a report, so one failure does not end the frame.
 */
#include "platform/core/Runtime.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"

namespace Platform {

namespace {
Runtime* gCurrent = nullptr;

// Only differences between two of these values mean anything; the steady clock never goes
// backwards.
std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Destruction callbacks may mark more objects; a cycle that keeps marking is cut off here.
constexpr int MAX_DESTROY_ROUNDS = 64;
} // namespace

Runtime::Runtime()
    : mQueue(std::make_shared<MainThreadQueue>()),
      mErrors(std::make_shared<ErrorReporter>()),
      mScenes(*this),
      mTemplates(*this),
      mRoutines(*this) {
    // Kept so that the destructor can restore it: with A made and then B, Current() is B, and A
    // again once B is destroyed.
    mPreviousCurrent = gCurrent;
    gCurrent = this;
}

Runtime::~Runtime() {
    mShuttingDown = true;
    // Closed before any callback runs, so work posted from here on is refused.
    mQueue->Close();
    // Every object goes, kept ones too, with their callbacks, while the scheduler still exists.
    for (int round = 0; round < MAX_DESTROY_ROUNDS && !mRoots.empty(); ++round) {
        // A copy, because DestroyNow erases from mRoots. The outer loop repeats because a callback
        // may create new roots.
        auto roots = mRoots;
        for (auto& root : roots) DestroyNow(*root);
    }
    // Roots left after the last round are released here without going through DestroyNow.
    mRoots.clear();
    mRoutines.DropAll();
    if (gCurrent == this) gCurrent = mPreviousCurrent;
}

Runtime* Runtime::Current() { return gCurrent; }

// Builds the object and hands ownership to the tree; the returned pointer is only borrowed and
// ends with the object. A parent that belongs to another runtime is ignored, so the object becomes
// a root here.
SceneObject* Runtime::CreateObject(std::string name, SceneObject* parent) {
    if (parent && &parent->GetRuntime() != this) parent = nullptr;
    std::shared_ptr<SceneObject> object(new SceneObject(*this, std::move(name)));
    object->mParent = parent;
    if (parent) {
        parent->mChildren.push_back(object);
        // A parent already on its way out takes the new child with it, even when the child is made
        // inside the parent's own OnDestroy.
        if (parent->mDestroyPending) object->Destroy();
    } else {
        mRoots.push_back(object);
    }
    return object.get();
}

// The list is a copy, so callers may change the tree while walking it, but the pointers do not
// keep the objects alive.
std::vector<SceneObject*> Runtime::Roots() const {
    std::vector<SceneObject*> out;
    out.reserve(mRoots.size());
    for (const auto& r : mRoots) out.push_back(r.get());
    return out;
}

// Matches the first path segment against the roots and leaves the rest to FindChild:
// "/Canvas/Dialog/Ok" splits into "Canvas" and "Dialog/Ok". A path that is empty or only slashes
// finds nothing.
SceneObject* Runtime::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (first.empty()) return nullptr;
    for (const auto& root : mRoots) {
        if (root->Name() != first) continue;
        // Roots may share a name, so a miss below one of them moves on to the next.
        if (auto* found = root->FindChild(rest)) return found;
    }
    return nullptr;
}

// Without includeInactive, an inactive root is skipped together with everything below it, even if
// a descendant is itself switched on.
SceneObject* Runtime::FindByName(std::string_view name, bool includeInactive) const {
    for (const auto& root : mRoots) {
        if (!includeInactive && !root->ActiveSelf()) continue;
        if (root->Name() == name) return root.get();
        if (auto* found = root->FindDescendant(name, includeInactive)) return found;
    }
    return nullptr;
}

namespace {
// Adds a parent before its children, so the result is in tree order. An inactive object cuts off
// its whole subtree unless inactive ones are wanted.
void CollectTagged(SceneObject* o, std::string_view tag, bool includeInactive, std::vector<SceneObject*>& out) {
    if (!includeInactive && !o->ActiveSelf()) return;
    if (o->HasTag(tag)) out.push_back(o);
    for (auto* child : o->Children()) CollectTagged(child, tag, includeInactive, out);
}
} // namespace

// Walks the whole tree even when the first object matches, because it takes the front of the full
// list.
SceneObject* Runtime::FindWithTag(std::string_view tag, bool includeInactive) const {
    auto all = FindAllWithTag(tag, includeInactive);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> Runtime::FindAllWithTag(std::string_view tag, bool includeInactive) const {
    std::vector<SceneObject*> out;
    for (const auto& root : mRoots) CollectTagged(root.get(), tag, includeInactive, out);
    return out;
}

bool Runtime::SendMessage(std::string_view objectName, std::string_view method, std::string_view payload) {
    SceneObject* target = FindByName(objectName, true);
    if (!target) {
        PlatformLog(LogLevel::Warning, "message " + std::string(method) + " for a missing object " +
                                           std::string(objectName));
        return false;
    }
    bool handled = false;
    for (auto* c : target->Components()) {
        // The call stands before "|| handled" so that each component gets the message even after
        // another has handled it; swapping the operands would stop delivery at the first success.
        // A component that throws leaves the result as it was.
        Guard(target, c, method, [&] { handled = c->OnMessage(method, payload) || handled; });
    }
    if (!handled) {
        PlatformLog(LogLevel::Warning, "no component of " + target->Path() + " handles the message " +
                                           std::string(method));
    }
    return handled;
}

namespace {
// Writes one line per object and recurses with depth + 1, so a grandchild of a root is indented by
// four spaces.
void DumpObject(const SceneObject& o, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.Name();
    if (!o.ActiveSelf()) out << " [inactive]";
    const auto components = o.Components();
    if (!components.empty()) {
        out << " (";
        for (std::size_t i = 0; i < components.size(); ++i) out << (i ? ", " : "") << components[i]->TypeName();
        out << ")";
    }
    for (const auto& tag : o.Tags()) out << " #" << tag;
    // Shown for roots only, since DestroySceneObjects looks at the flag on roots alone.
    if (depth == 0 && o.KeptAcrossLoads()) out << " [kept]";
    out << "\n";
    for (auto* child : o.Children()) DumpObject(*child, depth + 1, out);
}
} // namespace

std::string Runtime::DumpTree() const {
    std::ostringstream out;
    for (const auto& root : mRoots) DumpObject(*root, 0, out);
    return out.str();
}

// Either pointer may be null, which leaves that field of the report unset. Path and type name are
// read right away, while the object still exists.
void Runtime::ReportError(const SceneObject* object, const Component* component, std::string_view where,
                          std::string_view message) {
    ErrorReport report;
    if (object) report.mObjectPath = object->Path();
    if (component) report.mComponent = component->TypeName();
    report.mWhere = std::string(where);
    report.mMessage = std::string(message);
    mErrors->Report(report);
}

// Only queues the object. The weak pointer lets DestroyPending skip one that has been freed in the
// meantime.
void Runtime::MarkForDestroy(SceneObject& object) { mPendingObjects.push_back(object.weak_from_this()); }

void Runtime::MarkForDestroy(Component& component) { mPendingComponents.push_back(component.weak_from_this()); }

// Runs the closing callbacks at most once: OnDisable only if the component was told it was
// enabled, OnDestroy only if it was awoken. Its routines are dropped last. Unlinking it from its
// object is left to the caller.
void Runtime::DestroyComponentNow(Component& c) {
    if (c.mDestroyed) return;
    SceneObject* object = c.mObject;
    if (c.mEnableNotified) {
        c.mEnableNotified = false;
        Guard(object, &c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.mAwoken) Guard(object, &c, "OnDestroy", [&] { c.OnDestroy(); });
    c.mDestroyed = true;
    mRoutines.DropOwner(c);
}

// Destroys an object and its subtree at once. Its own components get their callbacks before those
// of its children.
void Runtime::DestroyNow(SceneObject& object) {
    // Holds the object until the end of the function, because the list it is erased from below may
    // own the last other reference.
    std::shared_ptr<SceneObject> keep = object.shared_from_this();
    // Set before the callbacks, so that CreateObject sees it when one of them adds a child.
    object.mDestroyPending = true;
    auto components = object.mComponents;
    for (auto& c : components) DestroyComponentNow(*c);
    // Copied after the component callbacks, so children they added are included. Each child erases
    // itself from the original list during the loop.
    auto children = object.mChildren;
    for (auto& child : children) DestroyNow(*child);
    // Unlink last, so that OnDestroy could still walk the tree.
    auto& list = object.mParent ? object.mParent->mChildren : mRoots;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    // A component someone still holds must not reach the freed object.
    for (auto& c : object.mComponents) c->mObject = nullptr;
    object.mComponents.clear();
    object.mChildren.clear();
}

// Works in rounds: marks made by callbacks during one round are picked up by a later step or the
// next round, until both lists are empty.
void Runtime::DestroyPending() {
    for (int round = 0; round < MAX_DESTROY_ROUNDS; ++round) {
        if (mPendingObjects.empty() && mPendingComponents.empty()) return;
        // The batch is moved out first, so a callback that marks another component appends to the
        // member list and not to the one being walked.
        auto components = std::move(mPendingComponents);
        mPendingComponents.clear();
        for (auto& weak : components) {
            auto c = weak.lock();
            if (!c || c->mDestroyed) continue;
            DestroyComponentNow(*c);
            if (c->mObject) {
                auto& list = c->mObject->mComponents;
                list.erase(std::remove(list.begin(), list.end(), c), list.end());
                c->mObject = nullptr;
            }
        }
        auto objects = std::move(mPendingObjects);
        mPendingObjects.clear();
        for (auto& weak : objects) {
            if (auto o = weak.lock()) DestroyNow(*o);
        }
    }
    // Marks still waiting are dropped, which leaves those objects in the tree.
    ReportError(nullptr, nullptr, "frame end", "destruction callbacks kept destroying objects; stopped");
    mPendingObjects.clear();
    mPendingComponents.clear();
}

// A child goes with its root whatever its own flag says. The final DestroyPending clears what the
// callbacks marked, before a new scene is built.
void Runtime::DestroySceneObjects() {
    auto roots = mRoots;
    for (auto& root : roots) {
        if (!root->mKeepAcrossLoads) DestroyNow(*root);
    }
    DestroyPending();
}

// Ids only grow and the map is sorted by id, so hooks of one phase run in the order they were
// added.
int Runtime::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    const int id = mNextHookId++;
    mHooks.emplace(id, Hook{phase, std::move(hook)});
    return id;
}

void Runtime::RemoveFrameHook(int id) { mHooks.erase(id); }

void Runtime::RunHooks(FramePhase phase) {
    // Hooks are copied so that one may add or remove hooks. A hook removed during the pass still
    // runs in it, and one added to the same phase waits for the next pass.
    std::vector<std::function<void()>> hooks;
    for (const auto& [id, hook] : mHooks) {
        if (hook.mPhase == phase) hooks.push_back(hook.mHook);
    }
    const char* name = phase == FramePhase::BeginFrame ? "begin-frame hook"
                       : phase == FramePhase::Render   ? "render hook"
                                                       : "end-frame hook";
    for (auto& hook : hooks) Guard(nullptr, nullptr, name, hook);
}

void Runtime::ForEachComponent(const std::function<void(Component&)>& f) {
    // A snapshot: objects and components made during the pass wait for the next frame.
    std::vector<std::shared_ptr<Component>> all;
    std::vector<SceneObject*> stack;
    // Pushed in reverse because the stack pops the last entry first. With roots A and B, and C
    // below A, the visit order is A, C, B.
    for (auto it = mRoots.rbegin(); it != mRoots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->mActiveSelf) continue;
        for (auto& c : o->mComponents) all.push_back(c);
        for (auto it = o->mChildren.rbegin(); it != o->mChildren.rend(); ++it) stack.push_back(it->get());
    }
    for (auto& c : all) {
        // The snapshot keeps the component's memory alive, but an earlier callback may have
        // destroyed it.
        if (!c->mDestroyed) f(*c);
    }
}

void Runtime::Frame(double unscaledDelta, bool clamp) {
    mInFrame = true;
    mClock.BeginFrame(unscaledDelta, clamp);
    RunHooks(FramePhase::BeginFrame);
    // Drained after the clock has moved, so items are compared with the new frame number.
    mQueue->Drain(mClock.FrameCount(),
                  [this](const char* what) { ReportError(nullptr, nullptr, "posted work", what); });

    ForEachComponent([this](Component& c) {
        if (c.mStarted || !c.mAwoken || !c.ActiveAndEnabled()) return;
        // Set before the call, so a Start that throws is not tried again and the component still
        // gets its updates.
        c.mStarted = true;
        Guard(c.mObject, &c, "Start", [&] { c.Start(); });
    });
    ForEachComponent([this](Component& c) {
        // A component created during the Start pass is in this snapshot but not started, so its
        // first Update comes in the next frame.
        if (!c.mStarted || !c.ActiveAndEnabled()) return;
        Guard(c.mObject, &c, "Update", [&] { c.Update(); });
    });
    mRoutines.ResumeFramePass();
    ForEachComponent([this](Component& c) {
        if (!c.mStarted || !c.ActiveAndEnabled()) return;
        Guard(c.mObject, &c, "LateUpdate", [&] { c.LateUpdate(); });
    });
    RunHooks(FramePhase::Render);
    mRoutines.ResumeFrameEndPass();
    // Runs before the pending load, so objects marked in this frame are gone before the scene
    // changes.
    DestroyPending();
    mScenes.ApplyPendingLoad();
    RunHooks(FramePhase::EndFrame);
    mInFrame = false;
}

void Runtime::Step(double unscaledDelta) { Frame(unscaledDelta, false); }

void Runtime::StepFrames(int frames, double unscaledDelta) {
    for (int i = 0; i < frames; ++i) Step(unscaledDelta);
}

void Runtime::RunFrame() {
    const std::int64_t now = SteadyNanos();
    // Nanoseconds to seconds: a gap of 16,000,000 gives 0.016.
    const double delta = mHaveLastFrameTime ? static_cast<double>(now - mLastFrameNanos) / 1e9 : 0.0;
    mLastFrameNanos = now;
    mHaveLastFrameTime = true;
    Frame(delta, true);
}

std::int64_t Runtime::Run(std::int64_t maxFrames) {
    std::int64_t frames = 0;
    while (!QuitRequested() && (maxFrames < 0 || frames < maxFrames)) {
        const auto start = std::chrono::steady_clock::now();
        RunFrame();
        ++frames;
        const int rate = mClock.TargetFrameRate();
        if (rate > 0 && !QuitRequested()) {
            // Measured from the frame's start, so its work counts towards the interval: at 60
            // frames per second that is 16,666,666 ns, and a frame that took 10 ms sleeps about
            // 6.7 ms. A late frame does not wait, and a rate of 0 or less turns pacing off.
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(1'000'000'000LL / rate));
        }
    }
    return frames;
}

} // namespace Platform
