/*
 * Runs routines on a named scene object, which Host creates on demand and Start fetches again for
 * each routine.
 */
#include "client/foundation/KeptObject.h"

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

ClientRoutineHost* KeptObject::Host() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return nullptr;
    // mHost is a plain pointer into the scene object, so it may be used only while the weak
    // reference lives and the runtime is unchanged.
    if (runtime != mRuntime || mObject.expired() || !mHost) {
        Platform::SceneObject* object = runtime->CreateObject(mName);
        object->DontDestroyOnLoad();
        mHost = object->AddComponent<ClientRoutineHost>();
        mObject = object->Weak();
        mRuntime = runtime;
    }
    return mHost;
}

Platform::RoutineHandle KeptObject::Start(Platform::Routine routine) {
    ClientRoutineHost* host = Host();
    if (!host)
        return {};
    return host->Run(std::move(routine));
}

} // namespace PalaceClient
