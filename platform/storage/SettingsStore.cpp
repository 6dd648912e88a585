/*
 * Keeps typed settings in memory and stores them as a text file with one checksummed record per
 * line. Loading accepts each record on its own, so one damaged line does not cost the others; a
 * damaged file is moved aside and the readable values are written back. Saving builds a temporary
 * file and renames it over the store. Setters only change memory and mark the store dirty, so a
 * change reaches the disk on Save or in the destructor. Public methods take mMutex, while
 * LoadLocked and SaveLocked rely on their caller holding it.
 */
#include "platform/storage/SettingsStore.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/Log.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

// The first line must equal this text exactly. Changing it makes existing files count as
// unreadable, and their values are not loaded.
constexpr const char* HEADER = "PalaceSettings 1";

// The common reflected CRC-32, with its table built once on first use. The text "123456789" gives
// cbf43926. Stored files depend on this result, so a different variant would cause their records
// to be dropped.
std::uint32_t Crc32(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Tabs separate fields and newlines separate records, so neither may appear raw inside a key or
// value. The backslash is escaped too, so that a literal backslash followed by "t" does not read
// back as a tab.
std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A lone backslash at the end, or an unknown escape below, rejects the whole text, so the
        // record is dropped and not loaded with altered content.
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string Hex8(std::uint32_t v) {
    char buf[9];
    // The zero padding matters because the loader accepts only eight characters: 0x1f is written
    // as 0000001f. Checksums are compared as text, so the lower case matters as well.
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Floats are written with enough digits to read back the same value.
std::string FloatText(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

std::optional<std::int32_t> ParseInt(std::string_view s) {
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing characters and values outside 32 bits are refused, so "12x" and "2147483648" both
    // give nothing.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // strtof needs a terminated string, which a view into the middle of the file content does not
    // provide.
    std::string text(s);
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Empty fields are kept: a string record with an empty value still splits into three parts and
// loads as an empty string.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

fs::path FreeAsideName(const fs::path& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += ".bad-" + std::to_string(n);
        // Counting up to the first unused name keeps earlier damaged copies from being
        // overwritten.
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

} // namespace

SettingsStore::SettingsStore(fs::path file) : mFile(std::move(file)) {
    std::lock_guard lock(mMutex);
    mLastLoad = LoadLocked();
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(mMutex);
    // The last chance to write unsaved changes; a failure here is not reported to anyone.
    if (mDirty) SaveLocked(nullptr);
}

SettingsStore::LoadReport SettingsStore::LastLoad() const {
    std::lock_guard lock(mMutex);
    return mLastLoad;
}

SettingsStore::LoadReport SettingsStore::Reload() {
    std::lock_guard lock(mMutex);
    mLastLoad = LoadLocked();
    return mLastLoad;
}

SettingsStore::LoadReport SettingsStore::LoadLocked() {
    LoadReport report;
    // Memory is emptied before the file is read, so Reload() discards changes that were not saved.
    mValues.clear();
    mDirty = false;
    std::error_code ec;
    // A missing file is not damage: the store simply starts empty, and nothing is written.
    if (!fs::exists(mFile, ec)) return report;
    report.mFileFound = true;

    std::ifstream in(mFile, std::ios::binary);
    std::string content;
    if (in) {
        std::ostringstream buffer;
        buffer << in.rdbuf();
        content = buffer.str();
    }
    const bool readFailed = !in || in.bad();

    std::size_t pos = 0;
    // Hands out views into content without copying. A last line with no newline is still returned,
    // and its checksum then decides whether it is complete.
    auto nextLine = [&](std::string_view& line) {
        if (pos >= content.size()) return false;
        std::size_t end = content.find('\n', pos);
        const bool complete = end != std::string::npos;
        if (!complete) end = content.size();
        line = std::string_view(content).substr(pos, end - pos);
        pos = complete ? end + 1 : end;
        return true;
    };
    std::string_view line;
    const bool headerOk = !readFailed && nextLine(line) && line == HEADER;
    if (!headerOk) {
        report.mUnreadable = true;
    } else {
        while (nextLine(line)) {
            if (line.empty()) continue;
            // A record: kind, key, value, then the checksum of everything before the last tab.
            const std::size_t lastTab = line.rfind('\t');
            bool ok = false;
            // Escaped keys and values hold no raw tab, so the last tab is the one before the
            // checksum, which must be exactly eight characters long.
            if (lastTab != std::string_view::npos && line.size() - lastTab - 1 == 8) {
                const std::string_view body = line.substr(0, lastTab);
                if (Hex8(Crc32(body)) == line.substr(lastTab + 1)) {
                    auto parts = SplitTabs(body);
                    if (parts.size() == 3 && parts[0].size() == 1) {
                        auto key = Unescape(parts[1]);
                        auto raw = Unescape(parts[2]);
                        if (key && raw && !key->empty()) {
                            if (parts[0] == "s") {
                                // If a key appears twice, the later valid record wins, though both
                                // count as read.
                                mValues[*key] = *raw;
                                ok = true;
                            } else if (parts[0] == "i") {
                                if (auto v = ParseInt(*raw)) {
                                    mValues[*key] = *v;
                                    ok = true;
                                }
                            } else if (parts[0] == "f") {
                                if (auto v = ParseFloat(*raw)) {
                                    mValues[*key] = *v;
                                    ok = true;
                                }
                            }
                        }
                    }
                }
            }
            if (ok) {
                ++report.mRecordsRead;
            } else {
                ++report.mRecordsDropped;
            }
        }
    }

    if (report.mUnreadable || report.mRecordsDropped > 0) {
        // Keep the damaged file for a person to look at, and write what was readable back, so the
        // next start reads a whole file.
        const fs::path aside = FreeAsideName(mFile);
        fs::rename(mFile, aside, ec);
        if (!ec) {
            report.mKeptAside = aside;
            PlatformLog(LogLevel::Warning, "stored settings " + mFile.string() + " were damaged (" +
                                               std::to_string(report.mRecordsDropped) +
                                               " records dropped); the file was kept as " + aside.string());
        } else {
            PlatformLog(LogLevel::Warning, "stored settings " + mFile.string() +
                                               " were damaged and could not be kept aside: " + ec.message());
        }
        if (report.mUnreadable) mValues.clear();
        // Marked dirty before the write, so if this save fails, a later Save() or the destructor
        // tries again.
        mDirty = true;
        SaveLocked(nullptr);
    }
    return report;
}

bool SettingsStore::SaveLocked(std::string* error) {
    std::string text = std::string(HEADER) + "\n";
    for (const auto& [key, value] : mValues) {
        std::string body;
        if (const auto* s = std::get_if<std::string>(&value)) {
            body = "s\t" + Escape(key) + "\t" + Escape(*s);
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            body = "i\t" + Escape(key) + "\t" + std::to_string(*i);
        } else {
            body = "f\t" + Escape(key) + "\t" + FloatText(std::get<float>(value));
        }
        // The checksum covers the escaped body without the tab that follows it, which is the same
        // span the loader checks.
        text += body + "\t" + Hex8(Crc32(body)) + "\n";
    }

    std::error_code ec;
    // An error here is not examined, since a directory that is still missing makes the open below
    // fail with a message.
    if (mFile.has_parent_path()) fs::create_directories(mFile.parent_path(), ec);
    fs::path temp = mFile;
    // The temporary file sits beside the store, so the rename stays within one file system and can
    // replace the old file in one step.
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot write " + temp.string() + ": " + std::generic_category().message(errno);
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A write may accept only part of the data. If 4096 of 10000 bytes go through, the next
        // round starts at offset 4096.
        written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename makes it the store, or a crash could leave an
    // empty file under the real name.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Saved now because close may change errno before the message is built.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        if (error) *error = "cannot write " + temp.string() + ": " + std::generic_category().message(savedErrno);
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, mFile, ec);
    if (ec) {
        // The message is built before the removal below reuses ec.
        if (error) *error = "cannot replace " + mFile.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    // Cleared only once the new file is in place; the failure paths above leave the flag as it
    // was.
    mDirty = false;
    return true;
}

bool SettingsStore::Save(std::string* error, bool force) {
    std::lock_guard lock(mMutex);
    // With nothing changed this succeeds without touching the disk, unless force asks for a write.
    if (!mDirty && !force) return true;
    return SaveLocked(error);
}

bool SettingsStore::Dirty() const {
    std::lock_guard lock(mMutex);
    return mDirty;
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mMutex);
    return mValues.find(key) != mValues.end();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::string(fallback);
    // Values of other types are converted to text, so an integer 7 reads as "7". The stored type
    // does not change.
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return std::to_string(*i);
    return FloatText(std::get<float>(it->second));
}

std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t fallback) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) return fallback;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    if (const auto* s = std::get_if<std::string>(&it->second)) return ParseInt(*s).value_or(fallback);
    const float f = std::get<float>(it->second);
    // Only whole floats in range convert: 3.0 gives 3, while 3.5 gives the fallback. The upper
    // bound is strict because 2147483648 no longer fits, and casting an out-of-range float is
    // undefined.
    if (std::floor(f) == f && f >= -2147483648.0f && f < 2147483648.0f) return static_cast<std::int32_t>(f);
    return fallback;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) return fallback;
    if (const auto* f = std::get_if<float>(&it->second)) return *f;
    // Large integers can lose precision here: 16777217 reads as 16777216.
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return static_cast<float>(*i);
    return ParseFloat(std::get<std::string>(it->second)).value_or(fallback);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    // Empty keys are ignored because the loader would drop such a record and treat the file as
    // damaged.
    if (key.empty()) return;
    std::lock_guard lock(mMutex);
    mValues[std::string(key)] = std::string(value);
    mDirty = true;
}

void SettingsStore::SetInt(std::string_view key, std::int32_t value) {
    if (key.empty()) return;
    std::lock_guard lock(mMutex);
    mValues[std::string(key)] = value;
    mDirty = true;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    // Infinity and NaN are refused for the same reason: ParseFloat rejects them on the next load.
    if (key.empty() || !std::isfinite(value)) return;
    std::lock_guard lock(mMutex);
    mValues[std::string(key)] = value;
    mDirty = true;
}

void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    // Deleting an absent key leaves the dirty flag alone, so it causes no needless write.
    if (it == mValues.end()) return;
    mValues.erase(it);
    mDirty = true;
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(mMutex);
    if (mValues.empty()) return;
    mValues.clear();
    mDirty = true;
}

std::vector<std::string> SettingsStore::Keys() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> out;
    // Keys are copied out, so the list stays valid after the lock is released and the store
    // changes.
    for (const auto& [key, value] : mValues) out.push_back(key);
    return out;
}

} // namespace Platform
