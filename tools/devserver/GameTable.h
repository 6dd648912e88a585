#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/server/ASInstance.h"

namespace GameplayEngine {
class ASInstance;
}

namespace Palace::DevServer {

struct RoomServerOptions;

// One Classic match of a room, refereed by the engine's local game server behind the room server's own
// stream: what a seat sends goes to the server as that seat's client, and each seat is handed exactly
// what the server addresses to it. The seats' clients live on other devices, so the server's client
// entries are stand-ins without an engine of their own.
class GameTable {
public:
    struct SeatEntry {
        int mSeat = 0;          // the room seat, 0 to 3
        std::string mPlayerID;  // the seated user's id
    };
    // Called on the server thread for each envelope to a seat: the seat, the message number (9 for the
    // server's results, 10 for another seat's relayed action), the sending seat for 10 (-1 otherwise)
    // and the envelope. It must not block.
    using Deliver = std::function<void(int seat, int messageNumber, int senderSeat, const nlohmann::ordered_json& envelope)>;

    GameTable(int32_t roomID, std::vector<SeatEntry> seats, bool hideCardRequested, const RoomServerOptions& options,
              Deliver deliver);
    ~GameTable();
    GameTable(const GameTable&) = delete;
    GameTable& operator=(const GameTable&) = delete;

    // Deals the match (the set-up goes to every seat masked for it) and starts the server. Throws the
    // engine's error when the set-up is refused.
    void Start();
    // Hands one engine envelope of a seat to the server. The envelope must be an object naming a
    // registered action class whose routing kind matches the message number (9: checked by or only for
    // the server, 10: broadcast only, 12: normal); false with the reason otherwise, and nothing reaches
    // the server.
    bool Relay(int seat, int messageNumber, const nlohmann::ordered_json& envelope, std::string& refusal);
    // Asks the server for the state a rejoining seat needs: on the server thread its current record is
    // taken (the turn record a reconnect reads), and a "ReconnectAction" set up from that record for
    // this seat alone, with every card it may not see hidden, is handed to Deliver as a result (9).
    void RequestReconnect(int seat);
    // Called on the server thread with the record a RequestReconnect took; the room server passes it
    // to DeliverReconnect on a thread that may create instances. Set before Start.
    using RecordReady = std::function<void(int seat, const nlohmann::ordered_json& record)>;
    void SetRecordReady(RecordReady recordReady) { mRecordReady = std::move(recordReady); }
    // Builds the seat's ReconnectAction from a turn record on a scratch server of its own (the running
    // match's components are never touched off its thread) and hands it to Deliver.
    void DeliverReconnect(int seat, const nlohmann::ordered_json& record);
    bool IsRunning() const;
    // Ends the match (the server's archive step), stops the server thread and deletes the server.
    void Stop();

    const std::string& ServerID() const { return mServerID; }
    // The set-up envelope the server was started with.
    std::string SetUpText() const;

private:
    std::string ClientIDOf(int seat) const;

    int32_t mRoomID;
    std::vector<SeatEntry> mSeats;
    bool mHideCardRequested;
    std::string mServerID;
    int mGameSpeed;
    int mNetworkDelayMs;
    int32_t mSeed;
    int32_t mStartHandCount;
    int32_t mStartHP;
    std::vector<std::pair<std::string, int>> mDeck;
    GameplayEngine::ASInstanceSettings::DeliveryObserver mObserver;
    Deliver mDeliver;
    RecordReady mRecordReady;
    std::vector<std::shared_ptr<GameplayEngine::IGameplayInstance>> mRemoteSeats;
    std::shared_ptr<GameplayEngine::ASInstance> mServer;
    std::string mSetUpText;
    bool mStopped = false;
};

} // namespace Palace::DevServer
