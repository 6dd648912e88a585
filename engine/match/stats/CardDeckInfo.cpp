/*
 * Keeps the card counts of one seat in three maps that change together, and turns them into
 * statistics JSON and back. Additions go through AddCardInternal, which fills the maps and leaves
 * mCount to its caller; RemoveACard lowers the same entries again. The category and gender maps
 * use pseudo-card records as keys, so one map type and one JSON writer serve all three. The JSON
 * holds no total, so reading rebuilds mCount from the gender counts. The discard record adds an
 * order list that is changed after the counts.
 */
#include "engine/match/stats/CardDeckInfo.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine::StatsRecorder {

namespace {

using Json = nlohmann::ordered_json;

// Here and in GenderCardOf the record is dereferenced, so callers must return early for a null
// card, as AddCardInternal and RemoveACard do.
CardRecord CategoryCardOf(CardRecord card) {
    return ClassicCardBaseInfo::GetCategoryCard(card->mCategoryName);
}

CardRecord GenderCardOf(CardRecord card) {
    return ClassicCardBaseInfo::GetGenderCard(card->mGender);
}

// A null key is dropped, so a card whose category or gender has no pseudo-card is left out of that
// map. A new key starts from 0.
void AddTo(CardCountMap& map, CardRecord key, int32_t count) {
    if (key != nullptr) {
        map.GetOrAdd(key, 0) += count;
    }
}

// The entry is lowered but not erased: a count of 1 becomes 0 and is still written to the JSON. A
// key without an entry is ignored rather than created.
void RemoveFrom(CardCountMap& map, CardRecord key) {
    if (int32_t* found = key != nullptr ? map.Find(key) : nullptr) {
        *found -= 1;
    }
}

Json DictToJson(const CardCountMap& map) {
    // An empty map is written as an empty text, not as an empty array. UpdateFromJsonData tests
    // for an array, so it reads this text as no entries.
    if (map.Empty()) {
        return Json("");
    }
    Json array = Json::array();
    for (const auto& [card, count] : map) {
        Json entry = Json::object();
        // The pseudo-card tests come first because the last branch writes a class name and level,
        // which would not tell one category or gender from another.
        if (ClassicCardBaseInfo::IsCategoryCard(card)) {
            entry["Category"] = static_cast<int>(card->mCategoryName);
        } else if (ClassicCardBaseInfo::IsGenderCard(card)) {
            entry["Gender"] = static_cast<int>(card->mGender);
        } else {
            entry["Type"] = CardTypeName(card);
            entry["Level"] = card->mLevel;
        }
        entry["Count"] = count;
        array.push_back(std::move(entry));
    }
    return array;
}

int32_t ReadCount(const Json& entry) {
    auto it = entry.find("Count");
    // A count written as 3.0 is a floating-point number to the JSON library and is refused like a
    // missing one.
    if (it == entry.end() || !it->is_number_integer()) {
        throw QVException("Statistics entry without an integer Count: " + entry.dump());
    }
    return it->get<int32_t>();
}

} // namespace

std::string CardTypeName(CardRecord card) {
    // Null is tested before the class name is asked for, so a hidden card without a record can
    // still be written.
    if (card == nullptr || ClassicCardBaseInfo::IsDefaultCard(card)) {
        return "DefaultCard";
    }
    return card->GetCardClassName();
}

CardRecord ReadCardRecord(const Json& json) {
    if (!json.is_object()) {
        throw QVException("A card record must be an object: " + json.dump());
    }
    auto type = json.find("Type");
    auto level = json.find("Level");
    if (type == json.end() || !type->is_string() || level == json.end() || !level->is_number_integer()) {
        throw QVException("A card record needs a Type text and an integer Level: " + json.dump());
    }
    const std::string name = type->get<std::string>();
    // The default card is answered before the class lookup and its Level is not used, though the
    // check above still requires one.
    if (name == "DefaultCard") {
        return ClassicCardBaseInfo::DEFAULT_CARD();
    }
    if (!ClassicCardInfoReader::GetCardTypeFromName(name).has_value()) {
        throw QVException("Unknown card class in statistics: " + name);
    }
    return ClassicCardInfoReader::GetCardInfo(name, level->get<int>());
}

CardRecord ReadCategoryCard(const Json& number) {
    // A missing "Category" reaches this point as a JSON null, becomes a null card and ends in the
    // same exception as an unknown number.
    CardRecord card = number.is_number_integer()
                          ? ClassicCardBaseInfo::GetCategoryCard(static_cast<CategoryName>(number.get<int>()))
                          : nullptr;
    if (card == nullptr) {
        throw QVException("No category pseudo-card for " + number.dump());
    }
    return card;
}

CardRecord ReadGenderCard(const Json& number) {
    CardRecord card = number.is_number_integer()
                          ? ClassicCardBaseInfo::GetGenderCard(static_cast<Gender>(number.get<int>()))
                          : nullptr;
    if (card == nullptr) {
        throw QVException("No gender pseudo-card for " + number.dump());
    }
    return card;
}

CardDeckInfo::CardDeckInfo(int32_t count, const std::vector<std::pair<CardRecord, int>>* cardCounts)
    : mCount(count) {
    if (cardCounts != nullptr) {
        for (const auto& [card, n] : *cardCounts) {
            // The qualified call names this class's version outright; during construction an
            // override in a derived class could not run anyway.
            CardDeckInfo::AddCardInternal(card, n);
        }
    }
}

void CardDeckInfo::AddACard(CardRecord card) {
    // The total rises even for a null or default card. With three known cards and one hidden one,
    // mCount is 4 while the gender counts add up to 3.
    mCount += 1;
    AddCardInternal(card, 1);
}

void CardDeckInfo::AddCardInternal(CardRecord card, int32_t count) {
    // A record that is neither a real card nor the default card skips the specific map but is
    // still counted by its own category and gender.
    if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
        AddTo(mSpecificCardDeck, card, count);
    }
    if (card == nullptr || ClassicCardBaseInfo::IsDefaultCard(card)) {
        return;
    }
    AddTo(mCategoryCardDeck, CategoryCardOf(card), count);
    AddTo(mGenderCardDeck, GenderCardOf(card), count);
}

void CardDeckInfo::RemoveACard(CardRecord card) {
    // Mirrors AddACard: a hidden card lowers the total alone. Whether the card was counted before
    // is not checked, so the caller must pass one that was.
    mCount -= 1;
    if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
        RemoveFrom(mSpecificCardDeck, card);
    }
    if (card == nullptr || ClassicCardBaseInfo::IsDefaultCard(card)) {
        return;
    }
    RemoveFrom(mCategoryCardDeck, CategoryCardOf(card));
    RemoveFrom(mGenderCardDeck, GenderCardOf(card));
}

int32_t CardDeckInfo::GetCardCountByInfo(CardRecord card) const {
    const int32_t* found = nullptr;
    if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
        found = mSpecificCardDeck.Find(card);
    } else if (ClassicCardBaseInfo::IsCategoryCard(card)) {
        found = mCategoryCardDeck.Find(card);
    } else if (ClassicCardBaseInfo::IsGenderCard(card)) {
        found = mGenderCardDeck.Find(card);
    }
    // An entry that has been lowered to 0 returns 0, which differs from the -1 for a key without
    // an entry.
    return found != nullptr ? *found : UNSURE_COUNT_INT;
}

bool CardDeckInfo::IsValidCardDeck() const {
    int32_t sum = 0;
    for (const auto& entry : mGenderCardDeck) {
        sum += entry.second;
    }
    // The gender map serves as the count of known cards: a total of 4 against gender counts of 2
    // and 1 gives 3, so the record is not valid.
    return sum == mCount;
}

std::string CardDeckInfo::GetDebugInfoFromDict(const CardCountMap& dict) {
    std::string line;
    for (const auto& [card, count] : dict) {
        line += card->GetSimpleDebugInfo() + ":" + std::to_string(count) + "; ";
    }
    return line;
}

std::vector<std::string> CardDeckInfo::GetDebugInfo() const {
    std::vector<std::string> lines{"##" + GetClassName() + ":" + std::to_string(mCount)};
    for (const CardCountMap* map : {&mSpecificCardDeck, &mCategoryCardDeck, &mGenderCardDeck}) {
        if (!map->Empty()) {
            lines.push_back(GetDebugInfoFromDict(*map));
        }
    }
    return lines;
}

Json CardDeckInfo::ToJsonData() const {
    Json json = Json::object();
    json["mCategoryCardDeck"] = DictToJson(mCategoryCardDeck);
    json["mGenderCardDeck"] = DictToJson(mGenderCardDeck);
    json["mSpecificCardDeck"] = DictToJson(mSpecificCardDeck);
    return json;
}

void CardDeckInfo::UpdateFromJsonData(const Json& json) {
    if (!json.is_object()) {
        throw QVException("A card deck record must be an object: " + json.dump());
    }
    // Every entry is read before any map changes, so a malformed record leaves this one as it was.
    CardCountMap specific;
    CardCountMap category;
    CardCountMap gender;
    int32_t total = 0;
    // A section that is absent or not an array leaves its map empty, so the old entries are
    // replaced by nothing rather than kept.
    if (auto it = json.find("mSpecificCardDeck"); it != json.end() && it->is_array()) {
        for (const Json& entry : *it) {
            specific.Set(ReadCardRecord(entry), ReadCount(entry));
        }
    }
    if (auto it = json.find("mCategoryCardDeck"); it != json.end() && it->is_array()) {
        for (const Json& entry : *it) {
            category.Set(ReadCategoryCard(entry.value("Category", Json())), ReadCount(entry));
        }
    }
    if (auto it = json.find("mGenderCardDeck"); it != json.end() && it->is_array()) {
        for (const Json& entry : *it) {
            int32_t count = ReadCount(entry);
            gender.Set(ReadGenderCard(entry.value("Gender", Json())), count);
            total += count;
        }
    }
    mSpecificCardDeck = std::move(specific);
    mCategoryCardDeck = std::move(category);
    mGenderCardDeck = std::move(gender);
    // Hidden cards do not survive the round trip: a record with a total of 4 and three known cards
    // reads back with a total of 3.
    mCount = total;
}

void DiscardCardDeckInfo::AddACard(CardRecord card) {
    CardDeckInfo::AddACard(card);
    // The card is appended even when it is null or the default card, so the list keeps one entry
    // per discard.
    mDiscardCardOrderList.push_back(card);
}

void DiscardCardDeckInfo::RemoveACard(CardRecord card) {
    CardDeckInfo::RemoveACard(card);
    auto it = std::find(mDiscardCardOrderList.begin(), mDiscardCardOrderList.end(), card);
    if (it != mDiscardCardOrderList.end()) {
        mDiscardCardOrderList.erase(it);
    }
}

Json DiscardCardDeckInfo::ToDiscardCardDeckData() const {
    if (mDiscardCardOrderList.empty()) {
        return Json("");
    }
    Json array = Json::array();
    for (CardRecord card : mDiscardCardOrderList) {
        Json entry = Json::object();
        entry["Type"] = CardTypeName(card);
        // A null card has no level to read, so it gets the default level next to the "DefaultCard"
        // name.
        entry["Level"] = card != nullptr ? card->mLevel : ClassicCardBaseInfo::DEFAULT_LEVEL;
        entry["Count"] = 1;
        array.push_back(std::move(entry));
    }
    return array;
}

Json DiscardCardDeckInfo::ToJsonData() const {
    Json json = CardDeckInfo::ToJsonData();
    json["mDiscardCardOrderList"] = ToDiscardCardDeckData();
    return json;
}

void DiscardCardDeckInfo::UpdateFromJsonData(const Json& json) {
    // The order list is read into a local first and stored last. A bad entry throws before the
    // base changes its maps, and a base failure leaves the old order in place. JSON that is not an
    // object is left for the base to refuse.
    std::vector<CardRecord> order;
    if (json.is_object()) {
        if (auto it = json.find("mDiscardCardOrderList"); it != json.end() && it->is_array()) {
            for (const Json& entry : *it) {
                order.push_back(ReadCardRecord(entry));
            }
        }
    }
    CardDeckInfo::UpdateFromJsonData(json);
    mDiscardCardOrderList = std::move(order);
}

} // namespace GameplayEngine::StatsRecorder
