#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace GameplayEngine::Actions {
class EngineActionBase;
}

namespace PalaceClient {

// The routing kinds of engine actions, as far as the room socket cares about them.
enum class RelayRoute { BroadCastOnly, ServerCheck, ToServerOnly, Normal, Other };

// The one place that decides how an engine action leaves the device, shared by the bots and the table.
class QVSocketRelay {
public:
    static RelayRoute RouteOf(const GameplayEngine::Actions::EngineActionBase& action);
    // 10 for broadcast-only, 9 for server-checked and to-server-only, 12 for normal; none for any other
    // kind, which must never go on the wire.
    static std::optional<int32_t> RelayNumberFor(RelayRoute route);
    // The relay text for an engine action's JSON envelope, or none when its kind is refused.
    static std::optional<std::string> GenerateRelay(RelayRoute route, const std::string& inGameData,
                                                    const std::string& uid, const std::string& playerKey,
                                                    int32_t seat = -1);
};

} // namespace PalaceClient
