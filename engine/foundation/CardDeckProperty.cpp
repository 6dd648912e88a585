/*
 * Turns a deck description, a JSON object of card keys and counts, into tallies per card record,
 * per category and overall, and offers the number of cards left as a component property. The
 * parsing constructor checks a key and its count before it touches a tally, so the three tallies
 * grow together. Card records are matched by address. The cards-left count is set by callers, and
 * nothing here derives it from the parsed content.
 */
#include "engine/foundation/CardDeckProperty.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {

namespace {

// The whole text must be a number: "2" passes, "2a" stops at the letter and fails, and a value too
// large for int sets ec.
bool ParseLevel(const std::string& text, int& level) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, level);
    return ec == std::errc() && ptr == end;
}

} // namespace

CardDeckInfoItem::CardDeckInfoItem(const nlohmann::ordered_json& rawContent, PlayerBase* ownerPlayer)
    : mOwnerPlayer(ownerPlayer) {
    if (!rawContent.is_object()) {
        throw QVException("CardDeckInfoItem: the deck content is not an object: " + rawContent.dump());
    }
    for (const auto& [key, countValue] : rawContent.items()) {
        const auto separator = key.find('_');
        const std::string className = key.substr(0, separator);
        std::string levelText;
        if (separator != std::string::npos) {
            // Only the text between the first and second underscore is the level, so "King_2_x"
            // gives "2". A key without an underscore leaves the text empty, which ParseLevel
            // refuses.
            const auto next = key.find('_', separator + 1);
            levelText = key.substr(separator + 1,
                                   next == std::string::npos ? std::string::npos : next - separator - 1);
        }
        int level = 0;
        if (!ParseLevel(levelText, level)) {
            throw QVException("CardDeckInfoItem: the deck key " + key + " has no numeric level!");
        }
        if (!ClassicCardInfoReader::GetCardTypeFromName(className).has_value()) {
            throw QVException("CardDeckInfoItem: the deck key " + key + " names no card class!");
        }
        // get<int> would silently cut off a fraction, so the type is checked first.
        if (!QVDataReader::IsInt(countValue)) {
            throw QVException("CardDeckInfoItem: the count of " + key +
                              " is not a whole number: " + countValue.dump());
        }
        const int count = countValue.get<int>();
        const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo(className, level);

        // Different keys can name the same record, as "King_2" and "King_02" both parse to level
        // 2; their counts then share one entry.
        auto existing = std::find_if(mCardCountInfo.begin(), mCardCountInfo.end(),
                                     [record](const auto& entry) { return entry.first == record; });
        if (existing == mCardCountInfo.end()) {
            mCardCountInfo.emplace_back(record, count);
        } else {
            existing->second += count;
        }
        mCategoryCountInfo[record->mCategoryName] += count;
        mTotalCardCount += count;
    }
}

int CardDeckInfoItem::GetCardCount(const ClassicCardBaseInfo* record) const {
    for (const auto& [info, count] : mCardCountInfo) {
        if (info == record) {
            return count;
        }
    }
    return 0;
}

int CardDeckInfoItem::GetCategoryCount(CategoryName category) const {
    auto it = mCategoryCountInfo.find(category);
    return it == mCategoryCountInfo.end() ? 0 : it->second;
}

CardDeckProperty::CardDeckProperty(const std::string& id, int count, std::vector<CardDeckInfoItem> items,
                                   IGameplayInstance* instance)
    : ComponentBase(id, instance, false), mCardDeckInfoItem(std::move(items)) {
    mCount.store(count);
    NeedsRenderUpdate();
}

void CardDeckProperty::SetCount(int count) {
    // exchange stores the new value and returns the old one in a single step: going from 30 to 29
    // marks an update, setting 29 again does not.
    if (mCount.exchange(count) != count) {
        NeedsRenderUpdate();
    }
}

const ComponentAttributeTable& CardDeckProperty::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<CardDeckProperty>("mCount",
                                         [](const CardDeckProperty& deck) { return deck.GetCount(); });
    return table;
}

} // namespace GameplayEngine
