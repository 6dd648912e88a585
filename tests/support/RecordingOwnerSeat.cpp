/*
 * Keeps a seat's record in public vectors that grow in call order. The overrides for a discard and
 * a card move only append to them, so neither call moves a card, while the hand queries read the
 * live card dictionary at the time they are asked.
 */
#include "tests/support/RecordingOwnerSeat.h"

#include <memory>

#include "engine/cards/CardBase.h"
#include "engine/foundation/HP.h"
#include "engine/turns/OwnerPlayerSet.h"

namespace PalaceTest {

using GameplayEngine::Cards::CardBase;

RecordingOwnerSeat::RecordingOwnerSeat(const std::string& id, GameplayEngine::IGameplayInstance* instance,
                                       int32_t playerIndex, bool isOwner, bool isStarter, int32_t deckSize,
                                       int startHP)
    : PlayerBase(id, instance, playerIndex, isOwner, isStarter, deckSize,
                 GameplayEngine::PlayerAIProperty()) {
    // The base class takes over the owner set. A seat made with isOwner false is given none here.
    if (isOwner) {
        SetOwnerPlayerSet(std::make_unique<GameplayEngine::OwnerPlayerSet>(id, this, instance));
    }
    CreatePlayerHP(id + "_HP", startHP);
}

RecordingOwnerSeat::~RecordingOwnerSeat() = default;

int RecordingOwnerSeat::GetHandCardCount() {
    return static_cast<int>(mCardDict->Count());
}

GameplayEngine::PlayerBase::CardList RecordingOwnerSeat::GetHandCardList() {
    return mCardDict->Values();
}

GameplayEngine::PlayerBase::CardMap RecordingOwnerSeat::GetHandCardDict() {
    CardMap cards;
    for (const auto& [index, card] : *mCardDict) {
        cards[index] = card;
    }
    return cards;
}

// The record keeps the bare pointer, so a test may look through it only while the card lives.
void RecordingOwnerSeat::OnOneCardDiscarded(CardBase* card, bool internalOnly) {
    mDiscarded.push_back(DiscardRecord{card, internalOnly});
}

void RecordingOwnerSeat::MoveOneCard(bool initiative, const std::string& cardID,
                                     GameplayEngine::PlayerBase* targetPlayer) {
    mMoves.push_back(MoveRecord{initiative, cardID, targetPlayer});
}

} // namespace PalaceTest
