#include "engine/match/DiscardedCardSet.h"

#include <string_view>

// The card class arrives with the cards layer; until its header exists no card can be discarded, so the
// graveyard stays empty and holds no card of any class.
#if __has_include("engine/cards/CardBase.h")
#include "engine/cards/CardBase.h"
#define PALACE_HAS_CARDS 1
#else
#define PALACE_HAS_CARDS 0
#endif

namespace GameplayEngine {

namespace {

constexpr std::string_view CARD_NAMESPACE = "GameplayEngine.Cards.";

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
#if PALACE_HAS_CARDS
    std::string_view wanted = SimpleCardClassName(cardClass);
    for (const Cards::CardBase* card : mCardSet) {
        if (SimpleCardClassName(card->GetRealType()) == wanted) {
            return true;
        }
    }
#else
    (void)SimpleCardClassName(cardClass);
#endif
    return false;
}

bool DiscardedCardSet::HasCard(CategoryName category) const {
#if PALACE_HAS_CARDS
    for (const Cards::CardBase* card : mCardSet) {
        const ClassicCardBaseInfo* info = card->GetCardBaseInfo();
        if (info != nullptr && info->mCategoryName == category) {
            return true;
        }
    }
#else
    (void)category;
#endif
    return false;
}

} // namespace GameplayEngine
