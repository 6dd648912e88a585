#pragma once

#include <string>

#include "engine/cards/ISkillBase.h"
#include "engine/cards/SkillBase.h"

namespace GameplayEngine {
class ScenePileBase;
namespace Actions {
class SceneEndGameRewardAction;
}
} // namespace GameplayEngine

namespace GameplayEngine::Cards {

// A board location's end-game reward: in the last countdown turn the strongest player of a location that
// holds at least mActivatedHP gains mRewardHP. Attribute keys: mRewardHP, mActivatedHP.
class SceneEndGameSkill : public SkillBase, public ISceneEndGameSkill {
public:
    SceneEndGameSkill(const std::string& skillID, IGameplayInstance* instance);
    ~SceneEndGameSkill() override;

    // True for a VSEndGameSkillCondition whose location's total HP is at least mActivatedHP.
    bool IsSkillActivated(const SkillCondition* condition) override;

    // Sends the reward, addressed to this skill, for local digestion and the server: the first of the
    // location's highest-HP players as target, reward type Normal when exactly one player is at the top
    // and NoRewardHPEqual when several tie (or nobody is there).
    void Start(ScenePileBase* targetScenePile);
    // SceneEndGameRewardAction, on every client: HandleEndGameReward.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // A tie only shows the tie tip; a normal reward adds mRewardHP to the target player's HP and records
    // the scene among that player's end-game reward scenes. Either way the owner's turn then hears
    // OnSceneEndGameSkillFinished.
    void HandleEndGameReward(const Actions::SceneEndGameRewardAction& action);

    int GetRewardHP() const override { return mRewardHP; }
    int GetActivatedHP() const override { return mActivatedHP; }
    const ClassicSkillInfo& GetSkillInfo() const override { return SkillBase::GetSkillInfo(); }

    // mRewardHP and mActivatedHP, over the component base's attributes.
    static const ComponentAttributeTable& ClassAttributeTable();
    const ComponentAttributeTable& GetAttributeTable() const override { return ClassAttributeTable(); }

protected:
    int mRewardHP = 0;
    int mActivatedHP = 0;
};

} // namespace GameplayEngine::Cards
