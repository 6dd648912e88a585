#include "engine/foundation/Constants.h"

#include <cstddef>
#include <string_view>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"

namespace GameplayEngine {

namespace {

// The key and the vector are settings ("csv/Settings.csv" ships the development pair, which only matches
// resources encrypted for development; a local settings file or a build's own table gives another). A
// build that ships to players may define PALACE_AES_KEY and PALACE_AES_IV, which then stand in for a
// table without the rows.
constexpr TextSettingName HOT_PATCH_AES_KEY{"HOT_PATCH_AES_KEY"};
constexpr TextSettingName HOT_PATCH_AES_IV{"HOT_PATCH_AES_IV"};

#ifdef PALACE_AES_KEY
constexpr std::string_view BUILD_AES_KEY = PALACE_AES_KEY;
#else
constexpr std::string_view BUILD_AES_KEY = {};
#endif
#ifdef PALACE_AES_IV
constexpr std::string_view BUILD_AES_IV = PALACE_AES_IV;
#else
constexpr std::string_view BUILD_AES_IV = {};
#endif

constexpr std::size_t AES_TEXT_LENGTH = 16;

// A key of the wrong length would only fail later, inside the decryption, with a message nobody can act
// on; so it is refused here. The message names the setting and the length, never the value: it is a
// secret.
std::string ReadAesSetting(const TextSettingName& key, std::string_view buildValue) {
    std::string value = key.Read(std::string(buildValue));
    if (value.size() != AES_TEXT_LENGTH) {
        throw QVException("The setting " + std::string(key.mName) + " must hold " +
                          std::to_string(AES_TEXT_LENGTH) + " characters for the hot-patch decryption, not " +
                          std::to_string(value.size()));
    }
    return value;
}

} // namespace

std::string Constants::AES_KEY() {
    return ReadAesSetting(HOT_PATCH_AES_KEY, BUILD_AES_KEY);
}

std::string Constants::AES_IV() {
    return ReadAesSetting(HOT_PATCH_AES_IV, BUILD_AES_IV);
}

std::string Constants::GetOutputRootPath() {
    return QVSettings::GetOutputRootPath();
}

} // namespace GameplayEngine
