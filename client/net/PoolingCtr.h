#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/net/HTTPRequestDoll.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class SceneControllerBase;

// Waits for the room server's address after a room request: polls "waitforroom" with the request's ticket
// every 300 frames until the server names the room, then opens the room socket (and, for a reconnect,
// loads the Classic table). It lives on a kept-alive object, so the wait goes on across scene switches;
// it counts frames, not seconds. Main thread only.
class PoolingCtr : public Platform::Component, public IRoomWaitPoll {
public:
    static constexpr int POOLING_INTERVAL_FRAMES = 300;
    static constexpr int MAX_RETRIES = 10;
    static constexpr const char* OBJECT_NAME = "RoomPoolingCtr";

    // Made on first use in the current runtime on a kept-alive object "RoomPoolingCtr"; null when no
    // runtime exists. It registers itself as the sender's room wait poll.
    static PoolingCtr* Instance();
    static void ResetInstance();
    // The older match-find screen's senders hand their ticket and the "waitforroom" address to the poller.
    static void InstallLegacyHandOff();

    bool IsPolling() const override { return ifPoolingBegin; }
    const std::string& DjangoRequestID() const { return djangoRequestID; }
    void SetDjangoRequestID(const std::string& id) { djangoRequestID = id; }

    // Starts (or restarts) a wait; the ticket must be set first.
    void waitForRoom(const std::string& waitRoomUrl);
    // Ends the wait: the flags are cleared first, then every request in flight is aborted, so the abort's
    // own check finds the poll stopped and does not call back.
    void StopPooling() override;

    void Update() override;

    // How the room list shows that the wait gave up (message, title). The room list scene installs its own
    // error notice; the default is the controller's error dialog.
    static std::function<void(SceneControllerBase&, const std::string& message, const std::string& title)>&
    RoomListNotice();

    int timeCounter = 0;
    int poolingCount = 0;
    std::string poolingUrl;
    bool ifPoolingBegin = false;
    bool performingPooling = false;
    std::string djangoRequestID;

protected:
    void OnDestroy() override;

private:
    Platform::Routine PoolingRoutine(std::shared_ptr<Platform::Net::HttpRequest> request);
};

} // namespace PalaceClient
