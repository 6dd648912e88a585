/*
 * Stores hit points with a floor of 0 and announces each accepted change with the value held
 * before it.
 */
#include "engine/foundation/HP.h"

#include "engine/foundation/ComponentHooks.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine {

void HP::SetValue(int value) {
    const int oldValue = GetValue();
    // Compares the raw value, before clamping. From 3, setting -2 stores 0 and announces 3 as the
    // old value.
    if (value == oldValue) {
        return;
    }
    const int clamped = value < 0 ? 0 : value;
    StoreValue(clamped);
    ResetPredict();

    ComponentHooks::Get().AnnounceHPChange(propertyID, mBaseGame, oldValue);
}

void HP::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (GPLogger* logger = GELogger()) {
        logger->Info("HPProperty Handle Action: " + ComponentHooks::Get().ClassNameOf(*action));
    }
    IntProperty::HandleAction(action);
}

} // namespace GameplayEngine
