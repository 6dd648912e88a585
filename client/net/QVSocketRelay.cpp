/*
 * Turns an engine action's class into a route, and the route into what the room socket needs: an
 * action number and a message text. RouteOf comes first; its result is then passed to
 * RelayNumberFor and GenerateRelay, which group the routes the same way, so the number and the
 * text of one action agree. The functions keep no state, and a refused kind comes back as
 * std::nullopt rather than as an error.
 */
#include "client/net/QVSocketRelay.h"

#include "client/net/QVSocketMessages.h"
#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/ServerCheckAction.h"
#include "engine/actions/ToServerOnlyAction.h"

namespace PalaceClient {

using namespace GameplayEngine::Actions;

// The first matching cast wins, so an action whose class derived from two of these kinds would
// take the earlier one. An action matching no cast becomes Other.
RelayRoute QVSocketRelay::RouteOf(const EngineActionBase& action) {
    if (dynamic_cast<const BroadCastOnlyAction*>(&action) != nullptr)
        return RelayRoute::BroadCastOnly;
    if (dynamic_cast<const ServerCheckAction*>(&action) != nullptr)
        return RelayRoute::ServerCheck;
    if (dynamic_cast<const ToServerOnlyAction*>(&action) != nullptr)
        return RelayRoute::ToServerOnly;
    if (dynamic_cast<const NormalAction*>(&action) != nullptr)
        return RelayRoute::Normal;
    return RelayRoute::Other;
}

std::optional<int32_t> QVSocketRelay::RelayNumberFor(RelayRoute route) {
    switch (route) {
    case RelayRoute::BroadCastOnly:
        return static_cast<int32_t>(SocketAction::IngameAutoBroadCast);
    // Server-checked and to-server-only actions share one number here and one generator in
    // GenerateRelay; splitting them in one switch means splitting them in both.
    case RelayRoute::ServerCheck:
    case RelayRoute::ToServerOnly:
        return static_cast<int32_t>(SocketAction::ingameaction);
    case RelayRoute::Normal:
        return static_cast<int32_t>(SocketAction::IngameNormal);
    case RelayRoute::Other:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> QVSocketRelay::GenerateRelay(RelayRoute route, const std::string& inGameData,
                                                        const std::string& uid, const std::string& playerKey,
                                                        int32_t seat) {
    switch (route) {
    case RelayRoute::BroadCastOnly:
        return QVSocketMessageGenerator::GenerateInGameAutoBroadcastActionMessageFromString(inGameData, uid,
                                                                                            playerKey, seat);
    case RelayRoute::ServerCheck:
    case RelayRoute::ToServerOnly:
        return QVSocketMessageGenerator::GenerateInGameNotAutoBroadcastMessageFromString(inGameData, uid,
                                                                                         playerKey, seat);
    case RelayRoute::Normal:
        return QVSocketMessageGenerator::GenerateInGameNormalMessageFromString(inGameData, uid, playerKey,
                                                                               seat);
    case RelayRoute::Other:
        break;
    }
    // Reached by Other, and by a new route that has no case yet: it is refused, not sent in a
    // wrong form.
    return std::nullopt;
}

} // namespace PalaceClient
