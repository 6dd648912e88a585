#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/stats/StatsOrderedMap.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
}

namespace GameplayEngine::StatsRecorder {

using CardRecord = const ClassicCardBaseInfo*;
using CardCountMap = StatsOrderedMap<CardRecord, int32_t>;

// The statistics record of one seat's cards, counted three ways at once: by specific card, by category
// and by gender. The total also counts hidden cards, whose identity the instance's owner cannot see, so a
// record is only trustworthy (valid) while its gender counts add up to the total. Not the game-data deck
// line of the same name in the foundation layer.
class CardDeckInfo {
public:
    // The mark of an expected count that has not been estimated yet.
    static constexpr double UNSURE_COUNT = -1.0;
    // The mark of a count the record cannot give.
    static constexpr int32_t UNSURE_COUNT_INT = -1;

    // The total, then each per-card count in order through AddCardInternal (which leaves the total alone).
    explicit CardDeckInfo(int32_t count = 0,
                          const std::vector<std::pair<CardRecord, int>>* cardCounts = nullptr);
    virtual ~CardDeckInfo() = default;

    virtual void AddACard(CardRecord card);
    virtual void AddCardInternal(CardRecord card, int32_t count);
    virtual void RemoveACard(CardRecord card);
    virtual std::vector<std::string> GetDebugInfo() const;
    virtual nlohmann::ordered_json ToJsonData() const;
    virtual void UpdateFromJsonData(const nlohmann::ordered_json& json);

    // The count of a real card, a category pseudo-card or a gender pseudo-card; UNSURE_COUNT_INT for the
    // default card and for a key without an entry.
    int32_t GetCardCountByInfo(CardRecord card) const;
    bool IsValidCardDeck() const;
    CardCountMap CloneSpecificCardDeck() const { return mSpecificCardDeck; }
    // The key's short text + ":" + count + "; " for every entry, in map order.
    static std::string GetDebugInfoFromDict(const CardCountMap& dict);

    int32_t mCount = 0;
    CardCountMap mSpecificCardDeck;
    CardCountMap mCategoryCardDeck;
    CardCountMap mGenderCardDeck;

protected:
    virtual std::string GetClassName() const { return "CardDeckInfo"; }
};

// The cards one seat discarded, counted like any record and also kept in discard order.
class DiscardCardDeckInfo : public CardDeckInfo {
public:
    DiscardCardDeckInfo() : CardDeckInfo(0, nullptr) {}

    void AddACard(CardRecord card) override;
    // Also drops the first equal entry of the order list.
    void RemoveACard(CardRecord card) override;
    nlohmann::ordered_json ToJsonData() const override;
    void UpdateFromJsonData(const nlohmann::ordered_json& json) override;

    // [{"Type", "Level", "Count": 1}] in discard order, or "" when nothing was discarded.
    nlohmann::ordered_json ToDiscardCardDeckData() const;

    std::vector<CardRecord> mDiscardCardOrderList;

protected:
    std::string GetClassName() const override { return "DiscardCardDeckInfo"; }
};

// Card records as the statistics JSON writes them: {"Type": table name, "Level": level}. Reading gives
// the default card for "DefaultCard" and for a pair the card table does not hold (the table lookup logs
// it); a "Type" that names no card class raises a QVException.
CardRecord ReadCardRecord(const nlohmann::ordered_json& json);
// The pseudo-card of a category or gender number; a number without one raises a QVException.
CardRecord ReadCategoryCard(const nlohmann::ordered_json& number);
CardRecord ReadGenderCard(const nlohmann::ordered_json& number);
// The table name of a record's class ("DefaultCard" for the default card).
std::string CardTypeName(CardRecord card);

} // namespace GameplayEngine::StatsRecorder
