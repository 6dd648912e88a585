#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/cards/CardPileBase.h"
#include "engine/match/RuleSetObjectHooks.h"

namespace GameplayEngine {

// The VS match's builders for what received actions carry: the VS seats with their starting hands, the
// board's scene piles, the cards a draw brings, and the check of the final reward against the rewards
// each seat computed itself. They act only in instances run by a VS manager; in any other instance they
// hand the action to the hooks that were installed before them.
class VSMatchObjectHooks : public RuleSetObjectHooks {
public:
    using RuleSetObjectHooks::RuleSetObjectHooks;

    // Installs the VS action hooks and the VS pile hooks once per process, over whatever was installed
    // before.
    static void InstallOnce();

    void BuildMatchInit(Actions::MatchInitAction& action) override;
    void BuildAddedCards(Actions::AddCardAction& action) override;
    void CheckFinalReward(Actions::VSSceneFinalRewardAction& action) override;
    std::string GetOwnerCurrentPhaseName(IGameplayInstance* instance) override;
};

// The VS share of the piles' hooks: the post-enter skill phase of a move, the settlement confirmation
// phases, the players' names and the pile tips through the tip collection. Outside a VS instance each
// call goes to the hooks installed before.
class VSCardPileHooks : public CardPileHooks {
public:
    explicit VSCardPileHooks(std::shared_ptr<CardPileHooks> previous);

    std::shared_ptr<TurnPhaseBase> CreateCardPostEnterSkillPhase(const CardMoveInfoList& cardMoveInfoList,
                                                                 const std::vector<CardMoveSkillInfo>& skills,
                                                                 CardPileBase* fromPile,
                                                                 IGameplayInstance* instance) override;
    std::shared_ptr<TurnPhaseBase>
    CreateScenePileSettlementConfirmPhase(ScenePileBase* pile, IGameplayInstance* instance) override;
    std::shared_ptr<TurnPhaseBase>
    CreateWaitForScenePileSettlementConfirmPhase(ScenePileBase* pile, PlayerBase* processPlayer,
                                                 IGameplayInstance* instance) override;
    bool IsPresentCardPhase(const TurnPhaseBase* phase) override;
    void OnAddCardtoDiscardPile(IGameplayInstance* instance, Cards::CardBase* card) override;
    void OnSceneSettlementAllocRewards(IGameplayInstance* instance, ScenePileBase* pile, PlayerBase* player,
                                       int reward) override;
    void OnSceneSettlementCleanCards(IGameplayInstance* instance,
                                     const std::string& sceneDisplayName) override;
    void ShowPileTip(CardPileBase* pile, const std::string& textKey, const QVArgList& args) override;

private:
    std::shared_ptr<CardPileHooks> mPrevious;
};

} // namespace GameplayEngine
