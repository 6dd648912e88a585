/*
 * Keeps one seat's statistics in step as cards enter and leave its hand, and turns them into a
 * concrete card list for a look-ahead. The hand prediction is re-estimated from the remaining-deck
 * record passed to it, so the order in which the two are updated affects the numbers. The
 * subclasses differ in which prediction they create and in whether the discard record is handed in
 * or their own. The card list is built on a copy of the remaining counts, so making one does not
 * change the records.
 */
#include "engine/match/stats/PlayerStatsBase.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/QVDebugRender.h"
#include "engine/foundation/QVDictionary.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine::StatsRecorder {

using Json = nlohmann::ordered_json;

// Leaves the hand prediction unset; each subclass creates its own kind in its constructor body.
PlayerStatsBase::PlayerStatsBase(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                                 std::shared_ptr<DiscardCardDeckInfo> discard, PlayerBase* player)
    : GameBaseObject(instance), mRemainingCardDeckInfo(std::move(remaining)),
      mDiscardCardDeckInfo(std::move(discard)), mPlayer(player) {}

// The discard record comes from the caller, so several seats can hold the same one. The other two
// subclasses each create their own.
ClassicPlayerStats::ClassicPlayerStats(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                                       std::shared_ptr<DiscardCardDeckInfo> sharedDiscard, PlayerBase* player)
    : PlayerStatsBase(instance, std::move(remaining), std::move(sharedDiscard), player) {
    // The parameter has been moved from by now, so the record is taken from the member.
    mHandCardPrediction = std::make_unique<ClassicHandCardPrediction>(player, mRemainingCardDeckInfo.get());
}

CompetitivePlayerStats::CompetitivePlayerStats(IGameplayInstance* instance,
                                               std::shared_ptr<CardDeckInfo> remaining, PlayerBase* player)
    : PlayerStatsBase(instance, std::move(remaining), std::make_shared<DiscardCardDeckInfo>(), player) {
    mHandCardPrediction = std::make_unique<HandCardPrediction>(player, mRemainingCardDeckInfo.get());
}

VSPlayerStats::VSPlayerStats(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                             PlayerBase* player)
    : PlayerStatsBase(instance, std::move(remaining), std::make_shared<DiscardCardDeckInfo>(), player) {
    mHandCardPrediction = std::make_unique<HandCardPrediction>(player, mRemainingCardDeckInfo.get());
}

// A seat without a player or without an HP object counts as 0.
int32_t PlayerStatsBase::GetPlayerHP() {
    HP* hp = mPlayer != nullptr ? mPlayer->GetPlayerHP() : nullptr;
    return hp != nullptr ? hp->GetValue() : 0;
}

// Only records the discard. The hand prediction and the remaining record are changed by
// RemoveACardFromHand. A default card is refused because it names no kind to count.
void PlayerStatsBase::DiscardACard(CardRecord card) {
    QVException::ASSERT(!ClassicCardBaseInfo::IsDefaultCard(card),
                        "Invalid DiscardACard, cardInfo is default card!");
    mDiscardCardDeckInfo->AddACard(card);
}

// Looks at the player's card dictionary as it stands at the call. With cards in it the prediction
// loses one card; with none, or with no player, the whole prediction is reset.
void PlayerStatsBase::RemoveACardFromHand(CardRecord card) {
    std::size_t inHand =
        mPlayer != nullptr && mPlayer->GetCardDict() != nullptr ? mPlayer->GetCardDict()->Count() : 0;
    if (inHand > 0) {
        mHandCardPrediction->DiscardACard(card, mRemainingCardDeckInfo.get());
    } else {
        mHandCardPrediction->Reset(mRemainingCardDeckInfo.get());
    }
    // Taken off after the prediction's update, so the estimate made above still counts this card
    // as remaining. Swapping the two would change the numbers.
    mRemainingCardDeckInfo->RemoveACard(card);
    DebugRender();
}

void PlayerStatsBase::AddACard(CardRecord card, ICardPileBase* fromPile) {
    // A card that comes back from a discard pile or a board location is in play again; a draw was
    // already counted as in play.
    if (fromPile != nullptr && dynamic_cast<CardDeckPile*>(fromPile) == nullptr) {
        // Put back before the prediction is updated, so that a re-estimate already counts it. A
        // null pile is treated like a draw and adds nothing.
        mRemainingCardDeckInfo->AddACard(card);
    }
    mHandCardPrediction->AddACard(card, mRemainingCardDeckInfo.get());
    DebugRender();
}

Json PlayerStatsBase::ToJsonData() {
    Json json = Json::object();
    json["mRemainingCardDeckInfo"] = mRemainingCardDeckInfo->ToJsonData();
    json["mDiscardCardDeckInfo"] = mDiscardCardDeckInfo->ToJsonData();
    json["mHandCardPrediction"] = mHandCardPrediction->ToJsonData();
    return json;
}

// All three keys must be present before the first part is read. The records are updated in place,
// so another seat that holds the same discard record sees the new content.
void PlayerStatsBase::UpdateFromJsonData(const Json& json) {
    if (!json.is_object() || !json.contains("mRemainingCardDeckInfo") ||
        !json.contains("mDiscardCardDeckInfo") || !json.contains("mHandCardPrediction")) {
        throw QVException("Malformed seat statistics: " + json.dump());
    }
    mRemainingCardDeckInfo->UpdateFromJsonData(json["mRemainingCardDeckInfo"]);
    mDiscardCardDeckInfo->UpdateFromJsonData(json["mDiscardCardDeckInfo"]);
    mHandCardPrediction->UpdateFromJsonData(json["mHandCardPrediction"]);
}

// Returns the seat's hand first, then every other remaining card in shuffled order. The owner's
// hand is copied with its real indices; another seat's hand is made up from its prediction with
// fresh indices. Each card put in the hand is taken out of the pool where it is counted there, so
// it does not turn up again in the rest.
PredictedCardList PlayerStatsBase::GetPredictedCardList(PlayerBase* player, QVMath* generator) {
    PredictedCardList result;
    CardCountMap pool = mRemainingCardDeckInfo->CloneSpecificCardDeck();
    QVMath* math = generator != nullptr ? generator : GetMath();
    // Without a statistics component every predicted card gets index 0.
    auto nextIndex = [this]() { return mStatsComponent != nullptr ? mStatsComponent->GetUniqueID() : 0; };
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    if (player != nullptr && player == owner) {
        // With exactly one opponent, a held card whose count in the pool is already 0 fails the
        // assertion. With more seats it is accepted and the pool stays at 0.
        const bool oneOnOne = manager->GetOtherPlayers(player).size() == 1;
        for (Cards::CardBase* card : player->GetHandCardList()) {
            if (card == nullptr) {
                continue;
            }
            QVException::ASSERT(dynamic_cast<Cards::DefaultCard*>(card) == nullptr,
                                "The owner's hand holds a hidden card!");
            CardRecord record = card->GetCardBaseInfo();
            result.emplace_back(card->GetCardIndex(), record);
            if (int32_t* count = pool.Find(record)) {
                if (*count > 0) {
                    *count -= 1;
                } else if (oneOnOne) {
                    QVException::ASSERT(false,
                                        "In 1v1 mode, specificCardDict should be 1-1 matched to hand cards");
                }
            }
        }
    } else {
        for (const auto& [record, entry] : mHandCardPrediction->mSpecificCardPrediction) {
            int32_t* count = pool.Find(record);
            // Every entry needs its record in the pool, even one whose confirmed count has dropped
            // to 0.
            if (count == nullptr) {
                throw QVException("The given key was not present in the dictionary: " +
                                  record->GetSimpleDebugInfo());
            }
            for (int32_t i = 0; i < entry->mConfirmedCardCount; ++i) {
                result.emplace_back(nextIndex(), record);
                QVException::ASSERT(*count > 0, "A confirmed card is missing from the remaining cards: " +
                                                    record->GetSimpleDebugInfo());
                *count -= 1;
            }
            // The part of the estimate beyond the confirmed cards is the chance of one more, and
            // at most one is added per kind. Example: expected 1.3 with 1 confirmed leaves about
            // 0.3, so a draw of 0.2 adds a card and 0.5 does not. No number is drawn when the
            // extra is not positive or no copy is left, which affects every later draw from the
            // same generator.
            double extra = entry->mCardCount - static_cast<double>(entry->mConfirmedCardCount);
            if (extra > 0.0 && *count >= 1 && math != nullptr) {
                if (math->NextDouble() < extra) {
                    result.emplace_back(nextIndex(), record);
                    *count -= 1;
                }
            }
        }
    }
    // One element per copy: counts of 2 and 1 give three elements.
    std::vector<CardRecord> rest;
    for (const auto& [record, count] : pool) {
        for (int32_t i = 0; i < count; ++i) {
            rest.push_back(record);
        }
    }
    // Without a generator the rest stays in pool order.
    if (math != nullptr) {
        math->Shuffle(rest);
    }
    // Indices are given after the shuffle, so they follow the shuffled order and not the kinds.
    for (CardRecord record : rest) {
        result.emplace_back(nextIndex(), record);
    }
    return result;
}

void PlayerStatsBase::DebugRenderImpl() {
    QVDebugRender* render = GetDebugRender();
    if (render == nullptr || mPlayer == nullptr) {
        return;
    }
    std::vector<std::string> lines = mRemainingCardDeckInfo->GetDebugInfo();
    for (const std::string& line : mDiscardCardDeckInfo->GetDebugInfo()) {
        lines.push_back(line);
    }
    for (const std::string& line : mHandCardPrediction->GetDebugInfo()) {
        lines.push_back(line);
    }
    // A seat with no screen position in the table draws nothing. Otherwise the lines run down from
    // that position, 10 units apart.
    int32_t seat = mPlayer->GetSeatPosition();
    if (seat < 0 || seat >= static_cast<int32_t>(QVDebugRender::sPlayerDebugRenderPosition.size())) {
        return;
    }
    auto [x, y] = QVDebugRender::sPlayerDebugRenderPosition[static_cast<std::size_t>(seat)];
    for (const std::string& line : lines) {
        render->AddText(DebugRenderGroupEnum::DEBUG_PRINT_STATS, x, y, line, 30);
        y += 10;
    }
}

} // namespace GameplayEngine::StatsRecorder
