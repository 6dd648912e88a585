#pragma once

#include <string>
#include <vector>

#include "engine/cards/CardPileBase.h"

namespace GameplayEngine {

// A seat's draw deck. It holds no card objects, only their count: a drawn card is born as it leaves the
// deck (the move's record names it), and a card put back only raises the count. Always hidden.
class CardDeckPile : public CardPileBase, public IPlayerOwnedCardPileBase {
public:
    // "CardDeckPile_" + the seat's ID.
    static std::string PileIDOf(const std::string& playerID);

    CardDeckPile(PlayerBase* player, IGameplayInstance* baseGame, int cardDeckCount);
    ~CardDeckPile() override;

    // The deck knows no card objects: raises QVNotImplementedException.
    bool HasCard(Cards::ICard* card) override;
    // Always empty.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    void UpdatePileInfo() override {}
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    // A count that would fall below 0 is reported and kept negative.
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardHoverStartImpl() override;
    void OnCardHoverEndImpl() override;
    // The owner seat hears OnOwnerHandCardAdded (its own deck) or OnOtherHandCardAdded while it has a
    // current turn.
    void OnCardMoveFullyCompleted(const CardMoveInfoList& cardMoveInfoList) override;

    IPlayerBase* GetPileOwner() const override;
    PlayerBase* GetDeckOwner() const { return mDeckOwner; }
    int GetCardDeckCount() const { return mCardDeckCount; }
    // A change marks the pile for a render update.
    void SetCardDeckCount(int count);

private:
    PlayerBase* const mDeckOwner;
    int mCardDeckCount = 0;
};

} // namespace GameplayEngine
