#pragma once

// One TCP connection with its own I/O thread (standalone Asio): connect with a time-out, a send
// queue and a received queue. By default the received bytes are cut into ';'-framed messages
// (MessageFramer); raw mode hands out the bytes as they come.
//
// Every call may come from any thread. Nothing spins: the I/O thread sleeps in Asio, and the
// waits sleep on a condition variable that every change of state wakes, Close() included.
//
// One object serves one connection: Connect() once, Close() (or the destructor) at the end.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Net {

enum class TcpState {
    Idle,        // not yet asked to connect
    Connecting,  // resolving and connecting
    Connected,   // reading and writing
    Failed,      // the connection could not be made or broke; see FailureText()
    Closed,      // closed by Close()
};

const char* TcpStateName(TcpState state);

struct TcpOptions {
    // Framing: true cuts the received bytes into ';'-terminated messages; false hands out raw chunks.
    bool Framed = true;
    // The longest message the framer accepts (its receive buffer). Crossing it fails the connection.
    std::size_t MaxMessageBytes = 1024 * 1024;
    // Bytes of received messages not yet taken by the reader. Crossing it fails the connection.
    std::size_t MaxReceivedBytes = 1024 * 1024;
    // Bytes queued for sending and not yet written. A Send that would cross it fails the connection.
    std::size_t MaxSendBytes = 1024 * 1024;
};

class TcpConnection {
public:
    explicit TcpConnection(TcpOptions options = {});
    // Closes the connection and joins the I/O thread.
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Starts connecting to host:port; the connection fails when it does not stand within
    // `timeout`. Returns false when the object was asked to connect before.
    bool Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

    TcpState State() const;
    bool IsConnected() const { return State() == TcpState::Connected; }
    bool IsConnecting() const { return State() == TcpState::Connecting; }
    // Why the connection failed (a connect time-out, a refusal, the peer closing, a bound crossed).
    std::string FailureText() const;

    // Sleeps until the connection stands (true), or fails, is closed or the time-out passes (false).
    bool WaitConnected(std::chrono::milliseconds timeout);

    // Queues bytes as they are. Accepted while connecting or connected; false otherwise. Bytes
    // that would cross MaxSendBytes fail the connection (false).
    bool Send(std::string bytes);
    // Frames one JSON text (';' in strings escaped, ';' appended) and queues it. False for a text
    // the framer refuses (a ';' outside strings), and as Send.
    bool SendMessage(std::string_view json);
    // Bytes queued or being written.
    std::size_t PendingSendBytes() const;
    // Sleeps until everything queued is written (true), or the connection fails or closes, or the
    // time-out passes (false).
    bool WaitSent(std::chrono::milliseconds timeout);

    // Received messages (or raw chunks) in arrival order. They stay readable after a failure;
    // Close() drops them.
    bool HasReceived() const;
    std::optional<std::string> TryReceive();
    // Sleeps until a message is there (returned), or the queue is empty and the connection has
    // failed or closed, or the time-out passes (nothing).
    std::optional<std::string> WaitReceive(std::chrono::milliseconds timeout);

    // Closes the socket, empties both queues (nothing queued for this connection may reach a
    // later one) and wakes every wait. Safe from any thread, more than once.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace Platform::Net
