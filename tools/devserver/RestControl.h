#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Palace::DevServer {

// A fault a test switches on for one request name.
struct RestFault {
    enum class Kind {
        MAINTENANCE,  // {"result":"fail","message":"ERROR_SERVER_IN_MAINTENANCE"}
        FAIL,         // {"result":"fail","message": mText}
        HTTP_500,     // status 500 with mText as the body
        HTTP_404,     // status 404 with mText as the body
        NOT_MODIFIED, // status 304
        LATE,         // the normal answer after mDelayMs milliseconds
        BODY,         // status 200 with mText as the whole body (a malformed or odd answer)
    };
    Kind mKind = Kind::FAIL;
    std::string mText;
    int mDelayMs = 0;
};

// One received request as the record keeps it: its name and its fields in the order they came, with the
// values of secret fields (keys, tokens, passwords, digests) replaced by "<hidden>".
struct RecordedRequest {
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mFields;

    // The recorded value of a field, or nothing.
    std::optional<std::string> Field(const std::string& name) const;
    std::vector<std::string> FieldNames() const;
};

// The test controls of the REST stand-in: faults by request name and the record of what came in.
// Shared by the HTTP worker threads and the test thread.
class RestControl {
public:
    static constexpr const char* HIDDEN = "<hidden>";
    // Whether a field's value is a secret that is never recorded, logged or printed.
    static bool IsSecretField(const std::string& name);

    void SetFault(const std::string& requestName, RestFault fault);
    void ClearFault(const std::string& requestName);
    void ClearFaults();
    std::optional<RestFault> FaultFor(const std::string& requestName) const;

    void Record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields);
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsNamed(const std::string& name) const;
    void ClearRequests();

    // Waits for a late answer's delay; returns at once when the stand-ins stop.
    void WaitLate(std::chrono::milliseconds delay);
    void Shutdown();

private:
    mutable std::mutex mLock;
    std::condition_variable mWake;
    bool mShutdown = false;
    std::map<std::string, RestFault> mFaults;
    std::vector<RecordedRequest> mRequests;
};

} // namespace Palace::DevServer
