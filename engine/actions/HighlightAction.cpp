/*
 * Carries one highlight flag: Init sets it before sending, and the single Content method names its
 * key for the codec, so writing and reading cannot drift apart.
 */
#include "engine/actions/HighlightAction.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(HighlightAction)

HighlightAction::HighlightAction(const std::string& targetID, IGameplayInstance* instance)
    : ContentAction(targetID, instance) {}

HighlightAction::~HighlightAction() = default;

void HighlightAction::Init(bool isHighlighted) {
    mIsHighlighted = isHighlighted;
}

void HighlightAction::Content(ContentIO& io) {
    io.Flag("mIsHighlighted", mIsHighlighted);
}

} // namespace Actions
} // namespace GameplayEngine
