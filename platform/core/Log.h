#pragma once

// A small log sink for the platform's own messages. The client points it at its logger; by default
// warnings and errors go to standard error and the rest is dropped. Thread-safe.

#include <functional>
#include <string_view>

namespace Platform {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view text)>;

void SetLogSink(LogSink sink);
void PlatformLog(LogLevel level, std::string_view text);

} // namespace Platform
