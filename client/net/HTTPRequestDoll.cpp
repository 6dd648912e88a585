#include "client/net/HTTPRequestDoll.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::Net::RequestState;

namespace {

std::unique_ptr<HTTPRequestDoll>& Slot() {
    static std::unique_ptr<HTTPRequestDoll> sender;
    return sender;
}

Platform::Net::HttpClientOptions DefaultOptions() {
    Platform::Net::HttpClientOptions options;
    if (Platform::Runtime* runtime = Platform::Runtime::Current()) {
        options.PostToMainThread = [queue = runtime->QueueHandle()](std::function<void()> work) {
            queue->Post(std::move(work));
        };
    }
    return options;
}

} // namespace

HTTPRequestDoll::HTTPRequestDoll() : mClient(std::make_unique<Platform::Net::HttpClient>(DefaultOptions())) {}

HTTPRequestDoll::~HTTPRequestDoll() = default;

HTTPRequestDoll& HTTPRequestDoll::Instance() {
    std::unique_ptr<HTTPRequestDoll>& slot = Slot();
    if (!slot)
        slot.reset(new HTTPRequestDoll());
    return *slot;
}

void HTTPRequestDoll::ResetInstance() {
    Slot().reset();
}

void HTTPRequestDoll::Configure(const Platform::Net::HttpClientOptions& options) {
    Platform::Net::HttpClientOptions withPoster = options;
    if (!withPoster.PostToMainThread)
        withPoster.PostToMainThread = DefaultOptions().PostToMainThread;
    mCurrentTaskList.clear();
    mClient = std::make_unique<Platform::Net::HttpClient>(withPoster);
}

Platform::Net::HttpClient& HTTPRequestDoll::Client() {
    return *mClient;
}

bool HTTPRequestDoll::Send(const std::shared_ptr<Platform::Net::HttpRequest>& request, Waiter waiter) {
    // Finished requests no longer matter to the busy test or the abort, so the list keeps only the rest
    // (and the refused ones, which stay until the next abort so that their waits know they are over).
    std::erase_if(mCurrentTaskList, [](const Task& task) { return task.mRequest->IsDone(); });
    mCurrentTaskList.push_back(Task{request, waiter == Waiter::Nobody, false});
    try {
        if (mClient->Send(request)) {
            QVLogger::Info("Successfully sent request: " + request->Url());
        } else {
            QVLogger::Info("Fail to send request: " + request->Url());
            QVLogger::Error(request->ErrorText());
        }
    } catch (const std::exception& error) {
        QVLogger::Info("Fail to send request: " + request->Url());
        QVLogger::Error(error.what());
        mCurrentTaskList.back().mRefused = true;
        return false;
    }
    return true;
}

const HTTPRequestDoll::Task* HTTPRequestDoll::Find(const Platform::Net::HttpRequest& request) const {
    for (const Task& task : mCurrentTaskList) {
        if (task.mRequest.get() == &request)
            return &task;
    }
    return nullptr;
}

bool HTTPRequestDoll::WasRefused(const Platform::Net::HttpRequest& request) const {
    const Task* task = Find(request);
    return task && task->mRefused && !request.IsDone();
}

bool HTTPRequestDoll::IsDetached(const Platform::Net::HttpRequest& request) const {
    const Task* task = Find(request);
    return task && task->mDetached;
}

std::vector<std::shared_ptr<Platform::Net::HttpRequest>> HTTPRequestDoll::CurrentTaskList() const {
    std::vector<std::shared_ptr<Platform::Net::HttpRequest>> requests;
    requests.reserve(mCurrentTaskList.size());
    for (const Task& task : mCurrentTaskList)
        requests.push_back(task.mRequest);
    return requests;
}

namespace {
// Whether a sent request's wait is over. A free function rather than a lambda: the wait's condition is
// kept by the routine frame, and GCC 12 mishandles lambda temporaries inside co_await expressions.
bool RequestEnded(const std::shared_ptr<Platform::Net::HttpRequest>& request) {
    return request->IsDone();
}
} // namespace

Platform::Routine HTTPRequestDoll::CallVioletToExecute(std::shared_ptr<Platform::Net::HttpRequest> request,
                                                       Waiter waiter) {
    // A hand-over that raised leaves the request where it was; it is over all the same.
    if (!Instance().Send(request, waiter))
        co_return;
    Platform::WaitUntil ended{std::bind(&RequestEnded, request)};
    co_await ended;
}

bool HTTPRequestDoll::IsVioletBusyOnHttpRequest() const {
    return std::any_of(mCurrentTaskList.begin(), mCurrentTaskList.end(),
                       [](const Task& task) { return task.mRequest->State() == RequestState::Processing; });
}

void HTTPRequestDoll::AbortCurrentTask() {
    if (mRoomWaitPoll && mRoomWaitPoll->IsPolling()) {
        // The poll clears its flags and calls this abort again; the walk below then finds nothing left.
        mRoomWaitPoll->StopPooling();
    }
    // A detached request leaves the list with the others: it goes on, and its sender's own wait
    // holds it until it ends.
    for (const Task& task : mCurrentTaskList) {
        if (task.mDetached || task.mRequest->State() == RequestState::Finished)
            continue;
        try {
            mClient->Abort(task.mRequest);
        } catch (const std::exception& error) {
            QVLogger::Error("Unexpected error occurs when trying to abort the request");
            QVLogger::Error(error.what());
        }
    }
    mCurrentTaskList = {};
}

} // namespace PalaceClient
