/*
 * Redirects the process-wide console sink into a list of lines for as long as a capture lives.
 * Logging threads append under the shared lock, while queries filter a copy taken by Lines.
 */
#include "tests/support/LogCapture.h"

#include "engine/foundation/QVLogger.h"
#include "tests/support/TempDataFolder.h"

namespace PalaceTest {

using GameplayEngine::QVLogger;

LogCapture::LogCapture(bool startMainLogFirst) {
    if (startMainLogFirst) {
        (void)QVLogger::GetLogger();
    }
    // The sink keeps a bare pointer to this capture, so the destructor has to replace it.
    QVLogger::SetConsoleSink([this](const std::string& line) {
        std::lock_guard lock(Lock());
        mLines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    ApplyTestConsoleSink();
}

std::mutex& LogCapture::Lock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(Lock());
    return mLines;
}

std::vector<std::string> LogCapture::Matching(const std::string& piece) const {
    return Matching(std::vector<std::string>{piece});
}

std::vector<std::string> LogCapture::Matching(const std::vector<std::string>& pieces) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
        // Order and overlap of the pieces do not matter, and an empty list matches every line.
        bool all = true;
        for (const std::string& piece : pieces) {
            all = all && line.find(piece) != std::string::npos;
        }
        if (all) {
            found.push_back(line);
        }
    }
    return found;
}

void LogCapture::Clear() {
    std::lock_guard lock(Lock());
    mLines.clear();
}

} // namespace PalaceTest
