/*
 * Holds a component's enabled and destroy flags and passes the work they cause to the Runtime
 * reached through its object. SetEnabled issues OnEnable and OnDisable through Guard, Destroy only
 * marks the component, and routines are started and stopped by the runtime's scheduler with the
 * component as owner.
 */
#include "platform/scene/Component.h"

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Platform {

Component::~Component() = default;

// Dereferences mObject unchecked, so the methods here test it before calling.
Runtime& Component::GetRuntime() const { return mObject->GetRuntime(); }

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (!mObject || mDestroyed || !mAwoken) return;
    Runtime& rt = GetRuntime();
    const bool shouldBeEnabled = mEnabled && mObject->ActiveInHierarchy();
    // mEnableNotified records the last callback issued, so enabling under an inactive object
    // stores the flag but calls nothing. It is set before the callback, so SetEnabled(false)
    // inside OnEnable finds it set and issues OnDisable.
    if (shouldBeEnabled && !mEnableNotified) {
        mEnableNotified = true;
        rt.Guard(mObject, this, "OnEnable", [this] { OnEnable(); });
    } else if (!shouldBeEnabled && mEnableNotified) {
        mEnableNotified = false;
        rt.Guard(mObject, this, "OnDisable", [this] { OnDisable(); });
    }
}

bool Component::ActiveAndEnabled() const {
    return mEnabled && !mDestroyed && mObject && mObject->ActiveInHierarchy();
}

void Component::Destroy() {
    if (mDestroyPending || mDestroyed || !mObject) return;
    // Makes a repeated Destroy() do nothing, so the component is marked once.
    mDestroyPending = true;
    GetRuntime().MarkForDestroy(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // A component already destroyed cannot own anything; the routine's frame goes with `routine`.
    if (mDestroyed || !mObject) return {};
    return GetRuntime().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (mObject) GetRuntime().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (mObject) GetRuntime().Routines().StopAll(*this);
}

void Component::Configure(const nlohmann::ordered_json&) {}

bool Component::OnMessage(std::string_view, std::string_view) { return false; }

} // namespace Platform
