#pragma once

#include <memory>
#include <string>

#include "engine/foundation/IntProperty.h"

namespace GameplayEngine {

// Hit points. They never go below 0, and every change is reported to the instance as an HPChangeAction
// carrying the old value, digested in the same engine frame, so that the owner can react (a Classic
// seat dies when its hit points reach 0).
class HP : public IntProperty {
public:
    using IntProperty::IntProperty;

    // An unchanged value does nothing at all. Otherwise a negative value is clamped to 0 and stored when
    // that differs, the prediction is cleared, an HPChangeAction with the old value is queued for local
    // digestion and the match manager is asked for an immediate update. Setting a negative value on 0
    // hit points therefore still reports a change with the old value 0.
    void SetValue(int value) override;

    // Logs "HPProperty Handle Action: " and the action's class, then the base handling.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

} // namespace GameplayEngine
