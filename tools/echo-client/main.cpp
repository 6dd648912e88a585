// The echo client: connects to the listener on localhost, sends "This is a test<EOF>", reads once (at
// most 1024 bytes) and prints what came back.
//
//     palace-echo-client [--port N]     (port 11000 unless given)

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// Performs one blocking exchange with a listener on localhost: resolve, connect, send, a single
// read, print, close. The port comes from the arguments, and EndPoint turns the resolved address
// into text for the messages. Failures once the socket exists are printed inside StartClient, so
// its cleanup still runs; earlier ones, and a port that is not a number, reach main and are
// printed there.
constexpr int DEFAULT_PORT = 11000;
constexpr std::size_t BUFFER_BYTES = 1024;

// A failure of the connection itself, told apart from the others in what is printed.
struct SocketException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The first "--port" with a value after it wins; a trailing "--port" is ignored and the default
// used. Text such as "abc" makes std::stoi throw.
int PortFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--port") {
            return std::stoi(argv[i + 1]);
        }
    }
    return DEFAULT_PORT;
}

std::string EndPoint(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = {0};
    int port = 0;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof(host));
        port = ntohs(v6->sin6_port);
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof(host));
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

void StartClient(int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo("localhost", std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        throw std::runtime_error(std::string("cannot resolve localhost: ") + ::gai_strerror(resolved));
    }
    const int socket = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (socket < 0) {
        ::freeaddrinfo(found);
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    try {
        if (::connect(socket, found->ai_addr, found->ai_addrlen) != 0) {
            throw SocketException("connect to " + EndPoint(found->ai_addr) + ": " + std::strerror(errno));
        }
        std::cout << "Socket connected to " << EndPoint(found->ai_addr) << std::endl;
        // The echo server reads until it finds "<EOF>"; without the marker both sides would wait
        // for each other.
        const std::string message = "This is a test<EOF>";
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        if (::send(socket, message.data(), message.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(message.size())) {
            throw SocketException(std::string("send: ") + std::strerror(errno));
        }
        char buffer[BUFFER_BYTES];
        const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
        if (got < 0) {
            throw SocketException(std::string("receive: ") + std::strerror(errno));
        }
        // The length is passed because recv adds no terminator. If the peer closes without
        // sending, it is 0 and the text is empty.
        std::cout << "Echoed test = " << std::string(buffer, static_cast<std::size_t>(got)) << std::endl;
        ::shutdown(socket, SHUT_RDWR);
    } catch (const SocketException& error) {
        // This handler must precede the std::exception one, which would also match the derived
        // type.
        std::cout << "SocketException : " << error.what() << std::endl;
    } catch (const std::exception& error) {
        std::cout << "Unexpected exception : " << error.what() << std::endl;
    }
    ::close(socket);
    ::freeaddrinfo(found);
}

} // namespace

int main(int argc, char** argv) {
    try {
        StartClient(PortFrom(argc, argv));
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    return 0;
}
