#pragma once

#include <array>
#include <memory>

#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

class VSAuditDialog;
class VSAuditDiscardCardButtonSet;

namespace Cards {
class VSAuditSkillInfo;
}

// The phase chains of the VS audit. The acting client names a category (SkillVSAuditStartPhase) and waits
// for the target's answer (SkillVSAuditWaitTargetReactionPhase); every other client waits for the
// category (WaitForVSAuditStartPhase), then the audited client chooses the card to give up
// (SkillVSAuditTargetedPhase) while the rest wait for the result (WaitForVSAuditResultPhase). The audit
// info of the use arrives with the processed and targeted events and is handed along the chain.

using VSAuditSkillInfoPtr = std::shared_ptr<Cards::VSAuditSkillInfo>;

class SkillVSAuditStartPhase : public VSSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    // Category values 0 to 4, PeopleCat to RoyalCat.
    static constexpr int CATEGORY_COUNT = 5;
    using CategoryScores = std::array<int, CATEGORY_COUNT>;

    SkillVSAuditStartPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill, IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    using CategoryFlags = std::array<bool, CATEGORY_COUNT>;
    static constexpr CategoryFlags ALL_OPEN{true, true, true, true, true};

    // The category computer support names among the open ones: start at the drawn index and visit the
    // other four in turn; a category replaces the choice with a higher lowest score, or an equal lowest and
    // a higher highest. -1 when no category is open.
    static int ChooseCategory(const CategoryScores& lowest, const CategoryScores& highest, int startIndex,
                              const CategoryFlags& open = ALL_OPEN);

    VSAuditDialog* GetDialog() const { return mVSAuditDialog; }

private:
    VSAuditDialog* mVSAuditDialog;
};

class SkillVSAuditWaitTargetReactionPhase : public VSSceneCardSkillPhaseBase {
public:
    SkillVSAuditWaitTargetReactionPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                        IGameplayInstance* instance, VSAuditSkillInfoPtr info);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;

    const VSAuditSkillInfoPtr& GetAuditInfo() const { return mVSAuditSkillInfo; }

private:
    VSAuditSkillInfoPtr mVSAuditSkillInfo;
};

class WaitForVSAuditStartPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForVSAuditStartPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                             IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class SkillVSAuditTargetedPhase : public VSWaitSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    // The weight computer support gives the board position of a card.
    static constexpr int AI_SCENE_WEIGHT = 50;

    SkillVSAuditTargetedPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                              IGameplayInstance* instance, VSAuditSkillInfoPtr info);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    const VSAuditSkillInfoPtr& GetAuditInfo() const { return mVSAuditSkillInfo; }

private:
    VSAuditSkillInfoPtr mVSAuditSkillInfo;
};

class WaitForVSAuditResultPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForVSAuditResultPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                              IGameplayInstance* instance, VSAuditSkillInfoPtr info);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;

    const VSAuditSkillInfoPtr& GetAuditInfo() const { return mVSAuditSkillInfo; }

private:
    VSAuditSkillInfoPtr mVSAuditSkillInfo;
};

} // namespace GameplayEngine
