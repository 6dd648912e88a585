/*
 * Offers a button that moves a selected card to a targeted player. While active it listens for
 * selection and targeting actions; HandleAction keeps the latest card and partner from them and
 * shows the button only when both are present. A click reads that pair and has the owner move the
 * card. Deactivating removes the listeners and forgets the pair.
 */
#include "engine/turns/TradeButton.h"

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

TradeButton::TradeButton(const std::string& id, IGameplayInstance* instance)
    : SingleButtonBase(id, instance) {}

// The listeners are registered with this object's raw pointer, so they must be gone before it is.
TradeButton::~TradeButton() {
    StopListening();
}

void TradeButton::StopListening() {
    // The exchange lets only one caller do the removal, so deactivating and then destroying the
    // button removes the listeners once.
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::CardSelected>(this);
            queues->RemoveListener<Actions::CardUnSelected>(this);
            queues->RemoveListener<Actions::PlayerTargeted>(this);
        }
    }
}

void TradeButton::Activate(bool activate) {
    if (activate) {
        // Activating twice registers the listeners only once.
        if (!mIsListening.exchange(true)) {
            EngineActionQueueManager* queues = GetActionManager();
            queues->AddListener<Actions::CardSelected>(this);
            queues->AddListener<Actions::CardUnSelected>(this);
            queues->AddListener<Actions::PlayerTargeted>(this);
        }
    } else {
        StopListening();
        mTargetPlayer.store(nullptr);
        mTargetCard.store(nullptr);
        SetShow(false);
    }
    // Trading is on by default only at a table of four, where partners trade; the setting forces it.
    GameplayManagerBase* manager = GetGameplayManager();
    // With no setting stored, four players give the default 1 and the button is enabled; three
    // players give 0, so it is disabled.
    const bool fourPlayers = manager != nullptr && manager->GetPlayerList().size() == 4;
    SetDisable(SettingKeys::FORCE_ENABLE_TRADE_BUTTON.Read(fourPlayers ? 1 : 0) == 0);
}

void TradeButton::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    PlayerBase* owner = FindOwner();
    const std::string ownerID = owner != nullptr ? owner->GetID() : std::string();
    if (auto selected = std::dynamic_pointer_cast<Actions::CardSelected>(action)) {
        if (selected->mTargetPlayerID == ownerID) {
            mTargetCard.store(GetKeyDictHandler()->GetComponent<Cards::CardBase>(selected->mTargetID));
        }
    } else if (auto unselected = std::dynamic_pointer_cast<Actions::CardUnSelected>(action)) {
        // Only unselecting the remembered card clears it: after selecting A and then B, a late
        // unselect of A leaves B in place.
        Cards::CardBase* card = mTargetCard.load();
        if (unselected->mTargetPlayerID == ownerID && card != nullptr &&
            card->GetPropertyID() == unselected->mTargetID) {
            mTargetCard.store(nullptr);
        }
    } else if (auto targeted = std::dynamic_pointer_cast<Actions::PlayerTargeted>(action)) {
        PlayerBase* player = GetKeyDictHandler()->GetComponent<PlayerBase>(targeted->mTargetID);
        // The newest target wins, and an untarget counts only for the remembered player, so losing
        // an earlier target does not clear a later one.
        if (targeted->mIsTargeted) {
            mTargetPlayer.store(player);
        } else if (player != nullptr && player == mTargetPlayer.load()) {
            mTargetPlayer.store(nullptr);
        }
    } else {
        SingleButtonBase::HandleAction(action);
    }
    SetShow(mTargetCard.load() != nullptr && mTargetPlayer.load() != nullptr);
}

void TradeButton::OnClickImpl() {
    ValidateClick();
    // Each pointer is loaded once into a local, so the check and the move use the same card and
    // partner even if HandleAction changes the stored ones meanwhile.
    Cards::CardBase* card = mTargetCard.load();
    PlayerBase* partner = mTargetPlayer.load();
    PlayerBase* owner = FindOwner();
    if (card == nullptr || partner == nullptr || owner == nullptr) {
        // A move naming no card would be refused by every client; nothing is sent.
        QVException::ASSERT(false, "TradeButton clicked without a card or a partner, nothing sent");
        return;
    }
    owner->MoveOneCard(true, card->GetPropertyID(), partner);
}

} // namespace GameplayEngine
