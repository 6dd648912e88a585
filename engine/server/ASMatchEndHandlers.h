#pragma once

#include <optional>
#include <string>

#include "engine/server/ASActionHandler.h"

namespace GameplayEngine {

// Follows the current turn player's Classic state and, to every client that reaches the reveal, answers
// with every hand and the result computed from the server's copy of the match.
class ClassicGameStateChangeHandler : public ASActionHandler {
public:
    using ASActionHandler::ASActionHandler;
    std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override;
    std::string GetHandlerName() const override { return "ClassicGameStateChangeHandler"; }
};

// Adds the end-game rewards of the VS locations to the players' hit points, then relays the report.
class VSSceneFinalRewardActionHandler : public ASActionHandler {
public:
    using ASActionHandler::ASActionHandler;
    std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override;
    std::string GetHandlerName() const override { return "VSSceneFinalRewardActionHandler"; }
};

} // namespace GameplayEngine
