#pragma once

#include <cstdint>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// The component "InGameStatus": the target of scripted checks on the state of the match (test-bed
// scripts and the command lists that computer players build). Its condition functions are published by
// name for those checks.
class InGameStatus : public ComponentBase {
public:
    static constexpr const char* PROPERTY_ID = "InGameStatus";

    // Registered non-static as "InGameStatus".
    explicit InGameStatus(IGameplayInstance* instance);
    ~InGameStatus() override;

    // During a present-card phase of the owner: whether n equals that phase's own counter. During any
    // other phase (or none) logs the assertion "Cannot call CheckOwnerPresentCardPhaseCounter outside of
    // PresentCardPhase! Current Phase: " + the phase's class name and gives false.
    bool CheckOwnerPresentCardPhaseCounter(int64_t n);

    // Never joins the update loop.
    bool Update() override { return false; }

    const ComponentAttributeTable& GetAttributeTable() const override;
};

} // namespace GameplayEngine
