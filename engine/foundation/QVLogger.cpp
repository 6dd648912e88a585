#include "engine/foundation/QVLogger.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/foundation/ThreadLogChannel.h"

namespace GameplayEngine {

namespace {

constexpr const char* LOGGER_DESTROYED_LINE = "************ Logger Destoryed ************";
constexpr const char* GAME_CLOSED_WRITER_LINE = "************ GAME CLOSED - 1 ************";
constexpr const char* GAME_CLOSED_LINE = "************ GAME CLOSED ************";

// Cleared when the process-wide logs are torn down at exit, so that a line logged by a later
// static destructor is dropped instead of reaching destroyed objects. A plain atomic has no
// destructor, so it can still be read then.
std::atomic<bool> gStaticsAlive{true};
std::atomic<int64_t> gReopenWaitMS{1000};

// The levels of the main log and of the memory-cached log, readable without a lock: -1 while the log
// does not exist (the main log is then made on first use and any line may be kept).
std::atomic<int> gMainLevel{-1};
std::atomic<int> gMemoryLevel{-1};

// How long a line may wait in a file log's buffer before a write flushes it.
constexpr std::chrono::seconds FLUSH_INTERVAL{1};

struct LoggerStatics {
    // Declared first so that they outlive the logs, whose destructors print to the console.
    std::mutex mConsoleLock;
    std::function<void(const std::string&)> mConsoleSink = [](const std::string& line) {
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    };

    // Guards the three pointers below; held only to read or replace them.
    std::mutex mLock;
    std::shared_ptr<QVLogger> sLogger;
    std::shared_ptr<QVLogger> replayLogger;
    std::shared_ptr<QVLogger> memoryCacheLogger;

    // The background flush of the file logs, started with the first log; declared last so that it is
    // joined while everything it flushes is still there.
    std::once_flag mFlusherOnce;
    std::jthread mFlusher;

    ~LoggerStatics() {
        if (mFlusher.joinable()) {
            mFlusher.request_stop();
            mFlusher.join();
        }
        gStaticsAlive.store(false);
    }
};

LoggerStatics& Statics() {
    static LoggerStatics statics;
    return statics;
}

// Flushes the file logs about once a second, so that a line waits in a buffer at most that long even when
// no later line comes to flush it. It sleeps between flushes; a stop request ends it at once.
void StartFlusher() {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    std::call_once(statics.mFlusherOnce, [&statics] {
        statics.mFlusher = QVThread::ThreadSafeCreate(
            [] {
                std::mutex lock;
                std::condition_variable_any never;
                std::unique_lock<std::mutex> guard(lock);
                for (;;) {
                    QVThread::WaitUntil(never, guard, std::chrono::steady_clock::now() + FLUSH_INTERVAL,
                                        [] { return false; });
                    QVLogger::FlushFiles();
                }
            },
            "QVLogFlush");
    });
}

std::shared_ptr<QVLogger> CurrentMainLogger() {
    if (!gStaticsAlive.load()) {
        return nullptr;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mLock);
    return statics.sLogger;
}

std::shared_ptr<QVLogger> CurrentReplayLogger() {
    if (!gStaticsAlive.load()) {
        return nullptr;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mLock);
    return statics.replayLogger;
}

std::shared_ptr<QVLogger> CurrentMemoryCacheLogger() {
    if (!gStaticsAlive.load()) {
        return nullptr;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mLock);
    return statics.memoryCacheLogger;
}

// Whether the main log created on first use is memory-cached (setting USE_MEMORY_LOG = 1). The
// settings table may itself log while it is read; a line logged from inside that read finds no
// main log yet and must not ask again, so the question is answered "no" on re-entry.
thread_local bool tReadingMemorySetting = false;

bool ReadUseMemoryLogSetting() {
    if (tReadingMemorySetting) {
        return false;
    }
    tReadingMemorySetting = true;
    bool memory = false;
    try {
        memory = SettingsReader::GetInt("USE_MEMORY_LOG", 0) == 1;
    } catch (...) {
        // A malformed value has been reported by the settings table; the log stays on file.
    }
    tReadingMemorySetting = false;
    return memory;
}

void EnsureParentFolder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
    }
}

std::tm LocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Static operations

bool QVLogger::IsMainLevelOn(int level) {
    const int kept = gMainLevel.load(std::memory_order_relaxed);
    return kept < 0 || kept >= level;
}

bool QVLogger::IsMemoryLevelOn(int level) {
    return gMemoryLevel.load(std::memory_order_relaxed) >= level;
}

void QVLogger::Error(const std::string& text, const std::string& channel) {
    if (auto logger = GetLogger()) {
        logger->writeline(text, channel, ERROR);
    }
}

void QVLogger::Info(const std::string& text, const std::string& channel) {
    if (!IsMainLevelOn(INFO)) {
        return;
    }
    if (auto logger = GetLogger()) {
        logger->writeline(text, channel, INFO);
    }
}

void QVLogger::Debug(const std::string& text, const std::string& channel) {
    if (!IsMainLevelOn(DEBUG)) {
        return;
    }
    if (auto logger = GetLogger()) {
        logger->writeline(text, channel, DEBUG);
    }
}

void QVLogger::ThreadError(const std::string& text, const std::string& channel) {
    IGameplayInstance* instance = ThreadLogChannel::Current();
    if (instance != nullptr && instance->GetLogger() != nullptr) {
        instance->GetLogger()->Error(text);
        return;
    }
    Error(text, channel);
}

void QVLogger::ThreadDebug(const std::string& text, const std::string& channel) {
    IGameplayInstance* instance = ThreadLogChannel::Current();
    if (instance != nullptr && instance->GetLogger() != nullptr) {
        instance->GetLogger()->Debug(text);
        return;
    }
    Debug(text, channel);
}

void QVLogger::Init(const std::string& logFilePath, int logLevel, bool consolePrint, bool memoryCache) {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    std::shared_ptr<QVLogger> replaced;
    {
        std::lock_guard<std::mutex> guard(statics.mLock);
        if (statics.sLogger && !statics.sLogger->IsDeprecated()) {
            return;
        }
        replaced = std::move(statics.sLogger);
        statics.sLogger = std::make_shared<QVLogger>(logFilePath, logLevel, consolePrint, memoryCache);
        gMainLevel.store(logLevel);
    }
    StartFlusher();
    // The platform layer forwards its own log messages to HandleNimboError; there is no engine
    // callback to register here. The replaced log was destroyed already and goes quietly.
}

std::shared_ptr<QVLogger> QVLogger::GetLogger() {
    if (!gStaticsAlive.load()) {
        return nullptr;
    }
    LoggerStatics& statics = Statics();
    {
        std::lock_guard<std::mutex> guard(statics.mLock);
        if (statics.sLogger) {
            return statics.sLogger;
        }
    }
    bool memory = ReadUseMemoryLogSetting();
    Init(GenerateLogPath(), DEBUG, true, memory);
    std::lock_guard<std::mutex> guard(statics.mLock);
    return statics.sLogger;
}

std::shared_ptr<QVLogger> QVLogger::PeekLogger() {
    if (!gStaticsAlive.load()) {
        return nullptr;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mLock);
    return statics.sLogger;
}

std::string QVLogger::GenerateTimeText() {
    std::tm local = LocalTime(std::time(nullptr));
    return std::to_string(local.tm_year + 1900) + "_" + std::to_string(local.tm_mon + 1) + "_" +
           std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) + "_" +
           std::to_string(local.tm_min);
}

std::string QVLogger::GenerateLogPath() {
    return QVPaths::GetPersistentDataPath() + "/log_" + GenerateTimeText() + ".txt";
}

void QVLogger::StartBackgroundFlush() {
    StartFlusher();
}

void QVLogger::FlushFiles() {
    if (auto mainLog = CurrentMainLogger()) {
        mainLog->FlushFileBuffer();
    }
    if (auto replay = CurrentReplayLogger()) {
        replay->FlushFileBuffer();
    }
}

void QVLogger::FlushAll() {
    std::shared_ptr<QVLogger> mainLog = GetLogger();
    if (mainLog) {
        mainLog->flushToFile();
    }
    if (auto replay = CurrentReplayLogger()) {
        replay->flushToFile();
    }
    if (auto memory = CurrentMemoryCacheLogger()) {
        if (mainLog) {
            mainLog->writeline(memory->MemoryBufferText(), MEM_CHANNEL, DEBUG);
            mainLog->flushToFile();
        }
        memory->flushToFile();
    }
}

std::string QVLogger::LogContent() {
    FlushAll();
    std::shared_ptr<QVLogger> mainLog = GetLogger();
    return mainLog ? mainLog->logcontent() : std::string();
}

void QVLogger::Destroy() {
    std::shared_ptr<QVLogger> mainLog;
    if (gStaticsAlive.load()) {
        LoggerStatics& statics = Statics();
        std::lock_guard<std::mutex> guard(statics.mLock);
        mainLog = statics.sLogger;
    }
    if (mainLog) {
        mainLog->destroy();
        mainLog->mIsDeprecated.store(true);
        // Every line is dropped until the next Init.
        gMainLevel.store(DEFAULT);
    }
}

void QVLogger::InitReplay(const std::string& replayFilePath, bool consolePrint) {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    {
        std::lock_guard<std::mutex> guard(statics.mLock);
        if (statics.replayLogger) {
            return;
        }
        statics.replayLogger = std::make_shared<QVLogger>(replayFilePath, REPLAY, consolePrint, false);
    }
    StartFlusher();
    Info("Init Replay Logger at " + replayFilePath, DEFAULT_CHANNEL);
}

void QVLogger::ReplayerLog(const nlohmann::ordered_json& content, const std::string& type, int64_t ticks) {
    if (!CurrentReplayLogger()) {
        // The output root of the settings is the persistent data folder, and a replay log opened
        // before the settings are read goes there too; asking QVPaths keeps both cases in one
        // place and follows a folder changed after the settings were read.
        InitReplay(QVPaths::GetPersistentDataPath() + "/CommandList_" + GenerateTimeText() + ".txt", false);
    }
    std::shared_ptr<QVLogger> replay = CurrentReplayLogger();
    if (!replay) {
        return;
    }
    // The record is the object {"Timestamp", "Type", "Content"} in one line. It is written piece by
    // piece rather than built as a JSON object, which would copy the whole content (every received
    // envelope passes here) only to print it; the bytes are the same as the object's dump. Texts from
    // outside the process may hold broken UTF-8; they are written with replacement characters instead
    // of failing the record.
    constexpr auto REPLACE = nlohmann::ordered_json::error_handler_t::replace;
    std::string line = "{\"Timestamp\":";
    line += std::to_string(ticks);
    line += ",\"Type\":";
    line += nlohmann::ordered_json(type).dump(-1, ' ', false, REPLACE);
    line += ",\"Content\":";
    line += content.dump(-1, ' ', false, REPLACE);
    line += '}';
    replay->writeline(line, DEFAULT_CHANNEL, REPLAY);
}

void QVLogger::CloseReplayLog() {
    std::shared_ptr<QVLogger> replay;
    if (gStaticsAlive.load()) {
        LoggerStatics& statics = Statics();
        std::lock_guard<std::mutex> guard(statics.mLock);
        replay = std::move(statics.replayLogger);
    }
    if (replay) {
        replay->flushToFile();
        replay->destroy();
    }
}

std::string QVLogger::GetReplayLogPath() {
    std::shared_ptr<QVLogger> replay = CurrentReplayLogger();
    return replay ? replay->GetLogFilePath() : std::string();
}

void QVLogger::InitMemoryCacheLogger(const std::string& logFilePath, int logLevel) {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mLock);
    if (!statics.memoryCacheLogger) {
        statics.memoryCacheLogger = std::make_shared<QVLogger>(logFilePath, logLevel, false, true);
        gMemoryLevel.store(logLevel);
    }
}

void QVLogger::MemoryLog(const std::string& text, const std::string& channel, int logLevel) {
    if (!IsMemoryLevelOn(logLevel)) {
        return;
    }
    if (auto memory = CurrentMemoryCacheLogger()) {
        memory->writeline(text, channel, logLevel);
    }
}

void QVLogger::MemoryLogFlush() {
    if (auto memory = CurrentMemoryCacheLogger()) {
        memory->flushToFile();
    }
}

void QVLogger::CloseMemoryCacheLogger() {
    std::shared_ptr<QVLogger> memory;
    if (gStaticsAlive.load()) {
        LoggerStatics& statics = Statics();
        std::lock_guard<std::mutex> guard(statics.mLock);
        memory = std::move(statics.memoryCacheLogger);
        gMemoryLevel.store(-1);
    }
    if (memory) {
        memory->destroy();
    }
}

bool QVLogger::HasMemoryCacheLogger() {
    return CurrentMemoryCacheLogger() != nullptr;
}

std::string QVLogger::GetMemoryCacheLogPath() {
    std::shared_ptr<QVLogger> memory = CurrentMemoryCacheLogger();
    return memory ? memory->GetLogFilePath() : std::string();
}

void QVLogger::HandleNimboError(const std::string& logString, const std::string& stackTrace, int type) {
    std::string text = logString + " - " + stackTrace;
    switch (type) {
    case NIMBO_LOG:
        return;
    case NIMBO_EXCEPTION:
        throw QVException(text);
    default:
        Error(text, DEFAULT_CHANNEL);
        return;
    }
}

void QVLogger::SetConsoleSink(std::function<void(const std::string&)> sink) {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mConsoleLock);
    statics.mConsoleSink = std::move(sink);
}

void QVLogger::SetReopenWait(std::chrono::milliseconds wait) {
    gReopenWaitMS.store(wait.count());
}

void QVLogger::ConsolePrint(const std::string& line) {
    if (!gStaticsAlive.load()) {
        return;
    }
    LoggerStatics& statics = Statics();
    std::lock_guard<std::mutex> guard(statics.mConsoleLock);
    if (statics.mConsoleSink) {
        statics.mConsoleSink(line);
    }
}

namespace {

// The time stamp of a line, "yy-MM-dd HH:mm:ss.ff". It changes only every hundredth of a second, so each
// thread formats it once per hundredth and reuses the text for every line in between (thousands of lines
// at look-ahead speed), instead of a local-time conversion and a format per line.
struct StampCache {
    int64_t mHundredths = -1;
    char mText[32] = {};
};

const char* CurrentStamp() {
    thread_local StampCache cache;
    const auto now = std::chrono::system_clock::now();
    const int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const int64_t hundredths = milliseconds / 10;
    if (hundredths != cache.mHundredths) {
        cache.mHundredths = hundredths;
        std::tm local = LocalTime(std::chrono::system_clock::to_time_t(now));
        std::snprintf(cache.mText, sizeof(cache.mText), "%02d-%02d-%02d %02d:%02d:%02d.%02d",
                      local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(hundredths % 100));
    }
    return cache.mText;
}

} // namespace

std::string QVLogger::FormatLine(const std::string& text, const std::string& channel, int level) {
    const char* stamp = CurrentStamp();
    const char* levelName =
        (level >= 0 && level < static_cast<int>(sLogLevelStr.size())) ? sLogLevelStr[level] : "UNKNOWN";
    std::string line;
    line.reserve(text.size() + channel.size() + 40);
    line += '[';
    line += stamp;
    line += "][";
    line += channel;
    line += "][";
    line += levelName;
    line += "]\t";
    line += text;
    return line;
}

// ---------------------------------------------------------------------------------------------
// One log

QVLogger::QVLogger(const std::string& logFilePath, int logLevel, bool consolePrint, bool memoryCache)
    : mLogLevel(logLevel), mConsolePrint(consolePrint), mUseMemoryCache(memoryCache) {
    if (logFilePath.empty()) {
        return;
    }
    mLogFilePath = logFilePath;
    EnsureParentFolder(mLogFilePath);
    // A file of the same name (a second log within the same minute) is appended to, never
    // truncated, so that an earlier run's lines survive.
    std::lock_guard<std::mutex> guard(mWriterLock);
    CreateStreamWriter();
}

QVLogger::~QVLogger() {
    if (mDestroyed) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mWriterLock);
        if (mSW) {
            *mSW << GAME_CLOSED_WRITER_LINE << '\n';
            CloseWriterLocked();
        }
    }
    if (mLogFilePath.empty() || mLogLevel == REPLAY) {
        return;
    }
    for (int attempt = 1; attempt <= REOPEN_ATTEMPTS; ++attempt) {
        std::ofstream file(mLogFilePath, std::ios::app);
        if (file) {
            ConsolePrint(GAME_CLOSED_LINE);
            file << GAME_CLOSED_LINE << '\n' << '\n';
            return;
        }
        ConsolePrint("Cannot reopen log file " + mLogFilePath + " (attempt " + std::to_string(attempt) +
                     " of " + std::to_string(REOPEN_ATTEMPTS) + ")");
        if (attempt < REOPEN_ATTEMPTS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gReopenWaitMS.load()));
        }
    }
}

void QVLogger::CreateStreamWriter() {
    // Called with mWriterLock held (or before the log is shared).
    mMemoryStream = nullptr;
    mSW.reset();
    if (mLogFilePath.empty()) {
        return;
    }
    if (mUseMemoryCache) {
        auto memory = std::make_unique<std::ostringstream>();
        mMemoryStream = memory.get();
        mSW = std::move(memory);
        return;
    }
    auto file = std::make_unique<std::ofstream>(mLogFilePath, std::ios::app);
    if (!*file) {
        ConsolePrint("Cannot open log file " + mLogFilePath);
        return;
    }
    mSW = std::move(file);
}

void QVLogger::writeline(const std::string& text, const std::string& channel, int level) {
    if (mLogLevel < level) {
        return;
    }
    // The line is built without the lock; only the write itself is serialised.
    std::string line = mLogLevel == REPLAY ? text : FormatLine(text, channel, level);
    if (mConsolePrint) {
        ConsolePrint(line);
    }
    std::lock_guard<std::mutex> guard(mWriterLock);
    if (mSW) {
        *mSW << line << '\n';
        if (!mUseMemoryCache) {
            // Buffered: an error line reaches the file at once (a crash may follow it); other lines go
            // with the buffer, at the latest about a second later.
            mUnflushed = true;
            const auto now = std::chrono::steady_clock::now();
            if (level == ERROR || now - mLastFlush >= FLUSH_INTERVAL) {
                FlushFileBufferLocked(now);
            }
        }
    }
}

void QVLogger::FlushFileBufferLocked(std::chrono::steady_clock::time_point now) {
    if (mSW && mUnflushed && !mUseMemoryCache) {
        mSW->flush();
    }
    mUnflushed = false;
    mLastFlush = now;
}

void QVLogger::FlushFileBuffer() {
    std::lock_guard<std::mutex> guard(mWriterLock);
    if (mUnflushed) {
        FlushFileBufferLocked(std::chrono::steady_clock::now());
    }
}

void QVLogger::flushToFile() {
    std::lock_guard<std::mutex> guard(mWriterLock);
    if (!mSW) {
        return;
    }
    mSW->flush();
    mUnflushed = false;
    mLastFlush = std::chrono::steady_clock::now();
    if (mMemoryStream != nullptr) {
        CopyMemoryToFileLocked();
    }
}

void QVLogger::CopyMemoryToFileLocked() {
    if (mMemoryStream == nullptr || mLogFilePath.empty()) {
        return;
    }
    std::ofstream file(mLogFilePath, std::ios::app);
    if (!file) {
        // The buffer is kept, so the next flush tries again.
        ConsolePrint("Cannot open log file " + mLogFilePath);
        return;
    }
    file << mMemoryStream->str();
    mMemoryStream->str(std::string());
    mMemoryStream->clear();
}

void QVLogger::CloseWriterLocked() {
    if (!mSW) {
        return;
    }
    mSW->flush();
    // A memory-cached log's buffer would be lost with its writer: it goes to the file first.
    CopyMemoryToFileLocked();
    mSW.reset();
    mMemoryStream = nullptr;
}

void QVLogger::destroy() {
    std::lock_guard<std::mutex> guard(mWriterLock);
    if (mDestroyed) {
        return;
    }
    mDestroyed = true;
    if (!mSW) {
        return;
    }
    if (mLogLevel != REPLAY) {
        *mSW << LOGGER_DESTROYED_LINE << '\n' << '\n';
    }
    CloseWriterLocked();
}

std::string QVLogger::logcontent() {
    std::lock_guard<std::mutex> guard(mWriterLock);
    if (mLogFilePath.empty()) {
        return std::string();
    }
    bool hadWriter = mSW != nullptr;
    CloseWriterLocked();
    std::string text;
    {
        std::ifstream file(mLogFilePath, std::ios::binary);
        if (file) {
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    if (hadWriter) {
        CreateStreamWriter();
    }
    return text;
}

std::string QVLogger::MemoryBufferText() {
    std::lock_guard<std::mutex> guard(mWriterLock);
    return mMemoryStream != nullptr ? mMemoryStream->str() : std::string();
}

} // namespace GameplayEngine
