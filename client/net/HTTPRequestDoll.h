#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Routine.h"

namespace Platform::Net {
class HttpClient;
class HttpRequest;
struct HttpClientOptions;
} // namespace Platform::Net

namespace PalaceClient {

// The room wait poll as the sender sees it: whether it runs, and how to stop it (the poll stops itself
// and then calls AbortCurrentTask again). Its own issue replaces the stand-in.
class IRoomWaitPoll {
public:
    virtual ~IRoomWaitPoll() = default;
    virtual bool IsPolling() const = 0;
    virtual void StopPooling() = 0;
};

// The one sender of REST requests. It hands a request to the HTTP client, keeps the requests in flight
// so that the loading dialog can ask whether the client waits for the server and abort them all, and
// resumes its caller when the request has ended. It never judges the answer. Main thread only.
class HTTPRequestDoll {
public:
    // Whether someone waits for a request's verdict. The loading dialog's abort is meant for what the
    // player waits for; a kept-alive sender's request that nobody waits for (a card-group save, a
    // reward acknowledgement, the usage metrics, a diagnostics report) is detached and spared by it,
    // since aborting it would lose the save without anyone noticing.
    enum class Waiter { Caller, Nobody };

    static HTTPRequestDoll& Instance();
    // Drops the sender and its HTTP client (tests, app shutdown).
    static void ResetInstance();

    // Replaces the HTTP client (extra trusted certificate, main-thread poster). Requests in flight on the
    // old client end Aborted.
    void Configure(const Platform::Net::HttpClientOptions& options);
    Platform::Net::HttpClient& Client();

    // A routine that sends the request and resumes when it has ended. A request the HTTP client refuses
    // is logged and ends at once in state Error, so the caller's verdict is an Error verdict.
    Platform::Routine CallVioletToExecute(std::shared_ptr<Platform::Net::HttpRequest> request,
                                          Waiter waiter = Waiter::Caller);
    // Sends without waiting (fire and forget calls such as the progress setter): nobody waits, so the
    // request is detached unless said otherwise. False when handing it over raised.
    bool Send(const std::shared_ptr<Platform::Net::HttpRequest>& request, Waiter waiter = Waiter::Nobody);
    bool IsVioletBusyOnHttpRequest() const;
    // Whether handing the request over raised (it then never reaches a final state of its own).
    bool WasRefused(const Platform::Net::HttpRequest& request) const;
    bool IsDetached(const Platform::Net::HttpRequest& request) const;
    // Aborts every listed request that is not finished and not detached, and empties the list.
    void AbortCurrentTask();

    void SetRoomWaitPoll(IRoomWaitPoll* poll) { mRoomWaitPoll = poll; }
    // The requests started since the last abort (finished ones may have left already).
    std::vector<std::shared_ptr<Platform::Net::HttpRequest>> CurrentTaskList() const;

private:
    HTTPRequestDoll();
    ~HTTPRequestDoll();
    friend struct std::default_delete<HTTPRequestDoll>;

    struct Task {
        std::shared_ptr<Platform::Net::HttpRequest> mRequest;
        bool mDetached = false;
        // Handing it over raised: it never reaches a final state of its own.
        bool mRefused = false;
    };
    const Task* Find(const Platform::Net::HttpRequest& request) const;

    std::unique_ptr<Platform::Net::HttpClient> mClient;
    // The list holds its requests, so a listed address always names the same request.
    std::vector<Task> mCurrentTaskList;
    IRoomWaitPoll* mRoomWaitPoll = nullptr;
};

} // namespace PalaceClient
