#pragma once

#include <string>

namespace GameplayEngine {

// Where the client keeps everything it writes: logs, replay command logs, local settings, dumps.
// The folder is $XDG_DATA_HOME/palace-court, or ~/.local/share/palace-court when XDG_DATA_HOME is
// not set. The apps bind SetPersistentDataPath to a command-line flag or setting, and the tests
// point it at a temporary folder so that they never write into the user's real data.
class QVPaths {
public:
    // The current persistent data folder, without a trailing slash. The folder is created when
    // it does not exist yet; a failure to create it is not fatal here (the writers report it).
    static std::string GetPersistentDataPath();

    // Overrides the folder for the rest of the process. An empty path goes back to the default.
    static void SetPersistentDataPath(const std::string& path);

    // The folder the client uses when nothing overrides it.
    static std::string DefaultPersistentDataPath();
};

} // namespace GameplayEngine
