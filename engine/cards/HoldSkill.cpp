/*
 * Tests whether a hold skill applies and runs it, keeping the list of cards it has fired for. A
 * null condition or one of another type is turned down before HasHoldSkill is asked.
 */
#include "engine/cards/HoldSkill.h"

#include <algorithm>

#include "engine/cards/ICard.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine::Cards {

HoldSkill::~HoldSkill() = default;

bool HoldSkill::IsSkillActivated(const SkillCondition* condition) {
    const auto* holdCondition = dynamic_cast<const HoldSkillCondition*>(condition);
    return holdCondition != nullptr && HasHoldSkill(*holdCondition);
}

void HoldSkill::HandleHoldSkill(HoldSkillCondition& condition) {
    HandleHoldSkillImpl(condition);
    ICard* card = condition.mSkillCard;
    // The effect has already run, even for a repeat or a condition without a card. Leaving here
    // keeps each card in the list once and requests no further render update.
    if (card == nullptr || HasHandled(card)) {
        return;
    }
    if (GPLogger* logger = GELogger()) {
        logger->Info("First time trigger hold skill for " + card->GetPropertyID() + " " +
                     card->GetRealType());
    }
    mHoldSkillHandledCardList.push_back(card);
    NeedsRenderUpdate();
}

bool HoldSkill::HasHandled(const ICard* card) const {
    return std::find(mHoldSkillHandledCardList.begin(), mHoldSkillHandledCardList.end(), card) !=
           mHoldSkillHandledCardList.end();
}

InformerHoldSkill::~InformerHoldSkill() = default;

PALACE_REGISTER_ABSTRACT(SkillRegistry, HoldSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, InformerHoldSkill)

} // namespace GameplayEngine::Cards
