#pragma once

#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

class VSBeheadDialog;
class VSRectifyDialog;
class VSSlutDialog;

// The phases of the VS skills that act on a board location: Behead, Rectify, Slut and the pile-card
// removal. Each has one actor phase on the acting client and one waiter phase on every other client; all
// of them end at once when their source card has left the board or is no longer freshly presented. The
// actor phases find their skill's dialog under the property ID the skill gives it.

class SkillVSBeheadPhase : public VSSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    // Highest HP of a hand card that the settling test of computer support considers.
    static constexpr int AI_HAND_HP_BOUND = 70;

    SkillVSBeheadPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill, IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    VSBeheadDialog* GetDialog() const { return mVSBeheadDialog; }

private:
    VSBeheadDialog* mVSBeheadDialog;
};

class WaitForVSBeheadPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForVSBeheadPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                         IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class SkillVSRectifyPhase : public VSSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    SkillVSRectifyPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill, IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    VSRectifyDialog* GetDialog() const { return mVSRectifyDialog; }

private:
    VSRectifyDialog* mVSRectifyDialog;
};

class WaitForVSRectifyPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForVSRectifyPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                          IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class SkillVSSlutPhase : public VSSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    SkillVSSlutPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill, IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    VSSlutDialog* GetDialog() const { return mVSSlutDialog; }

private:
    VSSlutDialog* mVSSlutDialog;
};

class WaitForVSSlutPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForVSSlutPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                       IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class SkillPileCardRemovePhase : public VSSceneCardSkillPhaseBase {
public:
    SkillPileCardRemovePhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                             IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class WaitForPileCardRemovePhase : public VSWaitSceneCardSkillPhaseBase {
public:
    WaitForPileCardRemovePhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                               IGameplayInstance* instance);

    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

// The result tip of a pile-card removal (shared with the assassination): the pile's display name and
// the names of the removed cards, from the removal action in the event's first argument.
void ShowVSPileCardRemoveResult(const GameBaseObject& phase, Cards::CardBase* sourceCard,
                                Cards::SkillBase* skill, const TurnArgumentList& arguments);

} // namespace GameplayEngine
