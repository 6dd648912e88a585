/*
 * Tells when a location holds enough hit points for the end-game skill and issues the reward
 * action for it. The test reads the location from the condition, while Start receives it directly
 * and does not repeat the threshold test, so the caller has to ask first.
 */
#include "engine/cards/SceneEndGameSkill.h"

#include "engine/actions/SceneActions.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine::Cards {

SceneEndGameSkill::SceneEndGameSkill(const std::string& skillID, IGameplayInstance* instance)
    : SkillBase(skillID, instance) {}

SceneEndGameSkill::~SceneEndGameSkill() = default;

// A condition of another kind fails the cast and gives false, as does a missing one. A total equal
// to the activation value is enough.
bool SceneEndGameSkill::IsSkillActivated(const SkillCondition* condition) {
    const auto* endGameCondition = dynamic_cast<const VSEndGameSkillCondition*>(condition);
    return endGameCondition != nullptr && endGameCondition->mTargetScenePile != nullptr &&
           endGameCondition->mTargetScenePile->GetTotalHP() >= mActivatedHP;
}

void SceneEndGameSkill::Start(ScenePileBase* targetScenePile) {
    if (targetScenePile == nullptr) {
        return;
    }
    using RewardType = Actions::SceneEndGameRewardAction::EndGameRewardType;
    // Totals of 8 and 3 give one leader and Normal. With 8, 8 and 3 the action still names the
    // first leader but carries NoRewardHPEqual, as it also does when the list is empty.
    const std::vector<IPlayerBase*> highest = targetScenePile->GetHighestHPPlayers();
    const std::string targetID =
        highest.empty() || highest.front() == nullptr ? "" : highest.front()->GetID();
    auto action = std::make_shared<Actions::SceneEndGameRewardAction>(propertyID, mBaseGame);
    action->Init(targetID, targetScenePile->propertyID,
                 highest.size() == 1 ? RewardType::Normal : RewardType::NoRewardHPEqual);
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

const ComponentAttributeTable& SceneEndGameSkill::ClassAttributeTable() {
    static const ComponentAttributeTable table = [] {
        ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
        AddIntAttribute<SceneEndGameSkill>(built, "mRewardHP", &SceneEndGameSkill::mRewardHP);
        AddIntAttribute<SceneEndGameSkill>(built, "mActivatedHP", &SceneEndGameSkill::mActivatedHP);
        return built;
    }();
    return table;
}

PALACE_REGISTER_CLASS(SkillRegistry, SceneEndGameSkill)

} // namespace GameplayEngine::Cards
