#pragma once

#include <memory>
#include <string>

#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/cards/vs/VSSkillSupport.h"

namespace GameplayEngine {

class DialogBase;

namespace Cards {

class CardBase;
class ICard;

// The VS skills that run after their card entered a pile: scene-enter skills when it was played onto a
// location that has not settled, discard-enter skills when it reached a discard pile. The move pipeline
// finds them and the post-enter skill phase queues them; the phases make the choices and the skills apply
// what their actions carry, on every client alike.
//
// Events and their arguments, as the phases read them:
//   OnSkillVSExpeditionSuccess / OnSkillVSExpeditionFail: none
//   OnSkillInspectResult: [CardBase* inspected card (null for none), const ClassicCardBaseInfo* its record]
//   OnSkillVSReviveResult: [CardBase* revived card, null for none]
//   OnSkillVSPileCardRemoveHandled (Assassinate): [std::shared_ptr<Actions::VSPileCardRemoveAction>]

// A skill kind with the whole-number attribute mIncreaseHP. Heal adds it to the other cards of its
// location; Respect, Assassinate and People Rage keep it as configuration only (their seize-power reward
// follows the match manager's rule).
template <class Base>
class VSIncreaseHPSkill : public Base {
public:
    using Base::Base;

    static const ComponentAttributeTable& ClassAttributeTable() {
        static const ComponentAttributeTable table = [] {
            ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
            Base::AddIntAttribute(built, "mIncreaseHP", &VSIncreaseHPSkill::mIncreaseHP);
            return built;
        }();
        return table;
    }
    const ComponentAttributeTable& GetAttributeTable() const override { return ClassAttributeTable(); }

    int mIncreaseHP = 0;
};

// If the opponent holds a male card, the card's owner seizes power.
class VSExpeditionSkill : public VSOwnerPhasesSkill<VSSceneEnterSkill, VSExpeditionSkill> {
public:
    using VSOwnerPhasesSkill::VSOwnerPhasesSkill;
    ~VSExpeditionSkill() override;

    static constexpr const char* ACTOR_PHASE = "VSExpeditionActionPhase";
    static constexpr const char* WAITER_PHASE = "VSExpeditionTargetedPhase";

    // VSExpeditionResultAction: OnSkillVSExpeditionSuccess or OnSkillVSExpeditionFail by its flag.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

// Every other card of the location gains mIncreaseHP (the heal phase applies it on every client).
class VSHealSkill : public VSIncreaseHPSkill<VSSceneEnterSkill> {
public:
    using VSIncreaseHPSkill::VSIncreaseHPSkill;
    ~VSHealSkill() override;

    // The same phase class runs on every client.
    static constexpr const char* PHASE = "SkillVSHealActionPhase";

    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override;
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override;

    int GetIncreaseHP() const { return mIncreaseHP; }
};

// Looks at a card of the opponent's hand (chosen on the opponent's client by mInspectType); the card is
// frozen for the opponent's next turn.
class VSInspectSkill : public VSOwnerPhasesSkill<VSSceneEnterSkill, VSInspectSkill> {
public:
    enum class InspectType { Random = 0, MaxHP = 1 };

    VSInspectSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSInspectSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSInspectPhase";
    static constexpr const char* WAITER_PHASE = "VSInspectTargetedPhase";
    static constexpr const char* DIALOG_SUFFIX = "_InspectResultDialog";
    static constexpr const char* CONFIRM_BUTTON_CLASS = "VSInspectConfirmBtn";

    // VSInspectResultAction: the inspected card gets Frozen until its owner's turn ends, then
    // OnSkillInspectResult with the card and its record.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // The attribute as a member; a number that names no member is kept as it is (the phase then
    // chooses no card).
    InspectType GetInspectType() const { return static_cast<InspectType>(mInspectType); }
    DialogBase* GetInspectResultDialog() const { return mInspectResultDialog.get(); }

    static const ComponentAttributeTable& ClassAttributeTable();
    const ComponentAttributeTable& GetAttributeTable() const override { return ClassAttributeTable(); }

    int mInspectType = static_cast<int>(InspectType::Random);
    std::unique_ptr<DialogBase> mInspectResultDialog;
};

// The card's owner seizes power (the respect phase does it).
class VSRespectSkill : public VSOwnerPhasesSkill<VSIncreaseHPSkill<VSSceneEnterSkill>, VSRespectSkill> {
public:
    using VSOwnerPhasesSkill::VSOwnerPhasesSkill;
    ~VSRespectSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSRespectActionPhase";
    static constexpr const char* WAITER_PHASE = "SkillVSRespectActionWaitPhase";
};

// A random card of the owner's discard pile that the filter accepts (no royal card) returns to the hand.
class VSReviveSkill : public VSOwnerPhasesSkill<VSSceneEnterSkill, VSReviveSkill> {
public:
    VSReviveSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSReviveSkill() override;

    static constexpr const char* ACTOR_PHASE = "VSReviveActionPhase";
    static constexpr const char* WAITER_PHASE = "VSReviveWaitPhase";

    // VSReviveResultAction: OnSkillVSReviveResult with the revived card (null for none).
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // The filter's card test; the revive phase offers the discarded cards that pass it.
    bool IsCardValid(const CardBase* card) const;

    SceneCardSelectFilter mCardFilter;
};

// The discard-enter skills decide by themselves which phase a client runs (CheckAndGetActionPhase).
class VSDiscardEnterSkillBase : public VSDiscardPileEnterSkill {
public:
    using VSDiscardPileEnterSkill::VSDiscardPileEnterSkill;
    ~VSDiscardEnterSkillBase() override;

    // Both ask CheckAndGetActionPhase.
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override;
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override;

    // The client whose owner seat owns the card builds the action phase, unless the skill makes the
    // opponent act (ActsOnOwnerClient false); the other side builds the wait phase, waiting for the owner
    // seat's next seat.
    std::shared_ptr<TurnPhaseBase> CheckAndGetActionPhase(ICard* sourceCard);

    // Whether this client acts for the card.
    bool IsActingClient(const ICard* sourceCard) const;

protected:
    virtual bool ActsOnOwnerClient() const { return true; }
    virtual const char* ActionPhaseClass() const = 0;
    virtual const char* WaitPhaseClass() const = 0;
};

// The card's owner seizes power and the opponent's strongest board card is discarded.
class VSAssassinateSkill : public VSIncreaseHPSkill<VSDiscardEnterSkillBase> {
public:
    using VSIncreaseHPSkill::VSIncreaseHPSkill;
    ~VSAssassinateSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSAssassinateActionPhase";
    static constexpr const char* WAITER_PHASE = "SkillVSAssassinateWaitPhase";

    // The component base first; then a VSPileCardRemoveAction goes to the pile utility, this client
    // performing the moves exactly when its owner seat is in the action phase.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

protected:
    const char* ActionPhaseClass() const override { return ACTOR_PHASE; }
    const char* WaitPhaseClass() const override { return WAITER_PHASE; }
};

// The card's owner seizes power.
class VSPeopleRageSkill : public VSIncreaseHPSkill<VSDiscardEnterSkillBase> {
public:
    using VSIncreaseHPSkill::VSIncreaseHPSkill;
    ~VSPeopleRageSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSPeopleRageActionPhase";
    static constexpr const char* WAITER_PHASE = "SkillVSPeopleRageActionWaitPhase";

protected:
    const char* ActionPhaseClass() const override { return ACTOR_PHASE; }
    const char* WaitPhaseClass() const override { return WAITER_PHASE; }
};

// The opponent of the card's owner seizes power: the owner's client waits, the other acts.
class VSShameSkill : public VSDiscardEnterSkillBase {
public:
    using VSDiscardEnterSkillBase::VSDiscardEnterSkillBase;
    ~VSShameSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSShameActionPhase";
    static constexpr const char* WAITER_PHASE = "SkillVSShameActionWaitPhase";

protected:
    bool ActsOnOwnerClient() const override { return false; }
    const char* ActionPhaseClass() const override { return ACTOR_PHASE; }
    const char* WaitPhaseClass() const override { return WAITER_PHASE; }
};

} // namespace Cards
} // namespace GameplayEngine
