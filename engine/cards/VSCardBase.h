#pragma once

#include <string>

#include "engine/cards/CardBase.h"
#include "engine/cards/CharacterCard.h"

namespace GameplayEngine {
namespace Cards {

class SkillBase;
class SkillCondition;

// The VS cards. Piles and skills apply the VS-only rules (hold skills, state resets) to a card only when
// it is a VSCardBase; like the Classic classes, each class is only a name for its card table row.
class VSCardBase : public CardBase {
public:
    using CardBase::CardBase;
    ~VSCardBase() override;

    // The first skill of the card's record (in order) whose object is activated by the condition; null
    // otherwise. The VS trigger-activate phase asks it.
    SkillBase* GetActivatedSkill(const SkillCondition* skillCondition);
};

PALACE_DECLARE_PLAIN_CARD(VSEunuchCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSGeneralCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSGuardCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSKingCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSMaidCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSSlaveMaleCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSSlaveFemaleCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSMayorCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPhysicianCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPriestCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSBaronCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSBaronQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPeopleMaleCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPeopleFemaleCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPrinceCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSQueenCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSDowagerCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSConsortCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSDukeCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(TessalyCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(DravikCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSAssassinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(PellamyCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(SorrinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(IlvaneCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSMaidQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPhysicianQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSGeneralQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSKingQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSPrinceQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSQueenQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSDowagerQinCard, VSCardBase)
PALACE_DECLARE_PLAIN_CARD(VSConsortQinCard, VSCardBase)

} // namespace Cards
} // namespace GameplayEngine
