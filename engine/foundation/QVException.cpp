/*
 * Turns engine failures into log entries and one process-wide pending error that another thread
 * can pick up. Building a QVException logs the text and call stack, flushes the logs and then
 * stores the message through QVExceptionWorker. The ASSERT checks only log, and LOCAL_TEST throws
 * a plain exception that bypasses the pending error.
 */
#include "engine/foundation/QVException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

namespace {

// The lock covers both fields, so a reader cannot pair a raised flag with another exception's
// message.
struct PendingExceptionState {
    std::mutex mLock;
    bool mShowException = false;
    std::string mQVExceptionMessage;
};

// Built on first use, so an exception raised during static initialisation already finds it
// constructed.
PendingExceptionState& PendingState() {
    static PendingExceptionState state;
    return state;
}

// Turns one line of backtrace_symbols ("binary(mangled+0x1f) [0x4005d2]") into a readable frame,
// demangling the function's name when the binary exports it.
std::string DescribeFrame(const char* symbol) {
    std::string line = symbol;
    size_t open = line.find('(');
    // The search starts at the parenthesis so that a plus sign in the binary's path, as in
    // "libstdc++", is not taken for the offset.
    size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    // A frame without a symbol name, such as "binary(+0x1f)", stays as it is.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return line;
    }
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
        line = line.substr(0, open + 1) + demangled + line.substr(plus);
    }
    std::free(demangled);
    return line;
}

} // namespace

// The report takes the logger's non-recursive locks, so a thread holding one of them must not
// build a QVException.
QVException::QVException(const std::string& text) : std::runtime_error(text) {
    // The report must not replace the exception being built, so a failure while logging is
    // swallowed; the flag is raised in any case.
    try {
        QVLogger::ThreadError(text + " t:" + std::to_string(QVThread::GetManagedThreadID()),
                              QVLogger::DEFAULT_CHANNEL);
        QVLogger::Error(CurrentStackTrace(), QVLogger::DEFAULT_CHANNEL);
        QVLogger::FlushAll();
    } catch (...) {
    }
    QVExceptionWorker::SetException(text);
}

void QVException::ASSERT(bool expression, QVSourceLocation location) {
    if (!expression) {
        QVLogger::ThreadError(DescribeLocation(location), QVLogger::DEFAULT_CHANNEL);
    }
}

void QVException::ASSERT(bool expression, const std::string& text) {
    if (!expression) {
        QVLogger::ThreadError(text, QVLogger::DEFAULT_CHANNEL);
    }
}

void QVException::LOCAL_TEST(bool expression, const std::string& text) {
    if (!expression) {
        QVLogger::ThreadDebug(text, QVLogger::DEFAULT_CHANNEL);
        throw LocalTestFailure(text);
    }
}

// typeid sees the dynamic type through the reference, so a std::out_of_range is named as such and
// not as std::exception. A QVException passed in is reported a second time, with its type name in
// front.
void QVException::ThreadExceptionHandler(const std::exception& exception) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
    std::string typeName = (status == 0 && demangled != nullptr) ? demangled : typeid(exception).name();
    std::free(demangled);
    throw QVException(typeName + ": " + exception.what());
}

std::string QVException::CurrentStackTrace() {
    constexpr int MAX_FRAMES = 64;
    void* frames[MAX_FRAMES];
    // Stacks deeper than 64 frames lose their outermost callers.
    int count = backtrace(frames, MAX_FRAMES);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr) {
        return "(stack trace not available)";
    }
    std::string trace;
    // Frame 0 is this function itself.
    for (int index = 1; index < count; ++index) {
        if (!trace.empty()) {
            trace += '\n';
        }
        trace += "  at " + DescribeFrame(symbols[index]);
    }
    // backtrace_symbols returns one allocated block, so only the array is freed, not the single
    // strings.
    std::free(symbols);
    return trace;
}

std::string QVException::DescribeLocation(const QVSourceLocation& location) {
    std::string function = location.mFunction != nullptr ? location.mFunction : "";
    // The compiler gives the whole signature ("void GameplayEngine::Foo::Bar(int)"); the name is
    // the word right before the parameter list.
    size_t parameters = function.find('(');
    if (parameters != std::string::npos) {
        std::string head = function.substr(0, parameters);
        size_t space = head.rfind(' ');
        function = space == std::string::npos ? head : head.substr(space + 1);
    }
    if (function.empty()) {
        function = "(unknown function)";
    }
    return function + ":" + std::to_string(location.mLine);
}

// The prefix is added before the base constructor runs, so the log and the pending message both
// carry it.
QVNotImplementedException::QVNotImplementedException(const std::string& text)
    : QVException("QVNotImplementedException! " + text) {}

void QVExceptionWorker::SetException(const std::string& message) {
    PendingExceptionState& state = PendingState();
    std::lock_guard<std::mutex> guard(state.mLock);
    state.mShowException = true;
    state.mQVExceptionMessage = message;
}

void QVExceptionWorker::RestException() {
    PendingExceptionState& state = PendingState();
    std::lock_guard<std::mutex> guard(state.mLock);
    state.mShowException = false;
    state.mQVExceptionMessage.clear();
}

QVExceptionWorker::PendingException QVExceptionWorker::TakeException() {
    PendingExceptionState& state = PendingState();
    std::lock_guard<std::mutex> guard(state.mLock);
    // Copied before the flag is lowered. Of two exceptions raised between two calls, only the
    // later message is returned.
    PendingException pending{state.mShowException, state.mQVExceptionMessage};
    state.mShowException = false;
    return pending;
}

QVExceptionWorker::PendingException QVExceptionWorker::PeekException() {
    PendingExceptionState& state = PendingState();
    std::lock_guard<std::mutex> guard(state.mLock);
    return PendingException{state.mShowException, state.mQVExceptionMessage};
}

} // namespace GameplayEngine
