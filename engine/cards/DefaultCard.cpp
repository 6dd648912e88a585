/*
 * Registers the placeholder card class and passes each action it receives straight to CardBase,
 * without handling of its own.
 */
#include "engine/cards/DefaultCard.h"

#include <nlohmann/json.hpp>

namespace GameplayEngine {
namespace Cards {

REGISTER_CARD_CLASS(DefaultCard)

DefaultCard::~DefaultCard() = default;

void DefaultCard::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    CardBase::HandleAction(action);
}

} // namespace Cards
} // namespace GameplayEngine
