#pragma once

#include "engine/foundation/CsvReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace GameplayEngine {

// Key to value, each value typed as the table reader typed its cell.
using SettingsDict = std::unordered_map<std::string, CsvValue>;

// The process-wide key/value settings. The main table comes from csv/Settings.csv with the rows of
// LocalSettings.csv laid over it; the extra table (a guide battle's ExtraSettings.csv) is looked up first.
// Every read names its own default, which applies when neither table has the key, so a key read before
// any table is loaded yields the caller's default.
//
// Tables are built whole and then published, so readers on other threads see either the old or the new
// table and never a half-built one.
class SettingsReader {
public:
    // Builds a new main table from the main text (its first row is a header) and the local text (no
    // header; rows whose key begins with "//" are comments). The extra table stays as it is. A key that
    // occurs twice in the main text, or a row with fewer than two cells, fails the load.
    static void InitStringResources(std::string_view settingCSV, std::optional<std::string_view> localCSV,
                                    std::string_view settingSource = "csv/Settings.csv",
                                    std::string_view localSource = "LocalSettings.csv");

    // Merges the rows of a text into a table: no header, "//" comment rows skipped, a later row wins.
    // Nothing happens when there is no text.
    static void UpdateSettingsDict(SettingsDict& table, std::optional<std::string_view> text,
                                   std::string_view sourceName);

    // Merges a text into the extra table. A key that occurs twice in the text fails the load with its
    // source and line, and nothing is added.
    static void AddExtraSettings(std::optional<std::string_view> text,
                                 std::string_view sourceName = "ExtraSettings.csv");
    // Empties the extra table.
    static void CleanExtraSettings();

    // The table to read a key from: the extra table when it holds the key, else the main table when it
    // does, else none.
    static const SettingsDict* GetTargetDict(const std::string& key);

    // Typed reads. A stored value that cannot be converted raises a QVException
    // "Error with Setting {0} {1}: {2}!" (key, stored value, reason).
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static int GetInt(const std::string& key, int defaultValue);
    static bool GetBool(const std::string& key, bool defaultValue);

    // The current tables (for diagnostics and tests).
    static const SettingsDict& GetSettingsDict();
    static const SettingsDict& GetExtraSettingsDict();

    // Empties both tables, as at process start. Tests use it to start from a known state.
    static void ResetAll();
};

} // namespace GameplayEngine
