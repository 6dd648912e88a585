/*
 * Loads the in-match text table from CSV text and answers lookups by key. A load builds a whole
 * new table on the side and hands it to a shared slot as its last step; the lookups read the table
 * the slot holds and do not take the lock that loads take. An absent key is not an error for the
 * lookups: the result tells the caller, in a form that differs between them.
 */
#include "engine/foundation/MessageReader.h"

#include "engine/foundation/CsvReader.h"

#include <memory>
#include <mutex>

namespace GameplayEngine {

namespace {

StaticTableSlot<MessageReader::Table>& Slot() {
    static StaticTableSlot<MessageReader::Table> slot;
    return slot;
}

// Held for a whole load, so two loads at once run one after the other and the last to get the lock
// publishes last.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

MessageType MessageReader::ParseMessageType(std::string_view text) {
    if (text == "PHASE") {
        return MessageType::PHASE;
    }
    if (text == "UNREPEATABLE") {
        return MessageType::UNREPEATABLE;
    }
    return MessageType::NORMAL;
}

void MessageReader::InitStringResources(std::string_view infoCSV, std::string_view sourceName) {
    std::lock_guard<std::mutex> lock(WriteLock());
    auto table = std::make_unique<Table>();
    std::unordered_map<std::string, int> firstLine;
    const std::vector<CsvRow> rows = CsvReader::ReadRows(infoCSV, sourceName);
    // Row 0 is the header. With no rows after it the loop does nothing and an empty table is
    // published.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        CsvReader::RequireCells(sourceName, row, 3);
        std::string key = CsvReader::GetStrictText(sourceName, row, 0, "key");
        MessageEntity entity;
        entity.mText = CsvReader::GetStrictText(sourceName, row, 1, "text");
        entity.mType = ParseMessageType(CsvReader::GetStrictText(sourceName, row, 2, "type"));
        // emplace leaves an existing entry alone, so for a repeated key it->second is still the
        // line of its first row. The key is copied here because it is moved into the table below.
        const auto [it, added] = firstLine.emplace(key, row.mLineNumber);
        if (!added) {
            CsvReader::FailRow(sourceName, row,
                               "the key " + key + " occurs twice (first on line " +
                                   std::to_string(it->second) + ")");
        }
        table->emplace(std::move(key), std::move(entity));
    }
    Slot().Publish(std::move(table));
}

MessageEntity MessageReader::GetMessageEntity(const std::string& key) {
    const Table& table = Slot().Get();
    const auto it = table.find(key);
    if (it == table.end()) {
        return MessageEntity{"Invalid_" + key, MessageType::NORMAL};
    }
    return it->second;
}

std::string MessageReader::GetString(const std::string& key) {
    const Table& table = Slot().Get();
    const auto it = table.find(key);
    return it == table.end() ? key : it->second.mText;
}

std::string MessageReader::GetString(const std::string& key, const QVArgList& arguments) {
    const Table& table = Slot().Get();
    const auto it = table.find(key);
    if (it == table.end()) {
        return std::string();
    }
    return QVString::Format(it->second.mText, arguments);
}

// Tells an absent key from one whose text equals the key, which the one-argument GetString cannot.
bool MessageReader::HasKey(const std::string& key) {
    return Slot().Get().count(key) != 0;
}

const MessageReader::Table& MessageReader::GetTable() {
    return Slot().Get();
}

} // namespace GameplayEngine
