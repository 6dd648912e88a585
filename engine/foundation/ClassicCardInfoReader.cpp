/*
 * Turns the text of the card table into one immutable record per class and level, indexes those
 * records several ways, and answers static lookups from the result. A load builds a private table
 * and publishes it as its last step, so a row that fails leaves the earlier table in use. Skill
 * cells are resolved to pointers during the load, so the skill table has to be loaded first. Two
 * hooks shared by the process decide which class names exist and how category icons are made. The
 * class hook affects only loads and name lookups that run after it is installed.
 */
#include "engine/foundation/ClassicCardInfoReader.h"

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace GameplayEngine {

namespace {

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so a load may run from another file's static initialisation.
StaticTableSlot<ClassicCardInfoReader::Table>& Slot() {
    static StaticTableSlot<ClassicCardInfoReader::Table> slot;
    return slot;
}

// Serialises whole loads, so two tables are never being built at the same time. The lookups do not
// take this lock.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

// One mutex guards both functions. Code that needs a hook copies it under the lock and calls the
// copy after unlocking.
struct Hooks {
    std::mutex mLock;
    ClassicCardInfoReader::CardClassExistsHook mExists;
    ClassicCardInfoReader::CategoryIconFactory mIconFactory;
};

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

constexpr std::size_t Col(CardInfoColumn column) {
    return static_cast<std::size_t>(column);
}

// Strips spaces and tabs only, and returns a view into the caller's text, so that text must
// outlive the result. A blank piece comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// "RoyalCat:1;PeopleCat:2": pairs with a count of 0 or less are ignored, a later pair for a category
// replaces an earlier one. A malformed pair fails the load.
std::map<CategoryName, int> ParseLeadInfo(std::string_view sourceName, const CsvRow& row,
                                          std::string_view leadInfo) {
    std::map<CategoryName, int> followers;
    std::size_t start = 0;
    // For "RoyalCat:1;PeopleCat:2" (22 characters) the first piece ends at 10 and start becomes
    // 11. The next find returns npos, which min clamps to 22, and start becomes 23, which ends the
    // loop. The <= lets a trailing separator produce one last empty piece.
    while (start <= leadInfo.size()) {
        const std::size_t end = std::min(leadInfo.find(';', start), leadInfo.size());
        const std::string_view pair = Trim(leadInfo.substr(start, end - start));
        start = end + 1;
        if (pair.empty()) {
            // A separator at the end of the list leaves an empty piece; it names nothing.
            continue;
        }
        const std::size_t colon = pair.find(':');
        if (colon == std::string_view::npos) {
            CsvReader::FailRow(sourceName, row, "LeadInfo pair \"" + std::string(pair) + "\" has no count");
        }
        const std::string_view categoryText = Trim(pair.substr(0, colon));
        const std::optional<CategoryName> category = ParseCategoryName(categoryText);
        if (!category.has_value()) {
            CsvReader::FailRow(sourceName, row,
                               "LeadInfo names the unknown category \"" + std::string(categoryText) + "\"");
        }
        int count = 0;
        try {
            // The conversion error knows nothing about the row, so it is caught here and raised
            // again with the source, line and category.
            count = CsvValue::Text(std::string(pair.substr(colon + 1))).ToInt32();
        } catch (const CsvConversionError& error) {
            CsvReader::FailRow(sourceName, row,
                               "LeadInfo count of " + std::string(categoryText) + ": " + error.what());
        }
        // Skipping does not erase an earlier pair: "RoyalCat:2;RoyalCat:0" still gives RoyalCat 2.
        if (count <= 0) {
            continue;
        }
        followers[*category] = count;
    }
    return followers;
}

} // namespace

// The work happens in local objects while the write lock is held. typeIDLine and classLine
// remember which row used an ID or class first, so an error can point to it. If there are no data
// rows, the published table holds just the default card.
void ClassicCardInfoReader::InitStaticClassicCardInfo(std::string_view infoCSV, std::string_view sourceName) {
    std::lock_guard<std::mutex> lock(WriteLock());
    auto table = std::make_unique<Table>();
    std::unordered_map<int, int> typeIDLine;
    std::unordered_map<std::string, int> classLine;
    const std::vector<CsvRow> rows = CsvReader::ReadRows(infoCSV, sourceName);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // LeadInfo is the last column, so this demands 17 cells and keeps the direct row[...]
        // accesses below in range.
        CsvReader::RequireCells(sourceName, row, Col(CardInfoColumn::LeadInfo) + 1);

        const int typeID = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::TypeID), "TypeID");
        const std::string name = CsvReader::GetName(sourceName, row, Col(CardInfoColumn::Name), "Name");
        const std::string cardType = CardClassFullName(name);
        // The empty name is tested separately because CardClassExists accepts any name while no
        // hook is installed.
        if (name.empty() || !CardClassExists(cardType)) {
            CsvReader::FailRow(sourceName, row, "the card class \"" + name + "\" does not exist");
        }
        // A class listed twice shows up below as a (class, level) pair that already exists.
        const int classFirstLine = classLine.emplace(cardType, row.mLineNumber).first->second;

        const std::string categoryText =
            CsvReader::GetName(sourceName, row, Col(CardInfoColumn::Category), "Category");
        const std::optional<CategoryName> category = ParseCategoryName(categoryText);
        if (!category.has_value()) {
            CsvReader::FailRow(sourceName, row, "the category \"" + categoryText + "\" does not exist");
        }
        // Unlike the category, unrecognised rarity or gender letters do not fail the row; the
        // record then carries INVALID.
        const Rarity rarity = ParseRarity(row[Col(CardInfoColumn::Rarity)].GetRawText());
        const Gender gender = ParseGender(row[Col(CardInfoColumn::Gender)].GetRawText());
        const int maxLevel = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::MaxLevel), "MaxLevel");
        if (maxLevel < 1) {
            // A class without levels would have no record at all, and every lookup of it would fail later
            // in a match; refuse it here where the row can be named.
            CsvReader::FailRow(sourceName, row,
                               "MaxLevel must be 1 or more, not " + std::to_string(maxLevel));
        }
        const int lp = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::LP), "LP");
        const int maxLP = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::MaxLP), "MaxLP");
        const int hp = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::HP), "HP");
        const int maxHP = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::MaxHP), "MaxHP");
        const int attack = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::Attack), "Attack");
        const int recover = CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::Recover), "Recover");
        const int skillScore =
            CsvReader::GetInt(sourceName, row, Col(CardInfoColumn::SkillScore), "SkillScore");

        std::vector<const ClassicSkillInfo*> skills;
        for (std::size_t c = Col(CardInfoColumn::Skill1); c <= Col(CardInfoColumn::Skill3); ++c) {
            const CsvValue& cell = row[c];
            // Empty cells are skipped, so a position in the list is not a slot number: with Skill1
            // empty and Skill2 filled, Skill2's record is at index 0.
            if (cell.IsEmpty()) {
                continue;
            }
            const ClassicSkillInfo* skill = ClassicSkillInfoReader::FindSkillInfo(cell.GetRawText());
            if (skill == nullptr) {
                CsvReader::FailRow(sourceName, row,
                                   "the skill ID " + cell.GetRawText() + " is not in the skill table");
            }
            skills.push_back(skill);
        }

        const std::string& leadInfo = row[Col(CardInfoColumn::LeadInfo)].GetRawText();
        // Any text in the cell makes the card a leader, even if no follower results. "RoyalCat:0"
        // gives a leader with an empty follower set.
        const bool isLeader = !leadInfo.empty();
        std::map<CategoryName, int> followers;
        if (isLeader) {
            followers = ParseLeadInfo(sourceName, row, leadInfo);
        }

        // The generator takes HP before LP, the reverse of the column order. MaxLevel was checked
        // to be at least 1, and one entry comes back per level, so levels[k] stays in range below.
        const std::vector<CardLevelData> levels =
            CardLevelDataGenerator::GetLevelInfo(maxLevel, hp, maxHP, lp, maxLP);
        for (int k = 0; k < maxLevel; ++k) {
            std::unique_ptr<ClassicCardBaseInfo> record;
            if (isLeader) {
                auto leader = std::make_unique<LeaderCardBaseInfo>();
                leader->mFollowerSet = followers;
                record = std::move(leader);
            } else {
                record = std::make_unique<ClassicCardBaseInfo>();
            }
            // Levels take consecutive type IDs: TypeID 500 with MaxLevel 3 uses 500, 501 and 502,
            // so another row may not start inside that range. HP and loyalty vary by level, while
            // attack, recover and skill score are the same for the whole class.
            record->mTypeID = typeID + k;
            record->mCardType = cardType;
            record->mCategoryName = *category;
            record->mRarity = rarity;
            record->mGender = gender;
            record->mLevel = k + 1;
            record->mHP = levels[static_cast<std::size_t>(k)].mHP;
            record->mLoyalty = levels[static_cast<std::size_t>(k)].mLP;
            record->mAttack = attack;
            record->mRecover = recover;
            record->mSkillScore = skillScore;
            record->mSkillList = skills;

            // Catches overlapping ID ranges, including those between two different classes. It
            // runs before the class check, so a row that breaks both rules is reported for its
            // type ID.
            if (const auto it = typeIDLine.find(record->mTypeID); it != typeIDLine.end()) {
                CsvReader::FailRow(sourceName, row,
                                   "the type ID " + std::to_string(record->mTypeID) + " (" + name +
                                       " level " + std::to_string(k + 1) + ") is already used on line " +
                                       std::to_string(it->second));
            }
            typeIDLine.emplace(record->mTypeID, row.mLineNumber);
            const CardTypeLevelPair pair = record->GetCardTypeLevelPair();
            // Each row starts at level 1, so a second row for a class collides here at k = 0. That
            // is why the per-class emplaces below never meet a key that is already taken.
            if (table->gCardTypeLevelToTypeIDMap.count(pair) != 0) {
                QVException::ASSERT(false,
                                    QVString::Format("Card {0}, Level {1} already exists!", {name, k + 1}));
                CsvReader::FailRow(sourceName, row,
                                   "the card " + pair.GetNameString() +
                                       " already exists (class listed on line " +
                                       std::to_string(classFirstLine) + ")");
            }
            // The raw pointer is taken before ownership moves into mRecords. The record itself
            // stays put on the heap when the vector grows, so the pointers in the maps remain
            // valid as long as the table does.
            const ClassicCardBaseInfo* stored = record.get();
            table->mRecords.push_back(std::move(record));
            table->gCardInfoDict.emplace(stored->mTypeID, stored);
            table->gCardTypeLevelToTypeIDMap.emplace(pair, stored);
            if (k == 0) {
                table->gCardTypeSpecificMap.emplace(cardType, stored);
                table->mTypeSpecificList.push_back(stored);
            }
            // With MaxLevel 1 the same pass is both the first and the last level, so this and the
            // block above both run.
            if (k == maxLevel - 1) {
                table->gCardMaxLevelMap.emplace(cardType, maxLevel);
            }
        }
    }

    // The face-down default card is found like any other card, by its type ID and by its class.
    const ClassicCardBaseInfo* defaultCard = ClassicCardBaseInfo::DEFAULT_CARD();
    // emplace keeps an existing entry, so without this check a row's record would silently take
    // the default card's place. Negative IDs can reach it through their levels: TypeID -3 with
    // MaxLevel 3 uses -3, -2 and -1.
    if (const auto it = typeIDLine.find(defaultCard->mTypeID); it != typeIDLine.end()) {
        throw QVException("Failed to load " + std::string(sourceName) + " line " +
                          std::to_string(it->second) + ": the type ID -1 belongs to the default card");
    }
    if (const auto it = classLine.find(defaultCard->mCardType); it != classLine.end()) {
        throw QVException("Failed to load " + std::string(sourceName) + " line " +
                          std::to_string(it->second) + ": the class DefaultCard belongs to the default card");
    }
    // The default card goes into these two maps only. It is therefore absent from GetAllCardInfo
    // and the level 1 list, and GetCardMaxLevel throws for it.
    table->gCardInfoDict.emplace(defaultCard->mTypeID, defaultCard);
    table->gCardTypeLevelToTypeIDMap.emplace(defaultCard->GetCardTypeLevelPair(), defaultCard);
    // Must stay last: anything thrown earlier destroys the unfinished table and leaves the
    // published one as it was.
    Slot().Publish(std::move(table));
}

ClassicCardInfoReader::ClassicCardInfoReader(IGameplayInstance* instance) : GameBaseObject(instance) {
    InitCategoryIconDict(instance);
}

ClassicCardInfoReader::~ClassicCardInfoReader() = default;

void ClassicCardInfoReader::Init() {
    InitCategoryIconDict(mBaseGame);
}

void ClassicCardInfoReader::InitCategoryIconDict(IGameplayInstance* instance) {
    // The factory is copied and called outside the lock. The mutex is not recursive, so a factory
    // that reached the hook setters while it was held would deadlock.
    CategoryIconFactory factory;
    {
        Hooks& hooks = GetHooks();
        std::lock_guard<std::mutex> lock(hooks.mLock);
        factory = hooks.mIconFactory;
    }
    if (!factory) {
        return;
    }
    for (const ClassicCardBaseInfo* placeholder : ClassicCardBaseInfo::CATEGORY_CARD_LIST()) {
        // Assignment through operator[] replaces an icon from an earlier call, so running this
        // again refreshes the icons instead of adding more.
        mCardCategoryIconDict[placeholder->mCategoryName] = factory(placeholder->mCategoryName, instance);
    }
}

std::optional<std::string> ClassicCardInfoReader::GetCardTypeFromName(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    // The prefix is added unconditionally, so this expects a bare table name such as "King"; a
    // full name would receive the prefix twice.
    const std::string fullName = std::string(CARD_NAMESPACE) + name;
    CardClassExistsHook exists;
    {
        Hooks& hooks = GetHooks();
        std::lock_guard<std::mutex> lock(hooks.mLock);
        exists = hooks.mExists;
    }
    // An installed hook has the final word, and the card table is not consulted.
    if (exists) {
        return exists(fullName) ? std::optional<std::string>(fullName) : std::nullopt;
    }
    // Until the card classes are registered, the classes of the card table (and the default card) are
    // the classes there are.
    if (fullName == ClassicCardBaseInfo::DEFAULT_CARD_CLASS ||
        GetTable().gCardTypeSpecificMap.count(fullName) != 0) {
        return fullName;
    }
    return std::nullopt;
}

const ClassicCardBaseInfo* ClassicCardInfoReader::GetCardInfo(int typeID) {
    const Table& table = GetTable();
    const auto it = table.gCardInfoDict.find(typeID);
    if (it == table.gCardInfoDict.end()) {
        QVException::ASSERT(false, "Invalid Card Type ID:" + std::to_string(typeID));
        return ClassicCardBaseInfo::DEFAULT_CARD();
    }
    return it->second;
}

// Accepts "King" as well as the full name, because the class is normalised before the lookup.
const ClassicCardBaseInfo* ClassicCardInfoReader::GetCardInfo(std::string_view cardClass, int level) {
    return GetCardInfo(CardTypeLevelPair(CardClassFullName(cardClass), level));
}

// The pair is used as given, so its class must already be the full name; a bare "King" does not
// match.
const ClassicCardBaseInfo* ClassicCardInfoReader::GetCardInfo(const CardTypeLevelPair& pair) {
    const Table& table = GetTable();
    const auto it = table.gCardTypeLevelToTypeIDMap.find(pair);
    if (it == table.gCardTypeLevelToTypeIDMap.end()) {
        QVException::ASSERT(false, "Invalid Card Type:" + CardClassShortName(pair.mCardType) +
                                       " Level:" + std::to_string(pair.mLevel));
        return ClassicCardBaseInfo::DEFAULT_CARD();
    }
    return it->second;
}

const ClassicCardBaseInfo* ClassicCardInfoReader::GetCardInfo(const nlohmann::ordered_json& json,
                                                              const std::string& typeKey,
                                                              const std::string& levelKey) {
    // With both keys absent the pair is DefaultCard at level 1, which the load registered, so the
    // lookup succeeds without logging an invalid card.
    const std::string typeName = QVDataReader::GetString(json, typeKey, "DefaultCard", false);
    const int level = QVDataReader::GetInt(json, levelKey, 1);
    return GetCardInfo(typeName, level);
}

int ClassicCardInfoReader::GetCardMaxLevel(const ClassicCardBaseInfo& record) {
    const Table& table = GetTable();
    const auto it = table.gCardMaxLevelMap.find(record.mCardType);
    if (it == table.gCardMaxLevelMap.end()) {
        throw QVException("The card class " + record.GetCardClassName() + " is not in " +
                          std::string(CARD_TABLE_PATH));
    }
    return it->second;
}

std::vector<const ClassicCardBaseInfo*> ClassicCardInfoReader::GetAllCardInfo() {
    std::vector<const ClassicCardBaseInfo*> result;
    for (const auto& record : GetTable().mRecords) {
        result.push_back(record.get());
    }
    return result;
}

std::vector<const ClassicCardBaseInfo*> ClassicCardInfoReader::GetTypeSpecificCardInfoList() {
    return GetTable().mTypeSpecificList;
}

std::string ClassicCardInfoReader::GetDisplayCardName(std::string_view cardClass) {
    return MessageReader::GetMessageEntity("STRING_" + CardClassShortName(cardClass)).mText;
}

std::string ClassicCardInfoReader::GetDisplayCardName(CategoryName category) {
    return MessageReader::GetMessageEntity("STRING_" + std::string(ToString(category))).mText;
}

// An unknown ID resolves to the default card, so the text looked up is that of
// "STRING_DefaultCard".
std::string ClassicCardInfoReader::GetDisplayCardName(int typeID) {
    return GetDisplayCardName(std::string_view(GetCardInfo(typeID)->mCardType));
}

// Passing an empty function removes the hook. Calls that already copied the old one finish with
// it.
void ClassicCardInfoReader::SetCardClassExistsHook(CardClassExistsHook hook) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mLock);
    hooks.mExists = std::move(hook);
}

void ClassicCardInfoReader::SetCategoryIconFactory(CategoryIconFactory factory) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mLock);
    hooks.mIconFactory = std::move(factory);
}

// Cannot fall back on the card table as GetCardTypeFromName does, because the load calls this
// while that table is still being built. Without a hook it therefore answers true.
bool ClassicCardInfoReader::CardClassExists(const std::string& fullClassName) {
    CardClassExistsHook exists;
    {
        Hooks& hooks = GetHooks();
        std::lock_guard<std::mutex> lock(hooks.mLock);
        exists = hooks.mExists;
    }
    return !exists || exists(fullClassName);
}

const ClassicCardInfoReader::Table& ClassicCardInfoReader::GetTable() {
    return Slot().Get();
}

} // namespace GameplayEngine
