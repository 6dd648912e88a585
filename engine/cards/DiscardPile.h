#pragma once

#include <string>
#include <vector>

#include "engine/cards/CardPileBase.h"

namespace GameplayEngine {

// A seat's discard pile: the cards that left play, in order of arrival. A card that arrives loses what
// skills added to it (add-ons and states); its pile history stays. Never hidden.
class DiscardPile : public CardPileBase, public IDiscardPileBase, public IPlayerOwnedCardPileBase {
public:
    // "DiscardPile_" + the seat's ID.
    static std::string PileIDOf(const std::string& playerID);

    DiscardPile(PlayerBase* player, IGameplayInstance* baseGame);
    ~DiscardPile() override;

    // The list holds this very object.
    bool HasCard(Cards::ICard* card) override;
    // The pile's cards for no player or the owning seat; for another player an info line and nothing.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    // "STRING_PlayerDiscardCard" with the seat's player name.
    std::string GetDisplayName() const override;
    void UpdatePileInfo() override {}
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardHoverStartImpl() override;
    void OnCardHoverEndImpl() override;

    IPlayerBase* GetPileOwner() const override;
    PlayerBase* GetPlayer() const { return mPlayer; }
    // The Classic revive rules read the list directly.
    const std::vector<Cards::ICard*>& GetDiscardCardList() const { return mDiscardCardList; }

    std::vector<Cards::ICard*> mDiscardCardList;

private:
    PlayerBase* const mPlayer;
};

} // namespace GameplayEngine
