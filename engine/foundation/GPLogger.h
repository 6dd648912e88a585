#pragma once

#include <string>

#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

class IGameplayInstance;

// The logger of one gameplay instance: its lines go to the main log with the instance's ID as
// their channel, so the lines of several engines running at once can be told apart.
class GPLogger : public GameBaseObject {
public:
    explicit GPLogger(IGameplayInstance* instance);
    explicit GPLogger(IGameplayInstance& instance) : GPLogger(&instance) {}

    virtual ~GPLogger() = default;

    virtual void Error(const std::string& text);
    virtual void Info(const std::string& text);
    virtual void Debug(const std::string& text);

    // Whether a line of that level (QVLogger::ERROR, INFO, DEBUG) would be kept by the log this logger
    // writes to. The formatting forms ask first, so a line that no sink keeps is never formatted.
    virtual bool IsLevelOn(int level) const;

    // Format, then log as the text forms do.
    template <class Arg, class... Args>
    void Error(const std::string& format, const Arg& arg, const Args&... args) {
        if (IsLevelOn(QVLogger::ERROR)) {
            Error(QVLogger::FormatText(format, arg, args...));
        }
    }
    template <class Arg, class... Args>
    void Info(const std::string& format, const Arg& arg, const Args&... args) {
        if (IsLevelOn(QVLogger::INFO)) {
            Info(QVLogger::FormatText(format, arg, args...));
        }
    }
    template <class Arg, class... Args>
    void Debug(const std::string& format, const Arg& arg, const Args&... args) {
        if (IsLevelOn(QVLogger::DEBUG)) {
            Debug(QVLogger::FormatText(format, arg, args...));
        }
    }

protected:
    // The instance's ID, the channel of every line.
    const std::string& Channel() const;
};

// The logger of the look-ahead copies: lines go to the memory-cached log.
class GPMemoryLogger : public GPLogger {
public:
    using GPLogger::Debug;
    using GPLogger::Error;
    using GPLogger::GPLogger;
    using GPLogger::Info;

    void Error(const std::string& text) override;
    void Info(const std::string& text) override;
    void Debug(const std::string& text) override;
    bool IsLevelOn(int level) const override { return QVLogger::IsMemoryLevelOn(level); }
};

// A logger that drops every line.
class GPDummyLogger : public GPLogger {
public:
    using GPLogger::Debug;
    using GPLogger::Error;
    using GPLogger::GPLogger;
    using GPLogger::Info;

    void Error(const std::string&) override {}
    void Info(const std::string&) override {}
    void Debug(const std::string&) override {}
    bool IsLevelOn(int) const override { return false; }
};

} // namespace GameplayEngine
