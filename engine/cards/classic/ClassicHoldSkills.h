#pragma once

#include <string>

#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/RevealSkill.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class CardInfoIcon;
class DiscardedCardSet;
class PlayerBase;

namespace Cards {

class ICard;

// Keeps the informer from naming a category while the King is in play.
class ExemptSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~ExemptSkill() override;

    static constexpr const char* ICON_TIP_KEY = "STRING_SKILL_PRINCE_ICON_TIP";

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;

    // The category dialog's question for one category icon. The icon's card is made from a placeholder
    // record that lists no skills, so asking the card's own hold skills never reaches the exempt rule;
    // this asks the exempt skills that the category's real records list instead, and fires the first
    // that applies. True when one fired: the skill has then made the icon unavailable, with the tip of
    // ICON_TIP_KEY.
    static bool CheckCategoryIcon(IGameplayInstance* instance, CategoryName category, ICard* iconCard,
                                  CardInfoIcon* icon, DiscardedCardSet* discardedCardSet);
};

// A silent card can never be presented.
class SilentSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    ~SilentSkill() override;

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    // Ignores any condition but a present-status update.
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;
};

// The informer's target may give up a protect card instead; its owner heals, the informer's user is hurt.
class ProtectSkill : public InformerHoldSkill {
public:
    using InformerHoldSkill::InformerHoldSkill;
    ~ProtectSkill() override;

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;
    Actions::VSAuditResultAction::ResultType GetInformerResultType() const override {
        return Actions::VSAuditResultAction::ResultType::Fail_With_ProtectSkill;
    }
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // With initiative: sends the start action (the chosen card's own record when none is given);
    // without: applies it.
    void HandleProtectSkill(ICard* targetCard, ICard* discardCard, PlayerBase* targetPlayer, bool bInitiative,
                            const ClassicCardBaseInfo* discardCardInfo);
};

// Giving up a shame card hurts its owner and heals the informer's user.
class ShameSkill : public InformerHoldSkill {
public:
    using InformerHoldSkill::InformerHoldSkill;
    ~ShameSkill() override;

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;
    Actions::VSAuditResultAction::ResultType GetInformerResultType() const override {
        return Actions::VSAuditResultAction::ResultType::Discard_KingCard;
    }
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    void HandleShameSkill(ICard* targetCard, ICard* discardCard, PlayerBase* targetPlayer, bool bInitiative,
                          const ClassicCardBaseInfo* discardCardInfo);
};

// Only the Dowager of its hand counts at the reveal.
class BackstageSkill : public RevealSkill {
public:
    BackstageSkill(const std::string& skillID, IGameplayInstance* instance);
    ~BackstageSkill() override;

    bool IsActive(IGameplayInstance* instance) override;
    ResultSetProperty GetResultSet(ICard* card) override;
    std::string GetSkillExplain() override;
};

// While any player holds the King, the Prince of its hand counts nothing.
class DetainSkill : public RevealSkill {
public:
    DetainSkill(const std::string& skillID, IGameplayInstance* instance);
    ~DetainSkill() override;

    bool IsActive(IGameplayInstance* instance) override;
    ResultSetProperty GetResultSet(ICard* card) override;
    std::string GetSkillExplain() override;
};

} // namespace Cards
namespace Actions {

// A broadcast-only action of the informer's family that carries nothing; no part of the match makes it.
// It is known by name so that an envelope naming it reads.
class InEunuchQuerySuccess : public BroadCastOnlyAction {
public:
    InEunuchQuerySuccess(const std::string& targetID, IGameplayInstance* instance);
    ~InEunuchQuerySuccess() override;
};

} // namespace Actions

} // namespace GameplayEngine
