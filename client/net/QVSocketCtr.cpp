/*
 * Keeps one text-message connection to the room server, made on a background thread and used from
 * the caller's thread. buildCon starts the connect thread, which retries until it succeeds, runs
 * out of tries or is told to stop; Disconnect stops and joins it. Received messages pass from the
 * connection through Pull into a queue, which callers read with IfDataAvailable and then
 * GetLatestMessage. Failures only set a flag where they are noticed, and Update later acts on it.
 * Separate locks cover the stop flag, the connection pointer and the queue.
 */
#include "client/net/QVSocketCtr.h"

#include <algorithm>
#include <stdexcept>

#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/TcpConnection.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
std::unique_ptr<QVSocketCtr>& Slot() {
    static std::unique_ptr<QVSocketCtr> instance;
    return instance;
}

// "scheme://host:port" -> "host"; the text itself when it has no scheme.
std::string HostOfAddress(const std::string& address) {
    const auto scheme = address.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto colon = address.find(':', start);
    const auto slash = address.find('/', start);
    // npos is the largest size_t, so the minimum picks whichever separator exists, or the nearer
    // of the two. It stays npos when there is neither, and the rest of the text is taken.
    const auto end = std::min(colon, slash);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

QVSocketCtr& QVSocketCtr::Instance() {
    auto& slot = Slot();
    if (!slot) {
        slot = std::make_unique<QVSocketCtr>();
    }
    return *slot;
}

void QVSocketCtr::ResetInstance() {
    Slot().reset();
}

QVSocketCtr::QVSocketCtr(QVSocketSettings settings) : mSettings(settings) {}

QVSocketCtr::~QVSocketCtr() {
    // Destroying a std::thread that is still joinable ends the process, and the connect thread
    // uses this object's members, so it has to be joined first.
    Disconnect(false);
}

void QVSocketCtr::buildCon(const std::string& host, int port) {
    SetIfReadFailureHappens(false);
    IfPlayerChoosesToCloseConnection = false;
    DryRun = false;
    // The old connect thread must be joined before mStop is lowered below; otherwise it could miss
    // the stop and keep connecting beside the new one.
    Disconnect(false);
    mHost = host == "localhost" ? HostOfAddress(WordParser::Instance().ServerAddress()) : host;
    mPort = port;
    {
        std::lock_guard lock(mStopLock);
        mStop = false;
    }
    // Set before the thread exists, so that a thread which finishes at once cannot have its own
    // false overwritten.
    mConnecting = true;
    // The connect thread logs on the channel of the moment: the owner may rename its channel meanwhile.
    mConnectThread =
        std::thread([this, h = mHost, port, channel = LogChannel] { ConnectLoop(h, port, channel); });
}

// Runs on the connect thread. Host, port and channel are passed by value, so a later buildCon or a
// renamed channel does not disturb a running attempt.
void QVSocketCtr::ConnectLoop(std::string host, int port, std::string channel) {
    // Sleeps for up to the given time, but returns true as soon as mStop is set, so Disconnect
    // need not sit out a retry pause. With a wait of zero it merely reads the flag.
    auto stopped = [this](std::chrono::milliseconds wait) {
        std::unique_lock lock(mStopLock);
        return mStopSignal.wait_for(lock, wait, [this] { return mStop; });
    };
    int failures = 0;
    mTries = 0;
    while (!stopped(std::chrono::milliseconds(0))) {
        QVLogger::Info("Connecting...", channel);
        ++mTries;
        Platform::Net::TcpOptions options;
        options.MaxMessageBytes = mSettings.MaxMessageBytes;
        options.MaxReceivedBytes = mSettings.MaxReceivedBytes;
        options.MaxSendBytes = mSettings.MaxSendBytes;
        auto connection = std::make_shared<Platform::Net::TcpConnection>(options);
        {
            // Stored before the connect begins, so that CloseConnection on another thread can
            // reach it and cut the attempt short.
            std::lock_guard lock(mConnectionLock);
            mConnection = connection;
        }
        // A Disconnect that closed the previous connection before this one was stored must not wait for
        // this one's connect time-out.
        if (stopped(std::chrono::milliseconds(0))) {
            connection->Close();
            break;
        }
        connection->Connect(host, static_cast<uint16_t>(port), mSettings.ConnectTimeout);
        // The wait is one second longer than the connect time-out, which lets the connection
        // report its own time-out first: a limit of 5000 ms is waited on for 6000 ms.
        if (connection->WaitConnected(mSettings.ConnectTimeout + std::chrono::milliseconds(1000)) &&
            !stopped(std::chrono::milliseconds(0))) {
            // Raised before mConnecting is lowered, so there is no moment between the two in which
            // a successful attempt looks like neither.
            mConnected = true;
            mConnecting = false;
            QVLogger::Info("Connected!!! " + host + " " + std::to_string(port), channel);
            return;
        }
        const std::string failure = connection->FailureText();
        connection->Close();
        // Checked before the failure is counted, so an attempt cut short by Disconnect is not
        // reported as a failed server.
        if (stopped(std::chrono::milliseconds(0))) {
            break;
        }
        // With ConnectTries at 3, the first two failures go on to the pauses and another attempt,
        // and the third gives up without waiting.
        if (++failures >= mSettings.ConnectTries) {
            QVLogger::Error("Fail to connect to server", channel);
            // A bot's client (no scene reload) only logs: its failure must not put the player's scene into
            // its error dialog.
            if (TriggerSceneReloadOnFailures) {
                GameplayEngine::QVExceptionWorker::SetException("Fail to connect to server");
            }
            break;
        }
        if (stopped(mSettings.RetryWait)) {
            break;
        }
        QVLogger::Info(failure);
        QVLogger::Info("Reconnecting...", channel);
        if (stopped(mSettings.TryPause)) {
            break;
        }
    }
    mConnecting = false;
}

// Call this from a thread other than the connect thread, since it joins that thread. When it
// returns without a reconnect, the queue is empty, no connection is held and no connect attempt is
// running.
void QVSocketCtr::Disconnect(bool reconnect) {
    {
        std::lock_guard lock(mQueueLock);
        mMessageQ.clear();
    }
    mConnecting = false;
    {
        std::lock_guard lock(mStopLock);
        mStop = true;
    }
    mStopSignal.notify_all();
    // Closing wakes a connect thread waiting for its connection.
    CloseConnection();
    if (mConnectThread.joinable()) {
        mConnectThread.join();
    }
    // The connect thread may have stored a newer connection before it saw the stop.
    CloseConnection();
    // Cleared after the join, because the connect thread may have set it to true just before it
    // saw the stop.
    mConnected = false;
    // Uses the room address held in the client data, not mHost and mPort. buildCon calls
    // Disconnect(false) itself, which by then finds nothing left to stop.
    if (reconnect) {
        const auto& room = DataCtr::Instance().RoomData;
        buildCon(room.RoomIP, room.RoomPort);
    }
}

// The pointer is taken out under the lock and closed outside it, so other threads are not held up
// by Close. A second call finds null and does nothing.
void QVSocketCtr::CloseConnection() {
    std::shared_ptr<Platform::Net::TcpConnection> connection;
    {
        std::lock_guard lock(mConnectionLock);
        connection.swap(mConnection);
    }
    // Close empties the connection's outgoing queue, so leftovers never reach the next room.
    if (connection) {
        connection->Close();
    }
}

bool QVSocketCtr::Writable() const {
    std::lock_guard lock(mConnectionLock);
    return mConnected.load() && mConnection && mConnection->IsConnected();
}

// Messages are dropped without a report in a dry run, when empty and when there is no live
// connection; callers that need to know must ask IfConnected first.
void QVSocketCtr::Talk(const std::string& message) {
    if (DryRun || message.empty()) {
        return;
    }
    // The copied shared pointer keeps the connection alive through the send even if another thread
    // swaps it out meanwhile.
    std::shared_ptr<Platform::Net::TcpConnection> connection;
    {
        std::lock_guard lock(mConnectionLock);
        connection = mConnection;
    }
    if (!mConnected || !connection || !connection->IsConnected()) {
        return;
    }
    if (!connection->SendMessage(message)) {
        // The generators never write a raw ';'; a caller's text that has one would split on the wire.
        QVLogger::Error("Refused to send a message with a ';' outside its strings", LogChannel);
        return;
    }
    if (connection->State() == Platform::Net::TcpState::Failed) {
        SetIfReadFailureHappens(true);
    }
}

void QVSocketCtr::Pull() {
    std::shared_ptr<Platform::Net::TcpConnection> connection;
    {
        std::lock_guard lock(mConnectionLock);
        connection = mConnection;
    }
    if (!connection || !mConnected) {
        return;
    }
    // Emptied before the state is looked at, so messages that arrived ahead of a close are still
    // queued for the reader.
    while (auto message = connection->TryReceive()) {
        std::lock_guard lock(mQueueLock);
        if (mMessageQ.size() >= mSettings.MaxReceivedMessages) {
            QVLogger::Error("The received queue is full (" + std::to_string(mSettings.MaxReceivedMessages) +
                                " messages); the connection counts as failed",
                            LogChannel);
            SetIfReadFailureHappens(true);
            return;
        }
        mMessageQ.push_back(std::move(*message));
    }
    const auto state = connection->State();
    if (state == Platform::Net::TcpState::Failed || state == Platform::Net::TcpState::Closed) {
        SetIfReadFailureHappens(true);
    }
}

// Pulls first, so the result includes what has just arrived. GetLatestMessage does not pull, so
// ask here before each read.
bool QVSocketCtr::IfDataAvailable() {
    Pull();
    std::lock_guard lock(mQueueLock);
    return !mMessageQ.empty();
}

// Takes the front of the queue, which is the oldest message, so messages are read in the order
// they arrived. An empty queue throws.
std::string QVSocketCtr::GetLatestMessage() {
    std::lock_guard lock(mQueueLock);
    if (mMessageQ.empty()) {
        throw std::logic_error("GetLatestMessage on an empty queue");
    }
    std::string message = std::move(mMessageQ.front());
    mMessageQ.pop_front();
    return message;
}

bool QVSocketCtr::IfConnected() const {
    return DryRun.load() || Writable();
}

// True only raises the flag and opens nothing: IfConnected still needs a live connection or a dry
// run. False is a full Disconnect that also empties the queue.
void QVSocketCtr::SetIfConnected(bool connected) {
    if (connected != mConnected.load()) {
        QVLogger::Info(std::string("Set isConnected ") + (connected ? "True" : "False") + ".", LogChannel);
    }
    if (connected) {
        mConnected = true;
    } else {
        Disconnect(false);
    }
}

void QVSocketCtr::SetIfReadFailureHappens(bool failure) {
    // exchange returns the previous value, so repeated reports of the same state are logged once.
    if (mFailure.exchange(failure) != failure) {
        QVLogger::Info(std::string("IfReadFailureHappens ") + (failure ? "True" : "False"), LogChannel);
    }
}

void QVSocketCtr::Update() {
    Pull();
    // An instance other than the shared one also stays quiet when the player has chosen to close
    // the shared connection, so leaving the game does not raise a connection error from it.
    const bool appClosing = this != Slot().get() && Slot() && Slot()->IfPlayerChoosesToCloseConnection.load();
    if (!mFailure.load() || IfPlayerChoosesToCloseConnection.load() || appClosing) {
        return;
    }
    mConnected = false;
    CloseConnection();
    // Cleared before the abort, so one failure leads to one scene reload and not to one on each
    // frame.
    SetIfReadFailureHappens(false);
    if (TriggerSceneReloadOnFailures) {
        SceneControllerBase::OnConnectionErrorAbort();
    }
}

void QVSocketCtr::OnApplicationPause(bool paused) {
    if (paused) {
        QVLogger::Info("App pauses", LogChannel);
        // Remembered because resuming counts as a loss only if there was a connection to lose. A
        // client that was offline when paused resumes without an error.
        mPreviousConnected = IfConnected();
        if (mPreviousConnected) {
            QVLogger::Info("Send pause notice", LogChannel);
        }
        return;
    }
    QVLogger::Info("App resumes", LogChannel);
    if (DryRun || Writable() || !mPreviousConnected) {
        return;
    }
    QVLogger::Error("Lose connection.", LogChannel);
    DataCtr::Instance().ifDCOnResume = true;
    // A full Disconnect also drops messages queued before the pause, so they cannot reach whatever
    // connection comes next.
    Disconnect(false);
    if (TriggerSceneReloadOnFailures) {
        SceneControllerBase::OnConnectionErrorAbort();
    }
}

} // namespace PalaceClient
