/*
 * Registers the VS card classes, defines their destructors and picks the skill with which a card
 * answers a condition. The card classes add no behaviour of their own here; the selection lives in
 * VSCardBase and works from the card's table record together with its skill dictionary.
 */
#include "engine/cards/VSCardBase.h"

#include <nlohmann/json.hpp>

#include "engine/cards/SkillBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/IGameplayInstance.h"

namespace GameplayEngine {
namespace Cards {

// A VS card class has three matching entries: its declaration in the header, its registration in
// this list and its destructor below. The base class is registered with a macro of its own, ahead
// of the concrete classes.
REGISTER_CARD_BASE(VSCardBase)
REGISTER_CARD_CLASS(VSEunuchCard)
REGISTER_CARD_CLASS(VSGeneralCard)
REGISTER_CARD_CLASS(VSGuardCard)
REGISTER_CARD_CLASS(VSKingCard)
REGISTER_CARD_CLASS(VSMaidCard)
REGISTER_CARD_CLASS(VSSlaveMaleCard)
REGISTER_CARD_CLASS(VSSlaveFemaleCard)
REGISTER_CARD_CLASS(VSMayorCard)
REGISTER_CARD_CLASS(VSPhysicianCard)
REGISTER_CARD_CLASS(VSPriestCard)
REGISTER_CARD_CLASS(VSBaronCard)
REGISTER_CARD_CLASS(VSBaronQinCard)
REGISTER_CARD_CLASS(VSPeopleMaleCard)
REGISTER_CARD_CLASS(VSPeopleFemaleCard)
REGISTER_CARD_CLASS(VSPrinceCard)
REGISTER_CARD_CLASS(VSQueenCard)
REGISTER_CARD_CLASS(VSDowagerCard)
REGISTER_CARD_CLASS(VSConsortCard)
REGISTER_CARD_CLASS(VSDukeCard)
REGISTER_CARD_CLASS(TessalyCard)
REGISTER_CARD_CLASS(DravikCard)
REGISTER_CARD_CLASS(VSAssassinCard)
REGISTER_CARD_CLASS(PellamyCard)
REGISTER_CARD_CLASS(SorrinCard)
REGISTER_CARD_CLASS(IlvaneCard)
REGISTER_CARD_CLASS(VSMaidQinCard)
REGISTER_CARD_CLASS(VSPhysicianQinCard)
REGISTER_CARD_CLASS(VSGeneralQinCard)
REGISTER_CARD_CLASS(VSKingQinCard)
REGISTER_CARD_CLASS(VSPrinceQinCard)
REGISTER_CARD_CLASS(VSQueenQinCard)
REGISTER_CARD_CLASS(VSDowagerQinCard)
REGISTER_CARD_CLASS(VSConsortQinCard)

VSCardBase::~VSCardBase() = default;
// The header only declares these destructors, so a class added there without a definition here
// fails to link.
VSEunuchCard::~VSEunuchCard() = default;
VSGeneralCard::~VSGeneralCard() = default;
VSGuardCard::~VSGuardCard() = default;
VSKingCard::~VSKingCard() = default;
VSMaidCard::~VSMaidCard() = default;
VSSlaveMaleCard::~VSSlaveMaleCard() = default;
VSSlaveFemaleCard::~VSSlaveFemaleCard() = default;
VSMayorCard::~VSMayorCard() = default;
VSPhysicianCard::~VSPhysicianCard() = default;
VSPriestCard::~VSPriestCard() = default;
VSBaronCard::~VSBaronCard() = default;
VSBaronQinCard::~VSBaronQinCard() = default;
VSPeopleMaleCard::~VSPeopleMaleCard() = default;
VSPeopleFemaleCard::~VSPeopleFemaleCard() = default;
VSPrinceCard::~VSPrinceCard() = default;
VSQueenCard::~VSQueenCard() = default;
VSDowagerCard::~VSDowagerCard() = default;
VSConsortCard::~VSConsortCard() = default;
VSDukeCard::~VSDukeCard() = default;
TessalyCard::~TessalyCard() = default;
DravikCard::~DravikCard() = default;
VSAssassinCard::~VSAssassinCard() = default;
PellamyCard::~PellamyCard() = default;
SorrinCard::~SorrinCard() = default;
IlvaneCard::~IlvaneCard() = default;
VSMaidQinCard::~VSMaidQinCard() = default;
VSPhysicianQinCard::~VSPhysicianQinCard() = default;
VSGeneralQinCard::~VSGeneralQinCard() = default;
VSKingQinCard::~VSKingQinCard() = default;
VSPrinceQinCard::~VSPrinceQinCard() = default;
VSQueenQinCard::~VSQueenQinCard() = default;
VSDowagerQinCard::~VSDowagerQinCard() = default;
VSConsortQinCard::~VSConsortQinCard() = default;

// The record's list sets the priority and the dictionary supplies the objects. If a record lists
// A, B and C, where A has no object and both B and C would be activated, B is returned and C is
// not asked. The result is a plain pointer that gives the caller no ownership.
SkillBase* VSCardBase::GetActivatedSkill(const SkillCondition* skillCondition) {
    SkillDictionary* skills = GetSkillDict();
    if (skills == nullptr) {
        return nullptr;
    }
    for (const ClassicSkillInfo* record : GetCardBaseInfo()->mSkillList) {
        const auto found = skills->find(record->mPropertyID);
        // A listed skill without an object is passed over, so it does not hide the skills after
        // it.
        if (found == skills->end()) {
            continue;
        }
        // The cast gives null for an empty entry or for an object that is not a SkillBase, and the
        // search then goes on to the next record.
        auto* skill = dynamic_cast<SkillBase*>(found->second.get());
        if (skill != nullptr && skill->IsSkillActivated(skillCondition)) {
            return skill;
        }
    }
    return nullptr;
}

} // namespace Cards
} // namespace GameplayEngine
