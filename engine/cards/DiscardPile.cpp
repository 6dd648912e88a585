/*
 * Keeps a seat's discarded cards in a plain vector, appended on entry and erased on leaving. Entry
 * clears a card's dynamic states, stores it and then notifies the pile hooks; leaving looks for
 * the object itself and falls back to its property ID. Both ask for a render update once, after
 * the whole batch. The hover handlers throw, as this pile does not implement them.
 */
#include "engine/cards/DiscardPile.h"

#include <algorithm>

#include "engine/cards/CardBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

std::string DiscardPile::PileIDOf(const std::string& playerID) {
    return "DiscardPile_" + playerID;
}

DiscardPile::DiscardPile(PlayerBase* player, IGameplayInstance* baseGame)
    : CardPileBase(PileIDOf(player->GetPropertyID()), baseGame, false), mPlayer(player) {}

DiscardPile::~DiscardPile() = default;

bool DiscardPile::HasCard(Cards::ICard* card) {
    return std::find(mDiscardCardList.begin(), mDiscardCardList.end(), card) != mDiscardCardList.end();
}

std::vector<Cards::ICard*> DiscardPile::GetPlayerCards(IPlayerBase* player) {
    // Casting mPlayer to IPlayerBase makes both sides the same pointer type. A null player means
    // no filter and gets the whole list, as a copy.
    if (player == nullptr || player == static_cast<IPlayerBase*>(mPlayer)) {
        return mDiscardCardList;
    }
    GELogger()->Info("Should not get {0}'s handcards from {1}", player->GetID(), mPlayer->GetID());
    return {};
}

std::string DiscardPile::GetDisplayName() const {
    const std::string name =
        ClientServices::DisplayName(mPlayer != nullptr ? mPlayer->GetID() : std::string());
    return QVString::Format(MessageReader::GetString("STRING_PlayerDiscardCard"), {name});
}

void DiscardPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        if (card == nullptr) {
            continue;
        }
        // The cast picks the route: a CardBase clears its states through its own method and is
        // announced to the hooks below, while any other ICard is cleared through its common data
        // and raises no hook.
        auto* clientCard = dynamic_cast<Cards::CardBase*>(card);
        if (clientCard != nullptr) {
            clientCard->ClearDynamicStates();
        } else {
            card->GetCardCommonData().ClearDynamicStates();
        }
        // The card is stored, with its states already cleared, before the hook runs, so a hook
        // that reads this pile finds it there.
        mDiscardCardList.push_back(card);
        if (clientCard != nullptr) {
            CardPileHooks::Get()->OnAddCardtoDiscardPile(GetBaseGame(), clientCard);
        }
    }
    NeedsRenderUpdate();
}

void DiscardPile::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        auto it = std::find(mDiscardCardList.begin(), mDiscardCardList.end(), card);
        if (it == mDiscardCardList.end() && card != nullptr) {
            // A face-down card that learnt its identity on the way out is a new object under the same ID.
            it = std::find_if(mDiscardCardList.begin(), mDiscardCardList.end(),
                              [card](const Cards::ICard* held) {
                                  return held != nullptr && held->GetPropertyID() == card->GetPropertyID();
                              });
        }
        // A card found neither by pointer nor by ID is skipped, and only the first match is
        // erased, so the rest keep their order of arrival.
        if (it != mDiscardCardList.end()) {
            mDiscardCardList.erase(it);
        }
    }
    NeedsRenderUpdate();
}

void DiscardPile::OnCardHoverStartImpl() {
    throw QVNotImplementedException("DiscardPile.OnCardHoverStartImpl is not implemented");
}

void DiscardPile::OnCardHoverEndImpl() {
    throw QVNotImplementedException("DiscardPile.OnCardHoverEndImpl is not implemented");
}

IPlayerBase* DiscardPile::GetPileOwner() const {
    return mPlayer;
}

} // namespace GameplayEngine
