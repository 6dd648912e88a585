/*
 * Declares a family of handler classes that differ only in name, each stamped out by one macro. A
 * class inherits the constructors of ASActionHandler, declares its own ServerHandler to be defined
 * elsewhere, and reports its class name as text. ASHandlerTable.cpp pairs the classes with action
 * class names, and its factories build them for a given server.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/server/ASActionHandler.h"

namespace GameplayEngine {

// The handlers that keep the server's piles, turns and phases in step with what the clients report.

#define PALACE_AS_HANDLER(ClassName)                                                                         \
    class ClassName : public ASActionHandler {                                                               \
    public:                                                                                                  \
        using ASActionHandler::ASActionHandler;                                                              \
        std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override; \
        std::string GetHandlerName() const override { return #ClassName; }                                   \
    };

// GetHandlerName returns the name exactly as spelled here, so this line yields
// "GameArchiveActionHanlder"; renaming a class changes that text too.
PALACE_AS_HANDLER(GameArchiveActionHanlder)
PALACE_AS_HANDLER(PlayerDrawCardActionHandler)
PALACE_AS_HANDLER(PlayerMoveCardActionHandler)
PALACE_AS_HANDLER(CardDiscardActionHanlder)
PALACE_AS_HANDLER(PlayerReviveActionHanlder)
PALACE_AS_HANDLER(PlayerTurnStartActionHanlder)
PALACE_AS_HANDLER(PlayerTurnEndActionHanlder)
PALACE_AS_HANDLER(TurnStartActionHanlder)
PALACE_AS_HANDLER(TurnEndActionHanlder)
PALACE_AS_HANDLER(PhaseStartActionHanlder)
PALACE_AS_HANDLER(PhaseEndActionHanlder)
PALACE_AS_HANDLER(CardPileMoveActionHanlder)
PALACE_AS_HANDLER(ResetPlayerCardStateActionHandler)
PALACE_AS_HANDLER(SeizePowerActionHandler)
PALACE_AS_HANDLER(SceneSettlementActionHandler)

#undef PALACE_AS_HANDLER

} // namespace GameplayEngine
