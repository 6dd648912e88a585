#include "tests/support/ProcessThreads.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace PalaceTest {

namespace {

size_t CountListedThreads() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

} // namespace

size_t ProcessThreadCount() {
    // One short thread first, so that a sanitizer's own helper thread (made at the first thread
    // creation) is already counted in a baseline.
    std::thread([] {}).join();
    using Clock = std::chrono::steady_clock;
    constexpr auto SETTLED = std::chrono::milliseconds(20);
    constexpr int MAX_LOOKS = 150;
    size_t lowest = CountListedThreads();
    auto lastFall = Clock::now();
    for (int look = 0; look < MAX_LOOKS && Clock::now() - lastFall < SETTLED; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const size_t count = CountListedThreads();
        if (count < lowest) {
            lowest = count;
            lastFall = Clock::now();
        }
    }
    return lowest;
}

} // namespace PalaceTest
