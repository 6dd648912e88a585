/*
 * Works out who earns a scene's settlement reward and hands the result back as an action. Start
 * neither sends the action nor changes any HP; that is left to the caller. The class is also the
 * base for settlement skills with extra effects, which override Start or the two phase factories
 * and inherit the rest.
 */
#include "engine/cards/vs/SceneSettlementSkill.h"

#include "engine/actions/SceneActions.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine::Cards {

SceneSettlementSkill::SceneSettlementSkill(const std::string& skillID, IGameplayInstance* instance)
    : SkillBase(skillID, instance) {}

SceneSettlementSkill::~SceneSettlementSkill() = default;

bool SceneSettlementSkill::IsSkillActivated(const SkillCondition* condition) {
    (void)condition;
    return false;
}

std::shared_ptr<Actions::SceneSettlementAction> SceneSettlementSkill::Start(ScenePileBase* targetScenePile,
                                                                            PlayerBase* activatePlayer) {
    (void)activatePlayer;
    // Without a scene there is nothing to address the action to, so callers must be ready for a
    // null result.
    if (targetScenePile == nullptr) {
        return nullptr;
    }
    const std::vector<IPlayerBase*> highest = targetScenePile->GetHighestHPPlayers();
    auto action = std::make_shared<Actions::SceneSettlementAction>(targetScenePile->propertyID, mBaseGame);
    // The reward is never split. With player totals of 7 and 4 the first player gets mRewardHP;
    // with 7 and 7 nobody does.
    if (highest.size() == 1 && highest.front() != nullptr) {
        action->Init(mRewardHP, highest.front()->GetID(), targetScenePile->propertyID);
    } else {
        if (GPLogger* logger = GELogger()) {
            logger->Info("No highest HP player, no scene settlement reward");
        }
        // An action is still returned when nobody wins, so the caller can tell a settlement
        // without reward from a missing scene, which gives null.
        action->Init(0, "", targetScenePile->propertyID);
    }
    return action;
}

std::shared_ptr<TurnPhaseBase> SceneSettlementSkill::CreateExtraActorPhase(ScenePileBase* targetScenePile) {
    (void)targetScenePile;
    // Null means that no extra phase is added; a subclass that overrides this should usually
    // override the waiter's counterpart too, so that both sides have a phase.
    return nullptr;
}

std::shared_ptr<TurnPhaseBase>
SceneSettlementSkill::CreateExtraWaiterPhase(ScenePileBase* targetScenePile,
                                             PlayerBase* currentProcessPlayer) {
    (void)targetScenePile;
    (void)currentProcessPlayer;
    return nullptr;
}

const ComponentAttributeTable& SceneSettlementSkill::ClassAttributeTable() {
    static const ComponentAttributeTable table = [] {
        ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
        AddIntAttribute<SceneSettlementSkill>(built, "mRewardHP", &SceneSettlementSkill::mRewardHP);
        return built;
    }();
    return table;
}

PALACE_REGISTER_CLASS(SkillRegistry, SceneSettlementSkill)

} // namespace GameplayEngine::Cards
