/*
 * Drives a socket client against a real loopback TCP server that the test works by hand, all in
 * one thread. A test builds a client with zero waits, connects it, then alternates between server
 * calls and stepped frames until the client shows the expected state. Messages are JSON texts
 * ended by ';', and the cases cover cutting them out of reads, writing them, failed connects, a
 * peer that leaves, pausing, and the bound on received messages. Failures are observed through the
 * shared DataCtr flags and the pending exception, so tests that read these reset them first.
 */
#include "client/net/QVSocketCtr.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::QVSocketCtr;
using PalaceClient::QVSocketSettings;

// A one-client loopback server: the test accepts, writes and reads by hand, so every byte boundary is its
// own choice.
class LoopbackServer {
public:
    LoopbackServer() {
        // The constructor leaves a listening socket behind, so a client can complete its TCP
        // connect before Accept is called; the kernel holds the connection in the queue until
        // then.
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so tests don't compete for a fixed number. The
        // chosen one is read back with getsockname below, after bind.
        address.sin_port = 0;
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(mListen, 4);
        socklen_t length = sizeof(address);
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~LoopbackServer() {
        CloseClient();
        ::close(mListen);
    }
    int Port() const { return mPort; }
    // Blocks until a client is queued, so the client must have started connecting first. It
    // overwrites mClient, so an earlier connection has to be closed with CloseClient before a
    // second Accept.
    void Accept() { mClient = ::accept(mListen, nullptr, nullptr); }
    void Write(const std::string& bytes) {
        // A fatal assertion returns from Write alone, not from the calling test.
        ASSERT_EQ(::send(mClient, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until the text holds `count` ';' terminators (or the peer closes).
    std::string ReadMessages(int count) {
        std::string text;
        char buffer[4096];
        while (std::count(text.begin(), text.end(), ';') < count) {
            const ssize_t got = ::recv(mClient, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    void CloseClient() {
        // Resetting to -1 makes a second call harmless: tests close the peer themselves, and the
        // destructor calls this again.
        if (mClient >= 0) {
            ::close(mClient);
            mClient = -1;
        }
    }

private:
    int mListen = -1;
    int mClient = -1;
    int mPort = 0;
};

class SocketClientConcurrency : public ClientFixture {
protected:
    // Zero waits let the eleven connect tries run through quickly; the 2000 ms limit applies to a
    // single attempt.
    QVSocketSettings FastSettings() {
        QVSocketSettings settings;
        settings.ConnectTimeout = std::chrono::milliseconds(2000);
        settings.RetryWait = std::chrono::milliseconds(0);
        settings.TryPause = std::chrono::milliseconds(0);
        return settings;
    }
    // The order matters: Accept would block forever if buildCon had not begun the connect. The
    // client counts as connected only after further frames, hence the stepping at the end.
    void Connect(QVSocketCtr& client, LoopbackServer& server) {
        client.buildCon("127.0.0.1", server.Port());
        server.Accept();
        ASSERT_TRUE(StepUntil([&] { return client.IfConnected(); }));
    }
    // Messages that arrive within a bounded number of frames, until `count` are there.
    std::vector<std::string> Receive(QVSocketCtr& client, std::size_t count) {
        std::vector<std::string> out;
        // The result of StepUntil is ignored on purpose: when too few messages come, the caller's
        // comparison shows which ones are missing. The inner loop drains the queue each time, so
        // surplus messages also end up in the result.
        StepUntil([&] {
            while (client.IfDataAvailable())
                out.push_back(client.GetLatestMessage());
            return out.size() >= count;
        });
        return out;
    }
};

// Each case lists the writes and the messages they must yield. In the second, the first write
// completes {"a":1} and leaves {"b": waiting, which the second write finishes to {"b":2}. In the
// third, the two bytes of one UTF-8 character arrive apart and must be joined unchanged. In the
// last, four ';' give one message because empty pieces are skipped.
TEST_F(SocketClientConcurrency, FramingOfReads) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"three in one read", {"{\"a\":1};{\"a\":2};{\"a\":3};"}, {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"}},
        {"one and a start, then the rest", {"{\"a\":1};{\"b\":", "2};"}, {"{\"a\":1}", "{\"b\":2}"}},
        {"a character split between reads", {"{\"t\":\"\xC3", "\xA9\"};"}, {"{\"t\":\"\xC3\xA9\"}"}},
        {"empty pieces", {";;", ";", "{\"z\":0};"}, {"{\"z\":0}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        QVSocketCtr client(FastSettings());
        Connect(client, server);
        for (const auto& bytes : c.writes) {
            server.Write(bytes);
            // Frames between the writes let the client read each part separately; sent back to
            // back, TCP could merge them and the split would go untested.
            StepFrames(2);
        }
        EXPECT_EQ(Receive(client, c.expected.size()), c.expected);
        // Two more frames expose a message that would turn up late, after the expected ones were
        // taken.
        StepFrames(2);
        EXPECT_FALSE(client.IfDataAvailable());
    }
}

TEST_F(SocketClientConcurrency, TalkFramesAndDropsWhatItMust) {
    LoopbackServer server;
    QVSocketCtr client(FastSettings());
    client.Talk("{\"early\":1}"); // not connected yet: dropped
    Connect(client, server);
    client.Talk("");
    client.Talk("{\"raw\":1};{\"split\":2}"); // a raw ';' would split the message: refused
    client.Talk("{\"text\":\"a;b\"}");
    client.Talk("{\"n\":2}");
    // TCP keeps the order of sending, so a text that should have been dropped would appear ahead
    // of these two and break the exact comparison.
    EXPECT_EQ(server.ReadMessages(2), "{\"text\":\"a\\u003bb\"};{\"n\":2};");
}

TEST_F(SocketClientConcurrency, DryRunIsConnectedAndSilent) {
    // No server exists here: the connected state is set by hand, and neither Talk nor a pause and
    // resume may produce data or raise the flag.
    QVSocketCtr client(FastSettings());
    client.DryRun = true;
    client.SetIfConnected(true);
    EXPECT_TRUE(client.IfConnected());
    client.Talk("{\"a\":1}");
    EXPECT_FALSE(client.IfDataAvailable());
    client.OnApplicationPause(true);
    client.OnApplicationPause(false);
    EXPECT_FALSE(DataCtr::Instance().UserAbortsTheConnection);
}

TEST_F(SocketClientConcurrency, ElevenTriesThenTheConnectFailure) {
    int closedPort = 0;
    {
        // The server lives just long enough to obtain a port number. Its destructor closes the
        // listening socket, so later connects to that port are refused.
        LoopbackServer gone;
        closedPort = gone.Port();
    }
    for (bool app : {true, false}) {
        SCOPED_TRACE(app ? "app client" : "bot client");
        // The app round leaves an exception pending, which the bot round expects not to find, so
        // it is cleared before each round and once more at the end for later tests.
        GameplayEngine::QVExceptionWorker::RestException();
        QVSocketCtr client(FastSettings());
        client.TriggerSceneReloadOnFailures = app;
        client.buildCon("127.0.0.1", closedPort);
        ASSERT_TRUE(StepUntil([&] { return !client.isConnecting(); }));
        EXPECT_EQ(client.ConnectTriesMade(), 11);
        const auto pending = GameplayEngine::QVExceptionWorker::PeekException();
        EXPECT_EQ(pending.mShowException, app);
        if (app) {
            EXPECT_EQ(pending.mQVExceptionMessage, "Fail to connect to server");
        }
        EXPECT_FALSE(client.IfConnected());
    }
    GameplayEngine::QVExceptionWorker::RestException();
}

TEST_F(SocketClientConcurrency, PeerCloseLeadsToLoginOnlyForTheAppsClientWhenNotLeaving) {
    struct Case {
        const char* name;
        bool reload;
        bool leaving;
        int loginSwitches;
    };
    const std::vector<Case> cases{
        {"app client fails", true, false, 1},
        {"player chose to leave", true, true, 0},
        {"bot client fails", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataCtr::Instance().UserAbortsTheConnection = false;
        LoopbackServer server;
        QVSocketCtr client(FastSettings());
        client.TriggerSceneReloadOnFailures = c.reload;
        Connect(client, server);
        // Set before the peer closes, so the loss is already marked as the player's own choice
        // when the client notices it.
        client.IfPlayerChoosesToCloseConnection = c.leaving;
        server.CloseClient();
        ASSERT_TRUE(StepUntil([&] {
            client.Update();
            return !client.IfConnected();
        }));
        // Extra frames and one more Update give a delayed switch time to happen, which matters for
        // the two cases that expect none.
        StepFrames(2);
        client.Update();
        // The flag holds yes or no, so the expected count of 1 or 0 is turned into a bool.
        EXPECT_EQ(DataCtr::Instance().UserAbortsTheConnection, c.loginSwitches == 1);
    }
}

TEST_F(SocketClientConcurrency, ResumeAfterTheServerLeftGoesToLoginUnlessABot) {
    for (bool reload : {true, false}) {
        SCOPED_TRACE(reload ? "app client" : "bot client");
        DataCtr::Instance().UserAbortsTheConnection = false;
        DataCtr::Instance().ifDCOnResume = false;
        LoopbackServer server;
        QVSocketCtr client(FastSettings());
        client.TriggerSceneReloadOnFailures = reload;
        Connect(client, server);
        client.OnApplicationPause(true);
        server.CloseClient();
        // The loss is noticed while paused and without calling Update; the flags are checked after
        // the resume. ifDCOnResume is set for both kinds of client, the login flag just for the
        // app's.
        ASSERT_TRUE(StepUntil([&] { return !client.IfConnected(); }));
        client.OnApplicationPause(false);
        EXPECT_TRUE(DataCtr::Instance().ifDCOnResume);
        EXPECT_EQ(DataCtr::Instance().UserAbortsTheConnection, reload);
    }
    // Paused while offline: resuming does nothing.
    DataCtr::Instance().UserAbortsTheConnection = false;
    QVSocketCtr idle(FastSettings());
    idle.OnApplicationPause(true);
    idle.OnApplicationPause(false);
    EXPECT_FALSE(DataCtr::Instance().UserAbortsTheConnection);
}

TEST_F(SocketClientConcurrency, DisconnectDropsReceivedMessagesAndReconnectStartsClean) {
    LoopbackServer server;
    QVSocketCtr client(FastSettings());
    Connect(client, server);
    server.Write("{\"old\":1};");
    StepFrames(3);
    client.Disconnect(false);
    EXPECT_FALSE(client.IfDataAvailable());
    EXPECT_FALSE(client.IfConnected());
    // Accept in the second Connect replaces the server's descriptor, so the old one is closed
    // first.
    server.CloseClient();
    Connect(client, server);
    client.Talk("{\"new\":1}");
    // An exact match shows that the new connection carries nothing left over from the first.
    EXPECT_EQ(server.ReadMessages(1), "{\"new\":1};");
}

TEST_F(SocketClientConcurrency, ReceivedQueueBoundIsAConnectionFailure) {
    auto settings = FastSettings();
    settings.MaxReceivedMessages = 2;
    LoopbackServer server;
    QVSocketCtr client(settings);
    client.TriggerSceneReloadOnFailures = false;
    Connect(client, server);
    // Nobody takes messages out, so the third one exceeds the bound of 2 and the client must drop
    // the connection.
    server.Write("{\"a\":1};{\"a\":2};{\"a\":3};");
    ASSERT_TRUE(StepUntil([&] {
        client.Update();
        return !client.IfConnected();
    }));
}

} // namespace
} // namespace PalaceClientTests
