/*
 * Switches the trade button's listening on and off, decides whether it is enabled, and keeps the
 * partner chosen by player targeting.
 */
#include "engine/turns/controls/TradeButton.h"

#include "engine/actions/TurnActions.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

TradeButton::TradeButton(const std::string& id, IGameplayInstance* instance)
    : CardToPlayerButtonBase(id, instance, "partner") {}

void TradeButton::Activate(bool activate) {
    if (activate) {
        StartListening(true);
    } else {
        Deactivate();
    }
    // Trading is on by default only at a table of four, where partners trade; the setting forces it.
    GameplayManagerBase* manager = GetGameplayManager();
    // With four players the setting defaults to 1; with another number, or without a manager, to
    // 0, which disables the button. Deactivation runs this too.
    const bool fourPlayers = manager != nullptr && manager->GetPlayerList().size() == 4;
    SetDisable(SettingKeys::FORCE_ENABLE_TRADE_BUTTON.Read(fourPlayers ? 1 : 0) == 0);
}

bool TradeButton::HandleOwnAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    auto targeted = std::dynamic_pointer_cast<Actions::PlayerTargeted>(action);
    if (targeted == nullptr) {
        return false;
    }
    PlayerBase* player = GetKeyDictHandler()->GetComponent<PlayerBase>(targeted->mTargetID);
    // A late untargeting of A after B was targeted leaves B chosen, since it must name the current
    // partner to clear it.
    if (targeted->mIsTargeted) {
        mTargetPlayer.store(player);
    } else if (player != nullptr && player == mTargetPlayer.load()) {
        mTargetPlayer.store(nullptr);
    }
    return true;
}

} // namespace GameplayEngine
