#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/QVString.h"

namespace GameplayEngine {

// The process-wide logging service. It keeps three logs: the main log (a text file in the
// persistent data folder, optionally buffered in memory), the replay log (one JSON record per
// line) and the memory-cached log of the computer players' look-ahead. An object of this class
// is one of those logs; the static operations reach the three.
class QVLogger {
public:
    // Levels, index = level. A log drops lines whose level is greater than its own.
    static constexpr int DEFAULT = 0;
    static constexpr int ERROR = 1;
    static constexpr int INFO = 2;
    static constexpr int DEBUG = 3;
    static constexpr int REPLAY = 4;
    static constexpr std::array<const char*, 5> sLogLevelStr = {"DEFAULT", "ERROR", "INFO", "DEBUG",
                                                                "REPLAY"};

    // Channels. Lines not tied to an instance go to DEFAULT_CHANNEL ("DEFAULT"); an instance's
    // lines carry its ID; the memory log copied into the main log arrives as "MEM".
    static constexpr const char* DEFAULT_CHANNEL = "DEFAULT";
    static constexpr const char* GAMEPLAY = "GAMEPLAY";
    static constexpr const char* GAMEMODE = "GAMEMODE";
    static constexpr const char* MEM_CHANNEL = "MEM";

    // How often the destructor tries to reopen its file before it gives up.
    static constexpr int REOPEN_ATTEMPTS = 3;

    // The kinds of the platform's own log messages passed to HandleNimboError.
    enum NimboLogType : int {
        NIMBO_ERROR = 0,
        NIMBO_ASSERT = 1,
        NIMBO_WARNING = 2,
        NIMBO_LOG = 3,
        NIMBO_EXCEPTION = 4
    };

    // ---- the three logs ----

    // One line at ERROR, INFO or DEBUG in the main log.
    static void Error(const std::string& text, const std::string& channel = DEFAULT_CHANNEL);
    static void Info(const std::string& text, const std::string& channel = DEFAULT_CHANNEL);
    static void Debug(const std::string& text, const std::string& channel = DEFAULT_CHANNEL);

    // Format, then write on "DEFAULT". DebugFormat writes at INFO, not DEBUG.
    template <class... Args>
    static void ErrorFormat(const std::string& format, const Args&... args) {
        Error(FormatText(format, args...), DEFAULT_CHANNEL);
    }
    template <class... Args>
    static void InfoFormat(const std::string& format, const Args&... args) {
        Info(FormatText(format, args...), DEFAULT_CHANNEL);
    }
    template <class... Args>
    static void DebugFormat(const std::string& format, const Args&... args) {
        Info(FormatText(format, args...), DEFAULT_CHANNEL);
    }

    // On a thread mapped to a gameplay instance the line goes to that instance's logger (and so
    // carries the instance's ID and follows its logger kind); otherwise to the main log on the
    // given channel at ERROR or DEBUG.
    static void ThreadError(const std::string& text, const std::string& channel = DEFAULT_CHANNEL);
    static void ThreadDebug(const std::string& text, const std::string& channel = DEFAULT_CHANNEL);

    // Creates the main log unless one exists that is not deprecated.
    static void Init(const std::string& logFilePath, int logLevel, bool consolePrint, bool memoryCache);

    // The main log, created on first use at GenerateLogPath() with level 3 and console output;
    // memory-cached when the setting USE_MEMORY_LOG reads 1.
    static std::shared_ptr<QVLogger> GetLogger();

    // The main log when one has been created, else null; creates nothing.
    static std::shared_ptr<QVLogger> PeekLogger();

    // The persistent data folder + "/log_" + GenerateTimeText() + ".txt".
    static std::string GenerateLogPath();

    // The local date and time as year, month, day, hour and minute joined by "_" without leading
    // zeros, such as 2024_3_5_9_7.
    static std::string GenerateTimeText();

    // Flushes the main log and the replay log; copies the memory-cached log's text into the main
    // log as one DEBUG line on "MEM" and flushes that log to its own file.
    static void FlushAll();

    // Writes what the main and replay files hold in their buffers to the files, nothing else. File logs
    // are buffered: a line reaches its file at once only at ERROR; the rest goes when the buffer is full,
    // about once a second (a background flush), at FlushAll, when a wrapped thread ends (QVThread) and
    // when the log closes.
    static void FlushFiles();
    // Starts the background flush now (Init and InitReplay start it otherwise). It is one thread for the
    // process's life; a program that counts its threads starts it before it counts.
    static void StartBackgroundFlush();

    // Whether a line of that level would be kept by the main log (or, before the main log exists, may
    // be). Callers that build a line at some cost ask first, so a line no sink keeps is never formatted.
    static bool IsMainLevelOn(int level);
    // The same for the memory-cached log of the look-ahead: false while there is none.
    static bool IsMemoryLevelOn(int level);

    // FlushAll, then the whole text of the main log's file; later lines go on being appended.
    static std::string LogContent();

    // Destroys the main log and marks it deprecated: its lines are dropped until the next Init.
    static void Destroy();

    // Opens the replay log at the path unless one is open; logs "Init Replay Logger at " + path.
    static void InitReplay(const std::string& replayFilePath, bool consolePrint);

    // Writes {"Timestamp": ticks, "Type": type, "Content": content} as one compact line, opening
    // the replay log first under the persistent data folder as CommandList_<time>.txt when none
    // is open.
    static void ReplayerLog(const nlohmann::ordered_json& content, const std::string& type, int64_t ticks);

    // Flushes and destroys the replay log and forgets it, so that the next match opens a new one.
    static void CloseReplayLog();

    // The replay log's file, empty when none is open.
    static std::string GetReplayLogPath();

    // The memory-cached log of the look-ahead: created once (later calls are ignored while one
    // exists), console off, written to its file only on flush.
    static void InitMemoryCacheLogger(const std::string& logFilePath, int logLevel);
    static void MemoryLog(const std::string& text, const std::string& channel, int logLevel);
    static void MemoryLogFlush();
    static void CloseMemoryCacheLogger();
    static bool HasMemoryCacheLogger();
    // The memory-cached log's file, empty when none is open.
    static std::string GetMemoryCacheLogPath();

    // The receiver of the platform's own log messages: Log is ignored, Exception raises a
    // QVException "logString - stackTrace", every other kind is written at ERROR on "DEFAULT".
    static void HandleNimboError(const std::string& logString, const std::string& stackTrace, int type);

    // Where console output goes: standard error by default; an empty function silences it.
    static void SetConsoleSink(std::function<void(const std::string&)> sink);

    // The wait between two attempts of the destructor to reopen its file (1000 ms by default).
    static void SetReopenWait(std::chrono::milliseconds wait);

    // Formats a composite text ("{0}", "{1:0.0}") with the arguments through QVString::Format.
    template <class... Args>
    static std::string FormatText(const std::string& format, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return format;
        } else {
            return QVString::Format(format, QVArgList{QVArg(args)...});
        }
    }

    // ---- one log ----

    // A log at the path (none: every line is dropped) with its level, console flag and memory
    // flag. A file that already exists is appended to.
    QVLogger(const std::string& logFilePath, int logLevel, bool consolePrint, bool memoryCache);
    // A log discarded without destroy() writes its closing lines and closes its file.
    ~QVLogger();
    QVLogger(const QVLogger&) = delete;
    QVLogger& operator=(const QVLogger&) = delete;

    void writeline(const std::string& text, const std::string& channel, int level);
    void flushToFile();
    void destroy();
    std::string logcontent();
    void CreateStreamWriter();
    static void ConsolePrint(const std::string& line);

    const std::string& GetLogFilePath() const { return mLogFilePath; }
    int GetLogLevel() const { return mLogLevel; }
    bool IsMemoryCached() const { return mUseMemoryCache; }
    bool IsDeprecated() const { return mIsDeprecated.load(); }

    // The text held in the memory buffer and not yet written to the file (empty for a file log).
    std::string MemoryBufferText();

    // "[yy-MM-dd HH:mm:ss.ff][channel][LEVEL]\t" + text.
    static std::string FormatLine(const std::string& text, const std::string& channel, int level);

private:
    // Appends the memory buffer to the file and empties it; the caller holds mWriterLock.
    void CopyMemoryToFileLocked();
    // Writes the file buffer out when lines wait in it; the caller holds mWriterLock.
    void FlushFileBufferLocked(std::chrono::steady_clock::time_point now);
    // FlushFileBufferLocked under the lock (the background flush and FlushFiles).
    void FlushFileBuffer();
    void CloseWriterLocked();

    std::atomic<bool> mIsDeprecated{false};
    std::unique_ptr<std::ostream> mSW;
    std::ostringstream* mMemoryStream = nullptr;
    int mLogLevel = 3;
    bool mConsolePrint = true;
    bool mUseMemoryCache = true;
    std::string mLogFilePath;
    std::mutex mWriterLock;
    bool mDestroyed = false;
    // Lines written to a file log's buffer since its last flush, and when that was; under mWriterLock.
    bool mUnflushed = false;
    std::chrono::steady_clock::time_point mLastFlush = std::chrono::steady_clock::now();
};

} // namespace GameplayEngine
