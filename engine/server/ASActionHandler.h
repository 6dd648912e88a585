#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/ServerActionSet.h"
#include "engine/server/ASGameBaseObject.h"

namespace GameplayEngine {

using ServerActionSetList = std::vector<ServerActionSet>;

// The server-side handler of one action class. It gets the received set unchanged and returns the
// sets to deliver, in delivery order, or nothing. It runs on the server thread only.
class ASActionHandler : public ASGameBaseObject {
public:
    explicit ASActionHandler(ASInstance* asInstance) : ASGameBaseObject(asInstance) {}
    virtual std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) = 0;
    // The handler's class name, for the registry's log lines.
    virtual std::string GetHandlerName() const = 0;
};

// Handlers keyed by the simple name of the action class the envelopes carry under "Action".
class ASActionHandlerDict {
public:
    explicit ASActionHandlerDict(ASInstance* asInstance) : mASInstance(asInstance) {}

    void AddHandler(const std::string& type, std::shared_ptr<ASActionHandler> handler);
    void RemoveHandler(const std::string& type);
    bool HasHandler(const std::string& type) const { return mASHandlerDict.count(type) != 0; }
    size_t Count() const { return mASHandlerDict.size(); }

    // The results of one received set: its handler's answer; nothing for an unhandled server-only
    // action; otherwise the set itself, relayed as the client sent it. An "Action" that names no
    // action class raises a QVException.
    std::optional<ServerActionSetList> HandleIncomingAction(const ServerActionSet& incomingActionSet);

private:
    ASInstance* mASInstance;
    std::map<std::string, std::shared_ptr<ASActionHandler>> mASHandlerDict;
};

} // namespace GameplayEngine
