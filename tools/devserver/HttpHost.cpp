/*
 * Runs one cpp-httplib server on a thread of its own, plain or with TLS. The constructor only
 * creates and tunes the server; routes are added through Server(), then Start binds the port and
 * launches the listener. Stop, which the destructor also calls, ends the listener and joins the
 * thread.
 */
#include "tools/devserver/HttpHost.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace Palace::DevServer {

struct HttpHost::Impl {
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    // Set by the listener thread when listening ends, so that Start does not wait forever for a
    // listener that failed at once.
    std::atomic<bool> mListenEnded{false};
};

namespace {

void Tune(httplib::Server& server) {
    // Short keep-alive and read waits, so that stopping never waits long for an idle connection.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(5, 0);
    // Request bodies may have up to 16 MiB, which is 16777216 bytes.
    server.set_payload_max_length(16 * 1024 * 1024);
}

} // namespace

HttpHost::HttpHost() : mImpl(std::make_unique<Impl>()) {
    mImpl->mServer = std::make_unique<httplib::Server>();
    Tune(*mImpl->mServer);
}

HttpHost::HttpHost(const std::string& certificatePath, const std::string& privateKeyPath)
    : mImpl(std::make_unique<Impl>()), mTls(true) {
    auto server = std::make_unique<httplib::SSLServer>(certificatePath.c_str(), privateKeyPath.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("The HTTPS stand-in cannot load its certificate " + certificatePath);
    }
    mImpl->mServer = std::move(server);
    Tune(*mImpl->mServer);
}

HttpHost::~HttpHost() {
    Stop();
}

httplib::Server& HttpHost::Server() {
    return *mImpl->mServer;
}

int HttpHost::Start() {
    // Binding happens before the thread starts, so the port is known and a failure can be thrown
    // to the caller.
    mPort = mImpl->mServer->bind_to_any_port("127.0.0.1");
    if (mPort <= 0) {
        throw std::runtime_error("No free port on 127.0.0.1 for a stand-in");
    }
    httplib::Server* server = mImpl->mServer.get();
    std::atomic<bool>* ended = &mImpl->mListenEnded;
    mImpl->mThread = std::thread([server, ended] {
        server->listen_after_bind();
        ended->store(true);
    });
    // stop() is only heard once the listener runs, so Start returns after that.
    while (!server->is_running() && !ended->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mPort;
}

void HttpHost::Stop() {
    // Joinable only between Start and the first Stop, so other calls do nothing.
    if (mImpl && mImpl->mThread.joinable()) {
        mImpl->mServer->stop();
        mImpl->mThread.join();
    }
}

std::string HttpHost::BaseUrl() const {
    return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort);
}

} // namespace Palace::DevServer
