/*
 * Stores discarded cards as plain pointers and answers queries by scanning them from the oldest
 * discard, stopping at the first match. The set never deletes a card, so each one must outlive its
 * entry here.
 */
#include "engine/match/DiscardedCardSet.h"

#include <string_view>

#include "engine/cards/CardBase.h"

namespace GameplayEngine {

namespace {

constexpr std::string_view CARD_NAMESPACE = "GameplayEngine.Cards.";

// Drops the namespace prefix if present: "GameplayEngine.Cards.KingCard" loses 21 characters and
// becomes "KingCard", while "KingCard" passes unchanged. The result points into the caller's text.
std::string_view SimpleCardClassName(std::string_view name) {
    if (name.substr(0, CARD_NAMESPACE.size()) == CARD_NAMESPACE) {
        name.remove_prefix(CARD_NAMESPACE.size());
    }
    return name;
}

} // namespace

DiscardedCardSet::DiscardedCardSet(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance, false) {}

DiscardedCardSet::~DiscardedCardSet() = default;

void DiscardedCardSet::AddCardtoGraveyard(Cards::CardBase* card) {
    mCardSet.push_back(card);
}

bool DiscardedCardSet::HasCard(const std::string& cardClass) const {
    std::string_view wanted = SimpleCardClassName(cardClass);
    for (const Cards::CardBase* card : mCardSet) {
        if (SimpleCardClassName(card->GetRealType()) == wanted) {
            return true;
        }
    }
    return false;
}

bool DiscardedCardSet::HasCard(CategoryName category) const {
    for (const Cards::CardBase* card : mCardSet) {
        const ClassicCardBaseInfo* info = card->GetCardBaseInfo();
        // A card without base info matches no category and is passed over.
        if (info != nullptr && info->mCategoryName == category) {
            return true;
        }
    }
    return false;
}

} // namespace GameplayEngine
