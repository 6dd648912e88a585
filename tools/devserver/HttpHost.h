#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace Palace::DevServer {

// One HTTP or HTTPS listener on 127.0.0.1 and a free port, with its own thread. Routes are mounted on
// Server() before Start; Stop closes the listener and joins the thread.
class HttpHost {
public:
    // Plain HTTP.
    HttpHost();
    // HTTPS with the certificate and key PEM files given.
    HttpHost(const std::string& certificatePath, const std::string& privateKeyPath);
    ~HttpHost();
    HttpHost(const HttpHost&) = delete;
    HttpHost& operator=(const HttpHost&) = delete;

    httplib::Server& Server();
    // Binds a free port and starts listening; returns once the listener runs. Throws
    // std::runtime_error when no port can be had.
    int Start();
    void Stop();
    int Port() const { return mPort; }
    bool IsTls() const { return mTls; }
    // "http://127.0.0.1:port" or "https://127.0.0.1:port".
    std::string BaseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int mPort = 0;
    bool mTls = false;
};

} // namespace Palace::DevServer
