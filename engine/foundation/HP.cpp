#include "engine/foundation/HP.h"

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/foundation/GPLogger.h"

#if __has_include("engine/match/GameplayManagerBase.h")
#include "engine/match/GameplayManagerBase.h"
#define PALACE_HAS_GAMEPLAY_MANAGER 1
#else
#define PALACE_HAS_GAMEPLAY_MANAGER 0
#endif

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

#if PALACE_HAS_GAMEPLAY_MANAGER
    if (GameplayManagerBase* manager = GetGameplayManager()) {
        manager->DoImmediateUpdate();
    }
#endif
}

void HP::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (GPLogger* logger = GELogger()) {
        logger->Info("HPProperty Handle Action: " + action->GetClassName());
    }
    IntProperty::HandleAction(action);
}

} // namespace GameplayEngine
