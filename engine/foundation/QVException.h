#pragma once

#include <stdexcept>
#include <string>

#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

// The engine's exception. Constructing one is the report: the text goes to the log with the
// thread's managed ID, the call stack goes to the main log, every log is flushed and the pending
// error flag is raised so that the scene on screen shows an error dialog. All of this happens
// even when the caller catches the exception afterwards.
// Where a call came from: the calling function and line, taken at the call site by the default
// arguments of Current. (The compiler builtins serve both GCC and the clang of the analysis tools,
// which cannot read the standard library's source location of this toolchain.)
struct QVSourceLocation {
    static constexpr QVSourceLocation Current(const char* function = __builtin_FUNCTION(),
                                              int line = __builtin_LINE()) {
        return QVSourceLocation{function, line};
    }
    const char* mFunction = "";
    int mLine = 0;
};

class QVException : public std::runtime_error {
public:
    explicit QVException(const std::string& text);

    // Logs an error and goes on when the expression is false; nothing is raised. Without a text
    // the line names the calling function and its line, as "Function:Line".
    static void ASSERT(bool expression, QVSourceLocation location = QVSourceLocation::Current());
    static void ASSERT(bool expression, const std::string& text);
    template <class Arg, class... Args>
    static void ASSERT(bool expression, const std::string& format, const Arg& arg, const Args&... args) {
        if (!expression) {
            ASSERT(false, QVLogger::FormatText(format, arg, args...));
        }
    }

    // The test bed's check: when the expression is false, logs the text at DEBUG and throws a
    // plain LocalTestFailure. It is not a QVException: no flush, no error flag.
    static void LOCAL_TEST(bool expression, const std::string& text);

    // Raises a QVException with the full text of another exception (type and message).
    [[noreturn]] static void ThreadExceptionHandler(const std::exception& exception);

    // The current call stack as text, one frame per line.
    static std::string CurrentStackTrace();

    // "Function:Line" of a source location, with the function's name cut to its qualified name.
    static std::string DescribeLocation(const QVSourceLocation& location);
};

// An operation that the object's kind must not perform.
class QVNotImplementedException : public QVException {
public:
    explicit QVNotImplementedException(const std::string& text);
};

// The failure of a LOCAL_TEST check: a plain exception that ends a test-bed script.
class LocalTestFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pending engine error. A failing thread sets the flag and the message together; the main
// thread takes both together once per frame, so it never sees the flag without its message.
class QVExceptionWorker {
public:
    struct PendingException {
        bool mShowException = false;
        std::string mQVExceptionMessage;
    };

    // Raises the flag and stores the message, replacing one that was not yet shown.
    static void SetException(const std::string& message);

    // Lowers the flag and empties the message.
    static void RestException();

    // Reads the flag and the message together and lowers the flag; the message stays until the
    // next exception or RestException.
    static PendingException TakeException();

    // Reads both without changing them.
    static PendingException PeekException();
};

} // namespace GameplayEngine
