#pragma once

#include <string>
#include <vector>

namespace PalaceTest {

// Gives a test its own persistent data folder. While it lives, QVPaths points at a fresh
// temporary folder, so logs, replay logs and dumps of the test land there and never in the
// user's real data folder; on destruction the previous folder is restored and the temporary one
// removed. Logs that the test left open inside the folder (main, replay, memory-cached) are
// closed first; a main log inside it is replaced by a fresh one in the restored folder.
//
// The test binary as a whole also runs in a temporary persistent data folder of its own, made
// before any other static initialiser runs and removed at exit, and with console output of the
// logs silenced (set PALACE_TEST_LOG_CONSOLE=1 to see it).
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    // The folder, without a trailing slash.
    const std::string& Path() const { return mPath; }
    // The folder joined with a relative path.
    std::string FilePath(const std::string& relative) const { return mPath + "/" + relative; }

    // Replaces the main log by a fresh one at FilePath(fileName) with the given level and memory
    // flag (console output on, as the client's own main log), and returns its path.
    std::string StartMainLog(int logLevel = 3, bool memoryCache = false,
                             const std::string& fileName = "main_log.txt");

    // The whole text of a file; empty when it does not exist.
    static std::string ReadFile(const std::string& path);

private:
    std::string mPath;
    std::string mPreviousPath;
};

// The lines of a text (a log file's, say), without their line ends; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text);

// Puts back the console output the test binary uses (silenced unless PALACE_TEST_LOG_CONSOLE=1),
// for tests that capture the console for a while.
void ApplyTestConsoleSink();

} // namespace PalaceTest
