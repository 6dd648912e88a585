/*
 * Answers every activation test with true without reading the condition, which may therefore be
 * null.
 */
#include "engine/cards/RevealSkill.h"

namespace GameplayEngine::Cards {

RevealSkill::~RevealSkill() = default;

bool RevealSkill::IsSkillActivated(const SkillCondition* condition) {
    (void)condition;
    return true;
}

PALACE_REGISTER_ABSTRACT(SkillRegistry, RevealSkill)

} // namespace GameplayEngine::Cards
