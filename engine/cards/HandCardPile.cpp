/*
 * Holds a seat's hand in a dictionary keyed by card index and keeps the cards' discardable flags
 * in step with it. Entry gives a card its owner, stores it and, while the local owner is
 * presenting from this hand, refreshes the whole hand; leaving removes the card and clears its
 * flag. Once a move has fully completed, the pile reports it to the owner's turn as either a
 * presented card or a moved hand card. The remaining methods walk the dictionary to reset states,
 * update flags or find the card with the highest HP.
 */
#include "engine/cards/HandCardPile.h"

#include "engine/cards/CardBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

std::string HandCardPile::PileIDOf(const std::string& playerID) {
    return "HandCardPile_" + playerID;
}

HandCardPile::HandCardPile(PlayerBase* player, IGameplayInstance* baseGame, bool isHidden)
    : CardPileBase(PileIDOf(player->GetPropertyID()), baseGame, isHidden), mPlayer(player),
      mCardDictOwned(
          std::make_unique<CardDictionary>(PileIDOf(player->GetPropertyID()) + "_CardDict", baseGame)) {
    // mCardDict is a plain pointer to the dictionary that mCardDictOwned keeps alive; the other
    // methods go through it, so it must be set before any card enters.
    mCardDict = mCardDictOwned.get();
}

HandCardPile::~HandCardPile() = default;

bool HandCardPile::HasCard(Cards::ICard* card) {
    // Membership goes by card index, not by object, so a card re-created under the same index
    // still counts as held.
    return card != nullptr && mCardDict->ContainsKey(card->GetCardCommonData().GetCardIndex());
}

std::vector<Cards::ICard*> HandCardPile::GetPlayerCards(IPlayerBase* player) {
    if (player == nullptr || player == static_cast<IPlayerBase*>(mPlayer)) {
        return mCardDict->Values();
    }
    GELogger()->Info("Should not get {0}'s handcards from {1}", player->GetID(), mPlayer->GetID());
    return {};
}

std::string HandCardPile::GetDisplayName() const {
    const std::string name = ClientServices::DisplayName(mPlayer->GetID());
    return QVString::Format(MessageReader::GetString("STRING_PlayerHandCard"), {name});
}

void HandCardPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    for (Cards::ICard* card : cardList) {
        if (card == nullptr) {
            continue;
        }
        if (auto* clientCard = dynamic_cast<Cards::CardBase*>(card)) {
            clientCard->SetCardOwner(mPlayer);
        }
        // The card has to be in the dictionary before the refresh below, which walks the
        // dictionary and would otherwise miss the new arrival.
        mCardDict->Set(card->GetCardCommonData().GetCardIndex(), card);
        // Only the owner seat presents from its own hand; a card that arrives while it presents must be
        // presentable at once.
        if (owner != nullptr && owner == mPlayer &&
            CardPileHooks::Get()->IsPresentCardPhase(owner->GetCurrentPhase().get())) {
            UpdateHandCardPresentStatus(true);
        }
    }
    mCardDict->NeedsRenderUpdate();
    NeedsRenderUpdate();
}

void HandCardPile::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        const int index = card->GetCardCommonData().GetCardIndex();
        if (mCardDict->ContainsKey(index)) {
            mCardDict->Remove(index);
        }
        // The flag belongs to the time in this hand, so it is cleared here and does not travel
        // with the card to the next pile.
        if (auto* clientCard = dynamic_cast<Cards::CardBase*>(card)) {
            clientCard->SetIsDiscardable(false);
        }
    }
    NeedsRenderUpdate();
}

void HandCardPile::OnCardHoverStartImpl() {
    throw QVNotImplementedException("HandCardPile.OnCardHoverStartImpl is not implemented");
}

void HandCardPile::OnCardHoverEndImpl() {
    throw QVNotImplementedException("HandCardPile.OnCardHoverEndImpl is not implemented");
}

// Entries are read in list order and the first scene or hand target ends the walk, so one call
// makes at most one report. For targets discard pile, hand, scene, the first is passed over,
// OnHandCardMoved is reported and the scene is not reached.
void HandCardPile::OnCardMoveFullyCompleted(const CardMoveInfoList& cardMoveInfoList) {
    // The first entry into a scene or a hand decides; moves to a discard pile or a deck raise nothing.
    for (const CardMoveInfo& entry : cardMoveInfoList) {
        if (entry.mTargetPile == nullptr) {
            continue;
        }
        if (dynamic_cast<IScenePileBase*>(entry.mTargetPile) != nullptr) {
            // Stored before the report, so that whatever handles OnCardPresentEnd can already read
            // the cards just presented.
            mRecentPresentCardList = entry.mCardList;
            CardPileUtil::ReportToOwnerTurn(GetBaseGame(), TurnBindFunctions::OnCardPresentEnd);
            return;
        }
        if (dynamic_cast<IHandCardPile*>(entry.mTargetPile) != nullptr) {
            CardPileUtil::ReportToOwnerTurn(GetBaseGame(), TurnBindFunctions::OnHandCardMoved);
            return;
        }
    }
}

void HandCardPile::ResetHandCardState(Cards::CardStateResetPoint point) {
    for (Cards::ICard* card : mCardDict->Values()) {
        // Face-down placeholders are left out; only cards whose identity this instance knows are
        // reset.
        if (card != nullptr && dynamic_cast<Cards::DefaultCard*>(card) == nullptr) {
            card->ResetCardState(point);
        }
    }
}

// With bReset false, every client card just becomes non-discardable and no hold skill is tried.
// With true, each card's status is worked out afresh from the HP limit, its Frozen state and its
// hold skills.
void HandCardPile::UpdateHandCardPresentStatus(bool bReset) {
    for (Cards::ICard* card : mCardDict->Values()) {
        auto* clientCard = dynamic_cast<Cards::CardBase*>(card);
        if (clientCard == nullptr) {
            continue;
        }
        if (!bReset) {
            clientCard->SetIsDiscardable(false);
            continue;
        }
        // The limit is exclusive and is compared with the HP in the card's base info: with
        // mLimitedCardHP at 5, a card of 4 passes and a card of 5 does not. A card that passes but
        // is Frozen still ends up non-discardable.
        if (clientCard->GetCardBaseInfo()->mHP < mLimitedCardHP) {
            clientCard->CheckPresentStatus(mPlayer);
            clientCard->SetIsDiscardable(!clientCard->HasState(Cards::CardState::Frozen));
        } else {
            clientCard->SetIsDiscardable(false);
        }
        // A silent hold skill may take the card's presentability away again.
        Cards::NormalCardPresentCondition condition(clientCard);
        // This must stay after the flag is set, or the assignment above would overwrite what the
        // skill decided. It also runs for cards at or over the limit.
        Cards::CardUtil::CheckAndExcuteHoldSkill(GetBaseGame(), condition);
    }
}

// Returns the highest HP that does not exceed the threshold, which is inclusive. With HPs 3, 7, 5
// and a threshold of 6, it takes 3, passes over 7, then takes 5. The best starts at 0, so cards of
// zero or negative HP are not chosen, and an empty hand gives 0 and a null outCard. The strict
// comparison keeps the first of equal cards.
int HandCardPile::GetCardWithHighestHP(int upHPThreshold, Cards::CardBase*& outCard) {
    outCard = nullptr;
    int bestHP = 0;
    for (Cards::ICard* card : mCardDict->Values()) {
        int hp = 0;
        card->GetCardHP(hp);
        if (hp > bestHP && hp <= upHPThreshold) {
            bestHP = hp;
            outCard = dynamic_cast<Cards::CardBase*>(card);
        }
    }
    return bestHP;
}

IPlayerBase* HandCardPile::GetPileOwner() const {
    return mPlayer;
}

} // namespace GameplayEngine
