/*
 * Collects what the program asks about the machine it runs on. The constructor settles the data
 * folder first and then the language, so both stay fixed for the life of the object. The device id
 * is worked out on the first call of DeviceId, which reads or writes a file in that folder and
 * keeps the result in mDeviceId. The operating system texts are not stored: each call asks uname
 * again, and the joined text also reads /etc/os-release. Failures end in a fallback value or a
 * logged warning, not in an error for the caller.
 */
#include "platform/device/DeviceInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <sys/utsname.h>

#include "platform/core/Log.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A variable set to the empty text counts as unset, so callers move on to their next choice.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// Upper-case digits fail as well: a stored id has to look exactly like one DeviceId writes.
bool IsDeviceId(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// When the file is missing, the first getline fails and the result is empty, which OperatingSystem
// takes as "leave the brackets out".
std::string PrettyDistribution() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            // The size test keeps a lone quote away from the subtraction. "Debian" in quotes has 8
            // characters, so 6 are kept from index 1.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

} // namespace

fs::path DeviceInfo::DefaultPersistentDataFolder() {
    if (const char* p = Env("PALACE_PERSISTENT_DIR")) return fs::path(p);
    if (const char* x = Env("XDG_DATA_HOME")) return fs::path(x) / "PalaceCourt";
    if (const char* h = Env("HOME")) return fs::path(h) / ".local" / "share" / "PalaceCourt";
    return fs::path("PalaceCourtData");
}

DeviceInfo::DeviceInfo(Options options) {
    mPersistentFolder = options.mPersistentDataFolder ? *options.mPersistentDataFolder : DefaultPersistentDataFolder();
    std::error_code ec;
    // With the error_code form a failure does not throw. The path is kept even then, and a folder
    // that already exists is no error.
    fs::create_directories(mPersistentFolder, ec);
    if (ec) {
        PlatformLog(LogLevel::Warning,
                    "cannot create the persistent data folder " + mPersistentFolder.string() + ": " + ec.message());
    }

    std::string locale;
    if (options.mLanguageOverride && !options.mLanguageOverride->empty()) {
        locale = *options.mLanguageOverride;
    } else {
        // The first variable with a value wins. With none set, locale stays empty and ParseLocale
        // answers English.
        for (const char* name : {"PALACE_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (const char* v = Env(name)) {
                locale = v;
                break;
            }
        }
    }
    auto [tag, language] = ParseLocale(locale);
    mLanguageTag = tag;
    mLanguage = language;
}

// Works on a lower-case copy, so case does not matter. "zh_TW.UTF-8" becomes "zh-tw", splits into
// "zh" and "tw", and gives "zh-Hant"; "fr_CA" gives "fr" with Other.
std::pair<std::string, DeviceLanguage> DeviceInfo::ParseLocale(std::string_view locale) {
    // "zh_TW.UTF-8@euro" -> "zh_TW"; '-' and '_' both separate the region.
    std::string s(locale);
    s = s.substr(0, s.find_first_of(".@"));
    std::replace(s.begin(), s.end(), '_', '-');
    const std::string lower = Lower(s);
    if (lower.empty() || lower == "c" || lower == "posix") return {"en", DeviceLanguage::English};
    const std::string language = lower.substr(0, lower.find('-'));
    // Without a region, language is the whole text and substr(size + 1) would throw, hence the
    // size test.
    const std::string rest = lower.size() > language.size() ? lower.substr(language.size() + 1) : std::string();
    if (language == "en") return {"en", DeviceLanguage::English};
    if (language == "zh") {
        // Traditional characters: Taiwan, Hong Kong, Macau, or the script named outright.
        const bool traditional = rest.find("hant") != std::string::npos || rest == "tw" || rest == "hk" ||
                                 rest == "mo" || rest.rfind("tw", 0) == 0 || rest.rfind("hk", 0) == 0 ||
                                 rest.rfind("mo", 0) == 0;
        if (traditional) return {"zh-Hant", DeviceLanguage::ChineseTraditional};
        return {"zh-Hans", DeviceLanguage::ChineseSimplified};
    }
    // Text that cannot be a language code, such as "12", becomes "und", the standard tag for an
    // undetermined language.
    const bool plain = !language.empty() && language.size() <= 8 &&
                       std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return {plain ? language : std::string("und"), DeviceLanguage::Other};
}

std::string DeviceInfo::LanguageName() const {
    switch (mLanguage) {
    case DeviceLanguage::English: return "English";
    case DeviceLanguage::ChineseSimplified: return "ChineseSimplified";
    case DeviceLanguage::ChineseTraditional: return "ChineseTraditional";
    case DeviceLanguage::Other: break;
    }
    return "Other";
}

std::string DeviceInfo::OperatingSystemName() const {
    struct utsname u {};
    if (uname(&u) == 0) return u.sysname;
    return "Unknown";
}

std::string DeviceInfo::OperatingSystemVersion() const {
    struct utsname u {};
    if (uname(&u) == 0) return u.release;
    // Empty rather than "Unknown", so that OperatingSystem leaves out both the version and its
    // space.
    return "";
}

std::string DeviceInfo::OperatingSystem() const {
    std::string out = OperatingSystemName();
    const std::string version = OperatingSystemVersion();
    if (!version.empty()) out += " " + version;
    const std::string distribution = PrettyDistribution();
    if (!distribution.empty()) out += " (" + distribution + ")";
    return out;
}

std::string DeviceInfo::DeviceModel() const { return "Desktop"; }

std::string DeviceInfo::DeviceId() {
    // The order is cached id, stored id, new id. Later calls return here without touching the
    // disk.
    if (mDeviceId) return *mDeviceId;
    const fs::path file = mPersistentFolder / "device-id";
    {
        std::ifstream in(file);
        std::string id;
        // getline drops the newline, so a good file leaves exactly 32 characters to check.
        if (in && std::getline(in, id) && IsDeviceId(id)) {
            mDeviceId = id;
            return id;
        }
    }
    std::random_device device;
    std::ostringstream hex;
    static const char* const DIGITS = "0123456789abcdef";
    // Each draw gives its low four bits, one digit; 32 digits make 128 random bits.
    for (int i = 0; i < 32; ++i) hex << DIGITS[device() & 0xFu];
    mDeviceId = hex.str();
    // Written via a temporary file, so that a crash never leaves half an id.
    fs::path temp = file;
    temp += ".tmp";
    {
        // The inner block closes the stream, which flushes it, before the rename puts the file in
        // place.
        std::ofstream out(temp, std::ios::trunc);
        out << *mDeviceId << "\n";
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    // The new id stays in mDeviceId, so this object keeps giving the same one even when storing
    // failed.
    if (ec) PlatformLog(LogLevel::Warning, "cannot store the device id in " + file.string() + ": " + ec.message());
    return *mDeviceId;
}

} // namespace Platform
