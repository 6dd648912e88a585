#pragma once

#include <optional>
#include <string>

namespace PalaceClient {

// Whether this is a production build. The build decides (the CMake option PALACE_PRODUCTION); the
// shipped csv/mode.txt must agree with it, and the start-up checks that. Every part of the client asks
// here (the lobby, the development-only objects, the platform sign-in's debug identity), so no session
// or scene keeps a flag of its own. Tests set the answer so the suite covers both kinds of build with one
// binary.
class BuildFlavour {
public:
    // The one question the client asks.
    static bool IsProduction();
    // What the build was compiled as.
    static bool CompiledAsProduction();
    // Tests: force an answer; nothing goes back to the compiled one.
    static void SetForTests(std::optional<bool> production);

    // Compares the mode file's verdict with the build's. When they differ the stricter one (production)
    // wins, the text tables are told so, and the returned text says what was wrong; nothing when they
    // agree.
    static std::optional<std::string> CheckModeFile();

    // A login debug setting as the start-up may use it: its value in a development build, the given
    // default in a production build (with a warning when the settings file sets it anyway), so a local
    // settings file cannot change how a production client signs in.
    static std::string DebugSetting(const std::string& key, const std::string& fallback);
    static int DebugSettingInt(const std::string& key, int fallback);
};

} // namespace PalaceClient
