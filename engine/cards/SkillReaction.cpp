/*
 * Gives the destructors their bodies; even the pure virtual one needs one, since derived
 * destructors call it.
 */
#include "engine/cards/SkillReaction.h"

namespace GameplayEngine {
namespace Cards {

SkillReaction::~SkillReaction() = default;
ReactionNone::~ReactionNone() = default;
WaitForPlayerTarget::~WaitForPlayerTarget() = default;

} // namespace Cards
} // namespace GameplayEngine
