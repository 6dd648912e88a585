#pragma once

#include <memory>

#include "engine/cards/SkillBase.h"

namespace GameplayEngine {
class PlayerBase;
class ScenePileBase;
class TurnPhaseBase;
namespace Actions {
class SceneSettlementAction;
}
} // namespace GameplayEngine

namespace GameplayEngine::Cards {

// A board location's settlement skill, run when the location settles: it decides the settlement reward
// and may add an extra phase for the player who set the settlement off. Attribute key: mRewardHP.
class SceneSettlementSkill : public SkillBase {
public:
    SceneSettlementSkill(const std::string& skillID, IGameplayInstance* instance);
    ~SceneSettlementSkill() override;

    // Settlement skills are found through the scene's record, never through a condition.
    bool IsSkillActivated(const SkillCondition* condition) override;

    // The settlement action that the settlement phase sends, addressed to the scene: with exactly one
    // player at the scene's highest total HP, mRewardHP for that player; otherwise (logged at INFO "No
    // highest HP player, no scene settlement reward") reward 0 and no player.
    virtual std::shared_ptr<Actions::SceneSettlementAction> Start(ScenePileBase* targetScenePile,
                                                                  PlayerBase* activatePlayer);
    // The extra phase of the client whose player set the settlement off, or none; none here.
    virtual std::shared_ptr<TurnPhaseBase> CreateExtraActorPhase(ScenePileBase* targetScenePile);
    // The extra waiting phase of the other clients, or none; none here.
    virtual std::shared_ptr<TurnPhaseBase> CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                                                  PlayerBase* currentProcessPlayer);

    int GetRewardHP() const { return mRewardHP; }

    // mRewardHP, over the component base's attributes.
    static const ComponentAttributeTable& ClassAttributeTable();
    const ComponentAttributeTable& GetAttributeTable() const override { return ClassAttributeTable(); }

protected:
    int mRewardHP = 0;
};

} // namespace GameplayEngine::Cards
