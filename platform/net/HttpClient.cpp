/*
 * Runs HTTP requests on one worker thread with libcurl's multi interface and reports back to the
 * main thread. Send checks a request, copies it into a Job and queues that; the worker turns it
 * into a Transfer, drives it and posts each change of state as a closure through Deliver. The
 * closures run on the main thread, from Poll or the host's own queue, and they and the client's
 * methods are what change a request. Each send has its own id, and a closure whose id is out of
 * date or whose request has already ended does nothing.
 */
#include "platform/net/HttpClient.h"

#include "platform/core/Log.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Platform::Net {

namespace {

// A value of exactly 16384 bytes is still URL-encoded; one byte more switches the form to
// multipart.
constexpr std::size_t AUTOMATIC_MULTIPART_VALUE_BYTES = 16 * 1024;

// Fallback for answers whose status line has no reason text, as with HTTP/2. Codes not listed give
// an empty message.
const char* StandardReason(long code) {
    switch (code) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "";
    }
}

// Also finds a zero byte, since libcurl takes these strings as C strings and would cut them there.
// A line break inside a header value would begin another header line.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

// Only the text is folded, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Header lines arrive with their "\r\n" still on, which this removes along with the padding. A
// blank text gives an empty string.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The static's initialiser runs once even when several threads arrive together. It must run before
// the first libcurl handle is made.
void CurlGlobalInitOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

} // namespace

const char* RequestStateName(RequestState state) {
    switch (state) {
    case RequestState::Initial:
        return "Initial";
    case RequestState::Queued:
        return "Queued";
    case RequestState::Processing:
        return "Processing";
    case RequestState::Finished:
        return "Finished";
    case RequestState::Error:
        return "Error";
    case RequestState::Aborted:
        return "Aborted";
    case RequestState::ConnectionTimedOut:
        return "ConnectionTimedOut";
    case RequestState::TimedOut:
        return "TimedOut";
    }
    return "Unknown";
}

// Splits live requests from ended ones for Send, Abort and the deliveries. A new end state has to
// be added here, or its requests would count as still on their way, and a second Send would be
// refused.
bool IsFinalState(RequestState state) {
    return state == RequestState::Finished || state == RequestState::Error ||
           state == RequestState::Aborted || state == RequestState::ConnectionTimedOut ||
           state == RequestState::TimedOut;
}

// ---- HttpRequest ----

HttpRequest::HttpRequest(HttpMethod method, std::string url) : mMethod(method), mUrl(std::move(url)) {}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url) {
    return std::make_shared<HttpRequest>(HttpMethod::Post, std::move(url));
}

std::shared_ptr<HttpRequest> HttpRequest::Put(std::string url, std::string body, std::string contentType) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Put, std::move(url));
    request->SetBody(std::move(body), std::move(contentType));
    return request;
}

// Empty file name and type mark a plain value. Fields keep their order and repeated names are all
// sent. On a GET they go into the query string.
void HttpRequest::AddField(std::string name, std::string value) {
    mFields.push_back(FormField{std::move(name), std::move(value), {}, {}});
}

// The file's bytes are stored as the field's value. With an empty file name the entry is treated
// as a plain field.
void HttpRequest::AddFile(std::string name, std::string fileName, std::string bytes,
                          std::string contentType) {
    mFields.push_back(
        FormField{std::move(name), std::move(bytes), std::move(fileName), std::move(contentType)});
}

// Adds and never replaces, so the same name twice sends two headers. Names and values are checked
// in Send, not here.
void HttpRequest::AddHeader(std::string name, std::string value) {
    mHeaders.emplace_back(std::move(name), std::move(value));
}

// A raw body takes the place of the form fields when a POST or PUT is prepared, and a GET does not
// send it. mHasBody tells an empty body from none at all.
void HttpRequest::SetBody(std::string bytes, std::string contentType) {
    mBody = std::move(bytes);
    mBodyContentType = std::move(contentType);
    mHasBody = true;
}

// ---- the worker ----

// Everything the worker needs of one send: a copy of the request as it stood at Send.
struct HttpClient::Job {
    std::uint64_t Id = 0;
    std::weak_ptr<HttpRequest> Target; // never dereferenced on the worker; moved into updates
    HttpMethod Method = HttpMethod::Get;
    std::string Url;
    std::vector<FormField> Fields;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string BodyContentType;
    bool HasBody = false;
    FormEncoding Encoding = FormEncoding::Automatic;
    std::chrono::milliseconds ConnectTimeout{};
    std::chrono::milliseconds RequestTimeout{};
};

// Owns the thread, the multi handle and the extra certificates. Submit, Cancel and the destructor
// are called from outside the thread; the transfers belong to the thread until it has been joined.
struct HttpClient::Worker {
    // State of one request in progress. libcurl keeps raw pointers to this object, its error
    // buffer and its PostBody, so it lives on the heap behind a unique_ptr and must not move or
    // die before its easy handle.
    struct Transfer {
        std::shared_ptr<Job> JobData;
        CURL* Easy = nullptr;
        curl_mime* Mime = nullptr;
        curl_slist* HeaderList = nullptr;
        std::string PostBody;
        HttpResponse Response;
        bool Connected = false;
        bool TooLarge = false;
        bool Retried = false;
        std::chrono::steady_clock::time_point ConnectedAt{};
        std::size_t MaxBytes = 0;
        char ErrorBuffer[CURL_ERROR_SIZE] = {};
    };

    Worker(std::function<void(std::function<void()>)> deliver, std::vector<X509*> caCerts,
           std::size_t maxBytes, std::weak_ptr<InFlightTable> table)
        : mDeliver(std::move(deliver)), mCaCerts(std::move(caCerts)), mMaxBytes(maxBytes),
          mTable(std::move(table)) {
        // The multi handle must exist before the thread starts, because Run uses it at once.
        mMulti = curl_multi_init();
        mThread = std::thread([this] { Run(); });
    }

    // After the join this thread may touch mActive. Transfers cut off here post nothing; the
    // client's destructor marks their requests as aborted.
    ~Worker() {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        curl_multi_wakeup(mMulti);
        mThread.join();
        // Every handle still in flight leaves the multi handle before it is cleaned up, so that its
        // connection, its decoders and its buffers go with it.
        for (auto& [id, transfer] : mActive) {
            curl_multi_remove_handle(mMulti, transfer->Easy);
            Release(*transfer);
        }
        mActive.clear();
        curl_multi_cleanup(mMulti);
        for (X509* cert : mCaCerts) {
            X509_free(cert);
        }
    }

    void Submit(std::shared_ptr<Job> job) {
        {
            std::lock_guard lock(mMutex);
            mIncoming.push_back(std::move(job));
        }
        // Ends the worker's sleep, which could otherwise last up to a second. A wake-up sent
        // before the worker reaches its poll is not lost: that poll returns at once.
        curl_multi_wakeup(mMulti);
    }

    // Only notes the id. An id that has already finished is not found in RunOnce and is ignored.
    void Cancel(std::uint64_t id) {
        {
            std::lock_guard lock(mMutex);
            mCancelled.push_back(id);
        }
        curl_multi_wakeup(mMulti);
    }

    // Hands a change of state to the main thread.
    void Post(const Job& job, RequestState state, HttpResponse response = {}, std::string errorText = {}) {
        // Runs on the worker, so it touches nothing inside the request. It only takes a strong
        // reference and moves that into the delivery.
        auto target = job.Target.lock();
        if (!target) {
            return; // nobody holds the request any more
        }
        const std::uint64_t id = job.Id;
        mDeliver([target = std::move(target), id, state, response = std::move(response),
                  errorText = std::move(errorText), table = mTable]() mutable {
            // Drops late news. If a request was sent as 7, aborted and sent again as 8, an update
            // for 7 that is still queued must not touch send 8.
            if (target->mSendId != id || IsFinalState(target->mState)) {
                return;
            }
            target->mState = state;
            if (!IsFinalState(state)) {
                return;
            }
            target->mResponse = std::move(response);
            target->mErrorText = std::move(errorText);
            // Done: the client lets go of it (this delivery still holds it for the completion).
            if (auto inFlight = table.lock()) {
                inFlight->erase(id);
            }
            // Taken out before the call, because the completion may Send the same request again.
            // Its state is final by now, so that is allowed, and the new completion stored by that
            // Send is not overwritten.
            auto completion = std::move(target->mCompletion);
            target->mCompletion = nullptr;
            if (completion) {
                completion(*target);
            }
        });
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        // Tested before the bytes are added: with a limit of 100 and 90 held, a block of 20 is
        // refused whole. TooLarge lets OnDone tell this from other write errors.
        if (transfer->Response.Body.size() + bytes > transfer->MaxBytes) {
            transfer->TooLarge = true;
            return 0; // libcurl ends the transfer with a write error
        }
        transfer->Response.Body.append(data, bytes);
        return bytes;
    }

    // libcurl calls this once per complete header line. "HTTP/1.1 404 Not Found" leaves "Not
    // Found" after the second space. Other lines split at their first colon, so a value such as
    // "10:30" keeps its own, and the blank line at the end is ignored.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        const std::string_view line(data, bytes);
        if (StartsWithNoCase(line, "http/")) {
            // A new status line (after a redirect or a 100 Continue): the headers start over.
            transfer->Response.Headers.clear();
            const auto firstSpace = line.find(' ');
            const auto secondSpace =
                firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
            transfer->Response.StatusMessage =
                secondSpace == std::string_view::npos ? std::string() : Trim(line.substr(secondSpace + 1));
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer->Response.Headers.emplace_back(Trim(line.substr(0, colon)),
                                                    Trim(line.substr(colon + 1)));
        }
        return bytes;
    }

    // Called once the connection (TLS included) stands, before the request goes out: from here on
    // the request time-out runs.
    static int OnConnected(void* user, char*, char*, int, int) {
        auto* transfer = static_cast<Transfer*>(user);
        // libcurl calls this for each request it sends, redirects included. Only the first call
        // sets the clock, so the request time-out covers the whole chain.
        if (!transfer->Connected) {
            transfer->Connected = true;
            transfer->ConnectedAt = std::chrono::steady_clock::now();
        }
        return CURL_PREREQFUNC_OK;
    }

    // Adds the extra certificates to the store libcurl has set up, so they count beside its own.
    // The store takes its own reference, and the worker still frees its copies at the end.
    static CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
        auto* worker = static_cast<Worker*>(user);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
        for (X509* cert : worker->mCaCerts) {
            // A certificate already in the store (a reused store) is not an error.
            X509_STORE_add_cert(store, cert);
        }
        // Errors left in OpenSSL's queue, such as one for a duplicate, could be taken for a
        // failure of the next TLS call on this thread.
        ERR_clear_error();
        return CURLE_OK;
    }

    // An explicit encoding wins. In automatic mode one file, one large value or one value with a
    // zero byte turns the whole form into multipart.
    static bool UseMultipart(const Job& job) {
        if (job.Encoding != FormEncoding::Automatic) {
            return job.Encoding == FormEncoding::Multipart;
        }
        return std::any_of(job.Fields.begin(), job.Fields.end(), [](const FormField& f) {
            return !f.FileName.empty() || f.Value.size() > AUTOMATIC_MULTIPART_VALUE_BYTES ||
                   f.Value.find('\0') != std::string::npos;
        });
    }

    // Escapes names and values by length: a field "a b" with the value "1&2" becomes
    // "a%20b=1%262". The strings from libcurl must be released with curl_free.
    std::string UrlEncodeFields(CURL* easy, const std::vector<FormField>& fields) {
        std::string out;
        for (const FormField& field : fields) {
            if (!out.empty()) {
                out += '&';
            }
            char* name = curl_easy_escape(easy, field.Name.data(), static_cast<int>(field.Name.size()));
            char* value = curl_easy_escape(easy, field.Value.data(), static_cast<int>(field.Value.size()));
            out += name ? name : "";
            out += '=';
            out += value ? value : "";
            curl_free(name);
            curl_free(value);
        }
        return out;
    }

    // Builds the easy handle; returns an error text when the request cannot be made.
    std::string Prepare(Transfer& t) {
        const Job& job = *t.JobData;
        // Whatever is built before an error stays in the transfer, so the caller must call Release
        // in that case too.
        t.Easy = curl_easy_init();
        if (t.Easy == nullptr) {
            return "curl_easy_init failed";
        }
        CURL* e = t.Easy;
        t.MaxBytes = mMaxBytes;
        // RunOnce reads this pointer back to find the transfer a finished handle belongs to.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps libcurl from using signals for its time-outs, which do not go well with threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.ErrorBuffer);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A secure request never follows a redirect to a plain address.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                         StartsWithNoCase(job.Url, "https://") ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (!mCaCerts.empty()) {
            // The callback gets the worker itself. That holds because the worker's destructor
            // releases every handle before its members go.
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Worker::OnSslContext);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
        }
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Worker::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Worker::OnConnected);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
        // Zero would mean libcurl's default for the connection and no limit at all for the whole
        // transfer, so one millisecond is the least.
        const long connectMs = std::max<long>(1, static_cast<long>(job.ConnectTimeout.count()));
        const long requestMs = std::max<long>(1, static_cast<long>(job.RequestTimeout.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        // libcurl's own bound covers connect and exchange together; the exchange alone is bounded
        // by the worker from the moment the connection stands.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, connectMs + requestMs);

        std::string url = job.Url;
        const bool sendsBody = job.Method != HttpMethod::Get;
        // Continues an existing query: "list?a=1" with a field b=2 becomes "list?a=1&b=2". The
        // form encoding setting plays no part for a GET.
        if (!sendsBody && !job.Fields.empty()) {
            url += (url.find('?') == std::string::npos) ? '?' : '&';
            url += UrlEncodeFields(e, job.Fields);
        }
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());

        for (const auto& [name, value] : job.Headers) {
            // libcurl copies the string, so a temporary will do. The list itself is not copied and
            // must last until Release.
            t.HeaderList = curl_slist_append(t.HeaderList, (name + ": " + value).c_str());
        }
        if (sendsBody) {
            // No "Expect: 100-continue" round trip before a large body.
            t.HeaderList = curl_slist_append(t.HeaderList, "Expect:");
            // A raw body comes first, then the URL-encoded form. A request with neither body nor
            // fields also lands here and goes out with an empty body of length 0.
            if (job.HasBody || job.Fields.empty() || !UseMultipart(job)) {
                if (job.HasBody) {
                    t.PostBody = job.Body;
                    // libcurl would label a raw body as a form; say what it is, or nothing, unless
                    // the caller's own headers say it.
                    const bool typed =
                        std::any_of(job.Headers.begin(), job.Headers.end(), [](const auto& header) {
                            // "content-type" has 12 characters, so with the length check the
                            // prefix test becomes a comparison of the whole name.
                            return header.first.size() == 12 &&
                                   StartsWithNoCase(header.first, "content-type");
                        });
                    if (!typed) {
                        t.HeaderList = curl_slist_append(
                            t.HeaderList, job.BodyContentType.empty()
                                              ? "Content-Type:"
                                              : ("Content-Type: " + job.BodyContentType).c_str());
                    }
                } else {
                    t.PostBody = UrlEncodeFields(e, job.Fields);
                }
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                // The explicit size keeps zero bytes in the body. libcurl reads the data in place
                // instead of copying it, which is why it is held in PostBody and not in a local.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.PostBody.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.PostBody.data());
            } else {
                t.Mime = curl_mime_init(e);
                for (const FormField& field : job.Fields) {
                    curl_mimepart* part = curl_mime_addpart(t.Mime);
                    curl_mime_name(part, field.Name.c_str());
                    // Copies the value with its length, so binary file contents arrive whole.
                    curl_mime_data(part, field.Value.data(), field.Value.size());
                    if (!field.FileName.empty()) {
                        curl_mime_filename(part, field.FileName.c_str());
                        curl_mime_type(part, field.ContentType.empty() ? "application/octet-stream"
                                                                       : field.ContentType.c_str());
                    }
                }
                curl_easy_setopt(e, CURLOPT_MIMEPOST, t.Mime);
            }
            // A PUT is set up exactly like a POST, and only the method word is replaced.
            if (job.Method == HttpMethod::Put) {
                curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
            }
        }
        if (t.HeaderList != nullptr) {
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.HeaderList);
        }
        return {};
    }

    // The easy handle goes first because it still refers to the form and the header list. It must
    // have left the multi handle before this call. Cleared pointers make a second call harmless.
    static void Release(Transfer& t) {
        if (t.Easy != nullptr) {
            curl_easy_cleanup(t.Easy);
            t.Easy = nullptr;
        }
        if (t.Mime != nullptr) {
            curl_mime_free(t.Mime);
            t.Mime = nullptr;
        }
        if (t.HeaderList != nullptr) {
            curl_slist_free_all(t.HeaderList);
            t.HeaderList = nullptr;
        }
    }

    // Ends a transfer with one final state. Only a finished one hands over its response; for the
    // others the caller's request gets an empty one and the error text.
    void Finish(std::uint64_t id, RequestState state, std::string errorText) {
        auto found = mActive.find(id);
        if (found == mActive.end()) {
            return;
        }
        // Keeps the transfer alive until the end of this method, although its map entry is gone.
        // References to it held by callers are dead once Finish returns.
        std::unique_ptr<Transfer> t = std::move(found->second);
        mActive.erase(found);
        curl_multi_remove_handle(mMulti, t->Easy);
        HttpResponse response;
        if (state == RequestState::Finished) {
            response = std::move(t->Response);
            // Must be read before Release destroys the handle.
            curl_easy_getinfo(t->Easy, CURLINFO_RESPONSE_CODE, &response.StatusCode);
            if (response.StatusMessage.empty()) {
                response.StatusMessage = StandardReason(response.StatusCode);
            }
        }
        Release(*t);
        Post(*t->JobData, state, std::move(response), std::move(errorText));
    }

    // A kept-alive connection the server closes just as the next request goes out fails that
    // request. A request that never went out whole, over a reused connection, with no byte of an
    // answer, cannot have been acted on: it goes once more on a connection of its own.
    bool RetriedOnAFreshConnection(Transfer& t, CURLcode code) {
        // One retry at most, and none once any part of an answer has arrived.
        if (t.Retried || (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR) ||
            !t.Response.StatusMessage.empty() || !t.Response.Headers.empty() || !t.Response.Body.empty()) {
            return false;
        }
        long newConnections = 0;
        curl_off_t sent = 0;
        curl_off_t length = -1;
        // A count of 0 new connections means an existing one was reused. A failure on a new
        // connection is a real failure and is not repeated.
        if (curl_easy_getinfo(t.Easy, CURLINFO_NUM_CONNECTS, &newConnections) != CURLE_OK ||
            newConnections != 0) {
            return false;
        }
        curl_easy_getinfo(t.Easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(t.Easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &length);
        // After a receive error the upload must be known to be incomplete: 400 of 1000 bytes sent
        // qualifies. A request without a body has no such length and is not sent again. A send
        // error needs no such proof.
        if (code == CURLE_RECV_ERROR && !(length > 0 && sent < length)) {
            return false;
        }
        // The handle has to leave the multi handle before it can be added again. Its options and
        // body stay set, so only the connection state is reset.
        curl_multi_remove_handle(mMulti, t.Easy);
        t.Retried = true;
        t.Connected = false;
        t.ErrorBuffer[0] = '\0';
        curl_easy_setopt(t.Easy, CURLOPT_FRESH_CONNECT, 1L);
        // If it cannot be added, OnDone goes on to report the first failure, with libcurl's
        // general text because the buffer was just cleared.
        return curl_multi_add_handle(mMulti, t.Easy) == CURLM_OK;
    }

    void OnDone(Transfer& t, CURLcode code) {
        // Copied because Finish destroys the transfer; nothing may use t after that call.
        const std::uint64_t id = t.JobData->Id;
        if (RetriedOnAFreshConnection(t, code)) {
            return;
        }
        // Any complete answer counts as Finished, a 404 or 500 too. Callers have to look at the
        // status code.
        if (code == CURLE_OK) {
            Finish(id, RequestState::Finished, {});
            return;
        }
        std::string text =
            t.ErrorBuffer[0] != '\0' ? std::string(t.ErrorBuffer) : std::string(curl_easy_strerror(code));
        if (code == CURLE_OPERATION_TIMEDOUT) {
            // The same libcurl code covers both phases, and Connected tells which one ran out of
            // time.
            Finish(id, t.Connected ? RequestState::TimedOut : RequestState::ConnectionTimedOut,
                   std::move(text));
        } else if (t.TooLarge) {
            Finish(id, RequestState::Error,
                   "the answer is longer than " + std::to_string(t.MaxBytes) + " bytes");
        } else {
            Finish(id, RequestState::Error, std::move(text));
        }
    }

    // Takes one job from the queue into mActive. A job that cannot be set up never gets there and
    // ends with Error at once, so its completion still runs.
    void Start(std::shared_ptr<Job> job) {
        auto t = std::make_unique<Transfer>();
        t->JobData = std::move(job);
        const std::string problem = Prepare(*t);
        if (!problem.empty() || curl_multi_add_handle(mMulti, t->Easy) != CURLM_OK) {
            Release(*t);
            Post(*t->JobData, RequestState::Error, {},
                 problem.empty() ? "curl_multi_add_handle failed" : problem);
            return;
        }
        Post(*t->JobData, RequestState::Processing);
        const std::uint64_t id = t->JobData->Id;
        mActive.emplace(id, std::move(t));
    }

    // Ends every transfer whose exchange outlived its request time-out; returns the time until the
    // next such deadline (capped).
    std::chrono::milliseconds CheckDeadlines() {
        const auto now = std::chrono::steady_clock::now();
        std::chrono::milliseconds next{1000};
        std::vector<std::uint64_t> expired;
        for (auto& [id, t] : mActive) {
            // Still connecting: libcurl's own connect time-out covers this phase.
            if (!t->Connected) {
                continue;
            }
            // Example with 5 s to connect and 10 s for the request: if the connection stands after
            // 1 s, this ends the transfer at 11 s, while libcurl's combined limit would wait until
            // 15 s.
            const auto deadline = t->ConnectedAt + t->JobData->RequestTimeout;
            if (now >= deadline) {
                // Collected first and ended after the loop, because Finish erases from the map
                // being walked.
                expired.push_back(id);
            } else {
                // Rounded up: a rest of 0.4 ms becomes 1 and not 0, which would make the worker
                // circle without sleeping until the deadline.
                next = std::min(next, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
            }
        }
        for (const std::uint64_t id : expired) {
            Finish(id, RequestState::TimedOut, "no answer within the request time-out");
        }
        return next;
    }

    void Run() {
        // An exception must not end the worker: every request still waiting would never end.
        for (;;) {
            try {
                if (!RunOnce()) {
                    return;
                }
            } catch (const std::exception& error) {
                PlatformLog(LogLevel::Error, std::string("HTTP worker: ") + error.what());
            }
        }
    }

    // One turn of the worker; false once it is asked to stop.
    bool RunOnce() {
        {
            std::deque<std::shared_ptr<Job>> incoming;
            std::vector<std::uint64_t> cancelled;
            {
                std::lock_guard lock(mMutex);
                if (mStop) {
                    return false;
                }
                // Swapping keeps the lock short, so Submit and Cancel do not wait while the worker
                // deals with the network.
                incoming.swap(mIncoming);
                cancelled.swap(mCancelled);
            }
            // New jobs start before cancellations are handled. When Send and Abort fall into the
            // same turn, the cancelled id is then already in mActive; the other way round it would
            // not be found and the transfer would run on.
            for (auto& job : incoming) {
                Start(std::move(job));
            }
            for (const std::uint64_t id : cancelled) {
                auto found = mActive.find(id);
                if (found != mActive.end()) {
                    // Nothing is posted: Abort has already set the state and arranged the
                    // completion.
                    curl_multi_remove_handle(mMulti, found->second->Easy);
                    Release(*found->second);
                    mActive.erase(found);
                }
            }
            int running = 0;
            curl_multi_perform(mMulti, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(mMulti, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                Transfer* t = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
                if (t != nullptr) {
                    // The result is passed by value, since the message is no longer valid once
                    // OnDone removes the handle.
                    OnDone(*t, message->data.result);
                }
            }
            const auto wait = CheckDeadlines();
            // Sleeps until a socket is ready, libcurl's own timer is due, a deadline comes, or
            // Submit/Cancel/stop wakes it: the worker never spins.
            curl_multi_poll(mMulti, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        }
        return true;
    }

    std::function<void(std::function<void()>)> mDeliver;
    std::vector<X509*> mCaCerts;
    std::size_t mMaxBytes;
    const std::weak_ptr<InFlightTable> mTable; // main thread only; copied into deliveries
    CURLM* mMulti = nullptr;
    // Guards mStop, mIncoming and mCancelled, the members shared between the threads.
    std::mutex mMutex;
    bool mStop = false;
    std::deque<std::shared_ptr<Job>> mIncoming;
    std::vector<std::uint64_t> mCancelled;
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> mActive; // worker thread only
    std::thread mThread;
};

// ---- HttpClient ----

namespace {

// Reads every certificate up to the first entry that cannot be read; the caller owns the results.
// The error text is set only when the file cannot be opened or yields none.
std::vector<X509*> ReadCertificates(const std::string& path, std::string& error) {
    std::vector<X509*> certs;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the CA certificate file " + path;
        return certs;
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string pem = text.str();
    // The memory BIO reads the string in place, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        certs.push_back(cert);
    }
    BIO_free(bio);
    ERR_clear_error(); // the read that ends the loop leaves an end-of-data error behind
    if (certs.empty()) {
        error = "no certificate in the CA certificate file " + path;
    }
    return certs;
}

} // namespace

// A certificate problem does not stop construction. It is kept in mSetupError, and Send then
// refuses https requests while plain http still works.
HttpClient::HttpClient(HttpClientOptions options) : mOptions(std::move(options)) {
    CurlGlobalInitOnce();
    std::vector<X509*> certs;
    if (!mOptions.ExtraCaCertificateFile.empty()) {
        certs = ReadCertificates(mOptions.ExtraCaCertificateFile, mSetupError);
    }
    auto deliver = [this](std::function<void()> task) { Deliver(std::move(task)); };
    mWorker = std::make_unique<Worker>(deliver, std::move(certs), mOptions.MaxResponseBytes, mInFlight);
}

HttpClient::~HttpClient() {
    // Must come first: it joins the thread, so nothing calls Deliver on this object any more.
    // Completions of requests still on their way are dropped without being called. Closures
    // already handed to the host hold the request themselves, see the final state and do nothing
    // to it.
    mWorker.reset();
    for (auto& [id, request] : *mInFlight) {
        if (request->mSendId == id && !IsFinalState(request->mState)) {
            request->mState = RequestState::Aborted;
            request->mErrorText = "aborted";
            request->mCompletion = nullptr;
        }
    }
    mInFlight->clear();
}

// Called from the worker and from the main thread. With PostToMainThread set, the internal queue
// stays empty and Poll has nothing to run.
void HttpClient::Deliver(std::function<void()> task) {
    if (mOptions.PostToMainThread) {
        mOptions.PostToMainThread(std::move(task));
        return;
    }
    {
        std::lock_guard lock(mDeliveryMutex);
        mDeliveries.push_back(std::move(task));
    }
    mDeliveryReady.notify_all();
}

// Returns true only when the request was queued. A null request, or one still on its way, gives
// false and its completion is not used. A request that fails the checks also gives false, but ends
// in Error and its completion is delivered.
bool HttpClient::Send(const std::shared_ptr<HttpRequest>& request, Completion onDone) {
    if (!request) {
        return false;
    }
    if (request->mSendId != 0 && !IsFinalState(request->mState)) {
        return false; // still on its way: a request object goes out once at a time
    }
    // Forget the entries of requests that are done or sent again.
    for (auto it = mInFlight->begin(); it != mInFlight->end();) {
        const auto& held = it->second;
        // A key that differs from mSendId belongs to an earlier send of the same object.
        if (held->mSendId != it->first || IsFinalState(held->mState)) {
            it = mInFlight->erase(it);
        } else {
            ++it;
        }
    }
    HttpRequest& r = *request;
    // The new id makes deliveries of an earlier send stale, so it is set together with clearing
    // the old result.
    r.mSendId = mNextId++;
    r.mResponse = HttpResponse{};
    r.mErrorText.clear();
    r.mCompletion = std::move(onDone);

    std::string problem;
    const bool isHttps = StartsWithNoCase(r.mUrl, "https://");
    if (!isHttps && !StartsWithNoCase(r.mUrl, "http://")) {
        problem = "not an http or https address: " + r.mUrl;
    } else if (isHttps && !mSetupError.empty()) {
        problem = mSetupError;
    } else if (HasLineBreak(r.mUrl)) {
        problem = "the address holds a line break";
    } else {
        for (const auto& [name, value] : r.mHeaders) {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
                name.find(':') != std::string::npos) {
                problem = "a header name or value holds a line break or a colon: " + name;
                break;
            }
        }
        for (const FormField& field : r.mFields) {
            if (HasLineBreak(field.FileName) || HasLineBreak(field.ContentType)) {
                problem = "a file name or type holds a line break";
            }
        }
    }
    if (!problem.empty()) {
        r.mState = RequestState::Error;
        r.mErrorText = problem;
        auto completion = std::move(r.mCompletion);
        r.mCompletion = nullptr;
        if (completion) {
            // Goes through Deliver like every other completion, so the caller's code does not have
            // to expect it in the middle of Send.
            Deliver([request, completion = std::move(completion)] { completion(*request); });
        }
        return false;
    }

    auto job = std::make_shared<Job>();
    job->Id = r.mSendId;
    job->Target = request;
    job->Method = r.mMethod;
    job->Url = r.mUrl;
    job->Fields = r.mFields;
    job->Headers = r.mHeaders;
    job->Body = r.mBody;
    job->BodyContentType = r.mBodyContentType;
    job->HasBody = r.mHasBody;
    job->Encoding = r.mEncoding;
    job->ConnectTimeout = r.mConnectTimeout;
    job->RequestTimeout = r.mRequestTimeout;
    r.mState = RequestState::Queued;
    // This strong reference keeps the request alive when the caller lets go of it. The job holds
    // only a weak one, so without this entry the completion would be lost.
    mInFlight->emplace(r.mSendId, request);
    mWorker->Submit(std::move(job));
    return true;
}

// Takes effect at once on the main thread; the worker hears of it later. Updates it posts in the
// meantime find a final state and are dropped. A request that was never sent or has ended is left
// alone.
void HttpClient::Abort(const std::shared_ptr<HttpRequest>& request) {
    if (!request || request->mSendId == 0 || IsFinalState(request->mState)) {
        return;
    }
    const std::shared_ptr<HttpRequest> keep = request; // the caller's pointer may be the table's entry
    HttpRequest& r = *keep;
    r.mState = RequestState::Aborted;
    r.mErrorText = "aborted";
    mInFlight->erase(r.mSendId);
    mWorker->Cancel(r.mSendId);
    auto completion = std::move(r.mCompletion);
    r.mCompletion = nullptr;
    if (completion) {
        // Delivered on a later frame, never inside the caller's Abort.
        Deliver([keep, completion = std::move(completion)] { completion(*keep); });
    }
}

void HttpClient::AbortAll() {
    // Works on a copy of the list, since Abort erases from the table. Requests that have already
    // ended are skipped inside Abort.
    std::vector<std::shared_ptr<HttpRequest>> live;
    for (auto& [id, request] : *mInFlight) {
        if (request->mSendId == id) {
            live.push_back(request);
        }
    }
    mInFlight->clear();
    for (auto& request : live) {
        Abort(request);
    }
}

std::size_t HttpClient::Poll() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mDeliveryMutex);
        // The tasks run without the lock, because a completion may call Send or Abort, and those
        // can reach Deliver, which takes the same mutex. Anything they queue waits for the next
        // Poll.
        tasks.swap(mDeliveries);
    }
    for (auto& task : tasks) {
        task();
    }
    return tasks.size();
}

// Waits without running anything, so Poll has to follow. It returns at once when tasks are already
// queued, and false on time-out, which is the only outcome with PostToMainThread set.
bool HttpClient::WaitForDelivery(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mDeliveryMutex);
    return mDeliveryReady.wait_for(lock, timeout, [this] { return !mDeliveries.empty(); });
}

} // namespace Platform::Net
