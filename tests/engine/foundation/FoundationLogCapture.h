#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/QVLogger.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine::FoundationTest {

// Collects the lines the main log prints to the console while it is alive (the test binary already
// runs in a temporary persistent data folder of its own).
class LogCapture {
public:
    LogCapture() {
        QVLogger::SetConsoleSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mLock);
            mLines.push_back(line);
        });
    }
    ~LogCapture() { PalaceTest::ApplyTestConsoleSink(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines;
    }

    // Lines that contain every one of the given pieces.
    std::vector<std::string> Matching(const std::vector<std::string>& pieces) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines()) {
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

    bool Has(const std::vector<std::string>& pieces) const { return !Matching(pieces).empty(); }

    void Clear() {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

} // namespace GameplayEngine::FoundationTest
