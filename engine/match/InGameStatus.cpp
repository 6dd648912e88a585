#include "engine/match/InGameStatus.h"

#include <memory>
#include <string>

#include "engine/foundation/QVException.h"
#include "engine/foundation/Registry.h"
#include "engine/match/GameplayManagerBase.h"

// The seats and phases arrive with the players-and-turns layer; until their headers exist there is no
// owner phase, and every check takes the "outside of PresentCardPhase" path.
#if __has_include("engine/turns/PlayerBase.h") && __has_include("engine/turns/IPresentCardPhase.h")
#include "engine/turns/IPresentCardPhase.h"
#include "engine/turns/PlayerBase.h"
#define PALACE_HAS_PHASES 1
#else
#define PALACE_HAS_PHASES 0
#endif

namespace GameplayEngine {

InGameStatus::InGameStatus(IGameplayInstance* instance) : ComponentBase(PROPERTY_ID, instance, false) {}

InGameStatus::~InGameStatus() = default;

bool InGameStatus::CheckOwnerPresentCardPhaseCounter(int64_t n) {
    std::string phaseName;
#if PALACE_HAS_PHASES
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    if (owner != nullptr) {
        auto&& phase = owner->GetCurrentPhase();
        auto* raw = std::to_address(phase);
        if (auto* present = dynamic_cast<IPresentCardPhase*>(raw)) {
            return n == present->GetPhaseCount();
        }
        if (raw != nullptr) {
            phaseName = ClassNameOf(*raw);
        }
    }
#else
    (void)n;
#endif
    QVException::ASSERT(
        false, "Cannot call CheckOwnerPresentCardPhaseCounter outside of PresentCardPhase! Current Phase: " +
                   phaseName);
    return false;
}

const ComponentAttributeTable& InGameStatus::GetAttributeTable() const {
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
