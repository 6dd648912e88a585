#pragma once

#include <string>

#include "engine/actions/ClientInternalAction.h"

namespace GameplayEngine {
namespace Actions {

// Reported by a hit-point value (HP) at every change, for digestion in its own instance only: the
// Classic player listens to it to follow its seat's hit points. It carries the value before the change;
// the new value is the component's own.
class HPChangeAction : public ClientInternalAction {
public:
    // The target is the hit-point component's property ID.
    HPChangeAction(const std::string& targetID, IGameplayInstance* instance, int oldValue = 0);
    ~HPChangeAction() override;

    int mOldValue = 0;
};

} // namespace Actions
} // namespace GameplayEngine
