/*
 * Parses the scene table from CSV text into records that are looked up by type ID or name ID. A
 * load checks each row, resolves its skill IDs through the skill table, which must therefore be
 * loaded first, and publishes the finished table through one shared slot. Lookups read whichever
 * table the slot holds, so before a load they find nothing and assert.
 */
#include "engine/foundation/SceneInfoReader.h"

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

#include <mutex>

namespace GameplayEngine {

namespace {

StaticTableSlot<SceneInfoReader::Table>& Slot() {
    static StaticTableSlot<SceneInfoReader::Table> slot;
    return slot;
}

// Serialises loading and resetting only; the lookups do not take it.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

constexpr std::size_t Col(SceneInfoColumn column) {
    return static_cast<std::size_t>(column);
}

} // namespace

std::string SceneBaseInfo::GetDisplayCardName() const {
    return MessageReader::GetMessageEntity("STRING_" + mSceneNameID).mText;
}

void SceneInfoReader::InitStaticSceneInfo(std::string_view infoCSV, std::string_view sourceName) {
    std::lock_guard<std::mutex> lock(WriteLock());
    // Tested under the lock, so of two threads loading at once the second sees the first one's
    // table and leaves.
    if (Slot().Get().gIsInited) {
        QVLogger::Debug("SceneInfoReader has already inited", QVLogger::DEFAULT_CHANNEL);
        return;
    }
    // Filled out of readers' sight: a row that fails throws before Publish, and the half-built
    // table is dropped while the slot keeps what it had.
    auto table = std::make_unique<Table>();
    // These two maps serve only the duplicate checks, giving the line where an ID first stood.
    std::unordered_map<int, int> typeIDLine;
    std::unordered_map<std::string, int> nameLine;
    const std::vector<CsvRow> rows = CsvReader::ReadRows(infoCSV, sourceName);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // HP is column 3, so a row needs four cells; a scene without skills may end there.
        CsvReader::RequireCells(sourceName, row, Col(SceneInfoColumn::HP) + 1);
        auto info = std::make_unique<SceneBaseInfo>();
        info->mTypeID = CsvReader::GetInt(sourceName, row, Col(SceneInfoColumn::TypeID), "TypeID");
        info->mSceneNameID = CsvReader::GetName(sourceName, row, Col(SceneInfoColumn::NameID), "NameID");
        if (info->mSceneNameID.empty()) {
            CsvReader::FailRow(sourceName, row, "the scene name ID is empty");
        }
        info->mRarity = ParseRarity(row[Col(SceneInfoColumn::Rarity)].GetRawText());
        info->mHP = CsvReader::GetInt(sourceName, row, Col(SceneInfoColumn::HP), "HP");
        // Runs to the end of the row, not to Skill4, so extra columns count as skills. Empty cells
        // are skipped, so a gap between two skills leaves no null in the list.
        for (std::size_t c = Col(SceneInfoColumn::Skill1); c < row.Size(); ++c) {
            const CsvValue& cell = row[c];
            if (cell.IsEmpty()) {
                continue;
            }
            const ClassicSkillInfo* skill = ClassicSkillInfoReader::FindSkillInfo(cell.GetRawText());
            if (skill == nullptr) {
                QVException::ASSERT(false, "Invalid scene skill " + cell.GetRawText() + " of scene " +
                                               info->mSceneNameID);
                CsvReader::FailRow(sourceName, row,
                                   "the skill ID " + cell.GetRawText() + " is not in the skill table");
            }
            info->mSkillList.push_back(skill);
        }
        if (const auto it = typeIDLine.find(info->mTypeID); it != typeIDLine.end()) {
            CsvReader::FailRow(sourceName, row,
                               "the type ID " + std::to_string(info->mTypeID) +
                                   " occurs twice (first on line " + std::to_string(it->second) + ")");
        }
        if (const auto it = nameLine.find(info->mSceneNameID); it != nameLine.end()) {
            CsvReader::FailRow(sourceName, row,
                               "the name ID " + info->mSceneNameID + " occurs twice (first on line " +
                                   std::to_string(it->second) + ")");
        }
        typeIDLine.emplace(info->mTypeID, row.mLineNumber);
        nameLine.emplace(info->mSceneNameID, row.mLineNumber);
        // The maps borrow the record that mRecords owns. Moving the unique_ptr afterwards does not
        // move the record itself, so these pointers stay good, but they must be taken before the
        // move.
        table->gSceneInfoTypeIDSet.emplace(info->mTypeID, info.get());
        table->gSceneInfoNameHashSet.emplace(info->mSceneNameID, info.get());
        table->mRecords.push_back(std::move(info));
    }
    // Set before Publish, which gives the table away; without it a second load would not be
    // refused.
    table->gIsInited = true;
    Slot().Publish(std::move(table));
}

const SceneBaseInfo* SceneInfoReader::GetSceneInfoFromNameID(const std::string& nameID) {
    const Table& table = Slot().Get();
    const auto it = table.gSceneInfoNameHashSet.find(nameID);
    if (it == table.gSceneInfoNameHashSet.end()) {
        QVException::ASSERT(false, "Invalid Scene name:" + nameID);
        return nullptr;
    }
    return it->second;
}

const SceneBaseInfo* SceneInfoReader::GetSceneInfoFromTypeID(int typeID) {
    const Table& table = Slot().Get();
    const auto it = table.gSceneInfoTypeIDSet.find(typeID);
    if (it == table.gSceneInfoTypeIDSet.end()) {
        QVException::ASSERT(false, "Invalid Scene Type ID:" + std::to_string(typeID));
        return nullptr;
    }
    return it->second;
}

bool SceneInfoReader::IsInited() {
    return Slot().Get().gIsInited;
}

std::vector<const SceneBaseInfo*> SceneInfoReader::GetAllSceneInfo() {
    std::vector<const SceneBaseInfo*> result;
    for (const auto& record : Slot().Get().mRecords) {
        result.push_back(record.get());
    }
    return result;
}

void SceneInfoReader::ResetStaticSceneInfo() {
    std::lock_guard<std::mutex> lock(WriteLock());
    // The empty table has gIsInited false, which is what lets the next load through.
    Slot().Publish(std::make_unique<Table>());
}

} // namespace GameplayEngine
