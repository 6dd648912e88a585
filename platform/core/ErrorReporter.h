#pragma once

// The one place where failures caught by the frame loop go: an exception that escaped a component
// callback or a routine, a posted work item that threw, a scene that could not be found. The frame
// loop never lets such an exception end the frame; it reports it here and goes on. The client sets a
// hook that turns a report into its own exception report; without a hook the report is written to
// standard error.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Platform {

struct ErrorReport {
    std::string mObjectPath;  // path of the scene object involved ("Canvas/Dialog"), empty when none
    std::string mComponent;   // registered name of the component involved, empty when none
    std::string mWhere;       // what was running: "Awake", "Update", "routine", "posted work", ...
    std::string mMessage;     // the exception's what() text, or the failure's own text

    // One line naming all of the above, for logs: "Update of Label on Canvas/Dialog: boom".
    std::string Describe() const;
};

class ErrorReporter {
public:
    using Hook = std::function<void(const ErrorReport&)>;

    // Replaces the hook; an empty hook goes back to writing to standard error.
    void SetHook(Hook hook);
    // Thread-safe. The hook runs on the reporting thread (the frame loop reports on the main thread).
    // A hook that throws is caught and ignored: reporting must never fail the frame.
    void Report(const ErrorReport& report);
    std::uint64_t ReportCount() const;

private:
    mutable std::mutex mMutex;
    Hook mHook;
    std::uint64_t mCount = 0;
};

} // namespace Platform
