#pragma once

#include <string>
#include <vector>

#include "engine/cards/HoldSkill.h"

namespace GameplayEngine {

class ScenePileBase;

namespace Cards {

class CardBase;
class ICard;

// The VS hold skills fire from the pile pipeline itself: protect and silent when the scene that holds the
// card updates its card status after a move, scapegoat in the post-enter step of a move. Each shows its
// tip the first time it fires for a card (the framework books the card after the effect has run).

// Hides the owner's strongest board cards from the opponent's skills until the next status update.
class VSProtectSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~VSProtectSkill() override;

    static constexpr const char* OWNER_TIP = "STRING_SKILL_VS_PROTECT_OWNER";
    static constexpr const char* OTHERS_TIP = "STRING_SKILL_VS_PROTECT";

    // A pile status condition for a card that lies in a scene pile.
    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    // Of the card owner's cards on every scene of the match, those tied at the highest HP that are not
    // hidden yet become Hidden until the next pile status update.
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;
};

// Sets the HP of every other royal card of its scene, of any player, to 0.
class VSSilentSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~VSSilentSkill() override;

    static constexpr const char* OWNER_TIP = "STRING_SKILL_VS_SILENT_OWNER";
    static constexpr const char* OTHERS_TIP = "STRING_SKILL_VS_SILENT";

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;
};

// Takes the place of one of its owner's hand cards that a move sends to a discard pile: the board card
// goes to the discard pile instead, the hand card goes back, and the owner seizes power.
class VSScapegoatSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~VSScapegoatSkill() override;

    // A post-enter condition for a skill card that lies in a scene pile, whose move list sends a card of
    // the same owner from its hand into a discard pile.
    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    // Replaces the first such card of the first such entry (at most one per firing): on the owner's client
    // the owner seizes power and the two moves start; every client shows the tip and takes the card out of
    // the condition's move list, which the post-enter step goes on with.
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;

    // The card's previous pile (one step back in its history) is a hand pile and its owner is the skill
    // card's owner.
    static bool IsMovingFromHandToDiscard(const ICard* pendingMoveCard, const ICard* skillCard);
};

} // namespace Cards
} // namespace GameplayEngine
