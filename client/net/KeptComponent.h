#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

// The one-per-process component of a client-wide service (the usage metrics, the team-chat
// reporter, the remote-call managers, the older REST front end): it sits on a named scene object
// that survives scene loads, is made on first use in the current runtime, and is made again when
// that runtime or the object has gone. The set-up adds whatever else the object carries.
template <class T>
class KeptComponent {
public:
    using SetUp = std::function<void(Platform::SceneObject& object, T& component)>;

    explicit KeptComponent(std::string objectName, SetUp setUp = {})
        : mObjectName(std::move(objectName)), mSetUp(std::move(setUp)) {}

    // The component; null when no runtime exists.
    T* Get() {
        Platform::Runtime* runtime = Platform::Runtime::Current();
        if (!runtime)
            return nullptr;
        if (runtime != mRuntime || mObject.expired() || !mComponent) {
            Platform::SceneObject* object = runtime->CreateObject(mObjectName);
            object->DontDestroyOnLoad();
            T* component = object->AddComponent<T>();
            if (mSetUp)
                mSetUp(*object, *component);
            mObject = object->Weak();
            mRuntime = runtime;
            mComponent = component;
        }
        return mComponent;
    }

    // The component when it exists in the current runtime; never makes one.
    T* Peek() const {
        Platform::Runtime* runtime = Platform::Runtime::Current();
        if (!runtime || runtime != mRuntime || mObject.expired())
            return nullptr;
        return mComponent;
    }

    // Forgets the component (tests); the next Get makes a new one.
    void Reset() {
        mRuntime = nullptr;
        mObject.reset();
        mComponent = nullptr;
    }

private:
    std::string mObjectName;
    SetUp mSetUp;
    Platform::Runtime* mRuntime = nullptr;
    std::weak_ptr<Platform::SceneObject> mObject;
    T* mComponent = nullptr;
};

} // namespace PalaceClient
