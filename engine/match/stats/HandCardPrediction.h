#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/stats/CardDeckInfo.h"

namespace GameplayEngine {
class PlayerBase;
}

namespace GameplayEngine::StatsRecorder {

// One entry of a hand prediction: how many cards of one kind the seat is known to hold (confirmed) and
// how many it is expected to hold once its hidden cards are estimated from the cards still in play.
class CardPredictionInfoSet {
public:
    explicit CardPredictionInfoSet(CardRecord card) : mCardInfo(card) {}
    virtual ~CardPredictionInfoSet() = default;

    virtual nlohmann::ordered_json ToJsonData() const = 0;
    virtual void UpdateFromJsonData(const nlohmann::ordered_json& json) = 0;

    // A not-estimated expected count becomes 0.
    void ActivateCardCount();
    // handCount: the prediction's hand size; totalConfirmed: the entry table's confirmed total;
    // remaining: the remaining count of the entry's record; remainingTotal: the remaining total.
    void UpdateCardCount(int32_t handCount, int32_t totalConfirmed, int32_t remaining,
                         int32_t remainingTotal);
    void ResetCardCount(int32_t remaining);
    void AddConfirmedCard();
    void DiscardAConfirmedCard();
    void DiscardADefaultCard(int32_t handCount, int32_t totalConfirmed, int32_t remaining,
                             int32_t remainingTotal);
    void ResetAllCount(int32_t remaining);
    void AddDefaultCard(int32_t handCount, int32_t totalConfirmed, int32_t remaining, int32_t remainingTotal);
    std::string GetDebugInfo() const;

    CardRecord mCardInfo;
    double mCardCount = CardDeckInfo::UNSURE_COUNT;
    int32_t mConfirmedCardCount = 0;

protected:
    void ReadCounts(const nlohmann::ordered_json& json);
};

class SpecificCardPrediction : public CardPredictionInfoSet {
public:
    using CardPredictionInfoSet::CardPredictionInfoSet;
    nlohmann::ordered_json ToJsonData() const override;
    void UpdateFromJsonData(const nlohmann::ordered_json& json) override;
};

class CategoryCardPrediction : public CardPredictionInfoSet {
public:
    using CardPredictionInfoSet::CardPredictionInfoSet;
    nlohmann::ordered_json ToJsonData() const override;
    void UpdateFromJsonData(const nlohmann::ordered_json& json) override;
};

class GenderCardPrediction : public CardPredictionInfoSet {
public:
    using CardPredictionInfoSet::CardPredictionInfoSet;
    nlohmann::ordered_json ToJsonData() const override;
    void UpdateFromJsonData(const nlohmann::ordered_json& json) override;
};

template <class Entry>
using PredictionTable = StatsOrderedMap<CardRecord, std::shared_ptr<Entry>>;

// The estimate of one seat's hand as the instance's owner can judge it.
class HandCardPrediction {
public:
    // With a player, every card of its card dictionary (a Classic hand) is added in dictionary order.
    HandCardPrediction(PlayerBase* player, CardDeckInfo* remaining);
    virtual ~HandCardPrediction() = default;

    virtual void Reset(CardDeckInfo* remaining);
    virtual void DiscardACard(CardRecord card, CardDeckInfo* remaining);
    virtual void AddACard(CardRecord card, CardDeckInfo* remaining);
    virtual std::vector<std::string> GetDebugInfo() const;
    virtual void DiscardADefaultHandCard(CardDeckInfo* remaining);
    virtual void AddAConfirmedHandCard(CardRecord card);
    virtual void DiscardAConfirmedHandCard(CardRecord card, CardDeckInfo* remaining);
    virtual void UpdateAllHandCard(CardDeckInfo* remaining);

    nlohmann::ordered_json ToJsonData() const;
    void UpdateFromJsonData(const nlohmann::ordered_json& json);

    int32_t GetTotalConfirmedSpecificCard() const { return GetTotalConfirmedCard(mSpecificCardPrediction); }
    int32_t GetTotalConfirmedGenderCard() const { return GetTotalConfirmedCard(mGenderPrediction); }
    int32_t GetTotalConfirmedCategoryCard() const { return GetTotalConfirmedCard(mCategoryPrediction); }
    template <class Entry>
    static int32_t GetTotalConfirmedCard(const PredictionTable<Entry>& table) {
        int32_t total = 0;
        for (const auto& entry : table) {
            total += entry.second->mConfirmedCardCount;
        }
        return total;
    }

    PredictionTable<GenderCardPrediction> mGenderPrediction;
    PredictionTable<CategoryCardPrediction> mCategoryPrediction;
    PredictionTable<SpecificCardPrediction> mSpecificCardPrediction;
    int32_t mHandCardCount = 0;

protected:
    // Only for ClassicHandCardPrediction, which must empty its linked list before the base part runs.
    struct DeferInit {};
    explicit HandCardPrediction(DeferInit) {}
    void Init(PlayerBase* player, CardDeckInfo* remaining);
    virtual std::string GetClassName() const { return "HandCardPrediction"; }
};

// The prediction of a seat of a Classic match with one shared deck: cards confirmed in any seat's hand
// (its own included) are not in play for the others, so the re-estimation leaves them out.
class ClassicHandCardPrediction : public HandCardPrediction {
public:
    ClassicHandCardPrediction(PlayerBase* player, CardDeckInfo* remaining);

    void Reset(CardDeckInfo* remaining) override;
    void UpdateAllHandCard(CardDeckInfo* remaining) override;
    void AddOtherPlayerPrediction(ClassicHandCardPrediction* prediction);

    int32_t GetSpecificRemainingCardCount(CardRecord card, CardDeckInfo* remaining) const;
    int32_t GetGenderRemainingCardCount(CardRecord card, CardDeckInfo* remaining) const;
    int32_t GetCategoryRemainingCardCount(CardRecord card, CardDeckInfo* remaining) const;

    std::vector<ClassicHandCardPrediction*> mOtherPlayerHandCardPrediction;

protected:
    std::string GetClassName() const override { return "ClassicHandCardPrediction"; }
};

} // namespace GameplayEngine::StatsRecorder
