/*
 * Settings live in two tables, each in its own slot: a main one that is replaced whole on load and
 * an extra one that grows with each merge. Writers hold one lock while they build a new table and
 * publish it through its slot; readers only call Get on the slots. A typed read asks GetTargetDict
 * which table has the key, extra before main, and converts the value stored there, or returns the
 * caller's default when neither has it.
 */
#include "engine/foundation/SettingsReader.h"

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"

#include <memory>
#include <mutex>

namespace GameplayEngine {

namespace {

// The slot is created on the first call, so code that runs during static initialisation can use it
// whatever the order of the files.
StaticTableSlot<SettingsDict>& MainSlot() {
    static StaticTableSlot<SettingsDict> slot;
    return slot;
}

StaticTableSlot<SettingsDict>& ExtraSlot() {
    static StaticTableSlot<SettingsDict> slot;
    return slot;
}

// Serialises the writers; readers never take it.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

bool IsCommentKey(const CsvRow& row) {
    return row.Size() >= 1 && row[0].GetRawText().starts_with("//");
}

// Being marked noreturn lets GetInt and GetBool end in a catch block without a return statement.
[[noreturn]] void ThrowConversion(const std::string& key, const CsvValue& value,
                                  const CsvConversionError& error) {
    throw QVException(
        QVString::Format("Error with Setting {0} {1}: {2}!", {key, value.ToString(), error.what()}));
}

} // namespace

void SettingsReader::InitStringResources(std::string_view settingCSV,
                                         std::optional<std::string_view> localCSV,
                                         std::string_view settingSource, std::string_view localSource) {
    // Held from before the parse until the publish, so two loads cannot overlap and the one that
    // took the lock last wins.
    std::lock_guard<std::mutex> lock(WriteLock());
    auto table = std::make_unique<SettingsDict>();
    std::unordered_map<std::string, int> firstLine;
    const std::vector<CsvRow> rows = CsvReader::ReadRows(settingCSV, settingSource);
    // The first row of the shipped table is its header, never a setting.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        if (row.Size() < 2) {
            CsvReader::FailRow(settingSource, row, "a setting row needs a key and a value");
        }
        const std::string& key = row[0].GetRawText();
        const auto [it, added] = firstLine.emplace(key, row.mLineNumber);
        if (!added) {
            CsvReader::FailRow(settingSource, row,
                               "the key " + key + " occurs twice (first on line " +
                                   std::to_string(it->second) + ")");
        }
        table->emplace(key, row[1]);
    }
    // Overrides go in before the publish, so no reader sees shipped values without them. If either
    // text fails to load, the exception drops the unfinished table and the published one stays.
    UpdateSettingsDict(*table, localCSV, localSource);
    MainSlot().Publish(std::move(table));
}

void SettingsReader::UpdateSettingsDict(SettingsDict& table, std::optional<std::string_view> text,
                                        std::string_view sourceName) {
    if (!text.has_value()) {
        return;
    }
    // Override files have no header: every row counts, in order, so a later row wins.
    for (const CsvRow& row : CsvReader::ReadRows(*text, sourceName)) {
        // Tested before the cell count, so a comment row with a single cell is skipped and does
        // not fail the load.
        if (IsCommentKey(row)) {
            continue;
        }
        if (row.Size() < 2) {
            CsvReader::FailRow(sourceName, row, "a setting row needs a key and a value");
        }
        // Assigning over an existing key is what lets a local row replace a shipped one; emplace
        // would keep the old value.
        table.insert_or_assign(row[0].GetRawText(), row[1]);
    }
}

void SettingsReader::AddExtraSettings(std::optional<std::string_view> text, std::string_view sourceName) {
    // A key given twice in one extra file is a slip in a hand-written test-bed or guide folder (which row
    // did its author mean?), so it is refused before anything is added.
    if (text.has_value()) {
        std::unordered_map<std::string, int> firstLine;
        for (const CsvRow& row : CsvReader::ReadRows(*text, sourceName)) {
            // A row without cells has no key to compare, so it is passed over here; the merge
            // below then rejects it for having fewer than two cells.
            if (IsCommentKey(row) || row.Size() < 1) {
                continue;
            }
            const auto [it, added] = firstLine.emplace(row[0].GetRawText(), row.mLineNumber);
            if (!added) {
                CsvReader::FailRow(sourceName, row,
                                   "the key " + row[0].GetRawText() + " occurs twice (first on line " +
                                       std::to_string(it->second) + ")");
            }
        }
    }
    std::lock_guard<std::mutex> lock(WriteLock());
    // Starts from a copy, so settings from earlier calls are kept and the published table is never
    // edited in place. The copy must be made under the lock, or a merge running at the same time
    // could be lost. Without a text, the same contents are published again.
    auto table = std::make_unique<SettingsDict>(ExtraSlot().Get());
    UpdateSettingsDict(*table, text, sourceName);
    ExtraSlot().Publish(std::move(table));
}

void SettingsReader::CleanExtraSettings() {
    std::lock_guard<std::mutex> lock(WriteLock());
    ExtraSlot().Publish(std::make_unique<SettingsDict>());
}

const SettingsDict* SettingsReader::GetTargetDict(const std::string& key) {
    const SettingsDict& extra = ExtraSlot().Get();
    if (extra.count(key) != 0) {
        return &extra;
    }
    const SettingsDict& main = MainSlot().Get();
    if (main.count(key) != 0) {
        return &main;
    }
    return nullptr;
}

std::string SettingsReader::GetString(const std::string& key, const std::string& defaultValue) {
    const SettingsDict* dict = GetTargetDict(key);
    if (dict == nullptr) {
        return defaultValue;
    }
    // at() finds the key because GetTargetDict has just seen it in this same table, and a
    // published table is not changed afterwards.
    return dict->at(key).ToString();
}

int SettingsReader::GetInt(const std::string& key, int defaultValue) {
    const SettingsDict* dict = GetTargetDict(key);
    if (dict == nullptr) {
        return defaultValue;
    }
    const CsvValue& value = dict->at(key);
    // Only a conversion error is rethrown with the key and the stored text; other exceptions pass
    // through as they are.
    try {
        return value.ToInt32();
    } catch (const CsvConversionError& error) {
        ThrowConversion(key, value, error);
    }
}

bool SettingsReader::GetBool(const std::string& key, bool defaultValue) {
    const SettingsDict* dict = GetTargetDict(key);
    if (dict == nullptr) {
        return defaultValue;
    }
    const CsvValue& value = dict->at(key);
    try {
        return value.ToBool();
    } catch (const CsvConversionError& error) {
        ThrowConversion(key, value, error);
    }
}

const SettingsDict& SettingsReader::GetSettingsDict() {
    return MainSlot().Get();
}

const SettingsDict& SettingsReader::GetExtraSettingsDict() {
    return ExtraSlot().Get();
}

void SettingsReader::ResetAll() {
    // One lock covers both publishes, so no other writer gets in between them; a reader, which
    // takes no lock, can still see one table emptied before the other.
    std::lock_guard<std::mutex> lock(WriteLock());
    MainSlot().Publish(std::make_unique<SettingsDict>());
    ExtraSlot().Publish(std::make_unique<SettingsDict>());
}

} // namespace GameplayEngine
