/*
 * Supplies what card records need around their plain data: conversion between enums and text, JSON
 * for deck entries, placeholder records, score and silver formulas, and the HP and LP values per
 * level. Placeholders stand for "no particular card", a gender or a category, and are recognised
 * by address alone, so code must pass the shared pointers around and not copies. They live in one
 * object built on first use. The level table is computed separately, from the first and last
 * values of a card.
 */
#include "engine/foundation/ClassicCardBaseInfo.h"

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace GameplayEngine {

namespace {

// Serves both ToString and ParseCategoryName, so a name written by one is read back by the other.
// "MaxCatCount" parses as well, so a parsed value need not be a real category.
constexpr std::array<std::pair<CategoryName, std::string_view>, 7> kCategoryNames{{
    {CategoryName::UnknownCat, "UnknownCat"},
    {CategoryName::PeopleCat, "PeopleCat"},
    {CategoryName::SlaveCat, "SlaveCat"},
    {CategoryName::OfficialCat, "OfficialCat"},
    {CategoryName::MilitaryCat, "MilitaryCat"},
    {CategoryName::RoyalCat, "RoyalCat"},
    {CategoryName::MaxCatCount, "MaxCatCount"},
}};

// The placeholder records, built on first use of the record class.
struct Placeholders {
    ClassicCardBaseInfo mDefault;
    std::array<ClassicCardBaseInfo, 3> mGenders;
    std::array<ClassicCardBaseInfo, 5> mCategories;
    // These lists point into the arrays above, so the object has to stay where it was built; a
    // copy would point at the records of its source.
    std::array<const ClassicCardBaseInfo*, 3> mGenderList{};
    std::array<const ClassicCardBaseInfo*, 5> mCategoryList{};

    Placeholders() {
        mDefault.mTypeID = ClassicCardBaseInfo::DEFAULT_TYPE_ID;
        mDefault.mLevel = ClassicCardBaseInfo::DEFAULT_LEVEL;
        mDefault.mCardType = std::string(ClassicCardBaseInfo::DEFAULT_CARD_CLASS);
        mDefault.mCategoryName = CategoryName::UnknownCat;
        mDefault.mRarity = Rarity::N;
        mDefault.mGender = Gender::MALE;
        for (std::size_t i = 0; i < mGenders.size(); ++i) {
            mGenders[i] = mDefault;
            // The position equals the enum's numeric value, and GetGenderCard indexes the list by
            // that same value.
            mGenders[i].mGender = static_cast<Gender>(i);
            mGenderList[i] = &mGenders[i];
        }
        for (std::size_t i = 0; i < mCategories.size(); ++i) {
            mCategories[i] = mDefault;
            mCategories[i].mCategoryName = static_cast<CategoryName>(i);
            // HP grows with the category value: 0, 10, 20, 30 and 40.
            mCategories[i].mHP = 10 * static_cast<int>(i);
            mCategoryList[i] = &mCategories[i];
        }
    }
};

const Placeholders& GetPlaceholders() {
    // A local static is initialised once, even with several threads calling, and keeps its address
    // afterwards, which the address comparisons below depend on.
    static const Placeholders placeholders;
    return placeholders;
}

} // namespace

std::string_view ToString(CategoryName category) {
    for (const auto& [value, name] : kCategoryNames) {
        if (value == category) {
            return name;
        }
    }
    return "UnknownCat";
}

std::string_view ToString(Rarity rarity) {
    // There is no default label, so a compiler can warn about an enumerator left out; values
    // outside the enum still end at the last return.
    switch (rarity) {
    case Rarity::N:
        return "N";
    case Rarity::R:
        return "R";
    case Rarity::SR:
        return "SR";
    case Rarity::SSR:
        return "SSR";
    case Rarity::INVALID:
        break;
    }
    return "INVALID";
}

std::string_view ToString(Gender gender) {
    switch (gender) {
    case Gender::MALE:
        return "MALE";
    case Gender::FEMALE:
        return "FEMALE";
    case Gender::NEUTRAL:
        return "NEUTRAL";
    case Gender::COUNT:
        return "COUNT";
    case Gender::INVALID:
        break;
    }
    return "INVALID";
}

// Unmatched text gives an empty result, while the text "UnknownCat" gives a value, so a caller can
// tell a bad name from an explicit unknown.
std::optional<CategoryName> ParseCategoryName(std::string_view name) {
    for (const auto& [value, text] : kCategoryNames) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The match is exact and case-sensitive: "sr" gives INVALID.
Rarity ParseRarity(std::string_view letters) {
    if (letters == "N") {
        return Rarity::N;
    }
    if (letters == "R") {
        return Rarity::R;
    }
    if (letters == "SR") {
        return Rarity::SR;
    }
    if (letters == "SSR") {
        return Rarity::SSR;
    }
    return Rarity::INVALID;
}

// Takes single letters, not the words ToString writes, so "MALE" gives INVALID here.
Gender ParseGender(std::string_view letters) {
    if (letters == "M") {
        return Gender::MALE;
    }
    if (letters == "F") {
        return Gender::FEMALE;
    }
    if (letters == "N") {
        return Gender::NEUTRAL;
    }
    return Gender::INVALID;
}

// The prefix is added only when it is absent, so applying this to a full name changes nothing.
std::string CardClassFullName(std::string_view name) {
    if (name.starts_with(CARD_NAMESPACE)) {
        return std::string(name);
    }
    return std::string(CARD_NAMESPACE) + std::string(name);
}

// Keeps what follows the last dot; a name without a dot comes back whole.
std::string CardClassShortName(std::string_view fullName) {
    const auto dot = fullName.rfind('.');
    return std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
}

CardTypeLevelPair::CardTypeLevelPair(std::string cardType, int level)
    : mCardType(std::move(cardType)), mLevel(level) {}

// Gives the "King_2" form that CardDeckInfoItem takes as a deck key.
std::string CardTypeLevelPair::GetNameString() const {
    return CardClassShortName(mCardType) + "_" + std::to_string(mLevel);
}

CardDeckInfo::CardDeckInfo(const nlohmann::ordered_json& json) {
    const std::string typeName = QVDataReader::GetString(json, "Type", "", false);
    const std::optional<std::string> cardType = ClassicCardInfoReader::GetCardTypeFromName(typeName);
    if (typeName.empty() || !cardType.has_value()) {
        throw QVException("CardDeckInfo: unknown card class \"" + typeName + "\" in " + json.dump());
    }
    mCardTypeLevelPair = CardTypeLevelPair(*cardType, QVDataReader::GetInt(json, "Level", 1));
    mCount = QVDataReader::GetInt(json, "Count", 0);
}

CardDeckInfo::CardDeckInfo(CardTypeLevelPair pair, int count)
    : mCardTypeLevelPair(std::move(pair)), mCount(count) {}

// Writes the same three keys that the JSON constructor reads, with the short class name.
nlohmann::ordered_json CardDeckInfo::ToJsonData() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Type"] = CardClassShortName(mCardTypeLevelPair.mCardType);
    json["Level"] = mCardTypeLevelPair.mLevel;
    json["Count"] = mCount;
    return json;
}

int CategoryInfo::GetCategoryValue(CategoryName category) {
    for (const auto& [value, score] : gCategoryValueDict) {
        if (value == category) {
            return score;
        }
    }
    return 0;
}

const ClassicCardBaseInfo* ClassicCardBaseInfo::DEFAULT_CARD() {
    return &GetPlaceholders().mDefault;
}

const std::array<const ClassicCardBaseInfo*, 3>& ClassicCardBaseInfo::GENDER_CARD_LIST() {
    return GetPlaceholders().mGenderList;
}

const std::array<const ClassicCardBaseInfo*, 5>& ClassicCardBaseInfo::CATEGORY_CARD_LIST() {
    return GetPlaceholders().mCategoryList;
}

bool ClassicCardBaseInfo::IsDefaultCard(const ClassicCardBaseInfo* record) {
    return record == DEFAULT_CARD();
}

bool ClassicCardBaseInfo::IsGenderCard(const ClassicCardBaseInfo* record) {
    for (const ClassicCardBaseInfo* placeholder : GENDER_CARD_LIST()) {
        if (record == placeholder) {
            return true;
        }
    }
    return false;
}

bool ClassicCardBaseInfo::IsCategoryCard(const ClassicCardBaseInfo* record) {
    for (const ClassicCardBaseInfo* placeholder : CATEGORY_CARD_LIST()) {
        if (record == placeholder) {
            return true;
        }
    }
    return false;
}

bool ClassicCardBaseInfo::IsRealTypeCard(const ClassicCardBaseInfo* record) {
    // Null must be tested here, because a null pointer matches no placeholder and would otherwise
    // pass as a real card.
    return record != nullptr && !IsDefaultCard(record) && !IsGenderCard(record) && !IsCategoryCard(record);
}

const ClassicCardBaseInfo* ClassicCardBaseInfo::GetCategoryCard(CategoryName category) {
    const int index = static_cast<int>(category);
    // Only the values 0 to 4 have a placeholder; any other category gives null instead of reading
    // past the list.
    if (index < 0 || index >= static_cast<int>(CATEGORY_CARD_LIST().size())) {
        return nullptr;
    }
    return CATEGORY_CARD_LIST()[static_cast<std::size_t>(index)];
}

const ClassicCardBaseInfo* ClassicCardBaseInfo::GetGenderCard(Gender gender) {
    const int index = static_cast<int>(gender);
    if (index < 0 || index >= static_cast<int>(GENDER_CARD_LIST().size())) {
        return nullptr;
    }
    return GENDER_CARD_LIST()[static_cast<std::size_t>(index)];
}

std::string ClassicCardBaseInfo::GetCardClassName() const {
    return CardClassShortName(mCardType);
}

CardTypeLevelPair ClassicCardBaseInfo::GetCardTypeLevelPair() const {
    return CardTypeLevelPair(mCardType, mLevel);
}

std::string ClassicCardBaseInfo::GetSimpleDebugInfo() const {
    // The placeholders share one class name and level, so the general form at the end would print
    // them all alike; the address checks have to come first.
    if (IsDefaultCard(this)) {
        return "DEFAULT_CARD";
    }
    if (IsGenderCard(this)) {
        return std::string(ToString(mGender));
    }
    if (IsCategoryCard(this)) {
        return std::string(ToString(mCategoryName));
    }
    return GetCardClassName() + "_" + std::to_string(mLevel);
}

int ClassicCardBaseInfo::GetCardScore() const {
    if (!IsRealTypeCard(this)) {
        QVException::ASSERT(false);
        return 0;
    }
    // HP and loyalty count double: attack 3, recover 1, HP 5, loyalty 4 and skill score 2 give 3 +
    // 1 + 18 + 2 = 24.
    return mAttack + mRecover + 2 * (mHP + mLoyalty) + mSkillScore;
}

nlohmann::ordered_json ClassicCardBaseInfo::ToJsonData(int cardIndex) const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Index"] = cardIndex;
    json["Type"] = GetCardClassName();
    json["Level"] = mLevel;
    return json;
}

// A skill counts when its class is the given one or derives from it; null entries in the list are
// skipped.
bool ClassicCardBaseInfo::HasSkill(const std::string& skillBaseClass) const {
    for (const ClassicSkillInfo* skill : mSkillList) {
        if (skill != nullptr &&
            ClassicSkillInfoReader::IsSkillClassOrSubclassOf(skill->mType, skillBaseClass)) {
            return true;
        }
    }
    return false;
}

int ClassicCardBaseInfo::GetLevelUpSilverCost() const {
    // Level 3 with a rarity value of 1 costs 3 * 2 * 50 = 300, or 450 for a leader. The base is a
    // multiple of 50, so the factor 1.5 leaves no fraction to cut off.
    const int cost = mLevel * (static_cast<int>(mRarity) + 1) * 50;
    const double factor = IsLeaderCard() ? 1.5 : 1.0;
    return static_cast<int>(cost * factor);
}

int ClassicCardBaseInfo::GetRetireSilverReward() const {
    return GetLevelUpSilverCost();
}

// Entry 0 holds level 1, so the result has maxLevel entries, or a single one with the minimum
// values when maxLevel is 1 or less. Each round moves HP and LP by a shared total g. With HP 10 to
// 17 and LP 5 to 10 over 4 levels, the steps are 2 and 1 against a total of 4, which gives (10,5),
// (12,7), (14,9) and (17,10).
std::vector<CardLevelData> CardLevelDataGenerator::GetLevelInfo(int maxLevel, int minHP, int maxHP, int minLP,
                                                                int maxLP) {
    std::vector<CardLevelData> levels;
    levels.push_back(CardLevelData{minHP, minLP});
    if (maxLevel <= 1) {
        return levels;
    }
    const int n = maxLevel - 1;
    // In 64 bits, so that no table value can overflow the differences.
    const std::int64_t deltaHP = static_cast<std::int64_t>(maxHP) - minHP;
    const std::int64_t deltaLP = static_cast<std::int64_t>(maxLP) - minLP;
    // The quotients are whole numbers held as single-precision floats, as the level table has always
    // been computed; the products below are truncated in the same precision.
    // NOLINTBEGIN(bugprone-integer-division): whole quotients on purpose, see above.
    const auto totalStep = static_cast<float>((deltaHP + deltaLP) / n);
    const auto lpStep = static_cast<float>(deltaLP / n);
    const auto hpStep = static_cast<float>(deltaHP / n);
    // NOLINTEND(bugprone-integer-division)
    const auto stepAt = [](float step, int i) {
        // Takes the difference of two truncated running products, so that the steps add up to the
        // truncated product and rounding does not pile up.
        return static_cast<int>(step * static_cast<float>(i)) -
               static_cast<int>(step * static_cast<float>(i - 1));
    };
    for (int i = 1; i <= n; ++i) {
        const CardLevelData previous = levels.back();
        const int g = stepAt(totalStep, i);
        int sL = stepAt(lpStep, i);
        int sH = stepAt(hpStep, i);
        // The spare point goes to the smaller step; between equal steps it alternates, LP first.
        const float parity = ((i - 1) % 2 == 1) ? 0.5f : 0.0f;
        if (sL + sH < g) {
            if (parity + lpStep > hpStep) {
                sH = g - sL;
            } else {
                sL = g - sH;
            }
        } else if (sL + sH > g) {
            if (parity + hpStep > lpStep) {
                sH = g - sL;
            } else {
                sL = g - sH;
            }
        }
        const int roomLP = maxLP - previous.mLP;
        const int roomHP = maxHP - previous.mHP;
        CardLevelData entry;
        // The comparison is strict, so a side that would just reach its maximum is handled by the
        // branches below.
        if (roomLP > sL && roomHP > sH) {
            entry = CardLevelData{previous.mHP + sH, previous.mLP + sL};
        } else if (roomHP > sH) {
            // LP can take only roomLP, so the rest of g goes to HP: from (14,9) with g = 4 and one
            // point of LP room, HP gains 3.
            entry = CardLevelData{previous.mHP + g - roomLP, maxLP};
        } else if (roomLP > sL) {
            entry = CardLevelData{maxHP, previous.mLP + g - roomHP};
        } else {
            entry = CardLevelData{maxHP, maxLP};
            if (i != n) {
                QVException::ASSERT(false);
            }
        }
        // Truncated steps can fall short, so the last level is set outright: HP +9 over 4 rounds
        // with fixed LP would climb by 2 each time and end at +8.
        if (i == n) {
            entry = CardLevelData{maxHP, maxLP};
        }
        levels.push_back(entry);
    }
    return levels;
}

} // namespace GameplayEngine
