#pragma once

#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// The component that runs the routines of a client-wide holder (the client data, the REST sender):
// it sits on a named scene object that survives scene loads, and has no work of its own.
class ClientRoutineHost : public Platform::Component {
public:
    Platform::RoutineHandle Run(Platform::Routine routine) { return StartRoutine(std::move(routine)); }
};

// A kept-alive scene object of a given name with its routine host, made on first use in the current
// runtime and made again when that runtime (or the object) has gone.
class KeptObject {
public:
    explicit KeptObject(std::string name) : mName(std::move(name)) {}
    // The host; null when no runtime exists.
    ClientRoutineHost* Host();
    // Starts a routine on the host; a handle that is not running when no runtime exists.
    Platform::RoutineHandle Start(Platform::Routine routine);

private:
    std::string mName;
    Platform::Runtime* mRuntime = nullptr;
    std::weak_ptr<Platform::SceneObject> mObject;
    ClientRoutineHost* mHost = nullptr;
};

} // namespace PalaceClient
