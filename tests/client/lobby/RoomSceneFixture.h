#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/net/QVSocketCtr.h"
#include "tests/client/lobby/LobbySceneFixture.h"

namespace PalaceClientTests {

// The room screens on the stepped clock against the in-process stand-ins: alice signs in through the
// login scene, and a second player (bob) can sit in her room through a socket client of his own.
class RoomSceneFixture : public LobbySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr const char* ALICE = "1001";
    static constexpr const char* BOB = "1002";

    // From the menu into the room list (the list is requested).
    void OpenRoomList();
    // Into a room of her own through the list's button ("QuickMatch" or "CreateRoom"), until the room
    // has been drawn.
    void EnterRoomBy(const std::string& button);
    // Bob takes a seat in alice's room through his own socket client.
    void BobJoins();
    // Every message text bob's client received so far.
    std::vector<std::string> BobHeard();
    // Sends message texts to alice's client in one write.
    void ToAlice(const std::vector<std::string>& texts);
    // Waits (stepping no frame) until alice's client holds a received message.
    bool AliceHasMail();
    int Sent(const std::string& uid, int action) { return mServer.Rooms().ActionsFrom(uid, action); }
    int32_t RoomID() const;

    std::unique_ptr<PalaceClient::QVSocketCtr> mBob;
    std::vector<std::string> mBobHeard;
};

// A server message text: {"clientAction": {"clientActionID": number, "data": data}}.
std::string RoomServerText(int number, const std::string& dataJson);

} // namespace PalaceClientTests
