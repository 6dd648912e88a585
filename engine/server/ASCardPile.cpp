/*
 * Moves cards between the server's decks, hands, discard piles and locations. A move starts at the
 * source pile, which takes the cards out, lets the target take them in and then records the new
 * pile on each card; the piles differ only in their enter and leave steps. Single-list piles keep
 * one ordered vector, and locations keep their cards by player in the shared scene data. Piles
 * hold plain card pointers and do not free them.
 */
#include "engine/server/ASCardPile.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/foundation/FastRandom.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASServerSkills.h"

namespace GameplayEngine {

// Raises instead of dropping the callback, so a caller that waits for the end of a move learns at
// once that it will not be called.
void ASCardPileBase::SetCardMoveEndCallBack(CardMoveEndCallBack) {
    throw QVNotImplementedException("ASCardPileBase.SetCardMoveEndCallBack");
}

// Carries out the entries in list order, with this pile as the source of each one. Both the target
// and this pile must be server piles, because the enter and leave steps are not part of the shared
// pile interface used here.
void ASCardPileBase::OnCardMove(const CardMoveInfoList& cardInfoList, bool) {
    for (const CardMoveInfo& info : cardInfoList) {
        auto* target = dynamic_cast<ASCardPileBase*>(info.mTargetPile);
        if (target == nullptr) {
            throw QVException("AS cannot move cards from " + propertyID +
                              " into a pile that is not a server pile");
        }
        // The list is copied: leaving may be given this pile's own list.
        std::vector<Cards::ICard*> cards = info.mCardList;
        // Leave, enter and record run in this order. During the leave and enter steps, including a
        // location's buff, a card's own pile record does not name the target yet; once the loop
        // below is done, GetCardPile(0) is what CardPileMoveActionHanlder compares with the source
        // pile.
        OnCardLeaveImpl(cards);
        target->OnCardEnterImpl(cards);
        for (Cards::ICard* card : cards) {
            card->AddToNewPile(target);
        }
    }
}

void ASCardPileBase::OnOneCardMove(Cards::ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) {
    OnCardMove({CardMoveInfo({card}, targetPile)}, needServerBroadcast);
}

// Compares pointers, so only the very same card object matches, not another card of the same class
// and level.
bool ASSingleListCardPile::HasCard(Cards::ICard* targetCard) {
    return std::find(mCardList.begin(), mCardList.end(), targetCard) != mCardList.end();
}

// The random draws all come before the deck order is read, so how many numbers are taken from rand
// depends on the deck size alone: 4 cards take 3, Next(4), Next(3) and Next(2), which settle
// positions 3, 2 and 1. A deck of one card or none takes no number.
void ASSingleListCardPile::ShuffleDeck(const nlohmann::ordered_json& cardDeckOrder, FastRandom& rand) {
    int n = static_cast<int>(mCardList.size());
    while (n > 1) {
        int k = rand.Next(n);
        --n;
        std::swap(mCardList[k], mCardList[n]);
    }
    // Without an array the random order stands as it is.
    if (!cardDeckOrder.is_array()) {
        return;
    }
    // IDs of the cards already placed. With two entries for the same kind on slots 0 and 1, the
    // second entry passes over the card on slot 0 and takes the next of that kind. An entry that
    // matches no remaining card changes nothing.
    std::vector<std::string> used;
    for (const auto& entry : cardDeckOrder) {
        const std::string type = entry.at("Type").get<std::string>();
        const int level = entry.at("Level").get<int>();
        const size_t slot = entry.at("Slot").get<size_t>();
        for (size_t index = 0; index < mCardList.size(); ++index) {
            Cards::ICard* card = mCardList[index];
            if (card->GetRealType() != type || card->GetCardLevel() != level ||
                std::find(used.begin(), used.end(), card->GetPropertyID()) != used.end()) {
                continue;
            }
            used.push_back(card->GetPropertyID());
            // A swap keeps every card in the deck and disturbs only the target slot and the card's
            // old place, so a placed card stays put unless a later entry names the same slot. A
            // slot beyond the deck raises std::out_of_range through at().
            if (index != slot) {
                std::swap(mCardList.at(slot), mCardList[index]);
            }
            break;
        }
    }
}

void ASSingleListCardPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    // Appending to the list being walked could reallocate it and leave the loop with invalid
    // iterators.
    QVException::ASSERT(&cardList != &mCardList, "A pile cannot take its own card list");
    for (Cards::ICard* card : cardList) {
        mCardList.push_back(card);
        ASLogger()->Debug("Add card {0} to Pile {1}", card->GetDebugStr(), propertyID);
    }
}

// A card this pile does not hold is passed over without an error, so a caller that needs the card
// to be here must check first, as the handlers do. The order of the remaining cards is kept.
void ASSingleListCardPile::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    QVException::ASSERT(&cardList != &mCardList, "A pile cannot give its own card list");
    for (Cards::ICard* card : cardList) {
        auto found = std::find(mCardList.begin(), mCardList.end(), card);
        if (found != mCardList.end()) {
            mCardList.erase(found);
        }
        ASLogger()->Debug("Remove card {0} from Pile {1}", card->GetDebugStr(), propertyID);
    }
}

IPlayerBase* ASPlayerOwnedSingleListCardPile::GetPileOwner() const {
    return mPileOwner;
}

// A null player means the pile's owner. Another player gets an empty list and a log line rather
// than an exception, and the result is a copy, so changing it leaves the pile alone.
std::vector<Cards::ICard*> ASPlayerOwnedSingleListCardPile::GetPlayerCards(IPlayerBase* player) {
    if (player == nullptr || player == static_cast<IPlayerBase*>(mPileOwner)) {
        return mCardList;
    }
    ASLogger()->Info("Should not get {0}'s handcards from {1}", player->GetID(), mPileOwner->GetID());
    return {};
}

// Entering an owned pile makes its owner the card's owner, which is how a card passed from one
// hand to another changes hands for good. The deck's AddCard does not come through here.
void ASPlayerOwnedSingleListCardPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    ASSingleListCardPile::OnCardEnterImpl(cardList); // NOLINT(bugprone-parent-virtual-call)
    for (Cards::ICard* card : cardList) {
        if (auto* serverCard = dynamic_cast<ASCardBase*>(card)) {
            serverCard->SetASOwner(mPileOwner);
        }
    }
}

ASCardDeckPile::ASCardDeckPile(ASPlayerBase* player, ASInstance* asInstance)
    : ASPlayerOwnedSingleListCardPile("CardDeckPile_" + player->GetID(), asInstance, player) {}

// With 5 cards and a number of 2, the cards at positions 0 and 1 leave and the old position 2
// becomes the new top. Zero is allowed and yields an empty list; a negative number is refused like
// one that is too large.
std::vector<Cards::ICard*> ASCardDeckPile::DrawCards(int number, ICardPileBase* targetPile) {
    if (number < 0 || static_cast<size_t>(number) > mCardList.size()) {
        throw std::out_of_range("Cannot draw " + std::to_string(number) + " cards from " + propertyID +
                                " holding " + std::to_string(mCardList.size()));
    }
    // Copied out before the move, because leaving erases these cards from mCardList, and the
    // caller still needs them in order.
    std::vector<Cards::ICard*> drawn(mCardList.begin(), mCardList.begin() + number);
    OnCardMove({CardMoveInfo(drawn, targetPile)}, false);
    return drawn;
}

ASHandCardPile::ASHandCardPile(ASPlayerBase* player, ASInstance* asInstance)
    : ASPlayerOwnedSingleListCardPile("HandCardPile_" + player->GetID(), asInstance, player) {}

ASDiscardPile::ASDiscardPile(ASPlayerBase* player, ASInstance* asInstance)
    : ASPlayerOwnedSingleListCardPile("DiscardPile_" + player->GetID(), asInstance, player) {}

// A linear search over a vector rather than a map, which keeps the order of first entry. Cards
// that later leave the pile do not lower the tally, since the leave step is inherited unchanged.
void ASDiscardPile::AddDiscardCard(const CardTypeLevelPair& cardTypeLevelPair, int count) {
    for (auto& [pair, existing] : mDiscardCardInfo) {
        if (pair == cardTypeLevelPair) {
            existing += count;
            return;
        }
    }
    mDiscardCardInfo.emplace_back(cardTypeLevelPair, count);
}

void ASDiscardPile::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    // Discarded cards keep their owner, so the owned pile's entry is not used.
    ASSingleListCardPile::OnCardEnterImpl(cardList); // NOLINT(bugprone-parent-virtual-call)
    for (Cards::ICard* card : cardList) {
        AddDiscardCard(card->GetCardBaseInfo()->GetCardTypeLevelPair(), 1);
    }
}

namespace {

// The server reads a location's cards as server cards of the server players named in the scene JSON.
ScenePileReadContext ServerReadContext(ASInstance* server) {
    ScenePileReadContext context;
    // A location can only be read once the players it names are registered; an unknown ID, or one
    // that belongs to another kind of component, raises an exception.
    context.mResolvePlayer = [server](const std::string& playerID) -> IPlayerBase* {
        auto& dict = server->GetASComponentDict();
        auto* player = dict.Contains(playerID)
                           ? dynamic_cast<ASPlayerBase*>(dict.GetRegisteredComponent(playerID))
                           : nullptr;
        if (player == nullptr) {
            throw QVException("Scene names player " + playerID + " whom the server does not know");
        }
        return player;
    };
    context.mCreateCard = [server](const nlohmann::ordered_json& cardData,
                                   IPlayerBase* owner) -> Cards::ICard* {
        auto* player = dynamic_cast<ASPlayerBase*>(owner);
        if (player == nullptr) {
            throw QVException("A scene card needs a server player as its owner");
        }
        // The new card is handed over to its player, and the scene data receives only the plain
        // pointer.
        return player->AdoptCard(ASCardBase::CreateASCardFromJsonData(cardData, player, server));
    };
    return context;
}

} // namespace

// The base is built first, then the scene data, which reads the cards during construction and is
// given this pile's address while the pile itself is still under construction.
ASScenePileBase::ASScenePileBase(const std::string& id, const std::string& type,
                                 const std::string& sceneProvider, const nlohmann::ordered_json& sceneData,
                                 ASInstance* asInstance)
    : ASCardPileBase(id, asInstance),
      mScenePileCommonData(std::make_unique<ScenePileCommonData>(type, sceneProvider, sceneData, this,
                                                                 asInstance, ServerReadContext(asInstance))) {
}

ASScenePileBase::~ASScenePileBase() = default;

Cards::ISceneEndGameSkill* ASScenePileBase::GetEndGameSkill() {
    return mScenePileCommonData->GetEndGameSkill(mASInstance);
}

const SceneBaseInfo* ASScenePileBase::GetSceneBaseInfo() const {
    return mScenePileCommonData->GetSceneInfo();
}

bool ASScenePileBase::IsSettlement() {
    return mScenePileCommonData->IsSettlement();
}

nlohmann::ordered_json ASScenePileBase::ToJsonData() const {
    return mScenePileCommonData->ToJsonData(propertyID);
}

std::vector<Cards::ICard*> ASScenePileBase::GetPlayerCards(IPlayerBase* player) {
    if (player == nullptr) {
        std::vector<Cards::ICard*> all;
        for (const auto& [side, data] : mScenePileCommonData->GetFullPlayerCardSet()) {
            all.insert(all.end(), data.mCardList.begin(), data.mCardList.end());
        }
        return all;
    }
    if (const ScenePileSinglePlayerData* data = mScenePileCommonData->FindPlayerData(player)) {
        return data->mCardList;
    }
    ASLogger()->Info("Cannot find player {0}'s cards from scene {1}", player->GetID(), propertyID);
    return {};
}

// Gives the same list as GetPlayerCards for a player with a side here, but is const and returns an
// empty list without logging for anyone else. A null player has no special meaning of "all cards".
std::vector<Cards::ICard*> ASScenePileBase::GetPlayerCardsOnScene(const ASPlayerBase* player) const {
    const ScenePileSinglePlayerData* data = mScenePileCommonData->FindPlayerData(player);
    return data != nullptr ? data->mCardList : std::vector<Cards::ICard*>();
}

bool ASScenePileBase::HasCard(Cards::ICard* card) {
    return mScenePileCommonData->HasCard(card);
}

// The card's owner decides which side it joins, so the owner must be set before the move; unlike a
// hand, a location does not change it.
void ASScenePileBase::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        QVException::ASSERT(card->GetOwner() != nullptr, "Card {0} enters scene {1} without an owner",
                            card->GetPropertyID(), propertyID);
        mScenePileCommonData->AddCard(card->GetOwner(), card);
    }
    // Told only after all the cards are in, so the buff finds the location in its new state. The
    // cast gives null when the location has no buff or one that is not a server buff, and the step
    // is skipped.
    if (auto* buff = dynamic_cast<AIServer::ASSkills::ASSceneBuffSkill*>(
            mScenePileCommonData->GetSceneBuffSkill(mASInstance))) {
        buff->OnCardEnterScene(cardList, static_cast<ICardPileBase*>(this));
    }
}

// Mirrors entering: the cards are taken off the scene data first, and only then is the buff told
// which ones left.
void ASScenePileBase::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    mScenePileCommonData->RemoveCardList(cardList);
    if (auto* buff = dynamic_cast<AIServer::ASSkills::ASSceneBuffSkill*>(
            mScenePileCommonData->GetSceneBuffSkill(mASInstance))) {
        buff->OnCardLeaveScene(cardList, static_cast<ICardPileBase*>(this));
    }
}

int32_t ASScenePileBase::GetEndGameRewardHP() {
    Cards::ISceneEndGameSkill* skill = GetEndGameSkill();
    return skill != nullptr ? skill->GetRewardHP() : 0;
}

} // namespace GameplayEngine
