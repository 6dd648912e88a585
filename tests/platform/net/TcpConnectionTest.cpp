/*
 * Runs real TCP connections over loopback: the TcpConnection under test talks to a blocking Peer
 * socket on the test thread, so traffic can be checked from both ends. A test builds its Peer
 * first, because the constructor fixes the port, and usually goes through Connect, Accept and
 * WaitConnected before it exchanges bytes. The framed tests show that a semicolon ends a message
 * unless it stands inside a JSON string. Others cover failures, time-outs, Close and raw mode, and
 * the last two use connections from several threads at once.
 */
#include "platform/net/TcpConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Platform::Net;
using namespace std::chrono_literals;

// Bounds that only keep a broken build from hanging; no test waits for them to pass.
constexpr auto LONG_WAIT = 10s;

// The far end: a plain blocking socket on 127.0.0.1, driven by the test thread.
class Peer {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. Clients
    // can connect as soon as listen has run, even before Accept, because the kernel completes them
    // into the backlog.
    explicit Peer(int backlog = 8)
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListener, backlog);
        socklen_t length = sizeof address;
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~Peer()
    {
        CloseConnection();
        ::close(mListener);
    }
    std::uint16_t Port() const { return mPort; }

    // Call it after Connect on the other side: accept blocks until a client is there, and the
    // time-out set below covers receiving only.
    void Accept()
    {
        mConnection = ::accept(mListener, nullptr, nullptr);
        ASSERT_GE(mConnection, 0);
        // Ten seconds for each recv, so a Read whose bytes do not come returns short instead of
        // hanging the test.
        timeval guard{10, 0};
        ::setsockopt(mConnection, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    }
    void Write(const std::string& bytes)
    {
        // MSG_NOSIGNAL makes a write to a closed socket return an error; without it SIGPIPE would
        // end the whole test program.
        ASSERT_EQ(::send(mConnection, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Loops because one recv may return just a part of what was sent. It asks for no more than is
    // still missing, so later bytes stay in the socket for the next call. On end of stream, error
    // or time-out the result is shorter than count.
    std::string Read(std::size_t count)
    {
        std::string out;
        char buffer[4096];
        while (out.size() < count) {
            const ssize_t got = ::recv(mConnection, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (got <= 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }
    // True when the other side has closed (the read sees the end of the stream).
    bool SeesEndOfStream()
    {
        char byte;
        // recv gives 0 for an orderly end but -1 for a time-out or a reset, so only the first
        // counts. An unread byte would also give false, so read what is expected first.
        return ::recv(mConnection, &byte, 1, 0) == 0;
    }
    void CloseConnection()
    {
        if (mConnection >= 0) {
            ::close(mConnection);
            // Back to -1, so the destructor does not close the same descriptor again after a test
            // has closed it.
            mConnection = -1;
        }
    }

private:
    int mListener = -1;
    int mConnection = -1;
    std::uint16_t mPort = 0;
};

TEST(TcpConnection, SendsFramedMessagesAndReceivesThemInOrder)
{
    Peer peer;
    TcpConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT));
    EXPECT_FALSE(connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT)) << "one connection per object";
    peer.Accept();
    ASSERT_TRUE(connection.WaitConnected(LONG_WAIT)) << connection.FailureText();

    EXPECT_TRUE(connection.SendMessage(R"({"chat":"a;b"})"));
    EXPECT_FALSE(connection.SendMessage(R"({"a":1};{"b":2})")) << "not one JSON value";
    EXPECT_TRUE(connection.Send("raw;"));
    const std::string expected = R"({"chat":"a\u003bb"};raw;)";
    EXPECT_EQ(peer.Read(expected.size()), expected);
    // The peer may have read everything before the sending side has updated its own count, so wait
    // before asking for zero pending bytes.
    EXPECT_TRUE(connection.WaitSent(LONG_WAIT));
    EXPECT_EQ(connection.PendingSendBytes(), 0u);

    // Two whole messages and the head of a third, which the next write completes: the receiver has
    // to keep an unfinished message between reads.
    peer.Write(R"({"a":1};{"b":"x;y"};{"c")");
    peer.Write(R"(:3};)");
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) {
        auto message = connection.WaitReceive(LONG_WAIT);
        ASSERT_TRUE(message.has_value());
        got.push_back(*message);
    }
    EXPECT_EQ(got, (std::vector<std::string>{R"({"a":1})", R"({"b":"x;y"})", R"({"c":3})"}));
    EXPECT_FALSE(connection.HasReceived());
    EXPECT_FALSE(connection.TryReceive().has_value());
}

TEST(TcpConnection, PeerClosingFailsTheConnectionAndKeepsWhatArrived)
{
    Peer peer;
    TcpConnection connection;
    connection.Connect("localhost", peer.Port(), LONG_WAIT);
    peer.Accept();
    ASSERT_TRUE(connection.WaitConnected(LONG_WAIT));
    peer.Write(R"({"last":1};)");
    peer.CloseConnection();
    // By now the close may already have been noticed; a message that arrived before it is still
    // handed out.
    auto message = connection.WaitReceive(LONG_WAIT);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, R"({"last":1})");
    // The failure wakes a wait on an empty queue.
    EXPECT_FALSE(connection.WaitReceive(LONG_WAIT).has_value());
    EXPECT_EQ(connection.State(), TcpState::Failed);
    EXPECT_EQ(connection.FailureText(), "the peer closed the connection");
    EXPECT_FALSE(connection.Send("x;"));
}

TEST(TcpConnection, OverLongMessageFailsTheConnection)
{
    Peer peer;
    TcpOptions options;
    options.MaxMessageBytes = 1000;
    TcpConnection connection(options);
    connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT);
    peer.Accept();
    ASSERT_TRUE(connection.WaitConnected(LONG_WAIT));
    // One whole message, then 5006 bytes with no end. The limit of 1000 must therefore act on an
    // unfinished message, and the good one ahead of it must still be delivered.
    peer.Write(R"({"ok":1};)" + std::string("{\"s\":\"") + std::string(5000, 'x'));
    EXPECT_EQ(connection.WaitReceive(LONG_WAIT).value_or(""), R"({"ok":1})");
    EXPECT_FALSE(connection.WaitReceive(LONG_WAIT).has_value());
    EXPECT_EQ(connection.State(), TcpState::Failed);
    EXPECT_NE(connection.FailureText().find("longer than 1000 bytes"), std::string::npos) << connection.FailureText();
    EXPECT_TRUE(peer.SeesEndOfStream()) << "the socket is closed on the failure";
}

TEST(TcpConnection, RefusedConnectionFails)
{
    // Destroying the peer leaves a port number that was valid a moment ago but has no listener, so
    // the kernel refuses the attempt.
    std::uint16_t port = 0;
    {
        Peer gone;
        port = gone.Port();
    }
    TcpConnection connection;
    connection.Connect("127.0.0.1", port, LONG_WAIT);
    EXPECT_FALSE(connection.WaitConnected(LONG_WAIT));
    EXPECT_EQ(connection.State(), TcpState::Failed);
    EXPECT_NE(connection.FailureText().find("cannot connect"), std::string::npos) << connection.FailureText();
}

// A listener with a backlog of 0 queues one connection; with that one waiting unaccepted, the
// kernel drops every further attempt, so the next connect hangs until its time-out.
TEST(TcpConnection, ConnectTimeOutFails)
{
    Peer full(0);
    TcpConnection filler;
    filler.Connect("127.0.0.1", full.Port(), LONG_WAIT);
    // This succeeds without an Accept, as the kernel completes the handshake itself. It has to be
    // settled before the next Connect, or the two attempts could race for the one place.
    ASSERT_TRUE(filler.WaitConnected(LONG_WAIT));
    TcpConnection timed;
    timed.Connect("127.0.0.1", full.Port(), 200ms);
    EXPECT_FALSE(timed.WaitConnected(LONG_WAIT));
    EXPECT_EQ(timed.State(), TcpState::Failed);
    EXPECT_EQ(timed.FailureText(), "no connection within the connect time-out");
}

TEST(TcpConnection, CloseEmptiesBothQueues)
{
    Peer peer;
    TcpConnection connection;
    connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT);
    // Send already takes bytes while the connection is being made; they go out once it is up.
    EXPECT_TRUE(connection.Send("queued while connecting;"));
    peer.Accept();
    EXPECT_EQ(peer.Read(24), "queued while connecting;");
    // Two messages and a single receive, so Close has one left to throw away, either queued or
    // still on its way.
    peer.Write("{};{};");
    ASSERT_TRUE(connection.WaitReceive(LONG_WAIT).has_value());
    connection.Close();
    EXPECT_EQ(connection.State(), TcpState::Closed);
    EXPECT_FALSE(connection.HasReceived());
    EXPECT_EQ(connection.PendingSendBytes(), 0u);
    EXPECT_FALSE(connection.Send("late;"));
    EXPECT_TRUE(peer.SeesEndOfStream());
    connection.Close();  // again: nothing happens
}

TEST(TcpConnection, RawModeHandsOutBytesAsTheyCome)
{
    Peer peer;
    TcpOptions options;
    options.Framed = false;
    TcpConnection connection(options);
    connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT);
    peer.Accept();
    ASSERT_TRUE(connection.WaitConnected(LONG_WAIT));
    peer.Write("This is a test<EOF>");
    std::string got;
    // The text is 19 bytes long. TCP keeps no message borders, so it may come in one chunk or in
    // several, and the loop joins them.
    while (got.size() < 19) {
        auto chunk = connection.WaitReceive(LONG_WAIT);
        ASSERT_TRUE(chunk.has_value());
        got += *chunk;
    }
    EXPECT_EQ(got, "This is a test<EOF>");
}

// Close from another thread wakes every wait: one on the connection and one on the queue.
TEST(TcpConnectionConcurrency, CloseFromAnotherThreadWakesAllWaits)
{
    Peer full(0);
    TcpConnection filler;
    filler.Connect("127.0.0.1", full.Port(), LONG_WAIT);
    ASSERT_TRUE(filler.WaitConnected(LONG_WAIT));

    Peer peer;
    TcpConnection connected;
    connected.Connect("127.0.0.1", peer.Port(), LONG_WAIT);
    peer.Accept();
    ASSERT_TRUE(connected.WaitConnected(LONG_WAIT));

    TcpConnection hanging;
    // The full listener keeps this attempt pending, so WaitConnected has something to wait for
    // until Close ends it.
    hanging.Connect("127.0.0.1", full.Port(), 60s);

    std::atomic<int> woken{0};
    std::thread receiver([&] {
        EXPECT_FALSE(connected.WaitReceive(60s).has_value());
        ++woken;
    });
    std::thread connector([&] {
        hanging.WaitConnected(60s);
        ++woken;
    });
    // Give both threads no head start on purpose: whether they are already asleep or not, Close
    // must leave them nothing to wait for.
    connected.Close();
    hanging.Close();
    receiver.join();
    connector.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_EQ(hanging.State(), TcpState::Closed);
}

// Several threads send while another reads; the peer echoes. Every message arrives once, whole.
TEST(TcpConnectionConcurrency, SendersAndReaderOnSeveralThreads)
{
    Peer peer;
    TcpConnection connection;
    connection.Connect("127.0.0.1", peer.Port(), LONG_WAIT);
    peer.Accept();
    ASSERT_TRUE(connection.WaitConnected(LONG_WAIT));

    constexpr int SENDERS = 4;
    constexpr int EACH = 50;
    std::vector<std::thread> senders;
    for (int s = 0; s < SENDERS; ++s) {
        // s is captured by value because the loop changes it while the threads run. What is
        // captured by reference outlives the joins.
        senders.emplace_back([&, s] {
            for (int i = 0; i < EACH; ++i) {
                EXPECT_TRUE(connection.SendMessage("{\"s\":" + std::to_string(s) + ",\"t\":\"n;" + std::to_string(i) + "\"}"));
            }
        });
    }
    // Only the reader thread touches this set until it is joined, so it needs no lock. It counts
    // distinct messages, 4 * 50 = 200, so a duplicate cannot stand in for a lost one.
    std::set<std::string> received;
    std::thread reader([&] {
        while (received.size() < SENDERS * EACH) {
            auto message = connection.WaitReceive(LONG_WAIT);
            if (!message) {
                break;
            }
            received.insert(*message);
        }
    });
    // Echo everything back as it comes.
    std::size_t echoed = 0;
    std::string pending;
    while (echoed < SENDERS * EACH) {
        // One byte at a time, so a chunk equal to ";" marks the end of a message; semicolons
        // inside the texts travel escaped and cannot be mistaken for it.
        const std::string chunk = peer.Read(1);
        if (chunk.empty()) {
            break;
        }
        pending += chunk;
        if (chunk == ";") {
            peer.Write(pending);
            pending.clear();
            ++echoed;
        }
    }
    for (auto& sender : senders) {
        sender.join();
    }
    reader.join();
    EXPECT_EQ(received.size(), static_cast<std::size_t>(SENDERS * EACH));
    // The text was sent as n;49 but is received with the escape still in it: messages are handed
    // out as they were on the wire, not decoded.
    EXPECT_EQ(received.count(R"({"s":3,"t":"n\u003b49"})"), 1u);
}

}  // namespace
