#pragma once

// What the client asks of the device: its language, the operating system's texts, a device id, and
// the persistent data folder (where stored settings, logs and downloads go).
//
// The persistent data folder is, in order: the folder given to the constructor (tests always give
// one, so they never touch the real folder), $PALACE_PERSISTENT_DIR, $XDG_DATA_HOME/PalaceCourt,
// $HOME/.local/share/PalaceCourt, else "./PalaceCourtData". It is created when missing.

#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

enum class DeviceLanguage { English, ChineseSimplified, ChineseTraditional, Other };

class DeviceInfo {
public:
    struct Options {
        std::optional<std::filesystem::path> mPersistentDataFolder;
        // A language tag from the command line ("en", "zh-TW", "zh_CN.UTF-8"); wins over the
        // environment ($PALACE_LANGUAGE, then $LC_ALL, $LC_MESSAGES, $LANG).
        std::optional<std::string> mLanguageOverride;
    };

    explicit DeviceInfo(Options options = {});

    static std::filesystem::path DefaultPersistentDataFolder();
    const std::filesystem::path& PersistentDataFolder() const { return mPersistentFolder; }

    // A normalised tag: "en", "zh-Hans", "zh-Hant", or the language part of another locale ("fr").
    const std::string& LanguageTag() const { return mLanguageTag; }
    DeviceLanguage Language() const { return mLanguage; }
    // "English", "ChineseSimplified", "ChineseTraditional" or "Other".
    std::string LanguageName() const;
    // Parses a locale text ("zh_TW.UTF-8", "en-US", "C") into a tag and a language.
    static std::pair<std::string, DeviceLanguage> ParseLocale(std::string_view locale);

    // "Linux", and the kernel release ("6.1.0-18-amd64"); OperatingSystem() joins them with the
    // distribution's pretty name when known: "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12)".
    std::string OperatingSystemName() const;
    std::string OperatingSystemVersion() const;
    std::string OperatingSystem() const;
    // The kind of device: "Desktop".
    std::string DeviceModel() const;

    // 32 lower-case hex digits, made from the system's random source on first use and kept in
    // "<persistent folder>/device-id"; a missing or malformed file gets a new id.
    std::string DeviceId();

private:
    std::filesystem::path mPersistentFolder;
    std::string mLanguageTag;
    DeviceLanguage mLanguage = DeviceLanguage::English;
    std::optional<std::string> mDeviceId;
};

} // namespace Platform
