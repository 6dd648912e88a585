/*
 * Moves a chosen card to a given player on a click. Activate registers for selection actions and
 * stores the receiver, HandleAction follows the owner's choice and updates the visibility, and
 * OnClickImpl makes the move. Card and receiver are separate atomics, so the click loads and
 * checks both itself.
 */
#include "engine/turns/ReturnCardButton.h"

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

ReturnCardButton::ReturnCardButton(const std::string& id, IGameplayInstance* instance)
    : SingleButtonBase(id, instance) {}

ReturnCardButton::~ReturnCardButton() {
    StopListening();
}

void ReturnCardButton::StopListening() {
    // The exchange lets only one caller remove the listeners: after Activate(false) the destructor
    // finds false and does nothing.
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::CardSelected>(this);
            queues->RemoveListener<Actions::CardUnSelected>(this);
        }
    }
}

void ReturnCardButton::Activate(bool activate, PlayerBase* targetPlayer) {
    if (activate) {
        // A repeated Activate(true) only changes the receiver; the listeners are not added twice.
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::CardSelected>(this);
            GetActionManager()->AddListener<Actions::CardUnSelected>(this);
        }
        mTargetPlayer.store(targetPlayer);
        return;
    }
    StopListening();
    mTargetPlayer.store(nullptr);
    // Forgetting the card keeps an old choice from showing the button at the next activation.
    mTargetCard.store(nullptr);
    SetShow(false);
}

void ReturnCardButton::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    PlayerBase* owner = FindOwner();
    const std::string ownerID = owner != nullptr ? owner->GetID() : std::string();
    if (auto selected = std::dynamic_pointer_cast<Actions::CardSelected>(action)) {
        if (selected->mTargetPlayerID == ownerID) {
            mTargetCard.store(GetKeyDictHandler()->GetComponent<Cards::CardBase>(selected->mTargetID));
        }
    } else if (auto unselected = std::dynamic_pointer_cast<Actions::CardUnSelected>(action)) {
        Cards::CardBase* card = mTargetCard.load();
        // Only the held card is cleared: if B was selected after A, a late unselect of A leaves B
        // chosen.
        if (unselected->mTargetPlayerID == ownerID && card != nullptr &&
            card->GetPropertyID() == unselected->mTargetID) {
            mTargetCard.store(nullptr);
        }
    } else {
        SingleButtonBase::HandleAction(action);
    }
    // Worked out again after every action, including those passed to the base class.
    SetShow(mTargetCard.load() != nullptr && mTargetPlayer.load() != nullptr);
}

void ReturnCardButton::OnClickImpl() {
    ValidateClick();
    Cards::CardBase* card = mTargetCard.load();
    PlayerBase* receiver = mTargetPlayer.load();
    PlayerBase* owner = FindOwner();
    if (card == nullptr || receiver == nullptr || owner == nullptr) {
        // A move naming no card would be refused by every client; nothing is sent.
        QVException::ASSERT(false, "ReturnCardButton clicked without a card or a player, nothing sent");
        return;
    }
    owner->MoveOneCard(true, card->GetPropertyID(), receiver);
}

} // namespace GameplayEngine
