/*
 * Keeps a chosen card and a receiving player for one button and turns a click into the owner's
 * MoveOneCard. Selections arrive as actions from the queue manager: HandleAction stores or clears
 * the card, offers other kinds to the subclass through HandleOwnAction, then works out visibility
 * again. The two listening flags pair each registration with one removal, so starting or stopping
 * twice does no harm. The card and receiver are borrowed pointers held in atomics.
 */
#include "engine/turns/controls/CardToPlayerButtonBase.h"

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"

#include <utility>

namespace GameplayEngine {

CardToPlayerButtonBase::CardToPlayerButtonBase(const std::string& id, IGameplayInstance* instance,
                                               std::string receiverWord)
    : SingleButtonBase(id, instance), mReceiverWord(std::move(receiverWord)) {}

CardToPlayerButtonBase::~CardToPlayerButtonBase() {
    StopListening();
}

void CardToPlayerButtonBase::StartListening(bool playerTargeting) {
    // exchange returns the previous value, so a second call while listening registers nothing and
    // its playerTargeting argument is ignored.
    if (mIsListening.exchange(true)) {
        return;
    }
    EngineActionQueueManager* queues = GetActionManager();
    queues->AddListener<Actions::CardSelected>(this);
    queues->AddListener<Actions::CardUnSelected>(this);
    mHearsTargeting.store(playerTargeting);
    if (playerTargeting) {
        queues->AddListener<Actions::PlayerTargeted>(this);
    }
}

void CardToPlayerButtonBase::StopListening() {
    if (!mIsListening.exchange(false)) {
        return;
    }
    if (EngineActionQueueManager* queues = GetActionManager()) {
        queues->RemoveListener<Actions::CardSelected>(this);
        queues->RemoveListener<Actions::CardUnSelected>(this);
        // PlayerTargeted is removed only if StartListening registered it; the exchange also resets
        // the flag for the next start.
        if (mHearsTargeting.exchange(false)) {
            queues->RemoveListener<Actions::PlayerTargeted>(this);
        }
    }
}

void CardToPlayerButtonBase::Deactivate() {
    StopListening();
    mTargetPlayer.store(nullptr);
    mTargetCard.store(nullptr);
    SetShow(false);
}

bool CardToPlayerButtonBase::HandleOwnAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    (void)action;
    return false;
}

void CardToPlayerButtonBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    PlayerBase* owner = FindOwner();
    const std::string ownerID = owner != nullptr ? owner->GetID() : std::string();
    if (auto selected = std::dynamic_pointer_cast<Actions::CardSelected>(action)) {
        if (selected->mTargetPlayerID == ownerID) {
            mTargetCard.store(GetKeyDictHandler()->GetComponent<Cards::CardBase>(selected->mTargetID));
        }
    } else if (auto unselected = std::dynamic_pointer_cast<Actions::CardUnSelected>(action)) {
        // Only the stored card's own unselection clears it. If A is selected, then B, a late
        // unselection of A leaves B in place.
        Cards::CardBase* card = mTargetCard.load();
        if (unselected->mTargetPlayerID == ownerID && card != nullptr &&
            card->GetPropertyID() == unselected->mTargetID) {
            mTargetCard.store(nullptr);
        }
    } else if (!HandleOwnAction(action)) {
        SingleButtonBase::HandleAction(action);
    }
    // Runs after the subclass has had its turn too, so HandleOwnAction need only store the
    // receiver and leave showing the button to this line.
    SetShow(mTargetCard.load() != nullptr && mTargetPlayer.load() != nullptr);
}

void CardToPlayerButtonBase::OnClickImpl() {
    ValidateClick();
    Cards::CardBase* card = mTargetCard.load();
    PlayerBase* receiver = mTargetPlayer.load();
    PlayerBase* owner = FindOwner();
    if (card == nullptr || receiver == nullptr || owner == nullptr) {
        QVException::ASSERT(false, GetClassName() + " clicked without a card or a " + mReceiverWord +
                                       ", nothing sent");
        return;
    }
    owner->MoveOneCard(true, card->GetPropertyID(), receiver);
}

} // namespace GameplayEngine
