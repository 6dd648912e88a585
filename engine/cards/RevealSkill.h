#pragma once

#include <string>

#include "engine/cards/ISkillBase.h"
#include "engine/cards/SkillBase.h"

namespace GameplayEngine::Cards {

// A skill that changes how its hand counts at the Classic reveal. Of a hand's active reveal skills the
// one of highest priority decides every card of that hand.
class RevealSkill : public SkillBase, public IRevealSkill {
public:
    using SkillBase::SkillBase;
    ~RevealSkill() override;

    // Reveal skills are asked by the reveal itself, never through a condition: always true.
    bool IsSkillActivated(const SkillCondition* condition) override;
    int GetPriority() const override { return mPriority; }

protected:
    // Both are set by each reveal skill's constructor.
    int mPriority = 0;
    // The hit points the skill makes a card count.
    int mHPtoSet = 0;
};

} // namespace GameplayEngine::Cards
