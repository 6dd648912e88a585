#include "engine/foundation/QVPaths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace GameplayEngine {

namespace {

std::mutex& PathLock() {
    static std::mutex lock;
    return lock;
}

std::string& OverridePath() {
    static std::string path;
    return path;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

// The process never changes its environment, so reading it from any thread is safe.
std::string QVPaths::DefaultPersistentDataPath() {
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME"); // NOLINT(concurrency-mt-unsafe)
    // The XDG rules ask to ignore a relative value.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return WithoutTrailingSlash(xdgDataHome) + "/palace-court";
    }
    const char* home = std::getenv("HOME"); // NOLINT(concurrency-mt-unsafe)
    if (home != nullptr && home[0] != '\0') {
        return WithoutTrailingSlash(home) + "/.local/share/palace-court";
    }
    // Without a home folder there is nowhere sensible; the working folder keeps the client going.
    return "./palace-court";
}

std::string QVPaths::GetPersistentDataPath() {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(PathLock());
        path = OverridePath();
    }
    if (path.empty()) {
        path = DefaultPersistentDataPath();
    }
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path;
}

void QVPaths::SetPersistentDataPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(PathLock());
    OverridePath() = path.empty() ? std::string() : WithoutTrailingSlash(path);
}

} // namespace GameplayEngine
