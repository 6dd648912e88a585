/*
 * Keeps a registry from action class name to handler and turns each received set into the sets to
 * send out. A set is checked against the known action classes, then goes to its registered
 * handler, or to a default rule when there is none. Registering a name twice or removing an absent
 * one raises an exception, so no handler is replaced or lost unnoticed.
 */
#include "engine/server/ASActionHandler.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

void ASActionHandlerDict::AddHandler(const std::string& type, std::shared_ptr<ASActionHandler> handler) {
    if (mASHandlerDict.count(type) != 0) {
        throw QVException("Type " + type + " has already been registered into mASHandlerDict");
    }
    mASInstance->GetLogger()->Debug("Add ActionHandler {0} for {1}", handler->GetHandlerName(), type);
    mASHandlerDict.emplace(type, std::move(handler));
}

void ASActionHandlerDict::RemoveHandler(const std::string& type) {
    auto found = mASHandlerDict.find(type);
    if (found == mASHandlerDict.end()) {
        throw QVException("Type " + type + " has already been removed from mASHandlerDict");
    }
    // Logged before the erase, since dropping the registry's reference may destroy the handler.
    mASInstance->GetLogger()->Debug("Remove ActionHandler {0} for {1}", found->second->GetHandlerName(),
                                    type);
    mASHandlerDict.erase(found);
}

std::optional<ServerActionSetList>
ASActionHandlerDict::HandleIncomingAction(const ServerActionSet& incomingActionSet) {
    const std::string actionName = incomingActionSet.GetActionName();
    // Checked before the lookup, so a handler registered under a name that is no action class is
    // not reached.
    if (!EngineActionAPIs::IsActionClass(actionName)) {
        throw QVException("AS cannot find action class: " + actionName);
    }
    auto found = mASHandlerDict.find(actionName);
    if (found != mASHandlerDict.end()) {
        return found->second->ServerHandler(incomingActionSet);
    }
    if (incomingActionSet.mTo == ServerActionSet::TO_INVALID) {
        return std::nullopt;
    }
    return ServerActionSetList{incomingActionSet};
}

} // namespace GameplayEngine
