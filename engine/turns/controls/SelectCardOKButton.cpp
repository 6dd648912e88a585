/*
 * Counts the owner's card picks for a dialog and shows the button once the count is met. Activate
 * fixes the count and subscribes to the selection actions; HandleAction passes them to
 * OnCardSelected or OnCardUnSelected and then works out the visibility again from the queue.
 * mTargetCard mirrors the front of the queue, so the head can be read without mListLock. The click
 * ends in a deactivation that empties the queue, so a subclass has to read its cards before it
 * calls OnClickImpl here.
 */
#include "engine/turns/controls/SelectCardOKButton.h"

#include <algorithm>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ISelectCardFromTargetDialog.h"
#include "engine/turns/controls/PlayerTargetedDialogBase.h"

namespace GameplayEngine {

SelectCardOKButton::SelectCardOKButton(const std::string& id, IGameplayInstance* instance,
                                       DialogBase* parentDialog, int listUpLimit)
    : DialogOKButton(id, instance, parentDialog), mListUpLimit(listUpLimit) {}

SelectCardOKButton::~SelectCardOKButton() {
    StopListening();
}

void SelectCardOKButton::StopListening() {
    // The exchange yields true to one caller only, so the destructor removes nothing after an
    // earlier deactivation.
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::CardSelected>(this);
            queues->RemoveListener<Actions::CardUnSelected>(this);
        }
    }
}

void SelectCardOKButton::Activate(bool activate) {
    GELogger()->Debug("{0} activates: {1}", GetClassName(), activate);
    if (activate) {
        // A repeated activation keeps the existing registration but still empties the queue and
        // works out the count again.
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::CardSelected>(this);
            GetActionManager()->AddListener<Actions::CardUnSelected>(this);
        }
        {
            std::lock_guard<std::mutex> guard(mListLock);
            mTargetCardList.clear();
            mHasList = true;
        }
        mTargetCard.store(nullptr);
        int required = mListUpLimit;
        if (auto* source = dynamic_cast<ISelectCardFromTargetDialog*>(mParentDialog)) {
            const int selectable = source->GetSelectableCardCount();
            QVException::ASSERT(selectable > 0, "{0} activated without selectable card: {1}", propertyID,
                                selectable);
            // The lower number wins: a limit of 3 with 2 selectable cards requires 2, a limit of 1
            // with 5 cards stays at 1. Without the cap a target with too few cards could not bring
            // the button up.
            if (selectable < required) {
                required = selectable;
            }
        }
        mSelectableCardCount.store(required);
    } else {
        StopListening();
        {
            std::lock_guard<std::mutex> guard(mListLock);
            mTargetCardList.clear();
            mHasList = false;
        }
        mTargetCard.store(nullptr);
    }
    SetShow(false);
}

bool SelectCardOKButton::SelectEnoughCard(int n) const {
    return n > 0 && n == mSelectableCardCount.load();
}

std::vector<Cards::CardBase*> SelectCardOKButton::GetTargetCardList() const {
    std::lock_guard<std::mutex> guard(mListLock);
    return {mTargetCardList.begin(), mTargetCardList.end()};
}

void SelectCardOKButton::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (std::dynamic_pointer_cast<Actions::CardSelected>(action) != nullptr) {
        OnCardSelected(action);
    } else if (std::dynamic_pointer_cast<Actions::CardUnSelected>(action) != nullptr) {
        OnCardUnSelected(action);
    } else {
        DialogOKButton::HandleAction(action);
    }

    // This runs after every action, including those passed to the base class, so the visibility
    // follows the queue alone.
    bool enough = false;
    {
        std::lock_guard<std::mutex> guard(mListLock);
        enough = !mTargetCardList.empty() &&
                 static_cast<int>(mTargetCardList.size()) == mSelectableCardCount.load();
    }
    SetShow(enough);
    NeedsRenderUpdate();
}

void SelectCardOKButton::OnCardSelected(const std::shared_ptr<Actions::EngineActionBase>& action) {
    const auto& selection = static_cast<const Actions::CardSelectionActionBase&>(*action);
    PlayerBase* owner = FindOwner();
    if (owner == nullptr || selection.mTargetPlayerID != owner->GetID()) {
        GELogger()->Debug("CardSelected from non-owner player " + selection.mTargetPlayerID +
                          ", not counted");
        return;
    }
    auto* card = GetKeyDictHandler()->GetComponent<Cards::CardBase>(action->mTargetID);
    if (card == nullptr) {
        GELogger()->Error("Select a wrong card " + action->mTargetID);
        return;
    }
    // Under a player-targeted dialog the card must belong to the player targeted at this moment;
    // other parents skip the check.
    if (auto* targetDialog = dynamic_cast<PlayerTargetedDialogBase*>(mParentDialog)) {
        if (card->GetCardOwner() != targetDialog->GetTargetPlayer()) {
            GELogger()->Error("Select a wrong card " + card->GetPropertyID());
            return;
        }
    }

    Cards::CardBase* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(mListLock);
        // A selection still being delivered while the button closes must not refill the emptied
        // queue.
        if (!mHasList) {
            return;
        }
        // A card already queued keeps its place. With 2 required and A, B queued, selecting C
        // drops A and leaves B, C, while selecting B again changes nothing.
        if (std::find(mTargetCardList.begin(), mTargetCardList.end(), card) == mTargetCardList.end()) {
            if (!mTargetCardList.empty() &&
                static_cast<int>(mTargetCardList.size()) >= mSelectableCardCount.load()) {
                dropped = mTargetCardList.front();
                mTargetCardList.pop_front();
            }
            mTargetCardList.push_back(card);
        }
        mTargetCard.store(mTargetCardList.front());
    }
    // The dropped card has already left the queue, so its CardUnSelected finds nothing to erase
    // here unless the card was selected again meanwhile.
    if (dropped != nullptr) {
        // The oldest selection gives way; every client unselects it.
        auto unselect = std::make_shared<Actions::CardUnSelected>(dropped->GetPropertyID(), mBaseGame);
        unselect->Init(owner->GetID());
        SendAction(unselect);
    }
}

void SelectCardOKButton::OnCardUnSelected(const std::shared_ptr<Actions::EngineActionBase>& action) {
    const auto& selection = static_cast<const Actions::CardSelectionActionBase&>(*action);
    PlayerBase* owner = FindOwner();
    if (owner == nullptr || selection.mTargetPlayerID != owner->GetID()) {
        GELogger()->Debug("CardUnselected from non-owner player " + selection.mTargetPlayerID +
                          ", not counted");
        return;
    }
    auto* card = GetKeyDictHandler()->GetComponent<Cards::CardBase>(action->mTargetID);
    std::lock_guard<std::mutex> guard(mListLock);
    auto found = std::find(mTargetCardList.begin(), mTargetCardList.end(), card);
    if (card == nullptr || found == mTargetCardList.end()) {
        return;
    }
    mTargetCardList.erase(found);
    // Keeps the head in step with the queue: erasing A from A, B makes B the head.
    mTargetCard.store(mTargetCardList.empty() ? nullptr : mTargetCardList.front());
}

void SelectCardOKButton::OnClickImpl() {
    // Read for the log before Activate(false) clears it.
    Cards::CardBase* card = mTargetCard.load();
    GELogger()->Info("Selected Card {0} ID {1}", card != nullptr ? card->GetClassName() : std::string("None"),
                     card != nullptr ? card->GetPropertyID() : std::string("None"));
    DialogOKButton::OnClickImpl();
    Activate(false);
}

} // namespace GameplayEngine
