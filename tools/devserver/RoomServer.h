#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/server/ASInstance.h"

namespace Palace::DevServer {

enum class RoomRequestKind { QUICK_MATCH, CREATE, JOIN, RECONNECT };

// What a room request gets: the room and the player's key for the room server, or a refusal message.
struct RoomReservation {
    bool mOk = false;
    std::string mMessage;
    int32_t mRoomID = 0;
    std::string mPlayerKey;
};

struct RoomSummary {
    int32_t mRoomID = 0;
    int mPlayers = 0;
    bool mInGame = false;
    bool mHideCard = false;
    int mMaxSeats = 4;
    // The room's kinds; a "test" room is listed but closed to players.
    std::vector<std::string> mTypeList;
};

struct RoomServerOptions {
    // How long a dropped seat of a running match may take to reconnect before the match ends for
    // everyone with DC_FORCE_QUIT.
    int mReconnectGraceMs = 30000;
    // The referee's game speed and per-pass delay (tests raise the speed and use no delay).
    int mGameSpeed = 1;
    int mNetworkDelayMs = 0;
    // The deck each seat of a Classic match is dealt from: card class and count.
    std::vector<std::pair<std::string, int>> mClassicDeck{
        {"KingCard", 1},   {"QueenCard", 1}, {"DukeCard", 2},     {"BaronCard", 2},
        {"EunuchCard", 2}, {"MaidCard", 2},  {"PhysicianCard", 2}};
    int32_t mStartHandCount = 3;
    int32_t mStartHP = 20;
    // The deal's seed; 0 takes a random one per match.
    int32_t mSeed = 0;
    // Called on a match's server thread for every envelope the server hands a seat, with the server and
    // the seat's client ID (as ASInstanceSettings describes); tests judge what each seat may see.
    GameplayEngine::ASInstanceSettings::DeliveryObserver mDeliveryObserver;
    // The bound of one received message (and so of a connection's receive buffer).
    size_t mMaxMessageBytes = 1024 * 1024;
    // Rooms only the room list shows, so that a local list is not empty: an old test room, a match in
    // progress, two open rooms and a two-seat one. Nobody can sit in them.
    std::vector<RoomSummary> mListedRooms{{88, 1, true, false, 4, {"test"}},
                                          {90, 4, true, true, 4, {"classic"}},
                                          {91, 2, false, false, 4, {"classic"}},
                                          {92, 1, false, false, 2, {"classic"}},
                                          {93, 3, false, true, 4, {"classic"}}};
};

// The room server: a TCP listener on 127.0.0.1 (Asio) speaking the ';'-framed JSON room protocol. The
// rooms are made by the REST room requests (Reserve), which hand out one key per player; a connection's
// first message must be the join text with that key. In the lobby it keeps seats, ready states, the
// host and the room's hide-card setting; on the host's bare "MatchInitAction" it deals a Classic match
// and referees it with the engine's local game server, relaying to each seat only what the server
// addresses to it.
class RoomServer {
public:
    explicit RoomServer(RoomServerOptions options);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Listens on a free port; returns it.
    int Start();
    // Ends every match, closes every connection and joins the threads.
    void Stop();
    int Port() const;

    RoomReservation Reserve(const std::string& uid, RoomRequestKind kind, int32_t roomID);
    // Whether the user holds a seat in a running match (the "ifdisconnected" answer).
    bool HasRunningSeat(const std::string& uid);
    // The rooms of the room list: the played ones, then the listed-only ones, by id.
    std::vector<RoomSummary> Rooms();
    // A room that only the room list shows (a test room, a two-seat room, an old match): nobody can sit
    // in it. Tests and local play shape the list with these.
    void AddListedRoom(const RoomSummary& room);
    void ClearListedRooms();

    // Join texts received for a user, accepted or not (the room list must send one per visit).
    int JoinTextsFrom(const std::string& uid);
    // Sends a server warning to the user's seat, the text at the top level or inside "data".
    bool SendServerWarning(const std::string& uid, const std::string& text, bool insideData);
    // Sends message texts to the user's seat as they are, in one write (tests feed the client
    // malformed messages, and bursts).
    bool SendRawToUser(const std::string& uid, const std::vector<std::string>& texts);
    // Room messages of a kind (the client's action number) received from a user after the join.
    int ActionsFrom(const std::string& uid, int clientActionID);
    // While on, every start of a game is answered with a server warning instead (the room stays).
    void SetWarnOnStart(bool on);

    // Called on a network thread with every message text the server sends, by room, seat and text,
    // before it goes out (tests watch what each seat was told). Set before Start.
    using SentObserver = std::function<void(int32_t roomID, int seat, const std::string& text)>;
    void SetSentObserver(SentObserver observer);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Palace::DevServer
