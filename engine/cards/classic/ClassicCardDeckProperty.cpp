/*
 * Keeps a running count of the cards left in a deck by watching card actions. The constructor
 * subscribes to two action types, HandleAction turns each into plain facts (dealt by the server,
 * concerning the owner seat, how many cards), and the two counting methods apply them to mCount
 * and ask for a redraw. The owner seat and the deck mode come from callbacks, so SetMatchFacts has
 * to run before the first action for them to matter.
 */
#include "engine/cards/classic/ClassicCardDeckProperty.h"

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine {

ClassicCardDeckProperty::ClassicCardDeckProperty(const std::string& id, int count,
                                                 std::vector<CardDeckInfoItem> items,
                                                 IGameplayInstance* instance)
    : CardDeckProperty(id, count, std::move(items), instance) {
    if (EngineActionQueueManager* manager = GetActionManager()) {
        manager->AddListener<Actions::AddCardAction>(this);
        manager->AddListener<Actions::HideCardAction>(this);
    }
}

ClassicCardDeckProperty::~ClassicCardDeckProperty() {
    if (EngineActionQueueManager* manager = GetActionManager()) {
        manager->RemoveListener<Actions::AddCardAction>(this);
        manager->RemoveListener<Actions::HideCardAction>(this);
    }
}

void ClassicCardDeckProperty::SetMatchFacts(MatchFacts facts) {
    mFacts = std::move(facts);
}

bool ClassicCardDeckProperty::IsSeperatedDeck() const {
    // An empty std::function throws when called, so the callback is tested first; a deck without
    // facts counts as shared.
    return mFacts.mIsSeperatedDeck && mFacts.mIsSeperatedDeck();
}

std::string ClassicCardDeckProperty::OwnerPlayerID() const {
    return mFacts.mOwnerPlayerID ? mFacts.mOwnerPlayerID() : std::string();
}

void ClassicCardDeckProperty::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (GPLogger* logger = GELogger()) {
        logger->Info("ClassicCardDeckProperty Handle Action: " + action->GetClassName());
    }
    if (auto* added = dynamic_cast<Actions::AddCardAction*>(action.get())) {
        const std::string owner = OwnerPlayerID();
        // Without the empty check, an unknown owner would match an action whose target ID is also
        // empty.
        CountAddedCards(added->IsAddedFromServer(), !owner.empty() && added->mTargetID == owner,
                        static_cast<int>(added->mCardList.size()));
        return;
    }
    if (auto* hidden = dynamic_cast<Actions::HideCardAction*>(action.get())) {
        bool byOwner = false;
        if (hidden->mHiddenCard != nullptr && mFacts.mCardOwnerID) {
            const std::string owner = OwnerPlayerID();
            byOwner = !owner.empty() && mFacts.mCardOwnerID(hidden->mHiddenCard) == owner;
        }
        CountHiddenCard(byOwner);
        return;
    }
    CardDeckProperty::HandleAction(action);
}

void ClassicCardDeckProperty::CountAddedCards(bool addedFromServer, bool toOwnerSeat, int addedCount) {
    if (!addedFromServer) {
        return;
    }
    int count = mCount.load();
    if (!IsSeperatedDeck() || toOwnerSeat) {
        count -= addedCount;
    }
    // The count stops at zero: 2 cards left and 5 dealt gives -3, stored as 0.
    if (count < 0) {
        count = 0;
    }
    mCount.store(count);
    NeedsRenderUpdate();
}

void ClassicCardDeckProperty::CountHiddenCard(bool hiddenByOwnerSeat) {
    if (!IsSeperatedDeck() || hiddenByOwnerSeat) {
        mCount.fetch_sub(1);
    }
    NeedsRenderUpdate();
}

} // namespace GameplayEngine
