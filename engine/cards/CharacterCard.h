#pragma once

#include <memory>
#include <string>

#include "engine/cards/CardBase.h"

namespace GameplayEngine {
namespace Cards {

// The Classic character cards. A class carries no rule of its own: its HP, loyalty, category, gender,
// rarity and skills come from its card table row, and the skills act through the instance's skill
// objects. The class name is the card's identity in JSON, in deck keys and in the card table.
class CharacterCard : public CardBase {
public:
    using CardBase::CardBase;
    ~CharacterCard() override;
};

// Declares a card class that adds nothing to its base but its name.
#define PALACE_DECLARE_PLAIN_CARD(ClassName, BaseName)                                                       \
    class ClassName : public BaseName {                                                                      \
    public:                                                                                                  \
        using BaseName::BaseName;                                                                            \
        ~ClassName() override;                                                                               \
    };

PALACE_DECLARE_PLAIN_CARD(BaronCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(ConcubineCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(DowagerCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(DukeCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(DuskPoisonCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(GeneralCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(KingCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(PhysicianCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(PrinceCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(QueenCard, CharacterCard)
PALACE_DECLARE_PLAIN_CARD(OrsavelCard, CharacterCard)

// The eunuch: when its owner selects it during a Classic present-card phase, every other player is
// highlighted as a possible target.
class EunuchCard : public CharacterCard {
public:
    using CharacterCard::CharacterCard;
    ~EunuchCard() override;

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // The selection, then (on the owner seat, in a Classic present-card phase) a client-only highlight of
    // every other player. It runs for the request and for its application alike, so the highlights are
    // raised twice; they are idempotent.
    void OnSelected(bool initiative) override;
};

class MaidCard : public CharacterCard {
public:
    using CharacterCard::CharacterCard;
    ~MaidCard() override;

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

} // namespace Cards
} // namespace GameplayEngine
