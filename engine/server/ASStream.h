#pragma once

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class ServerActionSet;
class ASInstance;

// How a server hands received actions to their handlers and delivers the results.
class ASStreamBase {
public:
    virtual ~ASStreamBase() = default;
    virtual void DigestAction(const ServerActionSet& incomingActionSet, ASInstance* asInstance) = 0;
    virtual void PostActions(const nlohmann::ordered_json& actionJson) = 0;
};

// The in-app server's stream: results go straight into the addressed client instances' from-server
// records, each delivered before the next received set is handled.
class ASLocalStream : public ASStreamBase {
public:
    void DigestAction(const ServerActionSet& incomingActionSet, ASInstance* asInstance) override;
    void PostActions(const nlohmann::ordered_json&) override {}
};

} // namespace GameplayEngine
