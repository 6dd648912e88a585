#include "engine/server/ASHandlerTable.h"

#include "engine/server/ASActionHandler.h"
#include "engine/server/ASCardTurnHandlers.h"

namespace GameplayEngine {

namespace {

template <class Handler>
std::pair<std::string, ASHandlerFactory> Entry(const char* actionClass) {
    return {actionClass, [](ASInstance* instance) { return std::make_shared<Handler>(instance); }};
}

} // namespace

// Every action class without an entry is relayed as it came, or dropped when it is for the server
// only. The skill and end-of-match handlers are not written yet.
const std::vector<std::pair<std::string, ASHandlerFactory>>& ASHandlerRegistrations() {
    static const std::vector<std::pair<std::string, ASHandlerFactory>> registrations = {
        Entry<CardDiscardActionHanlder>("CardDiscardAction"),
        Entry<PhaseEndActionHanlder>("PhaseEndAction"),
        Entry<PhaseStartActionHanlder>("PhaseStartAction"),
        Entry<PlayerDrawCardActionHandler>("PlayerDrawCardAction"),
        Entry<PlayerMoveCardActionHandler>("PlayerMoveCardAction"),
        Entry<PlayerTurnStartActionHanlder>("PlayerTurnStartAction"),
        Entry<PlayerTurnEndActionHanlder>("PlayerTurnEndAction"),
        Entry<PlayerReviveActionHanlder>("PlayerReviveAction"),
        Entry<TurnEndActionHanlder>("TurnEndAction"),
        Entry<TurnStartActionHanlder>("TurnStartAction"),
        Entry<GameArchiveActionHanlder>("GameArchiveAction"),
    };
    return registrations;
}

} // namespace GameplayEngine
