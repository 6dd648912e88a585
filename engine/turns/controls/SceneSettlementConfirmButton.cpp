#include "engine/turns/controls/SceneSettlementConfirmButton.h"

#include <memory>

#include "engine/actions/SceneActions.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

SceneSettlementConfirmButton::SceneSettlementConfirmButton(const std::string& id, IGameplayInstance* instance)
    : SingleButtonBase(id, instance) {}

void SceneSettlementConfirmButton::OnClickImpl() {
    ValidateClick();
    PlayerBase* owner = FindOwner();
    if (owner == nullptr) {
        QVException::ASSERT(false, "SceneSettlementConfirmButton has no owner seat, nothing sent");
        return;
    }
    // The button stays shown; the settlement confirm phase hides it when it ends.
    SendAction(std::make_shared<Actions::SceneSettlementConfirmAction>(owner->GetID(), mBaseGame));
}

} // namespace GameplayEngine
