/*
 * Defines the condition members kept out of the header, among them the class name used in error
 * texts.
 */
#include "engine/cards/SkillCondition.h"

#include "engine/foundation/Registry.h"

namespace GameplayEngine::Cards {

SkillCondition::~SkillCondition() = default;

std::string SkillCondition::GetClassName() const {
    return ClassNameOf(*this);
}

// The list is taken by value and moved in, so a skill that rewrites it leaves the caller's list
// unchanged.
CardPilePostEnterHoldSkillCondition::CardPilePostEnterHoldSkillCondition(
    ICard* skillCard, std::vector<CardMoveInfo> cardMoveInfoList)
    : HoldSkillCondition(skillCard), mOutCardMoveInfoList(std::move(cardMoveInfoList)) {}

CardPilePostEnterHoldSkillCondition::~CardPilePostEnterHoldSkillCondition() = default;

} // namespace GameplayEngine::Cards
