#pragma once

#include <memory>

#include "engine/cards/SkillBase.h"

namespace GameplayEngine {
class TurnPhaseBase;
} // namespace GameplayEngine

namespace GameplayEngine::Cards {

class ICard;

// A VS skill that runs as a phase of the owner seat's turn: the client whose owner seat owns the source
// card runs the actor phase, every other client the waiting phase. The phases reach the skill and the
// card back through their own fields; they do not read mSourceCard.
class QueuedSkillBase : public SkillBase {
public:
    using SkillBase::SkillBase;
    ~QueuedSkillBase() override;

    // Records the source card, builds the actor phase (the card's owner is the owner seat) or the
    // waiting phase, and hands it to the owner seat: the first skill found (index 0) starts at once
    // (InsertNewPhase), any later one waits behind the phases already queued (QueueNewPhase).
    void SkillQueued(ICard* sourceCard, int skillIndex);

    virtual std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) = 0;
    virtual std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) = 0;
};

// The skills the card-move pipeline looks for when a card moves between piles.
class PileMoveSkillBase : public QueuedSkillBase {
public:
    using QueuedSkillBase::QueuedSkillBase;
    ~PileMoveSkillBase() override;
};

// Activated on the board: found in the trigger-activate step for a card played this turn.
class VSActivateSkill : public QueuedSkillBase {
public:
    using QueuedSkillBase::QueuedSkillBase;
    ~VSActivateSkill() override;

    // True for a VSActivateSkillCondition whose card holds the FreshPresented state.
    bool IsSkillActivated(const SkillCondition* condition) override;
};

// Run after its card has entered a pile.
class VSPostEnterPileSkill : public PileMoveSkillBase {
public:
    using PileMoveSkillBase::PileMoveSkillBase;
    ~VSPostEnterPileSkill() override;
};

// Run before its card leaves a pile. No skill class derives from it.
class VSPreLeavePileSkill : public PileMoveSkillBase {
public:
    using PileMoveSkillBase::PileMoveSkillBase;
    ~VSPreLeavePileSkill() override;
};

// Run after its card has entered a board location that has not settled.
class VSSceneEnterSkill : public VSPostEnterPileSkill {
public:
    using VSPostEnterPileSkill::VSPostEnterPileSkill;
    ~VSSceneEnterSkill() override;

    bool IsSkillActivated(const SkillCondition* condition) override;
};

// Run after its card has entered a discard pile.
class VSDiscardPileEnterSkill : public VSPostEnterPileSkill {
public:
    using VSPostEnterPileSkill::VSPostEnterPileSkill;
    ~VSDiscardPileEnterSkill() override;

    bool IsSkillActivated(const SkillCondition* condition) override;
};

} // namespace GameplayEngine::Cards
