/*
 * Counts each reported failure and hands it to the installed hook, or prints it to standard error
 * when there is none. The hook is copied under the lock and called after it is released.
 */
#include "platform/core/ErrorReporter.h"

#include <cstdio>

namespace Platform {

std::string ErrorReport::Describe() const {
    std::string out = mWhere.empty() ? std::string("failure") : mWhere;
    if (!mComponent.empty()) out += " of " + mComponent;
    if (!mObjectPath.empty()) out += " on " + mObjectPath;
    out += ": ";
    out += mMessage;
    return out;
}

void ErrorReporter::SetHook(Hook hook) {
    std::lock_guard lock(mMutex);
    mHook = std::move(hook);
}

void ErrorReporter::Report(const ErrorReport& report) {
    Hook hook;
    {
        std::lock_guard lock(mMutex);
        ++mCount;
        hook = mHook;
    }
    // The hook runs without the lock, so it may report again or replace itself.
    if (!hook) {
        std::fprintf(stderr, "[platform] %s\n", report.Describe().c_str());
        return;
    }
    // Whatever the hook throws ends here; the original report is printed instead, so it is not
    // lost.
    try {
        hook(report);
    } catch (...) {
        std::fprintf(stderr, "[platform] error hook failed while reporting: %s\n", report.Describe().c_str());
    }
}

std::uint64_t ErrorReporter::ReportCount() const {
    std::lock_guard lock(mMutex);
    return mCount;
}

} // namespace Platform
