/*
 * Holds two pieces of test state behind one mutex, a map of faults by request name and a growing
 * list of received requests, and hands out copies so that no caller keeps a reference into them
 * while another thread changes them. Record masks secret values before storing them. WaitLate
 * sleeps on the condition variable until its delay passes or Shutdown sets a flag that is not
 * reset, so waits after Shutdown return at once.
 */
#include "tools/devserver/RestControl.h"

#include <algorithm>
#include <cctype>

namespace Palace::DevServer {

std::optional<std::string> RecordedRequest::Field(const std::string& name) const {
    for (const auto& [key, value] : mFields) {
        // The first match wins when a name repeats; a secret field yields the hidden mark, not its
        // value.
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& field : mFields) {
        names.push_back(field.first);
    }
    return names;
}

bool RestControl::IsSecretField(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "token" alone is also a game counter in user records, but as a request field it is always the
    // team-chat token, so it is hidden like every other credential.
    for (const char* word : {"key", "token", "password", "secret", "authcode"}) {
        // A substring test on the lowercased name: "slackKey" becomes "slackkey", holds "key" and
        // is hidden, while "roomID" is recorded as it came.
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void RestControl::SetFault(const std::string& requestName, RestFault fault) {
    std::lock_guard<std::mutex> guard(mLock);
    mFaults[requestName] = std::move(fault);
}

void RestControl::ClearFault(const std::string& requestName) {
    std::lock_guard<std::mutex> guard(mLock);
    mFaults.erase(requestName);
}

void RestControl::ClearFaults() {
    std::lock_guard<std::mutex> guard(mLock);
    mFaults.clear();
}

std::optional<RestFault> RestControl::FaultFor(const std::string& requestName) const {
    std::lock_guard<std::mutex> guard(mLock);
    auto found = mFaults.find(requestName);
    if (found == mFaults.end()) {
        return std::nullopt;
    }
    return found->second;
}

void RestControl::Record(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
    RecordedRequest record;
    record.mName = name;
    for (const auto& [key, value] : fields) {
        record.mFields.emplace_back(key, IsSecretField(key) ? std::string(HIDDEN) : value);
    }
    std::lock_guard<std::mutex> guard(mLock);
    mRequests.push_back(std::move(record));
}

std::vector<RecordedRequest> RestControl::Requests() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRequests;
}

std::vector<RecordedRequest> RestControl::RequestsNamed(const std::string& name) const {
    std::vector<RecordedRequest> named;
    // Requests() locks and returns a copy, so mLock must not be taken here as well: the mutex is
    // not recursive.
    for (const RecordedRequest& record : Requests()) {
        if (record.mName == name) {
            named.push_back(record);
        }
    }
    return named;
}

void RestControl::ClearRequests() {
    std::lock_guard<std::mutex> guard(mLock);
    mRequests.clear();
}

void RestControl::WaitLate(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> guard(mLock);
    mWake.wait_for(guard, delay, [this] { return mShutdown; });
}

void RestControl::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Set under the lock so that a waiter between testing the flag and falling asleep cannot
        // miss the wake-up.
        mShutdown = true;
    }
    mWake.notify_all();
}

} // namespace Palace::DevServer
