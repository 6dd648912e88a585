/*
 * Redirects the engine's data path to temporary folders at two levels, one for the whole process
 * and one for a single test, and closes logs before the folder they lie in is deleted. A test's
 * folder remembers the path it found, so nested ones must end in reverse order. The main log is
 * process-wide, which is why the destructor checks where it lies before touching it.
 */
#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"

namespace PalaceTest {

using GameplayEngine::QVLogger;
using GameplayEngine::QVPaths;

namespace {

std::string MakeUniqueFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp creates the folder and writes the chosen name over the six X characters, so the
    // pattern is the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    return pattern;
}

bool IsInside(const std::string& path, const std::string& folder) {
    // The slash check keeps siblings apart: "/tmp/ab/log" starts with "/tmp/a" but is not inside
    // it.
    return !path.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

void RemoveFolder(const std::string& folder) {
    // The error_code form does not throw on a file system error, which matters because destructors
    // call this.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The persistent data folder of the whole test binary. It is made with the highest
// initialisation priority, so that even a line logged by another static initialiser lands in it.
struct ProcessDataFolder {
    std::string mPath;

    ProcessDataFolder() {
        mPath = MakeUniqueFolder("palace-tests-");
        QVPaths::SetPersistentDataPath(mPath);
        ApplyTestConsoleSink();
    }

    ~ProcessDataFolder() {
        // The logs are closed before their folder goes; otherwise their destructors would try in
        // vain to reopen their files at exit.
        QVLogger::CloseReplayLog();
        QVLogger::CloseMemoryCacheLogger();
        QVLogger::Destroy();
        RemoveFolder(mPath);
    }
};

// 101 is the earliest priority open to programs; being built first, the object is also destroyed
// after the later statics.
__attribute__((init_priority(101))) ProcessDataFolder gProcessDataFolder;

} // namespace

void ApplyTestConsoleSink() {
    const char* keep = std::getenv("PALACE_TEST_LOG_CONSOLE");
    if (keep != nullptr && std::string(keep) == "1") {
        QVLogger::SetConsoleSink([](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fputc('\n', stderr);
        });
    } else {
        QVLogger::SetConsoleSink({});
    }
}

TempDataFolder::TempDataFolder() {
    mPreviousPath = QVPaths::GetPersistentDataPath();
    mPath = MakeUniqueFolder("palace-test-");
    QVPaths::SetPersistentDataPath(mPath);
}

TempDataFolder::~TempDataFolder() {
    if (IsInside(QVLogger::GetReplayLogPath(), mPath)) {
        QVLogger::CloseReplayLog();
    }
    if (IsInside(QVLogger::GetMemoryCacheLogPath(), mPath)) {
        QVLogger::CloseMemoryCacheLogger();
    }
    // The answer is kept as a flag because the log can no longer be asked for its path once it is
    // destroyed.
    bool mainLogInside = false;
    if (auto mainLog = QVLogger::PeekLogger()) {
        mainLogInside = IsInside(mainLog->GetLogFilePath(), mPath);
    }
    if (mainLogInside) {
        QVLogger::Destroy();
    }
    // The old path must be back before the new main log is opened, or that log would land in the
    // folder about to be removed.
    QVPaths::SetPersistentDataPath(mPreviousPath);
    if (mainLogInside) {
        QVLogger::Init(QVLogger::GenerateLogPath(), QVLogger::DEBUG, true, false);
    }
    RemoveFolder(mPath);
}

std::string TempDataFolder::StartMainLog(int logLevel, bool memoryCache, const std::string& fileName) {
    std::string path = FilePath(fileName);
    QVLogger::Destroy();
    QVLogger::Init(path, logLevel, true, memoryCache);
    return path;
}

std::string TempDataFolder::ReadFile(const std::string& path) {
    // The file logs are buffered: a test that reads one sees every line logged before it.
    GameplayEngine::QVLogger::FlushFiles();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::string();
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An empty line in the middle is kept: "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace PalaceTest
