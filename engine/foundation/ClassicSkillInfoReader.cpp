/*
 * Turns the skill CSV into a table of records, publishes that table through one process-wide slot,
 * and creates skill objects from it. Loading runs under a lock and a loaded flag, and a new table
 * reaches the slot once every row has passed its checks. The lookups read whatever table the slot
 * holds and do not start a load themselves, so a load has to come first. The hooks sit apart under
 * their own mutex and are copied out before they are called.
 */
#include "engine/foundation/ClassicSkillInfoReader.h"

#include "engine/foundation/CsvReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"

#include <atomic>

namespace GameplayEngine {

namespace {

StaticTableSlot<ClassicSkillInfoReader::Table>& Slot() {
    static StaticTableSlot<ClassicSkillInfoReader::Table> slot;
    return slot;
}

// skillReaderLock: around loading, so that instances constructed on several threads at once load the
// table once.
std::mutex& SkillReaderLock() {
    static std::mutex lock;
    return lock;
}

// Tells whether the file load has completed, not whether the slot holds a table: LoadFromText
// called directly publishes without setting it, so the next InitClassicSkillInfo() still reads the
// file and replaces that table.
std::atomic<bool> gIsInited{false};

struct Hooks {
    std::mutex mLock;
    ClassicSkillInfoReader::SkillClassExistsHook mExists;
    ClassicSkillInfoReader::SkillClassDerivesHook mDerives;
    ClassicSkillInfoReader::SkillObjectFactory mFactory;
};

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

} // namespace

// Cuts after the last dot: in "GameplayEngine.Cards.Foo" that dot is at index 20, so the result is
// "Foo". A type without a dot comes back whole.
std::string ClassicSkillInfo::GetTypeName() const {
    const auto dot = mType.rfind('.');
    return dot == std::string::npos ? mType : mType.substr(dot + 1);
}

void ClassicSkillInfoReader::InitClassicSkillInfo() {
    // Held through the whole load, so a second caller waits here and then finds the flag set
    // instead of parsing again.
    std::lock_guard<std::mutex> lock(SkillReaderLock());
    if (gIsInited.load(std::memory_order_acquire)) {
        return;
    }
    const std::string path(SKILL_TABLE_PATH);
    const std::string text = ClientServices::LoadRequiredTextFile(path);
    LoadFromText(text, path);
    // Set last: if reading or parsing throws, the flag stays false and the next call tries again.
    gIsInited.store(true, std::memory_order_release);
}

void ClassicSkillInfoReader::LoadFromText(std::string_view infoCSV, std::string_view sourceName) {
    auto table = std::make_unique<Table>();
    std::unordered_map<std::string, int> firstLine;
    const std::vector<CsvRow> rows = CsvReader::ReadRows(infoCSV, sourceName);
    // Starts at 1 because row 0 holds the column headings.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        // Six cells are required up front, which keeps the direct row[...] accesses below in
        // range.
        CsvReader::RequireCells(sourceName, row, DESCRIPTION_COLUMN + 1);
        auto info = std::make_unique<ClassicSkillInfo>();
        info->mPropertyID = CsvReader::GetStrictText(sourceName, row, SKILL_COLUMN, "SKILL");
        if (info->mPropertyID.empty()) {
            CsvReader::FailRow(sourceName, row, "the skill ID is empty");
        }
        const std::string typeName = CsvReader::GetName(sourceName, row, TYPE_COLUMN, "TYPE");
        info->mType = std::string(SKILL_NAMESPACE) + typeName;
        // The empty name needs its own test, since without a hook SkillClassExists accepts every
        // name, even the bare namespace prefix.
        if (typeName.empty() || !SkillClassExists(info->mType)) {
            CsvReader::FailRow(sourceName, row, "the skill class \"" + typeName + "\" does not exist");
        }
        info->mAttributesInfo = row[ATTRIBUTES_COLUMN].GetRawText();
        info->mBaseScore = CsvReader::GetInt(sourceName, row, SCORE_COLUMN, "SCORE");
        info->mName = row[NAME_COLUMN].GetRawText();
        info->mDescription = row[DESCRIPTION_COLUMN].GetRawText();

        const auto [it, added] = firstLine.emplace(info->mPropertyID, row.mLineNumber);
        if (!added) {
            CsvReader::FailRow(sourceName, row,
                               "the skill ID " + info->mPropertyID + " occurs twice (first on line " +
                                   std::to_string(it->second) + ")");
        }
        // The raw pointer must be taken before the move below empties info. It stays valid when
        // mRecords grows, because the records live on the heap and the vector moves just their
        // owners.
        table->gClassicSkillInfoDict.emplace(info->mPropertyID, info.get());
        table->mRecords.push_back(std::move(info));
    }
    // Reached when no row has failed; an exception earlier destroys the local table and leaves the
    // slot untouched.
    Slot().Publish(std::move(table));
}

SkillObjectDict ClassicSkillInfoReader::InitClassicSkillInfo(IGameplayInstance* instance) {
    InitClassicSkillInfo();
    SkillObjectFactory factory;
    {
        Hooks& hooks = GetHooks();
        // Copied under the lock and called after it is released, so a factory that itself uses a
        // hook function does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(hooks.mLock);
        factory = hooks.mFactory;
    }
    SkillObjectDict skills;
    if (!factory) {
        return skills;
    }
    for (const auto& record : Slot().Get().mRecords) {
        if (skills.count(record->mPropertyID) != 0) {
            continue;
        }
        std::shared_ptr<Cards::SkillBase> skill = factory(*record, instance);
        // One null result abandons the whole set: the exception drops the map with the skills
        // built so far, so a caller never gets a partial one.
        if (!skill) {
            throw QVException("Cannot create the skill " + record->mPropertyID + " of class " +
                              record->mType);
        }
        skills.emplace(record->mPropertyID, std::move(skill));
    }
    return skills;
}

const ClassicSkillInfo& ClassicSkillInfoReader::GetSkillInfo(const std::string& skillID) {
    const ClassicSkillInfo* info = FindSkillInfo(skillID);
    if (info == nullptr) {
        throw QVException("The skill ID " + skillID + " is not in " + std::string(SKILL_TABLE_PATH));
    }
    return *info;
}

const ClassicSkillInfo* ClassicSkillInfoReader::FindSkillInfo(const std::string& skillID) {
    const Table& table = Slot().Get();
    const auto it = table.gClassicSkillInfoDict.find(skillID);
    return it == table.gClassicSkillInfoDict.end() ? nullptr : it->second;
}

std::vector<const ClassicSkillInfo*> ClassicSkillInfoReader::GetAllSkillInfo() {
    std::vector<const ClassicSkillInfo*> result;
    for (const auto& record : Slot().Get().mRecords) {
        result.push_back(record.get());
    }
    return result;
}

void ClassicSkillInfoReader::ResetSkillInfo() {
    // Waits for a running load to finish; otherwise that load's closing store could set the flag
    // again and undo the reset. The published table stays readable until the next load replaces
    // it.
    std::lock_guard<std::mutex> lock(SkillReaderLock());
    gIsInited.store(false, std::memory_order_release);
}

bool ClassicSkillInfoReader::IsInited() {
    return gIsInited.load(std::memory_order_acquire);
}

void ClassicSkillInfoReader::SetSkillClassExistsHook(SkillClassExistsHook hook) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mLock);
    hooks.mExists = std::move(hook);
}

void ClassicSkillInfoReader::SetSkillClassDerivesHook(SkillClassDerivesHook hook) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mLock);
    hooks.mDerives = std::move(hook);
}

void ClassicSkillInfoReader::SetSkillObjectFactory(SkillObjectFactory factory) {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mLock);
    hooks.mFactory = std::move(factory);
}

bool ClassicSkillInfoReader::SkillClassExists(const std::string& fullClassName) {
    SkillClassExistsHook exists;
    {
        Hooks& hooks = GetHooks();
        std::lock_guard<std::mutex> lock(hooks.mLock);
        exists = hooks.mExists;
    }
    return !exists || exists(fullClassName);
}

bool ClassicSkillInfoReader::IsSkillClassOrSubclassOf(const std::string& derived, const std::string& base) {
    SkillClassDerivesHook derives;
    {
        Hooks& hooks = GetHooks();
        std::lock_guard<std::mutex> lock(hooks.mLock);
        derives = hooks.mDerives;
    }
    // Equal names match without asking the hook, so a class counts as its own base even when the
    // hook does not know it.
    return derived == base || (derives && derives(derived, base));
}

} // namespace GameplayEngine
