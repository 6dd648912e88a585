#include "engine/turns/controls/AISupportButton.h"

#include <memory>

#include "engine/actions/TurnActions.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

AISupportButton::AISupportButton(const std::string& id, IGameplayInstance* instance, PlayerBase* ownerPlayer)
    : ToggleButtonBase(id, instance), mOwnerPlayer(ownerPlayer) {}

void AISupportButton::OnClick() {
    ToggleButtonBase::OnClick();
    PlayerBase* owner = mOwnerPlayer != nullptr ? mOwnerPlayer : FindOwner();
    if (owner == nullptr) {
        QVException::ASSERT(false, "AISupportButton {0} has no owner, nothing sent", propertyID);
        return;
    }
    // The toggle reads as a status (off Connected 0, on AISupport 1); a status that already matches, such
    // as computer support a time-out started, needs no change.
    const bool toggle = mToggle.load();
    const int32_t wanted = toggle ? 1 : 0;
    if (static_cast<int32_t>(owner->GetConnectionStatus()) == wanted) {
        return;
    }
    auto change = std::make_shared<Actions::PlayerConnectionChangeAction>(owner->GetID(), mBaseGame);
    change->Init(toggle ? ConnectionStatus::AISupport : ConnectionStatus::Connected);
    SendAction(change);
}

} // namespace GameplayEngine
