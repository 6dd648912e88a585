#include "engine/turns/controls/ReturnCardButton.h"

namespace GameplayEngine {

ReturnCardButton::ReturnCardButton(const std::string& id, IGameplayInstance* instance)
    : CardToPlayerButtonBase(id, instance, "player") {}

void ReturnCardButton::Activate(bool activate, PlayerBase* targetPlayer) {
    if (!activate) {
        Deactivate();
        return;
    }
    StartListening(false);
    mTargetPlayer.store(targetPlayer);
}

} // namespace GameplayEngine
