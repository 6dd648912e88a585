#pragma once

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GameBaseObject.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class IGameplayInstance;
class ComponentBase;

namespace Cards {
class SkillBase;
}

// Columns of the card table, in file order; the first row is a header.
enum class CardInfoColumn : std::size_t {
    TypeID = 0,
    Name = 1,
    Category = 2,
    Rarity = 3,
    Gender = 4,
    MaxLevel = 5,
    LP = 6,
    MaxLP = 7,
    HP = 8,
    MaxHP = 9,
    Attack = 10,
    Recover = 11,
    SkillScore = 12,
    Skill1 = 13,
    Skill2 = 14,
    Skill3 = 15,
    LeadInfo = 16,
};

// The card table (csv/ClassicCardInfo.csv): one record per card class and level, looked up by type
// ID, by class and level, and by class. The tables are process-wide; a gameplay instance also owns one
// reader object, which holds the instance's category icons.
class ClassicCardInfoReader : public GameBaseObject {
public:
    static constexpr std::string_view CARD_TABLE_PATH = "csv/ClassicCardInfo.csv";

    // Builds the four tables from the card table's text and publishes them (after the skill table is
    // loaded: skill cells are looked up in it). A duplicate type ID, class or (class, level), an unknown
    // class, category or skill ID, a non-numeric number cell or a row that does not reach the LeadInfo
    // column fails the load (QVException naming the file and line) and keeps the previous tables.
    static void InitStaticClassicCardInfo(std::string_view infoCSV,
                                          std::string_view sourceName = CARD_TABLE_PATH);

    // The instance's reader; creates the category icons (InitCategoryIconDict).
    explicit ClassicCardInfoReader(IGameplayInstance* instance);
    ~ClassicCardInfoReader() override;

    // InitCategoryIconDict with the reader's own instance.
    void Init();
    // One category icon per category placeholder, made by the installed icon factory and kept by
    // category. Without a factory no icon is made.
    void InitCategoryIconDict(IGameplayInstance* instance);

    // The card class named "GameplayEngine.Cards." + name, or none.
    static std::optional<std::string> GetCardTypeFromName(const std::string& name);

    // The record of a type ID; an unknown ID logs "Invalid Card Type ID:" + ID and yields DEFAULT_CARD.
    static const ClassicCardBaseInfo* GetCardInfo(int typeID);
    // The record of a class (table name or full name) at a level; a missing pair logs
    // "Invalid Card Type:" + class + " Level:" + level and yields DEFAULT_CARD.
    static const ClassicCardBaseInfo* GetCardInfo(std::string_view cardClass, int level);
    static const ClassicCardBaseInfo* GetCardInfo(const CardTypeLevelPair& pair);
    // Reads the class name under typeKey (default "DefaultCard") and the level under levelKey (default
    // 1) and looks the pair up.
    static const ClassicCardBaseInfo* GetCardInfo(const nlohmann::ordered_json& json,
                                                  const std::string& typeKey, const std::string& levelKey);

    // The highest level of the record's class. A class not in the table raises a QVException.
    static int GetCardMaxLevel(const ClassicCardBaseInfo& record);
    // Every record, in table order.
    static std::vector<const ClassicCardBaseInfo*> GetAllCardInfo();
    // The level 1 record of every class, in table order.
    static std::vector<const ClassicCardBaseInfo*> GetTypeSpecificCardInfoList();

    // The display text of "STRING_" + name from the in-match text table: the given class (table name or
    // full name), the category's member name, or the class of a type ID's record.
    static std::string GetDisplayCardName(std::string_view cardClass);
    static std::string GetDisplayCardName(CategoryName category);
    static std::string GetDisplayCardName(int typeID);

    // Hooks filled by the card layer once the card and icon classes exist.
    // Does a card class of this full name exist? Without a hook every name is accepted.
    using CardClassExistsHook = std::function<bool(const std::string& fullClassName)>;
    // Creates the category icon component of a category placeholder for an instance.
    using CategoryIconFactory =
        std::function<std::shared_ptr<ComponentBase>(CategoryName category, IGameplayInstance* instance)>;
    static void SetCardClassExistsHook(CardClassExistsHook hook);
    static void SetCategoryIconFactory(CategoryIconFactory factory);
    static bool CardClassExists(const std::string& fullClassName);

    const std::map<CategoryName, std::shared_ptr<ComponentBase>>& GetCategoryIconDict() const {
        return mCardCategoryIconDict;
    }

    // The published tables.
    struct Table {
        std::vector<std::unique_ptr<const ClassicCardBaseInfo>> mRecords;
        std::unordered_map<int, const ClassicCardBaseInfo*> gCardInfoDict;
        std::unordered_map<CardTypeLevelPair, const ClassicCardBaseInfo*, CardTypeLevelPairHash>
            gCardTypeLevelToTypeIDMap;
        std::unordered_map<std::string, const ClassicCardBaseInfo*> gCardTypeSpecificMap;
        std::unordered_map<std::string, int> gCardMaxLevelMap;
        // Level 1 records in table order.
        std::vector<const ClassicCardBaseInfo*> mTypeSpecificList;
    };
    static const Table& GetTable();

private:
    // Skill class to skill object; created empty and not filled.
    std::map<std::string, std::shared_ptr<Cards::SkillBase>> mSkillDict;
    std::map<CategoryName, std::shared_ptr<ComponentBase>> mCardCategoryIconDict;
};

} // namespace GameplayEngine
