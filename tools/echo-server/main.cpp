// The echo listener: waits on localhost for one client, collects its ASCII text until "<EOF>", prints it,
// sends it back whole and closes. Then it waits for a key, as a console tool left open would.
//
//     palace-echo-server [--port N]     (port 11000 unless given)

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int DEFAULT_PORT = 11000;
constexpr std::size_t BUFFER_BYTES = 1024;

std::runtime_error SocketError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

int PortFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--port") {
            return std::stoi(argv[i + 1]);
        }
    }
    return DEFAULT_PORT;
}

void StartServer(int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo("localhost", std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        throw std::runtime_error(std::string("cannot resolve localhost: ") + ::gai_strerror(resolved));
    }
    // The first address of the name, as the listener has always taken it.
    const int listener = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (listener < 0) {
        ::freeaddrinfo(found);
        throw SocketError("socket");
    }
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const int bound = ::bind(listener, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (bound != 0 || ::listen(listener, 10) != 0) {
        ::close(listener);
        throw SocketError("bind/listen on port " + std::to_string(port));
    }
    std::cout << "Waiting for a connection..." << std::endl;
    const int client = ::accept(listener, nullptr, nullptr);
    // One client only: nobody else finds a listener afterwards.
    ::close(listener);
    if (client < 0) {
        throw SocketError("accept");
    }
    std::string data;
    char buffer[BUFFER_BYTES];
    while (data.find("<EOF>") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            ::close(client);
            throw std::runtime_error("the client closed the connection before \"<EOF>\"");
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    std::cout << "Text received : " << data << std::endl;
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t wrote = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            ::close(client);
            throw SocketError("send");
        }
        sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

} // namespace

int main(int argc, char** argv) {
    try {
        StartServer(PortFrom(argc, argv));
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    std::cout << "\n Press any key to continue..." << std::endl;
    std::cin.get();
    return 0;
}
