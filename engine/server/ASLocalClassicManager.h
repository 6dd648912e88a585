#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

// The manager of an in-app server; it serves Classic and VS matches alike. Its two entry points build,
// register and start a server.
class ASLocalClassicManager : public AIServerManager {
public:
    using AIServerManager::AIServerManager;

    // Builds the server from a set-up envelope (or, in reconnect-from-record mode, a turn record),
    // starts it and posts one set-up copy per player to that player's client. An envelope whose action
    // is not a set-up leaves the server created but not started.
    static std::shared_ptr<ASInstance>
    InitFromJson(const std::string& serverID, const nlohmann::ordered_json& rawInitJson,
                 const std::optional<std::string>& playerCardCollectionJson,
                 const ASInstanceSettings& settings);

    // A scripted match: reads scriptFolder + "/ASMatchInit.txt" through the table loader and starts the
    // server with delay 100 ms, the game speed of "REPLAY_SPEED" (1 by default), the first draw dealt, and
    // reconnect-from-record mode when "RECONNECT_FROM_TURN_RECORD" is 1. A missing or malformed file
    // raises a QVException naming it.
    static std::shared_ptr<ASInstance>
    InitFromScriptFolder(const std::string& serverID, const std::string& scriptFolder,
                         const std::optional<std::string>& playerCardCollectionJson,
                         const ClientInstanceDict& clientInstanceDict,
                         InstanceSettings::LoggerType loggerKind,
                         ASInstanceSettings::DeliveryObserver deliveryObserver = {});
};

} // namespace GameplayEngine
