#include "engine/foundation/Constants.h"

#include "engine/foundation/QVSettings.h"

namespace GameplayEngine {

namespace {

#ifdef PALACE_AES_KEY
constexpr std::string_view kAesKey = PALACE_AES_KEY;
#else
constexpr std::string_view kAesKey = "PalaceCourtDevK1";
#endif
#ifdef PALACE_AES_IV
constexpr std::string_view kAesIv = PALACE_AES_IV;
#else
constexpr std::string_view kAesIv = "PalaceCourtDevIV";
#endif

static_assert(kAesKey.size() == 16, "the hot-patch key has 16 characters");
static_assert(kAesIv.size() == 16, "the hot-patch initialisation vector has 16 characters");

} // namespace

std::string_view Constants::AES_KEY() {
    return kAesKey;
}

std::string_view Constants::AES_IV() {
    return kAesIv;
}

std::string Constants::GetOutputRootPath() {
    return QVSettings::GetOutputRootPath();
}

} // namespace GameplayEngine
