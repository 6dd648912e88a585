#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/cards/CardPileBase.h"
#include "engine/foundation/QVDictionary.h"

namespace GameplayEngine {

namespace Cards {
enum class CardStateResetPoint;
}

// A seat's hand: its cards by card index, and which of them may be presented now. The hand of every seat
// but the instance's owner seat is hidden, so it holds face-down placeholders.
class HandCardPile : public CardPileBase, public IHandCardPile, public IPlayerOwnedCardPileBase {
public:
    // A present limit of this value means no limit.
    static constexpr int MAX_HP_LIMIT = 9999;

    using CardDictionary = QVDictionary<int, Cards::ICard*>;

    // "HandCardPile_" + the seat's ID.
    static std::string PileIDOf(const std::string& playerID);

    // The limit starts at MAX_HP_LIMIT; then the pile registers, then its card dictionary
    // ("HandCardPile_<player>_CardDict").
    HandCardPile(PlayerBase* player, IGameplayInstance* baseGame, bool isHidden);
    ~HandCardPile() override;

    // The dictionary holds the card's index.
    bool HasCard(Cards::ICard* card) override;
    // A new list of the hand's cards for no player or the owning seat; for another player an info line
    // and nothing.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override;
    // "STRING_PlayerHandCard" with the seat's player name.
    std::string GetDisplayName() const override;
    void UpdatePileInfo() override {}
    void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) override;
    void OnCardHoverStartImpl() override;
    void OnCardHoverEndImpl() override;
    // The first entry into a scene pile or a hand decides the owner seat's event: OnCardPresentEnd (and
    // the entry's cards become the recently presented ones) or OnHandCardMoved.
    void OnCardMoveFullyCompleted(const CardMoveInfoList& cardMoveInfoList) override;

    // Every card that is not a face-down placeholder resets its states bound to the point (VS only).
    void ResetHandCardState(Cards::CardStateResetPoint point);
    // With bReset: each card below the HP limit gets its present status for the seat and becomes
    // discardable unless frozen, each other card becomes not discardable, then its present hold skill
    // runs. Without bReset: every card becomes not discardable.
    void UpdateHandCardPresentStatus(bool bReset);
    // The card with the highest total HP not above the threshold (the first on a tie, none at or below
    // 0 HP): returns that HP and gives the card in outCard, or 0 and null.
    int GetCardWithHighestHP(int upHPThreshold, Cards::CardBase*& outCard);

    void SetLimitedCardHP(int limitedCardHP) { mLimitedCardHP = limitedCardHP; }
    int GetLimitedCardHP() const { return mLimitedCardHP; }
    const std::vector<Cards::ICard*>& GetRecentPresentCardList() const { return mRecentPresentCardList; }
    CardDictionary* GetCardDict() const { return mCardDict; }

    IPlayerBase* GetPileOwner() const override;
    PlayerBase* GetPlayer() const { return mPlayer; }

private:
    int mLimitedCardHP = MAX_HP_LIMIT;
    PlayerBase* const mPlayer;
    std::unique_ptr<CardDictionary> mCardDictOwned;
    CardDictionary* mCardDict = nullptr;
    std::vector<Cards::ICard*> mRecentPresentCardList;
};

} // namespace GameplayEngine
