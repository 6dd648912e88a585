/*
 * Decides whether the client runs as a production build. A forced answer comes first; otherwise
 * either the compile-time macro or the mode flag held by WordParser is enough to say yes. The
 * debug settings go through the same decision, so a production client gets the caller's default
 * whatever the settings hold.
 */
#include "client/foundation/BuildFlavour.h"

#include <string>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVLogger.h"

namespace PalaceClient {

namespace {

std::optional<bool>& Forced() {
    static std::optional<bool> forced;
    return forced;
}

} // namespace

bool BuildFlavour::CompiledAsProduction() {
#if defined(PALACE_PRODUCTION) && PALACE_PRODUCTION
    return true;
#else
    return false;
#endif
}

bool BuildFlavour::IsProduction() {
    // This tests presence, not value, so a forced false is returned and does not fall through to
    // the next line.
    if (Forced())
        return *Forced();
    return CompiledAsProduction() || WordParser::Instance().IsProductionBuild();
}

void BuildFlavour::SetForTests(std::optional<bool> production) {
    Forced() = production;
    if (production)
        WordParser::Instance().SetProductionBuild(*production);
}

std::optional<std::string> BuildFlavour::CheckModeFile() {
    WordParser& words = WordParser::Instance();
    const bool file = words.IsProductionBuild();
    // IsProduction() would not do here: it already counts the mode flag, so a production file
    // beside a development build would seem to agree.
    const bool build = Forced().value_or(CompiledAsProduction());
    if (file == build)
        return std::nullopt;
    words.SetProductionBuild(true);
    const std::string text = std::string("csv/mode.txt says ") + (file ? "production" : "development") +
                             " but the build is a " + (build ? "production" : "development") +
                             " build; running as a production build";
    GameplayEngine::QVLogger::Error(text);
    return text;
}

std::string BuildFlavour::DebugSetting(const std::string& key, const std::string& fallback) {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    if (!IsProduction())
        return environment.Setting(key, fallback);
    if (environment.HasSetting(key) && environment.Setting(key, fallback) != fallback) {
        GameplayEngine::QVLogger::Error("The setting " + key +
                                        " is ignored in a production build; its default is used");
    }
    return fallback;
}

int BuildFlavour::DebugSettingInt(const std::string& key, int fallback) {
    const std::string text = DebugSetting(key, std::to_string(fallback));
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        // Trailing text voids the number: "12ab" parses as 12 with 2 of 4 characters used, so the
        // fallback is returned.
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace PalaceClient
