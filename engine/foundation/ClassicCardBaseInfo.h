#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class ClassicSkillInfo;

// Card category. MaxCatCount is the number of real categories.
enum class CategoryName {
    UnknownCat = -1,
    PeopleCat = 0,
    SlaveCat = 1,
    OfficialCat = 2,
    MilitaryCat = 3,
    RoyalCat = 4,
    MaxCatCount = 5
};
enum class Rarity { INVALID = -1, N = 0, R = 1, SR = 2, SSR = 3 };
enum class Gender { INVALID = -1, MALE = 0, FEMALE = 1, NEUTRAL = 2, COUNT = 3 };

// Member names, as the tables and the debug texts write them.
std::string_view ToString(CategoryName category);
std::string_view ToString(Rarity rarity);
std::string_view ToString(Gender gender);
// A CategoryName member by its exact name (UnknownCat and MaxCatCount included), or none.
std::optional<CategoryName> ParseCategoryName(std::string_view name);
// "N", "R", "SR", "SSR"; anything else is INVALID.
Rarity ParseRarity(std::string_view letters);
// "M", "F", "N"; anything else is INVALID.
Gender ParseGender(std::string_view letters);

// The namespace of card class names: a card class is named by its table name after this prefix.
inline constexpr std::string_view CARD_NAMESPACE = "GameplayEngine.Cards.";
// The full class name of a card table name ("King" -> "GameplayEngine.Cards.King"); a name that already
// carries the namespace is returned unchanged.
std::string CardClassFullName(std::string_view name);
// The table name of a full class name (the part after the last '.').
std::string CardClassShortName(std::string_view fullName);

// A card class at a level. The class is its full name; two pairs are equal when class and level are.
class CardTypeLevelPair {
public:
    CardTypeLevelPair() = default;
    CardTypeLevelPair(std::string cardType, int level);

    const std::string& CardType() const { return mCardType; }
    int Level() const { return mLevel; }
    // Table name + "_" + level, e.g. "King_2".
    std::string GetNameString() const;

    bool operator==(const CardTypeLevelPair& other) const = default;

    std::string mCardType;
    int mLevel = 0;
};

struct CardTypeLevelPairHash {
    std::size_t operator()(const CardTypeLevelPair& pair) const {
        return std::hash<std::string>()(pair.mCardType) ^ static_cast<std::size_t>(pair.mLevel);
    }
};

// A card class at a level and a count: one line of a player's deck as the game data writes it
// ({"Type": table name, "Level": int, "Count": int}). Not the statistics record of the same name.
class CardDeckInfo {
public:
    // Reads "Type" (resolved with ClassicCardInfoReader::GetCardTypeFromName), "Level" and "Count". An
    // unknown or missing type raises a QVException.
    explicit CardDeckInfo(const nlohmann::ordered_json& json);
    CardDeckInfo(CardTypeLevelPair pair, int count);

    nlohmann::ordered_json ToJsonData() const;

    CardTypeLevelPair mCardTypeLevelPair;
    int mCount = 0;
};

// The value of a category for the computer players' informer decision.
class CategoryInfo {
public:
    static constexpr std::array<std::pair<CategoryName, int>, 5> gCategoryValueDict{{
        {CategoryName::PeopleCat, 2},
        {CategoryName::SlaveCat, 2},
        {CategoryName::OfficialCat, 3},
        {CategoryName::MilitaryCat, 4},
        {CategoryName::RoyalCat, 6},
    }};
    // The value of a category; 0 for a value that is not in the table.
    static int GetCategoryValue(CategoryName category);
};

// One card class at one level. Records are immutable once the table is published; every thread reads
// them.
class ClassicCardBaseInfo {
public:
    static constexpr int VS_CARD_TYPE_ID_THRESHOLD = 100000;
    static constexpr int DEFAULT_TYPE_ID = -1;
    static constexpr int DEFAULT_LEVEL = 1;
    static constexpr std::string_view DEFAULT_CARD_CLASS = "GameplayEngine.Cards.DefaultCard";

    // The record of the face-down default card: type ID -1, level 1, class DefaultCard, UnknownCat,
    // rarity N, gender MALE, all numbers 0, no skills.
    static const ClassicCardBaseInfo* DEFAULT_CARD();
    // Placeholders for an unspecified card of a gender (MALE, FEMALE, NEUTRAL) ...
    static const std::array<const ClassicCardBaseInfo*, 3>& GENDER_CARD_LIST();
    // ... or of a category (PeopleCat to RoyalCat, HP 10 x the category's number).
    static const std::array<const ClassicCardBaseInfo*, 5>& CATEGORY_CARD_LIST();

    ClassicCardBaseInfo() = default;
    virtual ~ClassicCardBaseInfo() = default;
    ClassicCardBaseInfo(const ClassicCardBaseInfo&) = default;
    ClassicCardBaseInfo& operator=(const ClassicCardBaseInfo&) = default;

    // Not the default card and not a placeholder (null is not a real card either).
    static bool IsRealTypeCard(const ClassicCardBaseInfo* record);
    static bool IsGenderCard(const ClassicCardBaseInfo* record);
    static bool IsCategoryCard(const ClassicCardBaseInfo* record);
    static bool IsDefaultCard(const ClassicCardBaseInfo* record);
    // The placeholder, or null.
    static const ClassicCardBaseInfo* GetCategoryCard(CategoryName category);
    static const ClassicCardBaseInfo* GetGenderCard(Gender gender);

    // The card table name of the class, e.g. "King".
    std::string GetCardClassName() const;
    CardTypeLevelPair GetCardTypeLevelPair() const;
    // "DEFAULT_CARD" for the default card, the gender or category name for a placeholder, otherwise
    // the class name + "_" + level.
    std::string GetSimpleDebugInfo() const;
    // Attack + recover + 2 x (HP + LP) + skill score; 0 with a logged assertion for the default card or
    // a placeholder.
    int GetCardScore() const;
    // {"Index": cardIndex, "Type": table name, "Level": level}.
    nlohmann::ordered_json ToJsonData(int cardIndex) const;
    // True when one of the record's skills is of the given skill class or one derived from it (full
    // class name, e.g. "GameplayEngine.Cards.PresentSkillBase").
    bool HasSkill(const std::string& skillBaseClass) const;
    // Level x (rarity + 1) x 50, times 1.5 for a leader card, truncated.
    int GetLevelUpSilverCost() const;
    int GetRetireSilverReward() const;

    virtual bool IsLeaderCard() const { return false; }
    bool IsVSCard() const { return mTypeID >= VS_CARD_TYPE_ID_THRESHOLD; }

    int mTypeID = 0;
    // The card class, as its full name ("GameplayEngine.Cards." + table name).
    std::string mCardType;
    CategoryName mCategoryName = CategoryName::UnknownCat;
    Rarity mRarity = Rarity::N;
    Gender mGender = Gender::MALE;
    int mLevel = 1;
    int mLoyalty = 0;
    int mSkillScore = 0;
    int mHP = 0;
    int mAttack = 0;
    int mRecover = 0;
    // Skill1 to Skill3, in that order, empty cells left out. The records live as long as the process.
    std::vector<const ClassicSkillInfo*> mSkillList;
};

// A leader card: a card with followers.
class LeaderCardBaseInfo : public ClassicCardBaseInfo {
public:
    bool IsLeaderCard() const override { return true; }

    // Category to count, parsed from LeadInfo.
    std::map<CategoryName, int> mFollowerSet;
};

// One level's hit and loyalty points.
struct CardLevelData {
    int mHP = 0;
    int mLP = 0;
    bool operator==(const CardLevelData& other) const = default;
};

// Spreads a card's HP and LP ranges over its levels.
class CardLevelDataGenerator {
public:
    // One entry per level, entry 0 being level 1 (minHP, minLP) and the last (maxHP, maxLP).
    static std::vector<CardLevelData> GetLevelInfo(int maxLevel, int minHP, int maxHP, int minLP, int maxLP);
};

} // namespace GameplayEngine
