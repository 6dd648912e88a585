#include "engine/foundation/HP.h"

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/foundation/GPLogger.h"
#include "engine/match/GameplayManagerBase.h"

namespace GameplayEngine {

void HP::SetValue(int value) {
    const int oldValue = GetValue();
    if (value == oldValue) {
        return;
    }
    const int clamped = value < 0 ? 0 : value;
    StoreValue(clamped);
    ResetPredict();

    auto action = std::make_shared<Actions::HPChangeAction>(propertyID, mBaseGame, oldValue);
    action->NeedClientDigest();

    if (GameplayManagerBase* manager = GetGameplayManager()) {
        manager->DoImmediateUpdate();
    }
}

void HP::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (GPLogger* logger = GELogger()) {
        logger->Info("HPProperty Handle Action: " + action->GetClassName());
    }
    IntProperty::HandleAction(action);
}

} // namespace GameplayEngine
