#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace GameplayEngine {

class IGameplayInstance;

namespace Cards {
class SkillBase;
}

// One row of the skill table.
class ClassicSkillInfo {
public:
    // The skill class, "GameplayEngine.Cards." + the TYPE cell.
    std::string mType;
    // The skill ID (SKILL cell); also the property ID of the skill object.
    std::string mPropertyID;
    // The ATTRIBUTES cell, parsed by the skill itself.
    std::string mAttributesInfo;
    // Text keys of the skill's name and description.
    std::string mName;
    std::string mDescription;
    int mBaseScore = 0;

    // The class name without the namespace (the TYPE cell).
    std::string GetTypeName() const;
};

// Skill ID to the instance's skill object, in ID order so that walks over it are reproducible.
using SkillObjectDict = std::map<std::string, std::shared_ptr<Cards::SkillBase>>;

// The skill table: one record per skill ID, loaded once per process (again after ResetSkillInfo).
class ClassicSkillInfoReader {
public:
    static constexpr std::size_t SKILL_COLUMN = 0;
    static constexpr std::size_t TYPE_COLUMN = 1;
    static constexpr std::size_t ATTRIBUTES_COLUMN = 2;
    static constexpr std::size_t SCORE_COLUMN = 3;
    static constexpr std::size_t NAME_COLUMN = 4;
    static constexpr std::size_t DESCRIPTION_COLUMN = 5;

    static constexpr std::string_view SKILL_TABLE_PATH = "csv/ClassicSkillInfo.csv";
    static constexpr std::string_view SKILL_NAMESPACE = "GameplayEngine.Cards.";

    // Loads "csv/ClassicSkillInfo.csv" through the table loader unless the table is already loaded.
    // Safe to call from several threads at once: the table is loaded once. A duplicate skill ID, an
    // unknown skill class, a non-numeric score, a skill ID cell that is not text, or a short row fails
    // the load (QVException naming the file and line) and leaves the previous table in place.
    static void InitClassicSkillInfo();

    // The skill objects of one gameplay instance: one per skill ID, in table order, each created by the
    // installed skill object factory (which also hands the record's attribute text to the skill's
    // InitAttributes). Without a factory the map is empty.
    static SkillObjectDict InitClassicSkillInfo(IGameplayInstance* instance);

    // The record of a skill ID. An ID that is not in the table raises a QVException (key not found).
    static const ClassicSkillInfo& GetSkillInfo(const std::string& skillID);
    // The record, or null.
    static const ClassicSkillInfo* FindSkillInfo(const std::string& skillID);
    // Every record, in table order.
    static std::vector<const ClassicSkillInfo*> GetAllSkillInfo();

    // Makes the next InitClassicSkillInfo() load the table again (the text loader calls it when it
    // resets its load state, so that a hot-patched file is read).
    static void ResetSkillInfo();
    static bool IsInited();

    // Builds a new table from a text and publishes it; InitClassicSkillInfo() uses it after loading
    // the file. Records of the table it replaces stay valid.
    static void LoadFromText(std::string_view infoCSV, std::string_view sourceName);

    // Hooks filled by the skill framework once the skill classes exist.
    // Does a class of this full name exist? Without a hook every name is accepted.
    using SkillClassExistsHook = std::function<bool(const std::string& fullClassName)>;
    // Does class `derived` equal or derive from `base` (full names)? Without a hook only equal names
    // match.
    using SkillClassDerivesHook = std::function<bool(const std::string& derived, const std::string& base)>;
    // Creates the skill object of a record for an instance (registered under the skill ID) and calls
    // its InitAttributes with the record's attribute text.
    using SkillObjectFactory = std::function<std::shared_ptr<Cards::SkillBase>(const ClassicSkillInfo& info,
                                                                               IGameplayInstance* instance)>;

    static void SetSkillClassExistsHook(SkillClassExistsHook hook);
    static void SetSkillClassDerivesHook(SkillClassDerivesHook hook);
    static void SetSkillObjectFactory(SkillObjectFactory factory);

    static bool SkillClassExists(const std::string& fullClassName);
    static bool IsSkillClassOrSubclassOf(const std::string& derived, const std::string& base);

    // The loaded table.
    struct Table {
        std::vector<std::unique_ptr<const ClassicSkillInfo>> mRecords;
        std::unordered_map<std::string, const ClassicSkillInfo*> gClassicSkillInfoDict;
    };
};

} // namespace GameplayEngine
