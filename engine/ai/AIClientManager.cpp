#include "engine/ai/AIClientManager.h"

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"

namespace GameplayEngine {

DecisionScore ACDecisionBase::Evaluate(AIPredictionManager*) {
    return mDecisionScore;
}

std::string ACDecisionBase::GetDebugStr() {
    return "[D: " + GetDebugStrImpl() + "]";
}

ComponentBase* ACDecisionBase::GetRegisteredComponent(const std::string& propertyID) const {
    KeyDictHandler* registry =
        mGameplayInstance != nullptr ? mGameplayInstance->GetKeyDictHandler() : nullptr;
    return registry != nullptr ? registry->GetRegisteredComponent(propertyID, true) : nullptr;
}

AIClientManager::AIClientManager(IGameplayInstance* instance) : GameBaseObject(instance) {}

AIClientManager::~AIClientManager() = default;

ACDecisionPtr AIClientManager::MakeDecision(PlayerBase*, const std::vector<ACDecisionPtr>& decisions) {
    for (const ACDecisionPtr& decision : decisions) {
        if (decision != nullptr && decision->mDecisionScore.mIsValidScore) {
            GELogger()->Debug("MakeDecision: " + decision->GetDebugStr());
            return decision;
        }
    }
    GELogger()->Debug("MakeDecision: no valid candidate");
    return nullptr;
}

} // namespace GameplayEngine
