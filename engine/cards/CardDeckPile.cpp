/*
 * Represents a seat's deck as a bare number that follows the sizes of the card lists entering and
 * leaving it. Each change goes through SetCardDeckCount, which requests a redraw only when the
 * number differs. Once a move out of the deck is complete, the owner seat's turn is told whose
 * deck the cards came from.
 */
#include "engine/cards/CardDeckPile.h"

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

std::string CardDeckPile::PileIDOf(const std::string& playerID) {
    return "CardDeckPile_" + playerID;
}

CardDeckPile::CardDeckPile(PlayerBase* player, IGameplayInstance* baseGame, int cardDeckCount)
    : CardPileBase(PileIDOf(player->GetPropertyID()), baseGame, true), mDeckOwner(player) {
    SetCardDeckCount(cardDeckCount);
}

CardDeckPile::~CardDeckPile() = default;

// Throws instead of returning false, so that a caller cannot take "not tracked here" for "not in
// the deck".
bool CardDeckPile::HasCard(Cards::ICard*) {
    throw QVNotImplementedException("CardDeckPile.HasCard is not implemented: a deck only counts its cards");
}

std::vector<Cards::ICard*> CardDeckPile::GetPlayerCards(IPlayerBase*) {
    return {};
}

void CardDeckPile::SetCardDeckCount(int count) {
    if (mCardDeckCount != count) {
        mCardDeckCount = count;
        NeedsRenderUpdate();
    }
}

void CardDeckPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    SetCardDeckCount(mCardDeckCount + static_cast<int>(cardList.size()));
}

// The new count is stored before the check, so the message shows the result: taking 3 cards from a
// deck of 2 reports -1.
void CardDeckPile::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    const int removed = static_cast<int>(cardList.size());
    SetCardDeckCount(mCardDeckCount - removed);
    QVException::ASSERT(mCardDeckCount >= 0, "mCardDeckCount: {0} is less than 0 after removing {1} cards",
                        mCardDeckCount, removed);
}

void CardDeckPile::OnCardHoverStartImpl() {
    throw QVNotImplementedException("CardDeckPile.OnCardHoverStartImpl is not implemented");
}

void CardDeckPile::OnCardHoverEndImpl() {
    throw QVNotImplementedException("CardDeckPile.OnCardHoverEndImpl is not implemented");
}

// Runs on the pile the cards left, so for a deck it marks a draw. The target pile is not examined.
void CardDeckPile::OnCardMoveFullyCompleted(const CardMoveInfoList&) {
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    // Only while the owner seat has a turn; a deal before the first turn reports nothing.
    if (owner == nullptr || owner->GetCurrentTurn() == nullptr) {
        return;
    }
    CardPileUtil::ReportToOwnerTurn(GetBaseGame(), owner == mDeckOwner
                                                       ? TurnBindFunctions::OnOwnerHandCardAdded
                                                       : TurnBindFunctions::OnOtherHandCardAdded);
}

IPlayerBase* CardDeckPile::GetPileOwner() const {
    return mDeckOwner;
}

} // namespace GameplayEngine
