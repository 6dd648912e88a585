/*
 * Registers the character card classes and gives EunuchCard the one behaviour of its own here.
 * Selecting it first runs the base selection, then checks the owning seat and its phase, and
 * finally raises one highlight action for each other player the info provider returns. The
 * HandleAction overrides of EunuchCard and MaidCard pass the action on to CardBase unchanged.
 */
#include "engine/cards/CharacterCard.h"

#include <nlohmann/json.hpp>

#include "engine/actions/HighlightAction.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {
namespace Cards {

REGISTER_CARD_BASE(CharacterCard)
REGISTER_CARD_CLASS(BaronCard)
REGISTER_CARD_CLASS(ConcubineCard)
REGISTER_CARD_CLASS(DowagerCard)
REGISTER_CARD_CLASS(DukeCard)
REGISTER_CARD_CLASS(DuskPoisonCard)
REGISTER_CARD_CLASS(EunuchCard)
REGISTER_CARD_CLASS(GeneralCard)
REGISTER_CARD_CLASS(KingCard)
REGISTER_CARD_CLASS(MaidCard)
REGISTER_CARD_CLASS(PhysicianCard)
REGISTER_CARD_CLASS(PrinceCard)
REGISTER_CARD_CLASS(QueenCard)
REGISTER_CARD_CLASS(OrsavelCard)

CharacterCard::~CharacterCard() = default;
BaronCard::~BaronCard() = default;
ConcubineCard::~ConcubineCard() = default;
DowagerCard::~DowagerCard() = default;
DukeCard::~DukeCard() = default;
DuskPoisonCard::~DuskPoisonCard() = default;
GeneralCard::~GeneralCard() = default;
KingCard::~KingCard() = default;
PhysicianCard::~PhysicianCard() = default;
PrinceCard::~PrinceCard() = default;
QueenCard::~QueenCard() = default;
OrsavelCard::~OrsavelCard() = default;
EunuchCard::~EunuchCard() = default;
MaidCard::~MaidCard() = default;

void EunuchCard::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    CardBase::HandleAction(action);
}

void EunuchCard::OnSelected(bool initiative) {
    CardBase::OnSelected(initiative);
    PlayerBase* owner = GetCardOwner();
    // The null test must come first because the other two tests call through owner. A card without
    // an owner therefore stops here with only the base selection done.
    if (owner == nullptr || !owner->IsOwner() || !owner->IsCurrentPhase("PresentCardPhase")) {
        return;
    }
    GameplayInfoProvider* provider = GetGameplayInfoProvider();
    if (provider == nullptr) {
        return;
    }
    // Each action is addressed by the ID of the player to highlight, so the list decides how many
    // are raised; an empty list raises none.
    for (PlayerBase* player : provider->GetOtherPlayers(owner)) {
        auto highlight = std::make_shared<Actions::HighlightAction>(player->GetID(), GetBaseGame());
        highlight->Init(true);
        highlight->NeedClientDigest();
    }
}

void MaidCard::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    CardBase::HandleAction(action);
}

} // namespace Cards
} // namespace GameplayEngine
