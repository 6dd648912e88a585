#pragma once

#include <string>
#include <vector>

#include "engine/actions/VSAuditResultAction.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/SkillBase.h"

namespace GameplayEngine::Cards {

class HoldSkillCondition;
class ICard;

// A passive skill, fired while its card is held when a caller asks with a condition for that card
// (CardUtil::CheckAndExcuteHoldSkill fires the first hold skill of the card that accepts the condition).
class HoldSkill : public SkillBase, public IHoldSkill {
public:
    using SkillBase::SkillBase;
    ~HoldSkill() override;

    // True for a hold condition that HasHoldSkill accepts.
    bool IsSkillActivated(const SkillCondition* condition) override;

    // Runs the effect, then books the condition's card: the first time the skill fires for a card, the
    // line "First time trigger hold skill for <card ID> <real type>" is logged at INFO, the card is
    // appended to the handled list and the skill is marked for a render update. The effect runs before
    // the booking, so during a card's first firing the card is not yet in the list (the VS hold skills
    // show their tip once per card that way).
    void HandleHoldSkill(HoldSkillCondition& condition) override;
    bool HasHoldSkill(const HoldSkillCondition& condition) override = 0;
    // The skill's effect.
    virtual void HandleHoldSkillImpl(HoldSkillCondition& condition) = 0;

    // The cards the skill has fired for, in first-firing order. The skill's view reads it after each
    // render update and plays the effect on its last card.
    const std::vector<ICard*>& GetHoldSkillHandledCardList() const { return mHoldSkillHandledCardList; }
    // Whether the skill has fired for this card object.
    bool HasHandled(const ICard* card) const;

protected:
    std::vector<ICard*> mHoldSkillHandledCardList;
};

// The Classic informer's hold skills: when one fires, it decides what the informer reports.
class InformerHoldSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~InformerHoldSkill() override;

    virtual Actions::VSAuditResultAction::ResultType GetInformerResultType() const = 0;
};

} // namespace GameplayEngine::Cards
