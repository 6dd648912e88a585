/*
 * Passes messages to the installed sink, called outside the lock so that it may log or replace
 * itself.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Platform {

namespace {
// Function-local statics are built on first use, so logging works even during static
// initialisation elsewhere.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
} // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void PlatformLog(LogLevel level, std::string_view text) {
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, text);
        return;
    }
    if (level == LogLevel::Warning || level == LogLevel::Error) {
        // The view need not end in a zero byte, so its length is passed along.
        std::fprintf(stderr, "[platform] %s: %.*s\n", level == LogLevel::Error ? "error" : "warning",
                     static_cast<int>(text.size()), text.data());
    }
}

} // namespace Platform
