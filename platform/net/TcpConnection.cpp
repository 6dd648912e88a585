/*
 * Runs one TCP connection on a private Asio loop and lets other threads talk to it through two
 * queues. Callers change the state and queues under Mutex and post socket work to the loop, while
 * the handlers there resolve, connect, read and write. Received bytes go from StartRead through
 * OnBytes, and the framer if framing is on, into Received; outgoing bytes go from SendQueue
 * through StartWrite, one entry at a time. Handlers test StateValue before going on, because a
 * failure or Close() can come between an operation's start and its completion.
 */
#include "platform/net/TcpConnection.h"

#include "platform/core/Log.h"
#include "platform/net/MessageFramer.h"

// Asio's handler fences (std::atomic_thread_fence) make g++ 12 warn under -fsanitize=thread; the
// handlers' hand-over also goes through the scheduler's mutex, which the sanitizer does see.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <asio.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Net {

// "Unknown" is reached only by a value outside the enumerators, such as one made by a cast.
const char* TcpStateName(TcpState state)
{
    switch (state) {
    case TcpState::Idle: return "Idle";
    case TcpState::Connecting: return "Connecting";
    case TcpState::Connected: return "Connected";
    case TcpState::Failed: return "Failed";
    case TcpState::Closed: return "Closed";
    }
    return "Unknown";
}

struct TcpConnection::Impl {
    static constexpr std::size_t READ_BUFFER_BYTES = 20480;

    explicit Impl(TcpOptions options)
        : Options(options), Framer(options.MaxMessageBytes), Resolver(Io), Socket(Io), Timer(Io)
    {
    }

    // Handlers capture `this`, so the thread must be joined before any member goes. Close() comes
    // first because it cancels the pending operations that keep the loop running. Without a
    // Connect() there is no thread to join.
    ~Impl()
    {
        Close();
        if (Thread.joinable()) {
            Thread.join();
        }
    }

    // ---- any thread ----

    bool Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    {
        {
            // Test and change share one lock, so of two simultaneous calls just one gets past
            // Idle. Closed is refused too, so a closed object cannot be connected again.
            std::lock_guard lock(Mutex);
            if (StateValue.load() != TcpState::Idle) {
                return false;
            }
            StateValue = TcpState::Connecting;
            Endpoint = host + ":" + std::to_string(port);
        }
        Changed.notify_all();
        // Posted before the thread starts, since run() returns at once when the loop has no work.
        // From then on the pending timer, resolve, connect or read keeps it running. Host and port
        // are captured by value because the caller's string may be gone when the handler runs.
        asio::post(Io, [this, host, port, timeout] { StartConnect(host, port, timeout); });
        // The thread runs until every handler has ended: after Close() that is as soon as the
        // cancelled operations have reported in.
        Thread = std::thread([this] {
            // A handler's exception must not end the thread with the connection half alive: it
            // fails the connection, and the loop runs on until the closing handlers are done.
            for (;;) {
                try {
                    // Asio allows run() to be called again after a handler's exception without a
                    // restart().
                    Io.run();
                    return;
                } catch (const std::exception& error) {
                    Fail(std::string("internal error: ") + error.what());
                }
            }
        });
        return true;
    }

    bool Send(std::string bytes)
    {
        // An empty send queues nothing and only tells whether bytes would be accepted now.
        if (bytes.empty()) {
            return StateValue == TcpState::Connecting || StateValue == TcpState::Connected;
        }
        bool failedNow = false;
        {
            std::lock_guard lock(Mutex);
            const TcpState state = StateValue;
            if (state != TcpState::Connecting && state != TcpState::Connected) {
                return false;
            }
            // UnsentBytes includes the entry being written. With a bound of 100 and 80 unsent, 20
            // more bytes are accepted and 21 fail the connection.
            if (UnsentBytes + bytes.size() > Options.MaxSendBytes) {
                failedNow = FailLocked("the send queue would pass " + std::to_string(Options.MaxSendBytes) + " bytes");
            } else {
                UnsentBytes += bytes.size();
                SendQueue.push_back(std::move(bytes));
            }
        }
        Changed.notify_all();
        // LogFailure() locks Mutex itself, so it has to wait until the block above has released
        // it.
        if (failedNow) {
            LogFailure();
        }
        if (StateValue == TcpState::Failed) {
            asio::post(Io, [this] { ShutSocket(); });
            return false;
        }
        // While still connecting, the posted StartWrite() finds the state not Connected and does
        // nothing; OnConnected() starts the queue later.
        asio::post(Io, [this] { StartWrite(); });
        return true;
    }

    void Close()
    {
        {
            std::lock_guard lock(Mutex);
            const TcpState state = StateValue;
            if (state == TcpState::Closed) {
                return;
            }
            // A failed connection becomes Closed as well, but FailureText is kept, so the reason
            // can still be read.
            StateValue = TcpState::Closed;
            SendQueue.clear();
            UnsentBytes = 0;
            Received.clear();
            ReceivedBytes = 0;
        }
        Changed.notify_all();
        // The socket belongs to the I/O thread; it closes it there. Before Connect() nothing runs.
        asio::post(Io, [this] { ShutSocket(); });
    }

    // ---- I/O thread ----

    void StartConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    {
        // Close() may have come between the post and this handler.
        if (StateValue != TcpState::Connecting) {
            return;
        }
        // One timer covers resolving and connecting together: with 5 s allowed, a 3 s resolve
        // leaves 2 s for the connect.
        Timer.expires_after(timeout);
        Timer.async_wait([this](const asio::error_code& error) {
            // Cancelling the timer normally arrives as an error, but an expiry already queued
            // still arrives without one, so the state is tested too.
            if (!error && StateValue == TcpState::Connecting) {
                Fail("no connection within the connect time-out");
            }
        });
        Resolver.async_resolve(host, std::to_string(port),
            [this](const asio::error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                // async_connect opens the socket for each endpoint it tries, so going on here
                // after a failure or Close() would open it again.
                if (StateValue != TcpState::Connecting) {
                    return;
                }
                if (error) {
                    Fail("cannot resolve the host: " + error.message());
                    return;
                }
                asio::async_connect(Socket, results,
                    [this](const asio::error_code& connectError, const asio::ip::tcp::endpoint&) {
                        OnConnected(connectError);
                    });
            });
    }

    void OnConnected(const asio::error_code& error)
    {
        if (StateValue != TcpState::Connecting) {
            return;
        }
        if (error) {
            Fail("cannot connect: " + error.message());
            return;
        }
        Timer.cancel();
        asio::error_code ignored;
        // Turns off Nagle's algorithm so small messages are not held back. An error is ignored
        // because the connection works without the option.
        Socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        {
            std::lock_guard lock(Mutex);
            // Close() on another thread may have come since the test at the top; without this
            // second test under the lock, Closed would be overwritten by Connected.
            if (StateValue != TcpState::Connecting) {
                return;
            }
            StateValue = TcpState::Connected;
        }
        Changed.notify_all();
        // Both calls must follow the change to Connected: StartWrite() returns in any other state,
        // and the read handler drops its bytes. StartWrite() sends what was queued while
        // connecting.
        StartRead();
        StartWrite();
    }

    // Keeps one read pending at a time. The next starts only after OnBytes() has returned, because
    // the view passed to it points into ReadBuffer.
    void StartRead()
    {
        Socket.async_read_some(asio::buffer(ReadBuffer), [this](const asio::error_code& error, std::size_t bytes) {
            if (StateValue != TcpState::Connected) {
                return;
            }
            if (error) {
                Fail(error == asio::error::eof ? std::string("the peer closed the connection")
                                               : "read failed: " + error.message());
                return;
            }
            OnBytes(std::string_view(ReadBuffer.data(), bytes));
            // OnBytes() may have failed the connection, or Close() may have come meanwhile.
            if (StateValue == TcpState::Connected) {
                StartRead();
            }
        });
    }

    void OnBytes(std::string_view bytes)
    {
        std::vector<std::string> messages;
        bool overflow = false;
        // Framing runs without the lock, as Framer is used on this thread alone and callers need
        // not wait for the scan.
        if (Options.Framed) {
            overflow = Framer.Feed(bytes, messages) != MessageFramer::FeedResult::Ok;
        } else {
            messages.emplace_back(bytes);
        }
        bool failedNow = false;
        {
            std::lock_guard lock(Mutex);
            // Close() has already emptied the queue; adding to it now would leave messages
            // readable after the close.
            if (StateValue != TcpState::Connected) {
                return;
            }
            for (std::string& message : messages) {
                // With a bound of 100 and 90 bytes queued, messages of 10 and 1 bytes arrive: the
                // first fits exactly and stays readable, the second fails the connection.
                if (ReceivedBytes + message.size() > Options.MaxReceivedBytes) {
                    failedNow = FailLocked("the received queue would pass " + std::to_string(Options.MaxReceivedBytes) + " bytes");
                    break;
                }
                ReceivedBytes += message.size();
                Received.push_back(std::move(message));
            }
            // Messages completed before the overflow are queued first. The state test also keeps
            // failedNow: if the loop above has failed the connection, FailLocked() would return
            // false here and the failure would go unlogged.
            if (overflow && StateValue == TcpState::Connected) {
                failedNow = FailLocked("a received message is longer than " + std::to_string(Options.MaxMessageBytes) + " bytes");
            }
        }
        Changed.notify_all();
        if (failedNow) {
            LogFailure();
        }
        if (StateValue == TcpState::Failed) {
            ShutSocket();
        }
    }

    void StartWrite()
    {
        // Writing keeps a second async_write from starting before the first ends, as Asio forbids
        // overlapping ones on a socket: their bytes could interleave.
        if (Writing || StateValue != TcpState::Connected) {
            return;
        }
        {
            std::lock_guard lock(Mutex);
            if (SendQueue.empty()) {
                return;
            }
            // Asio does not copy the data, so it must outlive the write. Moving it into a member
            // does that, and the size stays in UnsentBytes until the handler runs.
            WriteBuffer = std::move(SendQueue.front());
            SendQueue.pop_front();
        }
        Writing = true;
        asio::async_write(Socket, asio::buffer(WriteBuffer), [this](const asio::error_code& error, std::size_t) {
            Writing = false;
            if (StateValue != TcpState::Connected) {
                return;
            }
            if (error) {
                Fail("write failed: " + error.message());
                return;
            }
            {
                std::lock_guard lock(Mutex);
                // Close() on another thread can zero the counter after the state test above; the
                // minimum keeps the subtraction from wrapping below zero.
                UnsentBytes -= std::min(UnsentBytes, WriteBuffer.size());
            }
            WriteBuffer.clear();
            Changed.notify_all();
            // Takes the next entry, so the queue drains without another Send().
            StartWrite();
        });
    }

    // Closes the socket directly instead of posting, so it must run on the I/O thread. Other
    // threads use FailLocked() and post ShutSocket().
    void Fail(const std::string& text)
    {
        bool failedNow = false;
        {
            std::lock_guard lock(Mutex);
            failedNow = FailLocked(text);
        }
        Changed.notify_all();
        if (failedNow) {
            LogFailure();
        }
        ShutSocket();
    }

    // Mutex held. A closed connection stays closed; the first failure is the one reported.
    // Returns whether this call failed the connection. What was queued for sending is dropped: it
    // must not reach a later connection.
    bool FailLocked(const std::string& text)
    {
        const TcpState state = StateValue;
        if (state == TcpState::Closed || state == TcpState::Failed) {
            return false;
        }
        // The state turns Failed before the text is set, but FailureText() needs the same lock and
        // so cannot return between the two.
        StateValue = TcpState::Failed;
        FailureText = text;
        SendQueue.clear();
        UnsentBytes = 0;
        return true;
    }

    // Outside the lock: the sink is the caller's code.
    void LogFailure()
    {
        // The text is copied out under the lock. Mutex is not recursive, so a sink that called,
        // say, PendingSendBytes() with it held would deadlock.
        std::string text;
        {
            std::lock_guard lock(Mutex);
            text = "TCP connection to " + Endpoint + " failed: " + FailureText;
        }
        PlatformLog(LogLevel::Warning, text);
    }

    // May run more than once, for instance for a failure and then for Close(); a closed socket is
    // skipped. Cancelled operations still call their handlers, which then see the changed state
    // and stop.
    void ShutSocket()
    {
        asio::error_code ignored;
        Timer.cancel();
        Resolver.cancel();
        if (Socket.is_open()) {
            Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            Socket.close(ignored);
        }
    }

    TcpOptions Options;
    MessageFramer Framer;  // I/O thread only

    // Declared before the resolver, socket and timer, which refer to it: it is built before them
    // and destroyed after them.
    asio::io_context Io;
    asio::ip::tcp::resolver Resolver;
    asio::ip::tcp::socket Socket;
    asio::steady_timer Timer;
    std::array<char, READ_BUFFER_BYTES> ReadBuffer{};
    std::string WriteBuffer;  // I/O thread only
    bool Writing = false;     // I/O thread only
    std::thread Thread;

    // Guards the members below it; StateValue alone may also be read without it.
    mutable std::mutex Mutex;
    // Waits for connecting, sending and receiving share this variable, so changes use notify_all:
    // notify_one could wake a wait whose condition is still false.
    std::condition_variable Changed;
    // Writing it under Mutex matters to the waits: a change between a wait's test and its sleep
    // would otherwise be missed.
    std::atomic<TcpState> StateValue{TcpState::Idle};  // written under Mutex, read anywhere
    std::string FailureText;
    std::string Endpoint;  // "host:port", for the log
    std::deque<std::string> SendQueue;
    std::size_t UnsentBytes = 0;  // queued plus being written
    std::deque<std::string> Received;
    std::size_t ReceivedBytes = 0;
};

TcpConnection::TcpConnection(TcpOptions options) : mImpl(std::make_unique<Impl>(options)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
TcpConnection::~TcpConnection() = default;

bool TcpConnection::Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
{
    return mImpl->Connect(host, port, timeout);
}

TcpState TcpConnection::State() const { return mImpl->StateValue; }

std::string TcpConnection::FailureText() const
{
    std::lock_guard lock(mImpl->Mutex);
    return mImpl->FailureText;
}

bool TcpConnection::WaitConnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mImpl->Mutex);
    // Idle counts as not finished, so a thread may start waiting before another calls Connect().
    mImpl->Changed.wait_for(lock, timeout, [this] {
        const TcpState state = mImpl->StateValue;
        return state != TcpState::Idle && state != TcpState::Connecting;
    });
    return mImpl->StateValue == TcpState::Connected;
}

bool TcpConnection::Send(std::string bytes) { return mImpl->Send(std::move(bytes)); }

bool TcpConnection::SendMessage(std::string_view json)
{
    auto framed = MessageFramer::Frame(json);
    // A refused text is not queued and leaves the connection as it was.
    return framed && mImpl->Send(std::move(*framed));
}

std::size_t TcpConnection::PendingSendBytes() const
{
    std::lock_guard lock(mImpl->Mutex);
    return mImpl->UnsentBytes;
}

bool TcpConnection::WaitSent(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mImpl->Mutex);
    mImpl->Changed.wait_for(lock, timeout, [this] {
        const TcpState state = mImpl->StateValue;
        return mImpl->UnsentBytes == 0 || state == TcpState::Failed || state == TcpState::Closed;
    });
    const TcpState state = mImpl->StateValue;
    // A failure or Close() also zeroes UnsentBytes, so the state tells written bytes from dropped
    // ones. Written means handed to the system, not received by the peer.
    return mImpl->UnsentBytes == 0 && (state == TcpState::Connected);
}

bool TcpConnection::HasReceived() const
{
    std::lock_guard lock(mImpl->Mutex);
    return !mImpl->Received.empty();
}

std::optional<std::string> TcpConnection::TryReceive()
{
    std::lock_guard lock(mImpl->Mutex);
    if (mImpl->Received.empty()) {
        return std::nullopt;
    }
    std::string message = std::move(mImpl->Received.front());
    mImpl->Received.pop_front();
    // Taking a message frees its share of MaxReceivedBytes.
    mImpl->ReceivedBytes -= std::min(mImpl->ReceivedBytes, message.size());
    return message;
}

std::optional<std::string> TcpConnection::WaitReceive(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mImpl->Mutex);
    mImpl->Changed.wait_for(lock, timeout, [this] {
        const TcpState state = mImpl->StateValue;
        return !mImpl->Received.empty() || state == TcpState::Failed || state == TcpState::Closed;
    });
    // The queue decides, not the state: after a failure the remaining messages are still returned
    // one per call.
    if (mImpl->Received.empty()) {
        return std::nullopt;
    }
    std::string message = std::move(mImpl->Received.front());
    mImpl->Received.pop_front();
    mImpl->ReceivedBytes -= std::min(mImpl->ReceivedBytes, message.size());
    return message;
}

void TcpConnection::Close() { mImpl->Close(); }

}  // namespace Platform::Net
