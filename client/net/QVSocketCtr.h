#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Platform::Net {
class TcpConnection;
}

namespace PalaceClient {

// The bounds and pauses of one socket client. The bounds keep a misbehaving server from filling memory:
// crossing one is a logged connection failure. The pauses are settings so that tests can run the retry
// loop without waiting.
struct QVSocketSettings {
    std::size_t MaxMessageBytes = 1024 * 1024;
    std::size_t MaxReceivedBytes = 4 * 1024 * 1024;
    std::size_t MaxSendBytes = 4 * 1024 * 1024;
    std::size_t MaxReceivedMessages = 4096;
    int ConnectTries = 11;
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds RetryWait{5000};
    std::chrono::milliseconds TryPause{500};
};

// One connection to a room server carrying ';'-framed JSON messages. The platform TCP client does the
// reading, framing and writing on its own I/O thread, so no thread of this class spins or blocks on the
// socket, and no process-wide lock is held while bytes are written. The scenes poll the received queue on
// the main thread.
class QVSocketCtr {
public:
    static QVSocketCtr& Instance();
    static void ResetInstance();

    explicit QVSocketCtr(QVSocketSettings settings = {});
    ~QVSocketCtr();
    QVSocketCtr(const QVSocketCtr&) = delete;
    QVSocketCtr& operator=(const QVSocketCtr&) = delete;

    void buildCon(const std::string& host, int port);
    // Closes the connection and drops both queues: nothing queued for one room reaches the next one.
    void Disconnect(bool reconnect);
    void Talk(const std::string& message);
    bool IfDataAvailable();
    std::string GetLatestMessage();
    bool IfConnected() const;
    void SetIfConnected(bool connected);
    bool isConnecting() const { return mConnecting.load(); }
    bool IfReadFailureHappens() const { return mFailure.load(); }
    void SetIfReadFailureHappens(bool failure);

    // Main-thread work once per frame: moves received messages into the queue and handles a failure.
    void Update();
    void OnApplicationPause(bool paused);

    // Tries of the latest connect thread.
    int ConnectTriesMade() const { return mTries.load(); }
    const std::string& Host() const { return mHost; }
    int Port() const { return mPort; }

    std::atomic<bool> DryRun{false};
    int DelayFactor = 2;
    std::string LogChannel = "DEFAULT";
    bool TriggerSceneReloadOnFailures = true;
    std::atomic<bool> IfPlayerChoosesToCloseConnection{false};

private:
    void ConnectLoop(std::string host, int port, std::string channel);
    void Pull();
    void CloseConnection();
    bool Writable() const;

    QVSocketSettings mSettings;
    std::string mHost;
    int mPort = 0;
    mutable std::mutex mConnectionLock;
    std::shared_ptr<Platform::Net::TcpConnection> mConnection;
    std::thread mConnectThread;
    std::mutex mStopLock;
    std::condition_variable mStopSignal;
    bool mStop = false;
    std::atomic<bool> mConnecting{false};
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mFailure{false};
    std::atomic<int> mTries{0};
    bool mPreviousConnected = false;
    std::mutex mQueueLock;
    std::deque<std::string> mMessageQ;
};

} // namespace PalaceClient
