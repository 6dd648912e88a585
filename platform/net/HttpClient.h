#pragma once

// The HTTP client: GET, form POST (URL-encoded or multipart, fields in the order they were added)
// and PUT with headers and a body, over libcurl on one worker thread of its own.
//
// Threads: requests are built, sent, aborted and read on the main thread only. The worker never
// touches a request object; it hands every change of state (Processing, then the final state with
// the answer) back through the poster given in the options (the frame loop's post-to-next-frame),
// or, without a poster, through Poll(), which the main thread calls once a frame. So a request's
// state and answer change only inside the main thread's own calls.
//
// Certificate chain and host name checks are always on for "https://". A test or a local stand-in
// adds its own certificate authority through HttpClientOptions::ExtraCaCertificateFile; the
// system's roots stay trusted beside it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Platform::Net {

// The numbers are part of the contract: callers store and print them.
enum class RequestState : int {
    Initial = 0,
    Queued = 1,
    Processing = 2,
    Finished = 3, // an HTTP answer arrived, whatever its status
    Error = 4,    // transport failure, certificate failure, refused request
    Aborted = 5,
    ConnectionTimedOut = 6, // the connection (TCP and TLS) was not made within the connect time-out
    TimedOut = 7,           // the exchange after the connection took longer than the request time-out
};

// "Initial", "Queued", ... "TimedOut": the member names, as screens print them.
const char* RequestStateName(RequestState state);
bool IsFinalState(RequestState state);

enum class HttpMethod { Get, Post, Put };

enum class FormEncoding {
    Automatic,  // multipart when a field is a file, holds a zero byte or is longer than 16 KiB
    UrlEncoded, // application/x-www-form-urlencoded
    Multipart,  // multipart/form-data
};

struct FormField {
    std::string Name;
    std::string Value;       // text or bytes
    std::string FileName;    // non-empty: sent as a file part (multipart only)
    std::string ContentType; // of a file part; empty for the default
};

struct HttpResponse {
    long StatusCode = 0;
    std::string StatusMessage; // the reason phrase ("Not Found"); the standard one when the server sent none
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers; // in the order received
};

class HttpRequest {
public:
    HttpRequest(HttpMethod method, std::string url);

    static std::shared_ptr<HttpRequest> Get(std::string url);
    static std::shared_ptr<HttpRequest> Post(std::string url);
    static std::shared_ptr<HttpRequest> Put(std::string url, std::string body, std::string contentType = {});

    // Building: before Send. Changes after Send do not reach the request in flight.
    // A GET sends its fields as the query string; a POST or PUT sends them as a form body unless a
    // raw body was set.
    void AddField(std::string name, std::string value);
    void AddFile(std::string name, std::string fileName, std::string bytes, std::string contentType = {});
    void AddHeader(std::string name, std::string value);
    void SetBody(std::string bytes, std::string contentType = {});
    void SetEncoding(FormEncoding encoding) { mEncoding = encoding; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { mConnectTimeout = timeout; }
    void SetRequestTimeout(std::chrono::milliseconds timeout) { mRequestTimeout = timeout; }

    HttpMethod Method() const { return mMethod; }
    const std::string& Url() const { return mUrl; }
    const std::vector<FormField>& Fields() const { return mFields; }
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return mHeaders; }
    const std::string& Body() const { return mBody; }
    const std::string& BodyContentType() const { return mBodyContentType; }
    bool HasBody() const { return mHasBody; }
    FormEncoding Encoding() const { return mEncoding; }
    std::chrono::milliseconds ConnectTimeout() const { return mConnectTimeout; }
    std::chrono::milliseconds RequestTimeout() const { return mRequestTimeout; }

    // Reading: main thread.
    RequestState State() const { return mState; }
    bool IsDone() const { return IsFinalState(mState); }
    // The answer; filled once the state is Finished.
    const HttpResponse& Response() const { return mResponse; }
    // What went wrong, for Error and the time-outs (libcurl's text, or ours); empty otherwise.
    const std::string& ErrorText() const { return mErrorText; }

private:
    friend class HttpClient;

    HttpMethod mMethod;
    std::string mUrl;
    std::vector<FormField> mFields;
    std::vector<std::pair<std::string, std::string>> mHeaders;
    std::string mBody;
    std::string mBodyContentType;
    bool mHasBody = false;
    FormEncoding mEncoding = FormEncoding::Automatic;
    std::chrono::milliseconds mConnectTimeout{5000};
    std::chrono::milliseconds mRequestTimeout{30000};

    RequestState mState = RequestState::Initial;
    HttpResponse mResponse;
    std::string mErrorText;
    // Main thread: which send the request belongs to (a stale update of an earlier send is
    // ignored) and the completion still owed for it.
    std::uint64_t mSendId = 0;
    std::function<void(HttpRequest&)> mCompletion;
};

struct HttpClientOptions {
    // A PEM file of certificates to trust in addition to the system's roots (tests, local stand-ins).
    std::string ExtraCaCertificateFile;
    // Runs a task on the main thread on a later frame; called from the worker thread. Empty: the
    // main thread calls Poll() instead.
    std::function<void(std::function<void()>)> PostToMainThread;
    // An answer body longer than this ends the request in Error.
    std::size_t MaxResponseBytes = 64 * 1024 * 1024;
};

class HttpClient {
public:
    // Called on the main thread once the request is in a final state.
    using Completion = std::function<void(HttpRequest&)>;

    explicit HttpClient(HttpClientOptions options = {});
    // Stops the worker and cleans up every transfer in flight; requests still in flight end in Aborted,
    // without their completions.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Main thread. Queues the request (state Queued) and returns true. The client keeps the request
    // until it is done, so the caller need not hold it to get its completion. A request that cannot be
    // sent (an address that is not http or https, a header with a line break, an https address
    // while the extra CA file is unreadable) ends at once in Error, its completion is delivered on
    // a later frame like any other, and false is returned. A request still on its way from an
    // earlier Send is left alone (false). A done request may be sent again.
    bool Send(const std::shared_ptr<HttpRequest>& request, Completion onDone = {});

    // Main thread. A request not yet in a final state becomes Aborted at once; its completion is
    // delivered on a later frame; the transfer is dropped by the worker. Done requests are left alone.
    void Abort(const std::shared_ptr<HttpRequest>& request);
    void AbortAll();

    // Main thread, when no poster was given: applies the state changes the worker has handed back
    // and runs their completions. Returns how many were applied.
    std::size_t Poll();
    // For code without a frame loop (tools, tests): blocks until Poll() has something to apply or
    // the time-out passes. Returns whether something is waiting.
    bool WaitForDelivery(std::chrono::milliseconds timeout);

    // Empty when the extra CA file was read; otherwise why not (every https request then fails).
    const std::string& SetupError() const { return mSetupError; }

    struct Job;
    struct Update;

private:
    struct Worker;

    void Deliver(std::function<void()> task);

    HttpClientOptions mOptions;
    std::string mSetupError;
    std::uint64_t mNextId = 1;
    // Main thread: the requests sent and not yet done, by send id. The client holds them, so a request
    // whose sender dropped it still ends and gets its completion. A delivery that ends a request takes
    // its entry out (through a weak handle, since deliveries may outlive the client).
    using InFlightTable = std::unordered_map<std::uint64_t, std::shared_ptr<HttpRequest>>;
    std::shared_ptr<InFlightTable> mInFlight = std::make_shared<InFlightTable>();

    std::mutex mDeliveryMutex;
    std::condition_variable mDeliveryReady;
    std::deque<std::function<void()>> mDeliveries;

    std::unique_ptr<Worker> mWorker;
};

} // namespace Platform::Net
