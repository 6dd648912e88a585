/*
 * Builds the table that maps action class names to handler factories. The card, turn and match
 * entries come first and the skill handlers' entries follow. The table holds no handlers, only
 * factories that take the server as an argument, so one table can serve several servers.
 */
#include "engine/server/ASHandlerTable.h"

#include "engine/server/ASActionHandler.h"
#include "engine/server/ASCardTurnHandlers.h"
#include "engine/server/ASMatchEndHandlers.h"
#include "engine/server/ASTurnRecord.h"

namespace GameplayEngine {

namespace {

template <class Handler>
std::pair<std::string, ASHandlerFactory> Entry(const char* actionClass) {
    return ASHandlerEntry<Handler>(actionClass);
}

std::vector<std::pair<std::string, ASHandlerFactory>> CardTurnAndMatchRegistrations() {
    // The text is the lookup name and is independent of the handler's class name; the compiler
    // cannot check that the two belong together.
    return {
        Entry<CardDiscardActionHanlder>("CardDiscardAction"),
        Entry<ClassicGameStateChangeHandler>("ClassicGameStateChange"),
        Entry<OwnerTurnReportActionHanlder>("OwnerTurnReportAction"),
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
        Entry<CardPileMoveActionHanlder>("CardPileMoveAction"),
        Entry<ResetPlayerCardStateActionHandler>("ResetPlayerCardStateAction"),
        Entry<SeizePowerActionHandler>("SeizePowerAction"),
        Entry<SceneSettlementActionHandler>("SceneSettlementAction"),
        Entry<VSSceneFinalRewardActionHandler>("VSSceneFinalRewardAction"),
    };
}

} // namespace

// Every action class without an entry is relayed as it came, or dropped when it is for the server
// only.
const std::vector<std::pair<std::string, ASHandlerFactory>>& ASHandlerRegistrations() {
    // Built once, on the first call, and later calls return the same vector. The language makes
    // this initialisation thread-safe.
    static const std::vector<std::pair<std::string, ASHandlerFactory>> registrations = [] {
        std::vector<std::pair<std::string, ASHandlerFactory>> all = CardTurnAndMatchRegistrations();
        const auto& skills = ASSkillHandlerRegistrations();
        // Appending copies the skill entries, so their own list stays unchanged and registration
        // order is kept.
        all.insert(all.end(), skills.begin(), skills.end());
        return all;
    }();
    return registrations;
}

} // namespace GameplayEngine
