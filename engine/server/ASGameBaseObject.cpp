/*
 * Gives server objects short paths to the logger, handlers, manager and components of their
 * ASInstance, keeping no state beyond that pointer.
 */
#include "engine/server/ASGameBaseObject.h"

#include "engine/server/ASComponentBase.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

GPLogger* ASGameBaseObject::ASLogger() const {
    return mASInstance->GetLogger();
}

ASActionHandlerDict* ASGameBaseObject::GetASHandlerDict() const {
    return &mASInstance->GetASHandlerDict();
}

// Null until ASInstance::PostInit has handed over the manager.
AIServerManagerBase* ASGameBaseObject::GetAIServerManager() const {
    return mASInstance->GetAIServerManager();
}

ASComponentBase* ASGameBaseObject::GetRegisteredComponent(const std::string& key) const {
    return mASInstance->GetASComponentDict().GetRegisteredComponent(key);
}

} // namespace GameplayEngine
