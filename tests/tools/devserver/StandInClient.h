#pragma once

// Small clients for the stand-in tests: form posts to the REST stand-in, and a scripted room socket
// client that speaks the ';'-framed protocol over a plain TCP socket.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/MessageFramer.h"
#include "tools/devserver/DevServer.h"

namespace PalaceTest {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
    int mStatus = 0;  // 0 when the request did not finish
    std::string mBody;
    nlohmann::ordered_json Json() const;
};

// A form POST of the named request to the REST stand-in, routed by the request-path table with the
// given API prefix. Multipart when asked.
HttpAnswer PostRequest(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                       const std::string& name, const Fields& fields, bool multipart = false,
                       const std::string& apiPrefix = "client", int readTimeoutMs = 5000);

// Signs in a seeded account by e-mail and returns its client key.
std::string SignIn(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                   const std::string& email, const std::string& password);

// A scripted room socket client.
class RoomClient {
public:
    RoomClient(int port);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    bool Connected() const { return mSocket >= 0; }
    void SendText(const std::string& text);
    void SendJoin(const std::string& playerKey, const std::string& uid);
    // An envelope from the given seat with the given action number, targets and data.
    void SendAction(int actionID, int seat, const nlohmann::ordered_json& data,
                    const std::vector<int>& targets = {0, 1, 2, 3}, const std::string& uid = "",
                    const std::string& playerKey = "");
    // The next message, or nothing when none came within the bound (or the connection closed).
    std::optional<nlohmann::ordered_json> Next(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
    // Skips messages until one with the server number arrives.
    std::optional<nlohmann::ordered_json> NextOf(int number,
                                                 std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
    // True once the server closed the connection (checked within the bound).
    bool ClosedByServer(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
    void Close();

private:
    bool Fill(std::chrono::milliseconds bound);

    int mSocket = -1;
    Platform::Net::MessageFramer mFramer{64 * 1024 * 1024};
    std::vector<std::string> mPending;
    bool mPeerClosed = false;
    int mCounter = 1;
};

// Reserves a room seat through the REST stand-in ("quickmatch", "createroom" or "joinroom") and polls
// "waitforroom" until it names the room server; returns the player key and the room id.
struct RoomTicket {
    std::string mPlayerKey;
    int mRoomID = 0;
};
RoomTicket ReserveRoom(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                       const std::string& clientKey, const std::string& request, int roomID = 0);

} // namespace PalaceTest
