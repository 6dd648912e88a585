#pragma once

// Stored settings: a per-user store of texts, integers and floats, kept in one file in the
// persistent data folder (like a phone's preference store). Keys are any non-empty text.
//
// The file is written whole to "<file>.tmp", flushed, and renamed over the old file, so a crash
// leaves either the old or the new file. Each record is one line carrying its own checksum:
//   PalaceSettings 1
//   s <key> <value> <crc>        (key and value escaped: \\ \t \n \r; crc: CRC-32 of the line's text
//   i <key> <value> <crc>         before the last tab, 8 hex digits)
//   f <key> <value> <crc>
// Reading keeps every record that is whole and whose checksum matches, so a file cut short or
// damaged in places loses only the damaged records. Whenever anything was dropped, or the file could
// not be read at all (no header, unreadable), the old file is first kept aside as
// "<file>.bad-<n>" (n counting up, never overwriting), so nothing readable is lost, and the store
// starts with what was readable (empty for an unreadable file).
//
// Changes stay in memory until Save(); the app saves at the end of each frame in which something
// changed and at exit. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {

class SettingsStore {
public:
    struct LoadReport {
        bool mFileFound = false;
        std::size_t mRecordsRead = 0;
        std::size_t mRecordsDropped = 0;       // damaged lines skipped
        bool mUnreadable = false;              // no usable header: the store started empty
        std::optional<std::filesystem::path> mKeptAside;
    };

    // Reads the file at once (a missing file is an empty store).
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();  // saves when dirty
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    static constexpr const char* DEFAULT_FILE_NAME = "StoredSettings.txt";

    const std::filesystem::path& File() const { return mFile; }
    LoadReport LastLoad() const;

    bool HasKey(std::string_view key) const;
    // Values of another kind convert where that is exact: an int read as float, a float or text
    // read as int when it holds an integer; otherwise the default comes back.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    std::vector<std::string> Keys() const;

    bool Dirty() const;
    // Writes the file when dirty (or when forced). False, with the reason, when writing failed;
    // the store stays dirty then.
    bool Save(std::string* error = nullptr, bool force = false);
    // Reads the file again, dropping unsaved changes.
    LoadReport Reload();

private:
    using Value = std::variant<std::string, std::int32_t, float>;
    LoadReport LoadLocked();
    bool SaveLocked(std::string* error);

    std::filesystem::path mFile;
    mutable std::mutex mMutex;
    std::map<std::string, Value, std::less<>> mValues;
    bool mDirty = false;
    LoadReport mLastLoad;
};

} // namespace Platform
