/*
 * Loads the settings tables, remembers the folder for written files and gives the setting keys
 * their values. InitFromSettings reads the main table, records the persistent data folder as the
 * output root, and hands the main text with the optional local text to SettingsReader.
 * AddExtraSettings merges a further file into that same store later. The Read methods go straight
 * to SettingsReader at each call, while two timings are copied once into atomics. The output root
 * is shared state behind its own mutex.
 */
#include "engine/foundation/QVSettings.h"

#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/SettingsReader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace GameplayEngine {

namespace {

constexpr const char* SETTINGS_TABLE_PATH = "csv/Settings.csv";
constexpr const char* LOCAL_SETTINGS_NAME = "/LocalSettings.csv";

// An unset path means no folder has been recorded yet; that state is what HasOutputRootPath
// reports, while GetOutputRootPath turns it into an empty string.
struct OutputRoot {
    std::mutex mLock;
    std::optional<std::string> mPath;
};

// The static is built on first call, so the order in which other files initialise their globals
// does not matter.
OutputRoot& GetOutputRoot() {
    static OutputRoot root;
    return root;
}

// The whole file as UTF-8 text, or none when it does not exist.
std::optional<std::string> ReadLocalFile(const std::string& path) {
    // With an error code the check does not throw: a folder, a missing file or a failed lookup all
    // count as no local file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    // A file that exists but cannot be opened is an error; treating it as absent would silently
    // drop the local overrides.
    if (!stream) {
        throw QVException("Cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

} // namespace

void QVSettings::InitFromSettings() {
    const std::string mainText = ClientServices::LoadRequiredTextFile(SETTINGS_TABLE_PATH);
    const std::string root = QVPaths::GetPersistentDataPath();
    {
        // The lock covers just this assignment, not the file reading and parsing below. The root
        // is set before parsing, so it stays set even when a malformed table throws.
        OutputRoot& output = GetOutputRoot();
        std::lock_guard<std::mutex> lock(output.mLock);
        output.mPath = root;
    }
    const std::string localPath = root + LOCAL_SETTINGS_NAME;
    const std::optional<std::string> localText = ReadLocalFile(localPath);
    if (localText.has_value()) {
        SettingsReader::InitStringResources(mainText, std::string_view(*localText), SETTINGS_TABLE_PATH,
                                            localPath);
    } else {
        SettingsReader::InitStringResources(mainText, std::nullopt, SETTINGS_TABLE_PATH, localPath);
    }
    // These are snapshots: rows merged afterwards by AddExtraSettings do not change them until
    // InitFromSettings runs again.
    TIP_MSG_DEFAULT_SHOWTIME = SettingKeys::TIP_MSG_DEFAULT_SHOWTIME.Read();
    GAME_WAIT_RESULT_TIME = SettingKeys::GAME_WAIT_RESULT_TIME.Read();
}

void QVSettings::AddExtraSettings(const std::optional<std::string>& extraSettingPath) {
    if (!extraSettingPath.has_value() || extraSettingPath->empty()) {
        return;
    }
    std::shared_ptr<IClientServices> loader = ClientServices::Get();
    if (!loader) {
        throw QVException("No table loader is installed to load " + *extraSettingPath);
    }
    const std::optional<std::string> text = loader->LoadTextFile(*extraSettingPath, false);
    if (!text.has_value()) {
        // A guide battle without its own settings simply adds nothing.
        QVLogger::Debug("No extra settings at " + *extraSettingPath, QVLogger::DEFAULT_CHANNEL);
        return;
    }
    SettingsReader::AddExtraSettings(std::string_view(*text), *extraSettingPath);
}

std::string QVSettings::GetOutputRootPath() {
    OutputRoot& output = GetOutputRoot();
    std::lock_guard<std::mutex> lock(output.mLock);
    return output.mPath.value_or(std::string());
}

bool QVSettings::HasOutputRootPath() {
    OutputRoot& output = GetOutputRoot();
    std::lock_guard<std::mutex> lock(output.mLock);
    return output.mPath.has_value();
}

void QVSettings::ForgetOutputRootPath() {
    OutputRoot& output = GetOutputRoot();
    std::lock_guard<std::mutex> lock(output.mLock);
    output.mPath.reset();
}

int IntSettingKey::Read() const {
    return SettingsReader::GetInt(std::string(mName), mDefault);
}
// callerDefault replaces mDefault for this one call.
int IntSettingKey::Read(int callerDefault) const {
    return SettingsReader::GetInt(std::string(mName), callerDefault);
}
bool BoolSettingKey::Read() const {
    return SettingsReader::GetBool(std::string(mName), mDefault);
}
bool BoolSettingKey::Read(bool callerDefault) const {
    return SettingsReader::GetBool(std::string(mName), callerDefault);
}
std::string TextSettingKey::Read() const {
    return SettingsReader::GetString(std::string(mName), std::string(mDefault));
}
std::string TextSettingKey::Read(const std::string& callerDefault) const {
    return SettingsReader::GetString(std::string(mName), callerDefault);
}
int IntSettingName::Read(int callerDefault) const {
    return SettingsReader::GetInt(std::string(mName), callerDefault);
}
std::string TextSettingName::Read(const std::string& callerDefault) const {
    return SettingsReader::GetString(std::string(mName), callerDefault);
}

// For example, index 0 gives "AI_ID_0".
std::string SettingKeys::AI_ID(int index) {
    return std::string(AI_ID_PREFIX) + std::to_string(index);
}

} // namespace GameplayEngine
