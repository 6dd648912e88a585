#pragma once

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

class IGameplayInstance;

// The component "TurnPhaseInfo" (Constants::TURN_PHASE_INFO): the target of the turn and phase start
// and end reports. The reports exist for the server; in a client they reach only the listeners of
// their classes, so this component adds nothing to the base handling. It is static, so it stays
// registered through SelfDelete and UnRegisterAll, like the other components every instance keeps
// for the whole match. The match manager creates it.
class TurnPhaseInfoComponent : public ComponentBase {
public:
    explicit TurnPhaseInfoComponent(IGameplayInstance* instance);
    ~TurnPhaseInfoComponent() override;

    // Nothing to do per frame: asks to leave the update loop at once.
    bool Update() override;
};

} // namespace GameplayEngine
