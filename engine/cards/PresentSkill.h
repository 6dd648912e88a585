#pragma once

#include <functional>
#include <optional>

#include "engine/cards/SkillBase.h"

namespace GameplayEngine {
class PlayerBase;
class TurnPhaseBase;
} // namespace GameplayEngine

namespace GameplayEngine::Cards {

class CardBase;

// A Classic skill started when its card is presented from hand. The Classic player's discard handling
// calls SkillStart on every client when the presented card leaves the hand, with initiative; it does
// not ask IsSkillActivated first.
class PresentSkill : public SkillBase {
public:
    using SkillBase::SkillBase;
    ~PresentSkill() override;

    virtual void SkillStart(PlayerBase* cardOwner, CardBase* card, bool bInitiative) = 0;

    // True only for a phase condition whose phase is a present-card phase of the skill's own kind: a
    // countdown skill on a countdown present, an ordinary skill on an ordinary present.
    bool IsSkillActivated(const SkillCondition* condition) override;

    // The skill belongs to the presents made during the countdown.
    bool IsCountdownSkill() const { return mIsCountdownSkill; }

    // How the framework tells a present-card phase and its kind: the phase's countdown flag, or none for
    // any other phase. The Classic present-card phase installs it where it registers; without it no
    // phase counts as a present-card phase.
    using PresentCardPhaseProbe = std::function<std::optional<bool>(TurnPhaseBase* phase)>;
    static void SetPresentCardPhaseProbe(PresentCardPhaseProbe probe);

protected:
    bool mIsCountdownSkill = false;
};

// A present skill aimed at one other player.
class SingleTargetPresentSkill : public PresentSkill {
public:
    using PresentSkill::PresentSkill;
    ~SingleTargetPresentSkill() override;

    // 1. Records the card as the use's source card.
    // 2. For a card of another seat than this client's owner seat, recomputes the card's present status
    //    here (with a target player, PresentWithSkill; without, PresentWithoutSkill); the owner seat's
    //    own cards already carry the status of the hand's last present-status update.
    // 3. PresentWithSkill starts the skill (SkillStartImpl). PresentWithoutSkill: unless
    //    SkillHasNoTargetCalc did the skill's own work, the tip for a card presented without its skill
    //    is shown; then OnCardPresentEnd goes to the owner seat's turn. CannotPresent does nothing.
    void SkillStart(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    // Opens the skill's phases: the actor phase on the presenting client, the waiting phase elsewhere.
    virtual void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) = 0;
    // Whether the skill did its own work without a target; false here.
    virtual bool SkillHasNoTargetCalc(PlayerBase* cardOwner);

    // True when some other player than the source holds at least one hand card.
    bool HasTargetPlayer(PlayerBase* sourcePlayer) const;
};

// A present skill that acts on every player: no target test.
class AOEPresentSkill : public PresentSkill {
public:
    using PresentSkill::PresentSkill;
    ~AOEPresentSkill() override;

    // Records the card as the use's source card and starts the skill.
    void SkillStart(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    virtual void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) = 0;
};

} // namespace GameplayEngine::Cards
