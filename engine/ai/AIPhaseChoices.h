#pragma once

#include <memory>
#include <vector>

#include "engine/ai/ACDecisions.h"
#include "engine/match/IPhaseDecisions.h"

namespace GameplayEngine {

class AIClientManager;
class GameplayManagerBase;
class ScenePileBase;

namespace Cards {
class CardBase;
}

// The choices the computer-supported phases make through the decision core, each in one call so that a
// phase only plays what comes back. Every call runs on the phase's computer-support thread: the match is
// read under the instance's engine-state mutex, which is released before the core evaluates (roll-outs
// create and delete instances, which must never happen under it). A null result means "no choice": the
// phase then makes its plain computer-support move.
class AIPhaseChoices {
public:
    // The Classic present-card phase (combo switch on): one candidate per discardable hand card, sorted by
    // card index, and one presenting nothing while the hand holds at most 3 cards. The chosen decision's
    // mCardToPresent is the card to present, or null to end the turn.
    static std::shared_ptr<ACPresentCardDecision> ChooseClassicPresent(PlayerBase* owner,
                                                                       IGameplayInstance* instance);
    static std::vector<ACDecisionPtr> ClassicPresentCandidates(PlayerBase* owner,
                                                               IGameplayInstance* instance);

    // The Classic informer start: one candidate per targetable opponent (the ally left out, next-seat order
    // from the owner) and per category SlaveCat, OfficialCat, MilitaryCat and RoyalCat. The chosen
    // decision's mTargetPlayer and mTargetCategory are what the phase plays.
    static std::shared_ptr<ACInformerStartDecision> ChooseInformerTarget(PlayerBase* owner,
                                                                         IGameplayInstance* instance);
    static std::vector<ACDecisionPtr> InformerCandidates(PlayerBase* owner, IGameplayInstance* instance);

    // The VS present-card phase: the candidate sequences of the VS present search over the presentable
    // cards and the scene piles, each with the phase's countdown flag. The chosen decision's
    // mCardPresentList is empty to seize power (or end the turn), else its first placement is played.
    static std::shared_ptr<ACVSPresentCardDecision>
    ChooseVSPresent(PlayerBase* owner, const std::vector<Cards::CardBase*>& cards,
                    const std::vector<ScenePileBase*>& piles, bool isCountDown, IGameplayInstance* instance);

    // The categories the informer may name, in the order the candidates take them.
    static const std::vector<CategoryName>& InformerCategories();

    // The decision core a match manager owns (through its phase decisions), or null without one.
    static AIClientManager* CoreOf(const GameplayManagerBase* manager);

private:
    static ACDecisionPtr Choose(PlayerBase* owner, const std::vector<ACDecisionPtr>& candidates,
                                IGameplayInstance* instance);
};

// The phase decisions a match manager owns: its own decision core, answering through the choices above.
class AIClientPhaseDecisions final : public IPhaseDecisions {
public:
    explicit AIClientPhaseDecisions(IGameplayInstance* instance);
    ~AIClientPhaseDecisions() override;

    std::optional<ClassicPresentChoice> ChooseClassicPresent(PlayerBase* owner) override;
    std::optional<InformerTargetChoice>
    ChooseInformerTarget(PlayerBase* owner, const std::vector<InformerTargetChoice>& candidates) override;
    std::optional<VSPresentChoice> ChooseVSPresent(PlayerBase* owner,
                                                   const std::vector<Cards::CardBase*>& cards,
                                                   const std::vector<ScenePileBase*>& piles,
                                                   bool isCountDown) override;

    AIClientManager& Core() const { return *mCore; }

private:
    IGameplayInstance* mInstance;
    std::unique_ptr<AIClientManager> mCore;
};

} // namespace GameplayEngine
