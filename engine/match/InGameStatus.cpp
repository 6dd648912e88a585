/*
 * Answers a script's question about how far the owner's present-card phase has counted. The
 * attribute table publishes the check by name, unpacks the script's arguments and forwards to the
 * method, which finds the phase through the manager and its owner.
 */
#include "engine/match/InGameStatus.h"

#include <memory>
#include <string>

#include "engine/foundation/QVException.h"
#include "engine/foundation/Registry.h"
#include "engine/match/GameplayManagerBase.h"

#include "engine/turns/IPresentCardPhase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

InGameStatus::InGameStatus(IGameplayInstance* instance) : ComponentBase(PROPERTY_ID, instance, false) {}

InGameStatus::~InGameStatus() = default;

bool InGameStatus::CheckOwnerPresentCardPhaseCounter(int64_t n) {
    std::string phaseName;
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    if (owner != nullptr) {
        auto&& phase = owner->GetCurrentPhase();
        // The auto&& above keeps a handle returned by value alive while raw points at its phase;
        // to_address accepts a plain or a smart pointer.
        auto* raw = std::to_address(phase);
        if (auto* present = dynamic_cast<IPresentCardPhase*>(raw)) {
            return n == present->GetPhaseCount();
        }
        if (raw != nullptr) {
            phaseName = ClassNameOf(*raw);
        }
    }
    // With no manager, owner or phase the name stays empty, so the message ends after "Current
    // Phase: ".
    QVException::ASSERT(
        false, "Cannot call CheckOwnerPresentCardPhaseCounter outside of PresentCardPhase! Current Phase: " +
                   phaseName);
    return false;
}

const ComponentAttributeTable& InGameStatus::GetAttributeTable() const {
    // Built once and shared by all instances, which is why the lambda receives its status as a
    // parameter instead of capturing this.
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddCondition<InGameStatus>(
                "CheckOwnerPresentCardPhaseCounter", [](InGameStatus& status, const QVArgList& args) {
                    // A check without a count, or with a count that is not a whole
                    // number, fails rather than guessing one.
                    if (args.empty() || !args.front().IsInteger()) {
                        return false;
                    }
                    return status.CheckOwnerPresentCardPhaseCounter(args.front().AsInt64());
                });
    return table;
}

} // namespace GameplayEngine
