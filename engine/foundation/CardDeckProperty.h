#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

class PlayerBase;

// The content of one draw deck as the match set-up describes it.
class CardDeckInfoItem {
public:
    // The raw content maps card class name + "_" + level (e.g. "King_2") to a count; each entry adds its
    // count to its card record, to the record's category and to the total, in the content's order. A
    // content that is not an object, a count that is not a whole number, a key whose class is not a
    // card class or whose level is not a number raises a QVException naming the key.
    CardDeckInfoItem(const nlohmann::ordered_json& rawContent, PlayerBase* ownerPlayer);

    // The count of a card record; 0 when the deck holds none.
    int GetCardCount(const ClassicCardBaseInfo* record) const;
    int GetCategoryCount(CategoryName category) const;

    // The player whose deck it is; null for a shared deck.
    PlayerBase* mOwnerPlayer = nullptr;
    // Card record to count, in the order the records first appear in the content.
    std::vector<std::pair<const ClassicCardBaseInfo*, int>> mCardCountInfo;
    std::map<CategoryName, int> mCategoryCountInfo;
    int mTotalCardCount = 0;
};

// The number of cards left in the match's draw deck, with the deck's content, registered as "CardDeck".
// The VS match manager creates this plain form; the count is atomic because the screen reads it.
class CardDeckProperty : public ComponentBase {
public:
    static constexpr const char* PROPERTY_ID = "CardDeck";

    CardDeckProperty(const std::string& id, int count, std::vector<CardDeckInfoItem> items,
                     IGameplayInstance* instance);

    int GetCount() const { return mCount.load(); }
    // The mCount setter: stores a different count and marks a render update.
    void SetCount(int count);

    bool Update() override { return false; }

    const ComponentAttributeTable& GetAttributeTable() const override;

    // The content of the deck or decks (one item per deck).
    std::vector<CardDeckInfoItem> mCardDeckInfoItem;

protected:
    std::atomic<int> mCount{0};
};

} // namespace GameplayEngine
