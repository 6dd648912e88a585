#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace PalaceTest {

// Collects the lines the logs print to the console while it lives (every log prints its lines to the
// console sink, which the test binary otherwise silences), and puts the binary's own console output back
// afterwards.
class LogCapture {
public:
    // With `startMainLogFirst` the main log is made before the sink is swapped, so that its own start-up
    // lines are not taken.
    explicit LogCapture(bool startMainLogFirst = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;

    // The lines that contain the piece, or every one of the pieces.
    std::vector<std::string> Matching(const std::string& piece) const;
    std::vector<std::string> Matching(const std::vector<std::string>& pieces) const;
    std::vector<std::string> Matching(std::initializer_list<std::string> pieces) const {
        return Matching(std::vector<std::string>(pieces));
    }

    bool Has(const std::string& piece) const { return !Matching(piece).empty(); }
    bool Has(const std::vector<std::string>& pieces) const { return !Matching(pieces).empty(); }
    bool Has(std::initializer_list<std::string> pieces) const { return !Matching(pieces).empty(); }

    // How many lines contain the piece.
    int Count(const std::string& piece) const { return static_cast<int>(Matching(piece).size()); }

    void Clear();

private:
    // One lock for every capture, never destroyed: a std::mutex that dies tells ThreadSanitizer nothing,
    // so a later mutex at the same stack address would inherit its lock order and be reported falsely.
    static std::mutex& Lock();
    std::vector<std::string> mLines;
};

} // namespace PalaceTest
