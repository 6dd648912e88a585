/*
 * Decides whether a scene pays an end-game reward, sends that decision as an action, and applies
 * it when the action comes back through HandleAction. IsSkillActivated is a separate test that
 * Start does not repeat, so the caller has to ask it first. Start changes no HP itself; points,
 * player records and tips change only in HandleEndGameReward, which finishes by reporting to the
 * owner's turn.
 */
#include "engine/cards/vs/SceneEndGameSkill.h"

#include "engine/actions/SceneActions.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/IPlayerBase.h"
#include "engine/turns/VSPlayer.h"

namespace GameplayEngine::Cards {

SceneEndGameSkill::SceneEndGameSkill(const std::string& skillID, IGameplayInstance* instance)
    : SkillBase(skillID, instance) {}

SceneEndGameSkill::~SceneEndGameSkill() = default;

bool SceneEndGameSkill::IsSkillActivated(const SkillCondition* condition) {
    // The cast also yields null for a null condition or one of another type, so both count as not
    // activated. The threshold is inclusive: with mActivatedHP 10, a total of 10 activates and 9
    // does not.
    const auto* endGameCondition = dynamic_cast<const VSEndGameSkillCondition*>(condition);
    return endGameCondition != nullptr && endGameCondition->mTargetScenePile != nullptr &&
           endGameCondition->mTargetScenePile->GetTotalHP() >= mActivatedHP;
}

void SceneEndGameSkill::Start(ScenePileBase* targetScenePile) {
    if (targetScenePile == nullptr) {
        return;
    }
    using RewardType = Actions::SceneEndGameRewardAction::EndGameRewardType;
    const std::vector<IPlayerBase*> highest = targetScenePile->GetHighestHPPlayers();
    // On a tie the first player's ID is still sent, but the handler does not read it for
    // NoRewardHPEqual.
    const std::string targetID =
        highest.empty() || highest.front() == nullptr ? "" : highest.front()->GetID();
    auto action = std::make_shared<Actions::SceneEndGameRewardAction>(propertyID, mBaseGame);
    // One player at the top gives Normal; none, or two and more, gives NoRewardHPEqual. No amount
    // is passed: the handling side adds its own mRewardHP, so the skill must be configured alike
    // on every side.
    action->Init(targetID, targetScenePile->propertyID,
                 highest.size() == 1 ? RewardType::Normal : RewardType::NoRewardHPEqual);
    // The action is not returned, so these two requests are its only way out of this method. They
    // follow Init so that the target, scene and type are already set.
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

void SceneEndGameSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (const auto* reward = dynamic_cast<const Actions::SceneEndGameRewardAction*>(action.get())) {
        HandleEndGameReward(*reward);
        return;
    }
    // Other actions go on to the base class, so its handling keeps working.
    SkillBase::HandleAction(action);
}

void SceneEndGameSkill::HandleEndGameReward(const Actions::SceneEndGameRewardAction& action) {
    using RewardType = Actions::SceneEndGameRewardAction::EndGameRewardType;
    // The action carries IDs, not pointers, so scene and player are looked up again among the
    // components registered here.
    auto* scene = dynamic_cast<ScenePileBase*>(GetRegisteredComponent(action.mTargetSceneID, true));
    TipMessageCollection* tips = GetTipMessageCollection();
    if (action.mRewardType == RewardType::NoRewardHPEqual) {
        // Tips are optional: without a collection the tie passes silently, and the report at the
        // end still goes out.
        if (tips != nullptr && scene != nullptr) {
            tips->OnSceneEndGamePowerEqual(scene);
        }
    } else {
        auto* player = dynamic_cast<PlayerBase*>(GetRegisteredComponent(action.mTargetPlayerID, true));
        if (player == nullptr || scene == nullptr) {
            GELogger()->Error("SceneEndGameSkill {0}: player {1} or scene {2} is not known here; no reward",
                              propertyID, action.mTargetPlayerID, action.mTargetSceneID);
        } else {
            // A scene reward: added as the settlement rewards are, without an HP change action.
            if (player->GetPlayerHP() != nullptr) {
                // A player without an HP object gets no points, but the scene is still recorded
                // and the tip still shown.
                player->GetPlayerHP()->AddValue(mRewardHP);
            }
            if (auto* vs = dynamic_cast<VSPlayer*>(player)) {
                vs->AddEndGameRewardScene(scene);
            }
            if (tips != nullptr) {
                tips->OnSceneEndGameAllocRewards(scene, player, mRewardHP);
            }
        }
    }
    // Reached after a reward, a tie and an unknown player or scene alike, so the turn is told that
    // the skill has finished in each case. An early return above would skip this report.
    CardPileUtil::ReportToOwnerTurn(mBaseGame, TurnBindFunctions::OnSceneEndGameSkillFinished);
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
