#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// The test servers run in the Debian build of cpp-httplib, which is not built for the thread
// sanitizer: the synchronisation inside it is invisible to the sanitizer, which then reports races
// between the library's own worker threads. Only reports with a frame in that library are dropped.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcpp-httplib.so\n";
}
#endif

namespace {

using namespace Platform::Net;
namespace fs = std::filesystem;

// A gate a handler can sit behind until the test opens it; it tells the test when a handler has
// arrived. No sleeps: both sides wait on the condition variable.
class Gate {
public:
    void Enter() {
        std::unique_lock lock(mMutex);
        ++mEntered;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void WaitForEntries(int count) {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mEntered >= count; });
    }
    void Open() {
        std::lock_guard lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mEntered = 0;
    bool mOpen = false;
};

std::string UrlDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The form fields of an URL-encoded body, in the order they were sent, as "name=value" lines.
std::string FieldsInOrder(const std::string& body) {
    std::string out;
    std::size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        out += UrlDecode(pair.substr(0, eq)) + "=" +
               UrlDecode(eq == std::string::npos ? "" : pair.substr(eq + 1)) + "\n";
        start = end + 1;
    }
    return out;
}

void AddRoutes(httplib::Server& server, Gate& gate) {
    server.Post("/form", [](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
        std::string out;
        if (req.is_multipart_form_data()) {
            // The multipart reader hands the parts over in stream order.
            reader(
                [&](const httplib::MultipartFormData& part) {
                    out += part.name + (part.filename.empty() ? "" : "[" + part.filename + "]") + "=";
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    out.append(data, length);
                    if (!out.empty()) {
                        // newline written when the next header arrives; keep it simple below
                    }
                    return true;
                });
            res.set_content("multipart\n" + out, "text/plain");
        } else {
            std::string body;
            reader([&](const char* data, std::size_t length) {
                body.append(data, length);
                return true;
            });
            res.set_content("urlencoded\n" + FieldsInOrder(body), "text/plain");
        }
    });
    server.Put("/object", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + " " + req.get_header_value("X-Token") + " " +
                            req.get_header_value("Content-Type") + " " + req.body,
                        "text/plain");
    });
    server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("hello " + req.get_param_value("who"), "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here!", "text/plain");
    });
    server.Get("/slow", [&gate](const httplib::Request&, httplib::Response& res) {
        gate.Enter();
        res.set_content("late", "text/plain");
    });
}

// Runs an httplib server on a free port of 127.0.0.1 on its own thread.
class RunningServer {
public:
    explicit RunningServer(std::unique_ptr<httplib::Server> server) : mServer(std::move(server)) {
        mServer->set_keep_alive_timeout(1);
        // Each kept-alive connection holds a server thread, and the gated handlers hold theirs:
        // enough threads that no request waits for another's connection to time out.
        mServer->new_task_queue = [] { return new httplib::ThreadPool(16); };
        AddRoutes(*mServer, mGate);
        // bind_to_any_port also listens, so connections queue from here on even before the
        // thread starts accepting them.
        mPort = mServer->bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer->listen_after_bind(); });
    }
    ~RunningServer() {
        mGate.Open();
        // stop() does nothing to a server whose accept loop has not started yet; the loop marks
        // itself running as its first step, so this wait is a few instructions at most.
        while (!mServer->is_running()) {
            std::this_thread::yield();
        }
        mServer->stop();
        mThread.join();
    }
    int Port() const { return mPort; }
    Gate& SlowGate() { return mGate; }

private:
    std::unique_ptr<httplib::Server> mServer;
    Gate mGate;
    int mPort = 0;
    std::thread mThread;
};

// A listening TCP socket on a free port of 127.0.0.1; its port goes to `port`.
int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A TCP listener that never accepts and never speaks: the kernel completes the TCP handshake,
// so a TLS handshake against it never ends.
class SilentListener {
public:
    SilentListener() { mFd = ListenOnLoopback(mPort); }
    ~SilentListener() { ::close(mFd); }
    int Port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

// A plain HTTP server that keeps its first connection alive after the first answer, and when the next
// request comes on it, reads only that request's head and resets the connection: a server dropping an
// idle connection just as the client reuses it. Every later connection gets its answer.
class DroppingKeepAliveServer {
public:
    DroppingKeepAliveServer() {
        mListen = ListenOnLoopback(mPort);
        mThread = std::thread([this] { Run(); });
    }
    ~DroppingKeepAliveServer() {
        ::shutdown(mListen, SHUT_RDWR);
        mThread.join();
        ::close(mListen);
    }
    int Port() const { return mPort; }
    int Connections() const { return mConnections.load(); }

private:
    // Reads up to the end of a request's head; what came after it is left in `rest`.
    static bool ReadHead(int fd, std::string& head, std::string& rest) {
        std::string bytes = rest;
        char buffer[4096];
        while (bytes.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t end = bytes.find("\r\n\r\n") + 4;
        head = bytes.substr(0, end);
        rest = bytes.substr(end);
        return true;
    }
    static bool ReadRequest(int fd, std::string& rest) {
        std::string head;
        if (!ReadHead(fd, head, rest)) {
            return false;
        }
        std::size_t length = 0;
        const std::size_t field = head.find("Content-Length: ");
        if (field != std::string::npos) {
            length = std::stoul(head.substr(field + 16));
        }
        char buffer[65536];
        while (rest.size() < length) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            rest.append(buffer, static_cast<std::size_t>(got));
        }
        rest.erase(0, length);
        return true;
    }
    static void Answer(int fd, const std::string& body) {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: keep-alive\r\n\r\n" + body;
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    void Run() {
        const int first = ::accept(mListen, nullptr, nullptr);
        if (first < 0) {
            return;
        }
        ++mConnections;
        std::string rest;
        std::string head;
        if (ReadRequest(first, rest)) {
            Answer(first, "one");
            if (ReadHead(first, head, rest)) {
                const linger reset{1, 0};
                ::setsockopt(first, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
        }
        ::close(first);
        const int second = ::accept(mListen, nullptr, nullptr);
        if (second < 0) {
            return;
        }
        ++mConnections;
        rest.clear();
        if (ReadRequest(second, rest)) {
            Answer(second, "two");
        }
        ::close(second);
    }

    int mListen = -1;
    int mPort = 0;
    std::atomic<int> mConnections{0};
    std::thread mThread;
};

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new fs::path(fs::temp_directory_path() /
                               ("palace-http-" + std::to_string(std::random_device{}())));
        fs::create_directories(*sFolder);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -keyout '" +
            (*sFolder / "key.pem").string() + "' -out '" + (*sFolder / "cert.pem").string() +
            "' -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the openssl tool made no test certificate";
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*sFolder, ignored);
        delete sFolder;
        sFolder = nullptr;
    }
    static std::string CertFile() { return (*sFolder / "cert.pem").string(); }
    static std::string KeyFile() { return (*sFolder / "key.pem").string(); }

    void SetUp() override { mHttp = std::make_unique<RunningServer>(std::make_unique<httplib::Server>()); }
    void TearDown() override {
        // Clients go first: their closed connections let the server's keep-alive loops end.
        mClients.clear();
        mHttps.reset();
        mHttp.reset();
    }

    HttpClient& MakeClient(HttpClientOptions options = {}) {
        mClients.push_back(std::make_unique<HttpClient>(std::move(options)));
        return *mClients.back();
    }
    void StartHttps() {
        mHttps = std::make_unique<RunningServer>(
            std::make_unique<httplib::SSLServer>(CertFile().c_str(), KeyFile().c_str()));
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mHttp->Port()) + path;
    }
    std::string SecureUrl(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(mHttps->Port()) + path;
    }

    // The main thread's side: apply deliveries until the request is done. Waits on the client's
    // delivery signal; the long bound only keeps a broken build from hanging.
    static void RunUntilDone(HttpClient& client, const std::shared_ptr<HttpRequest>& request) {
        for (int i = 0; i < 1000 && !request->IsDone(); ++i) {
            client.Poll();
            if (!request->IsDone()) {
                client.WaitForDelivery(std::chrono::seconds(10));
            }
        }
        ASSERT_TRUE(request->IsDone()) << RequestStateName(request->State());
    }

    static fs::path* sFolder;
    std::unique_ptr<RunningServer> mHttp;
    std::unique_ptr<RunningServer> mHttps;
    std::vector<std::unique_ptr<HttpClient>> mClients;
};

fs::path* HttpClientTest::sFolder = nullptr;

// The thread tests, in a suite of their own so that the ThreadSanitizer run picks them up.
class HttpClientConcurrency : public HttpClientTest {};

TEST_F(HttpClientTest, StateNumbersAndNames) {
    const std::pair<RequestState, const char*> states[] = {
        {RequestState::Initial, "Initial"},
        {RequestState::Queued, "Queued"},
        {RequestState::Processing, "Processing"},
        {RequestState::Finished, "Finished"},
        {RequestState::Error, "Error"},
        {RequestState::Aborted, "Aborted"},
        {RequestState::ConnectionTimedOut, "ConnectionTimedOut"},
        {RequestState::TimedOut, "TimedOut"},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(static_cast<int>(states[i].first), i);
        EXPECT_STREQ(RequestStateName(states[i].first), states[i].second);
        EXPECT_EQ(IsFinalState(states[i].first), i >= 3);
    }
}

TEST_F(HttpClientTest, FormFieldsKeepTheirOrderInBothEncodings) {
    HttpClient& client = MakeClient();
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"zeta", "1"}, {"clientKey", "k"}, {"alpha", "p@ss w&rd=;"}, {"UID", "100"}, {"b", "\xe4\xbd\xa0"}};
    std::string expected;
    for (const auto& [name, value] : fields) {
        expected += name + "=" + value + "\n";
    }
    for (const FormEncoding encoding : {FormEncoding::UrlEncoded, FormEncoding::Multipart}) {
        auto request = HttpRequest::Post(Url("/form"));
        request->SetEncoding(encoding);
        for (const auto& [name, value] : fields) {
            request->AddField(name, value);
        }
        ASSERT_TRUE(client.Send(request));
        EXPECT_EQ(request->State(), RequestState::Queued);
        RunUntilDone(client, request);
        ASSERT_EQ(request->State(), RequestState::Finished) << request->ErrorText();
        EXPECT_EQ(request->Response().StatusCode, 200);
        if (encoding == FormEncoding::UrlEncoded) {
            EXPECT_EQ(request->Response().Body, "urlencoded\n" + expected);
        } else {
            std::string multipartExpected;
            for (const auto& [name, value] : fields) {
                multipartExpected += name + "=" + value;
            }
            EXPECT_EQ(request->Response().Body, "multipart\n" + multipartExpected);
        }
    }
}

TEST_F(HttpClientTest, AutomaticEncodingPicksMultipartForFiles) {
    HttpClient& client = MakeClient();
    auto plain = HttpRequest::Post(Url("/form"));
    plain->AddField("a", "1");
    auto withFile = HttpRequest::Post(Url("/form"));
    withFile->AddField("a", "1");
    withFile->AddFile("log", "replay.txt", std::string("x\0y", 3), "text/plain");
    client.Send(plain);
    client.Send(withFile);
    RunUntilDone(client, plain);
    RunUntilDone(client, withFile);
    EXPECT_EQ(plain->Response().Body, "urlencoded\na=1\n");
    EXPECT_EQ(withFile->Response().Body, "multipart\na=1log[replay.txt]=" + std::string("x\0y", 3));
}

TEST_F(HttpClientTest, GetSendsFieldsAsQueryAndPutSendsHeadersAndBody) {
    HttpClient& client = MakeClient();
    auto get = HttpRequest::Get(Url("/hello"));
    get->AddField("who", "a b&c");
    auto put = HttpRequest::Put(Url("/object"), "replay bytes", "text/plain");
    put->AddHeader("X-Token", "t0k");
    client.Send(get);
    client.Send(put);
    RunUntilDone(client, get);
    RunUntilDone(client, put);
    EXPECT_EQ(get->Response().Body, "hello a b&c");
    EXPECT_EQ(put->Response().Body, "PUT t0k text/plain replay bytes");

    // The caller's own Content-Type header wins over the body's type, and is sent once.
    auto typed = HttpRequest::Put(Url("/object"), "{}");
    typed->AddHeader("X-Token", "t");
    typed->AddHeader("Content-Type", "application/json");
    client.Send(typed);
    RunUntilDone(client, typed);
    EXPECT_EQ(typed->Response().Body, "PUT t application/json {}");
}

TEST_F(HttpClientTest, NotFoundIsFinishedWithItsStatus) {
    HttpClient& client = MakeClient();
    auto request = HttpRequest::Get(Url("/missing"));
    client.Send(request);
    RunUntilDone(client, request);
    EXPECT_EQ(request->State(), RequestState::Finished);
    EXPECT_EQ(request->Response().StatusCode, 404);
    EXPECT_EQ(request->Response().StatusMessage, "Not Found");
    EXPECT_EQ(request->Response().Body, "not here!");
}

TEST_F(HttpClientTest, HttpsFinishesWithTheTrustedTestCertificateAndFailsWithout) {
    StartHttps();
    HttpClientOptions trusting;
    trusting.ExtraCaCertificateFile = CertFile();
    HttpClient& trusted = MakeClient(trusting);
    ASSERT_EQ(trusted.SetupError(), "");
    HttpClient& plain = MakeClient();

    auto good = HttpRequest::Get(SecureUrl("/hello"));
    good->AddField("who", "tls");
    trusted.Send(good);
    RunUntilDone(trusted, good);
    EXPECT_EQ(good->State(), RequestState::Finished) << good->ErrorText();
    EXPECT_EQ(good->Response().Body, "hello tls");

    auto refused = HttpRequest::Get(SecureUrl("/hello"));
    plain.Send(refused);
    RunUntilDone(plain, refused);
    EXPECT_EQ(refused->State(), RequestState::Error);
    EXPECT_FALSE(refused->ErrorText().empty());

    // An extra CA file that cannot be read fails every https request instead of trusting less.
    HttpClientOptions missing;
    missing.ExtraCaCertificateFile = (*sFolder / "absent.pem").string();
    HttpClient& broken = MakeClient(missing);
    EXPECT_NE(broken.SetupError(), "");
    auto never = HttpRequest::Get(SecureUrl("/hello"));
    EXPECT_FALSE(broken.Send(never));
    EXPECT_EQ(never->State(), RequestState::Error);
}

TEST_F(HttpClientTest, RequestTimeOutEndsInTimedOut) {
    HttpClient& client = MakeClient();
    auto request = HttpRequest::Get(Url("/slow"));
    request->SetRequestTimeout(std::chrono::milliseconds(200));
    client.Send(request);
    RunUntilDone(client, request);
    EXPECT_EQ(request->State(), RequestState::TimedOut) << request->ErrorText();
}

TEST_F(HttpClientTest, ConnectTimeOutEndsInConnectionTimedOut) {
    SilentListener silent;
    HttpClient& client = MakeClient();
    auto request = HttpRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    request->SetConnectTimeout(std::chrono::milliseconds(200));
    client.Send(request);
    RunUntilDone(client, request);
    EXPECT_EQ(request->State(), RequestState::ConnectionTimedOut) << request->ErrorText();
}

TEST_F(HttpClientTest, AbortEndsTheRequestAtOnceAndTheCompletionComesLater) {
    HttpClient& client = MakeClient();
    auto request = HttpRequest::Get(Url("/slow"));
    int completions = 0;
    client.Send(request, [&](HttpRequest& done) {
        ++completions;
        EXPECT_EQ(done.State(), RequestState::Aborted);
    });
    mHttp->SlowGate().WaitForEntries(1);
    client.Poll();
    EXPECT_EQ(request->State(), RequestState::Processing);
    client.Abort(request);
    EXPECT_EQ(request->State(), RequestState::Aborted);
    EXPECT_EQ(completions, 0) << "never inside the call";
    client.Poll();
    EXPECT_EQ(completions, 1);
    // A later answer cannot revive it, and a second abort does nothing.
    mHttp->SlowGate().Open();
    client.Abort(request);
    client.Poll();
    EXPECT_EQ(request->State(), RequestState::Aborted);
    EXPECT_EQ(completions, 1);
}

TEST_F(HttpClientTest, ARequestItsSenderDroppedStillEndsWithItsCompletion) {
    HttpClient& client = MakeClient();
    std::weak_ptr<HttpRequest> watched;
    std::optional<std::string> body;
    {
        auto request = HttpRequest::Get(Url("/hello"));
        request->AddField("who", "nobody");
        watched = request;
        client.Send(request, [&](HttpRequest& done) { body = done.Response().Body; });
    }
    for (int i = 0; i < 1000 && !body; ++i) {
        if (client.Poll() == 0) {
            client.WaitForDelivery(std::chrono::seconds(10));
        }
    }
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, "hello nobody");
    EXPECT_TRUE(watched.expired()) << "the client lets go of a request once it is done";
}

TEST_F(HttpClientTest, RefusedRequestsEndInError) {
    HttpClient& client = MakeClient();
    const std::string closedPort = [] {
        SilentListener gone;
        return std::to_string(gone.Port());
    }();
    auto closed = HttpRequest::Get("http://127.0.0.1:" + closedPort + "/");
    auto scheme = HttpRequest::Get("file:///etc/passwd");
    auto header = HttpRequest::Get(Url("/hello"));
    header->AddHeader("X-Bad", "a\r\nInjected: 1");
    EXPECT_TRUE(client.Send(closed));
    EXPECT_FALSE(client.Send(scheme));
    EXPECT_FALSE(client.Send(header));
    EXPECT_EQ(scheme->State(), RequestState::Error);
    EXPECT_EQ(header->State(), RequestState::Error);
    RunUntilDone(client, closed);
    EXPECT_EQ(closed->State(), RequestState::Error);
}

// The second request reuses the kept-alive connection, which the server resets halfway through the
// request's body: the request goes again on a new connection and gets its answer.
TEST_F(HttpClientTest, ARequestCutOffOnAReusedConnectionGoesAgainOnAFreshOne) {
    DroppingKeepAliveServer server;
    HttpClient& client = MakeClient();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    auto first = HttpRequest::Put(url, "small", "text/plain");
    client.Send(first);
    RunUntilDone(client, first);
    ASSERT_EQ(first->State(), RequestState::Finished) << first->ErrorText();
    EXPECT_EQ(first->Response().Body, "one");
    // Larger than the loopback's socket buffers, so the reset comes while the body is still going out.
    auto second = HttpRequest::Put(url, std::string(32u << 20, 'x'), "text/plain");
    client.Send(second);
    RunUntilDone(client, second);
    ASSERT_EQ(second->State(), RequestState::Finished) << second->ErrorText();
    EXPECT_EQ(second->Response().Body, "two");
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(HttpClientTest, AnswerLongerThanTheBoundEndsInError) {
    HttpClientOptions options;
    options.MaxResponseBytes = 4;
    HttpClient& client = MakeClient(options);
    auto request = HttpRequest::Get(Url("/missing"));
    client.Send(request);
    RunUntilDone(client, request);
    EXPECT_EQ(request->State(), RequestState::Error);
    EXPECT_NE(request->ErrorText().find("longer than 4 bytes"), std::string::npos) << request->ErrorText();
}

TEST_F(HttpClientTest, PosterDeliversOnTheCallersThreadInOrder) {
    // A stand-in for the frame loop's post-to-next-frame.
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> queue;
    HttpClientOptions options;
    options.PostToMainThread = [&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(task));
        posted.notify_all();
    };
    HttpClient& client = MakeClient(options);
    auto request = HttpRequest::Get(Url("/hello"));
    std::vector<RequestState> seen;
    const auto mainThread = std::this_thread::get_id();
    client.Send(request, [&](HttpRequest& done) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        seen.push_back(done.State());
    });
    while (!request->IsDone()) {
        std::vector<std::function<void()>> tasks;
        {
            std::unique_lock lock(mutex);
            posted.wait(lock, [&] { return !queue.empty(); });
            tasks.swap(queue);
        }
        for (auto& task : tasks) {
            task();
        }
    }
    EXPECT_EQ(seen, std::vector<RequestState>{RequestState::Finished});
    EXPECT_EQ(client.Poll(), 0u) << "nothing goes to the poll queue when a poster is given";
}

// Requests in flight together while the worker runs; some are aborted while they wait for their
// answer, some the moment after they are sent (racing the worker). Waves of at most five
// connections, since the test server's listen backlog drops a larger burst of connects.
TEST_F(HttpClientConcurrency, ManyRequestsAndAborts) {
    HttpClient& client = MakeClient();
    int completions = 0;
    auto send = [&](const std::string& path, int who) {
        auto request = HttpRequest::Get(Url(path));
        request->AddField("who", std::to_string(who));
        client.Send(request, [&](HttpRequest&) { ++completions; });
        return request;
    };
    std::vector<std::shared_ptr<HttpRequest>> slow;
    for (int i = 0; i < 5; ++i) {
        slow.push_back(send("/slow", i));
    }
    mHttp->SlowGate().WaitForEntries(5);
    std::vector<std::shared_ptr<HttpRequest>> quick;
    for (int i = 0; i < 5; ++i) {
        quick.push_back(send("/hello", i));
    }
    for (auto& request : slow) {
        client.Abort(request);
    }
    std::vector<std::shared_ptr<HttpRequest>> racing;
    for (int i = 0; i < 5; ++i) {
        racing.push_back(send("/hello", 100 + i));
        client.Abort(racing.back());
    }
    for (int i = 0; i < 5; ++i) {
        RunUntilDone(client, quick[static_cast<std::size_t>(i)]);
        EXPECT_EQ(quick[static_cast<std::size_t>(i)]->Response().Body, "hello " + std::to_string(i));
    }
    client.Poll();
    for (auto& request : slow) {
        EXPECT_EQ(request->State(), RequestState::Aborted);
    }
    for (auto& request : racing) {
        EXPECT_EQ(request->State(), RequestState::Aborted);
    }
    EXPECT_EQ(completions, 15);
}

TEST_F(HttpClientConcurrency, DestroyingTheClientWithRequestsInFlight) {
    auto request = HttpRequest::Get(Url("/slow"));
    {
        HttpClient client;
        client.Send(request, [](HttpRequest&) { ADD_FAILURE() << "no completion after the client is gone"; });
        mHttp->SlowGate().WaitForEntries(1);
    }
    EXPECT_EQ(request->State(), RequestState::Aborted);
}

} // namespace
