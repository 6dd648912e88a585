#include "engine/foundation/QVThread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>
#include <utility>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

namespace {

thread_local std::stop_token tCurrentStopToken;
thread_local std::string tThreadName;

struct EscapedFailures {
    std::mutex mLock;
    std::atomic<std::uint64_t> mCount{0};
    QVThread::ThreadFailure mLast;
};

EscapedFailures& Failures() {
    static EscapedFailures failures;
    return failures;
}
thread_local int32_t tManagedThreadID = 0;
std::atomic<int32_t> sNextManagedThreadID{1};

std::mutex& JobListLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::jthread>& ActiveJobList() {
    static std::vector<std::jthread> activeJobList;
    return activeJobList;
}

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
    std::free(demangled);
    return name;
}

// The text of an exception as the report shows it: its type, then its message.
std::string FullExceptionText(const std::exception& exception) {
    return DemangledTypeName(typeid(exception)) + ": " + exception.what();
}

std::string CurrentExceptionTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? DemangledTypeName(*type) : std::string("unknown exception");
}

// Reports an exception that escaped a thread body. Constructing the QVException is the report; it
// is not raised again, since an exception leaving a thread would end the whole process. A failure
// of the report itself is swallowed for the same reason.
void ReportEscapedException(const std::string& text) noexcept {
    try {
        QVException report(text);
        (void)report;
    } catch (...) {
    }
    try {
        EscapedFailures& failures = Failures();
        {
            std::lock_guard<std::mutex> guard(failures.mLock);
            failures.mLast = QVThread::ThreadFailure{
                tThreadName.empty() ? std::string("unnamed thread") : tThreadName, text};
        }
        failures.mCount.fetch_add(1);
    } catch (...) {
    }
}

void SetThreadName(const std::string& name) {
    if (!name.empty()) {
        // The platform allows 15 characters and the terminating zero.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    }
}

IGameplayInstance& RequireInstance(IGameplayInstance* instance, const char* operation) {
    if (instance == nullptr || instance->GetTimeRegulator() == nullptr) {
        throw QVException(std::string(operation) + " needs an instance with a clock!");
    }
    return *instance;
}

} // namespace

std::jthread QVThread::ThreadSafeCreate(std::function<void()> action, const std::string& name) {
    return std::jthread([action = std::move(action), name](std::stop_token token) {
        tCurrentStopToken = std::move(token);
        tThreadName = name;
        SetThreadName(name);
        SafeExecute(action);
    });
}

void QVThread::SafeExecute(const std::function<void()>& action) {
    try {
        if (action) {
            action();
        }
    } catch (const ThreadAborted&) {
        // A stopped thread ends without a report, as an aborted one did.
    } catch (const std::exception& exception) {
        ReportEscapedException(FullExceptionText(exception));
    } catch (...) {
        ReportEscapedException(CurrentExceptionTypeName());
    }
    // The file logs are buffered; what this thread logged reaches the files when it ends, whether it
    // returned, was stopped or failed.
    QVLogger::FlushFiles();
}

std::uint64_t QVThread::GetEscapedFailureCount() {
    return Failures().mCount.load();
}

QVThread::ThreadFailure QVThread::GetLastEscapedFailure() {
    EscapedFailures& failures = Failures();
    std::lock_guard<std::mutex> guard(failures.mLock);
    return failures.mLast;
}

void QVThread::ResetEscapedFailures() {
    EscapedFailures& failures = Failures();
    std::lock_guard<std::mutex> guard(failures.mLock);
    failures.mLast = ThreadFailure{};
    failures.mCount.store(0);
}

std::stop_token QVThread::CurrentStopToken() {
    return tCurrentStopToken;
}

void QVThread::ThrowIfStopRequested() {
    if (tCurrentStopToken.stop_requested()) {
        throw ThreadAborted{};
    }
}

int32_t QVThread::GetManagedThreadID() {
    if (tManagedThreadID == 0) {
        tManagedThreadID = sNextManagedThreadID.fetch_add(1);
    }
    return tManagedThreadID;
}

void QVThread::InterruptibleSleep(std::chrono::milliseconds duration) {
    std::mutex lock;
    std::condition_variable_any condition;
    std::unique_lock<std::mutex> guard(lock);
    auto deadline = std::chrono::steady_clock::now() + duration;
    // Nothing notifies the condition: only the deadline or a stop request ends the wait.
    WaitUntil(condition, guard, deadline, [] { return false; });
}

int64_t QVThread::GameSleepTicks(int64_t milliseconds, int32_t gameSpeed) {
    if (milliseconds <= 0) {
        return 0;
    }
    if (milliseconds <= TARGET_FRAME_IN_MS) {
        return 1;
    }
    int64_t speed = std::max<int64_t>(1, gameSpeed);
    return std::max<int64_t>(2, milliseconds / (TARGET_FRAME_IN_MS * speed));
}

void QVThread::GameSleep(int64_t milliseconds, IGameplayInstance* instance) {
    if (milliseconds <= 0) {
        return;
    }
    IGameplayInstance& target = RequireInstance(instance, "GameSleep");
    int64_t ticks = GameSleepTicks(milliseconds, target.GetSettings().mGameSpeed);
    target.GetTimeRegulator()->SleepTick(ticks);
}

void QVThread::SleepInTicks(int64_t ticks, IGameplayInstance* instance) {
    RequireInstance(instance, "SleepInTicks").GetTimeRegulator()->SleepTick(ticks);
}

void QVThread::SleepInRealtimeMS(int32_t milliseconds, IGameplayInstance* instance) {
    RequireInstance(instance, "SleepInRealtimeMS").GetTimeRegulator()->SleepRealTimeMS(milliseconds);
}

void QVThread::ExcuteJob(std::function<void()> action, const std::string& name) {
    std::jthread job = ThreadSafeCreate(std::move(action), name);
    std::lock_guard<std::mutex> guard(JobListLock());
    ActiveJobList().push_back(std::move(job));
}

void QVThread::WaitAndClearActiveJobs() {
    std::vector<std::jthread> jobs;
    {
        std::lock_guard<std::mutex> guard(JobListLock());
        jobs.swap(ActiveJobList());
    }
    // Joined outside the lock, so a job may start another job while the list is waited for.
    for (std::jthread& job : jobs) {
        if (job.joinable()) {
            job.join();
        }
    }
}

} // namespace GameplayEngine
