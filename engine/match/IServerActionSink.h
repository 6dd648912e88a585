#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

// Where a script's "ToServerAction" record goes: the local game server (engine/server/ implements it), so
// the script language names no server type.
class IServerActionSink {
public:
    virtual ~IServerActionSink() = default;

    // Hands the envelope to the server as if the client fromID had sent it, addressed to toID. False when
    // the server cannot take it (it has no running manager).
    virtual bool ReceiveClientAction(const std::string& fromID, const nlohmann::ordered_json& action,
                                     const std::string& toID) = 0;
};

} // namespace GameplayEngine
