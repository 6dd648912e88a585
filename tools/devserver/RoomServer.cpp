/*
 * Runs a four-seat room server on a loopback TCP port with one io thread. Other threads reserve a
 * seat and get a key; the client then connects, sends a join text with that key, and from there
 * its messages pass from Read through OnMessage to OnRoomAction or, during a match, on to the
 * room's GameTable. What a table produces is posted back to the io thread and reaches the seats
 * through DeliverToSeat. mLock guards the rooms shared between threads, while sessions and sockets
 * belong to the io thread. Stop ends the tables before it ends the loop they post to.
 */
#include "tools/devserver/RoomServer.h"

#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "platform/net/MessageFramer.h"
#include "tools/devserver/GameTable.h"

namespace Palace::DevServer {

using Json = nlohmann::ordered_json;
using asio::ip::tcp;

namespace {

// The server's message numbers.
enum ServerMessage : int {
    INIT = 0,
    EMOJI_OR_MESSAGE = 1,
    READY = 2,
    CANCEL_READY = 3,
    ALL_READY = 4,
    OTHERS_JOIN = 5,
    OTHERS_QUIT_ROOM = 6,
    GAME_START = 7,
    SELF_QUIT_ROOM = 8,
    IN_GAME_NOT_AUTO_BROADCAST = 9,
    IN_GAME_AUTO_BROADCAST = 10,
    SERVER_WARNING = 11,
    OTHERS_RECONNECT = 12,
    OTHERS_FORCE_QUIT = 13,
    REGAIN_ROOM_INFO = 14,
    SWITCH_OWNER = 20,
    OWNER_KICK_PLAYER = 21,
    META_CHANGE = 22,
    DC_FORCE_QUIT = 31,
};

// The client's action numbers.
enum ClientAction : int {
    CA_INIT = 0,
    CA_EMOJI = 1,
    CA_READY = 2,
    CA_CANCEL_READY = 3,
    CA_START_GAME = 4,
    CA_REGAIN_INFO = 5,
    CA_QUIT = 7,
    CA_GAME_INIT = 8,
    CA_IN_GAME = 9,
    CA_AUTO_BROADCAST = 10,
    CA_NORMAL = 12,
    CA_SWITCH = 20,
    CA_KICK = 21,
    CA_META = 22,
};

// Two hex digits come from each byte, so 16 bytes give a 32-digit player key and 4 bytes the 8
// digits at the end of a match ID. A failed random source throws instead of falling back to
// something guessable.
std::string RandomHex(size_t bytes) {
    std::optional<std::string> random = Platform::Crypto::RandomBytes(bytes);
    if (!random) {
        throw std::runtime_error("The system's random source failed");
    }
    return Platform::Crypto::HexEncode(*random);
}

Json Message(int number, Json data) {
    Json action;
    action["clientActionID"] = number;
    action["data"] = std::move(data);
    Json message;
    message["clientAction"] = std::move(action);
    return message;
}

// The warning text is a member of clientAction, where the clients read it.
Json Warning(const std::string& text) {
    Json message = Message(SERVER_WARNING, Json::object());
    message["clientAction"]["warning"] = text;
    return message;
}

} // namespace

// One player's connection. Every member is touched on the io thread only.
struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket socket, size_t maxBytes) : mSocket(std::move(socket)), mFramer(maxBytes) {}

    tcp::socket mSocket;
    Platform::Net::MessageFramer mFramer;
    std::array<char, 8192> mReadBuffer{};
    std::deque<std::string> mOutgoing;
    bool mWriting = false;
    // Closing still drains the queue but takes no new messages; closed means the socket is shut.
    // The two are apart so that a last message, such as a quit confirmation, can go out before the
    // connection ends.
    bool mClosing = false;
    bool mClosed = false;
    bool mJoined = false;
    int32_t mRoomID = 0;
    int mSeat = -1;
};

// A seat is reserved once it has a user and a key, joined once that user has connected with the
// key, and connected while a connection is live. A drop during a match clears mConnected but
// leaves mJoined, which is what keeps the place for a rejoin. Assigning a fresh Seat() frees it
// and voids the key with it. The session is held weakly, so a seat does not keep a closed
// connection alive.
struct Seat {
    std::string mUID;
    std::string mPlayerKey;
    bool mJoined = false;
    bool mReady = false;
    bool mConnected = false;
    bool mDropped = false;
    // Rejoined a running match and not yet sent its way back in.
    bool mAwaitingState = false;
    std::weak_ptr<Session> mSession;
    std::chrono::steady_clock::time_point mDroppedAt;

    bool Reserved() const { return !mUID.empty(); }
};

// The room's phase follows from three members: mStarted false is the lobby; mStarted true without
// mTable means the host has started but the match is not yet dealt; with mTable the match is on,
// until mResultSent marks it as finished. mMaster is the host's seat, or -1 while nobody has
// joined.
struct Room {
    int32_t mID = 0;
    std::array<Seat, 4> mSeats;
    int mMaster = -1;
    bool mHideCard = false;
    bool mStarted = false; // the host started the game (GAME_START sent)
    // Every seat has been sent the match's result: the room goes back to its lobby at the next room
    // action of any seat.
    bool mResultSent = false;
    std::set<int> mResultSeats;
    std::string mMatchID;
    std::unique_ptr<GameTable> mTable;
    std::shared_ptr<asio::steady_timer> mGraceTimer;
};

// mLock is not recursive. OnMessage, OnJoin, DeliverToSeat, OnDisconnected and the timer and
// record handlers take it; the helpers that get a Room& expect it to be held already and must not
// lock again. Close can reach OnDisconnected, which locks, so code holding mLock must detach a
// session from its seat before closing it.
struct RoomServer::Impl {
    explicit Impl(RoomServerOptions options)
        : mOptions(std::move(options)), mAcceptor(mIo), mListed(mOptions.mListedRooms) {}

    RoomServerOptions mOptions;
    asio::io_context mIo;
    tcp::acceptor mAcceptor;
    // Keeps the io thread running while no connection or accept is pending.
    asio::executor_work_guard<asio::io_context::executor_type> mWork{mIo.get_executor()};
    std::thread mThread;
    int mPort = 0;
    SentObserver mObserver;

    // Rooms and reservations: the REST threads reserve seats, the io thread plays the rooms.
    std::mutex mLock;
    std::map<int32_t, std::shared_ptr<Room>> mRooms;
    int32_t mNextRoomID = 101;
    std::vector<RoomSummary> mListed;
    std::map<std::string, int> mJoinTexts;
    std::map<std::pair<std::string, int>, int> mActions;
    std::atomic<bool> mWarnOnStart{false};
    std::vector<std::shared_ptr<Session>> mSessions; // io thread only

    // ---- sending (io thread) ----

    void Send(const std::shared_ptr<Session>& session, const Json& message) {
        // An expired seat session arrives here as null, and a closing one has already had its last
        // message; both are dropped silently, so callers need not check whether a player is
        // connected.
        if (!session || session->mClosed || session->mClosing) {
            return;
        }
        std::optional<std::string> framed = Platform::Net::MessageFramer::Frame(message.dump());
        if (!framed) {
            return;
        }
        // The observer sees a message when it is queued, not when it is written, and only for
        // joined sessions. It runs on the io thread, in many cases with mLock held, so calling
        // back into a RoomServer method that locks would hang.
        if (mObserver && session->mJoined) {
            mObserver(session->mRoomID, session->mSeat, message.dump());
        }
        session->mOutgoing.push_back(std::move(*framed));
        Pump(session);
    }

    // Writes the queue one entry at a time: each successful completion removes the front entry and
    // calls Pump again. Called during a write it does nothing, as that completion will go on with
    // the queue. Once a closing session has nothing left to write, this is where it is really
    // closed.
    void Pump(const std::shared_ptr<Session>& session) {
        if (session->mWriting || session->mOutgoing.empty() || session->mClosed) {
            if (!session->mWriting && session->mOutgoing.empty() && session->mClosing) {
                Close(session);
            }
            return;
        }
        session->mWriting = true;
        // async_write reads the front string until its handler runs, so that entry must stay in
        // place; a deque keeps references to its elements valid when others are pushed behind it.
        // Capturing session keeps the buffers alive as long.
        asio::async_write(session->mSocket, asio::buffer(session->mOutgoing.front()),
                          [this, session](const asio::error_code& error, size_t) {
                              session->mWriting = false;
                              if (error || session->mClosed) {
                                  Close(session);
                                  return;
                              }
                              session->mOutgoing.pop_front();
                              Pump(session);
                          });
    }

    // Sends what is queued, then closes.
    void CloseAfterSending(const std::shared_ptr<Session>& session) {
        session->mClosing = true;
        Pump(session);
    }

    // Closing the socket cancels the pending read and write; their handlers then run with an error
    // and come back here, where mClosed ends the second call at once. That flag is therefore set
    // before anything else. The seat is dealt with in OnDisconnected, and dropping the session
    // from mSessions comes last.
    void Close(const std::shared_ptr<Session>& session) {
        if (session->mClosed) {
            return;
        }
        session->mClosed = true;
        // Nothing queued goes out any more; a write in flight keeps its buffer until it is cancelled.
        while (session->mOutgoing.size() > (session->mWriting ? 1u : 0u)) {
            session->mOutgoing.pop_back();
        }
        asio::error_code ignored;
        session->mSocket.shutdown(tcp::socket::shutdown_both, ignored);
        session->mSocket.close(ignored);
        OnDisconnected(session);
        std::erase(mSessions, session);
    }

    void SendToSeat(Room& room, int seat, const Json& message) {
        if (seat < 0 || seat > 3) {
            return;
        }
        Send(room.mSeats[static_cast<size_t>(seat)].mSession.lock(), message);
    }

    void Broadcast(Room& room, const Json& message, int except = -1) {
        for (int seat = 0; seat < 4; ++seat) {
            if (seat != except && room.mSeats[static_cast<size_t>(seat)].mJoined) {
                SendToSeat(room, seat, message);
            }
        }
    }

    // ---- room records ----

    std::string StatusOf(const Room& room, int seat) const {
        const Seat& s = room.mSeats[static_cast<size_t>(seat)];
        if (!s.mJoined) {
            return "notInited";
        }
        if (room.mTable) {
            return s.mDropped ? "disconnected" : (s.mConnected ? "inGame" : "reconnecting");
        }
        if (seat == room.mMaster) {
            return "master";
        }
        return s.mReady ? "ready" : "notReady";
    }

    Json SeatRecords(const Room& room) const {
        Json seats = Json::array();
        for (int seat = 0; seat < 4; ++seat) {
            Json record;
            record["seatID"] = seat;
            record["playerID"] = room.mSeats[static_cast<size_t>(seat)].mUID;
            record["status"] = StatusOf(room, seat);
            record["isMaster"] = seat == room.mMaster;
            seats.push_back(record);
        }
        return seats;
    }

    int JoinedCount(const Room& room) const {
        int count = 0;
        for (const Seat& seat : room.mSeats) {
            count += seat.mJoined ? 1 : 0;
        }
        return count;
    }

    // The host needs no ready of its own but cannot play alone. With host 0 and seats 1 and 2
    // joined, seat 1 ready and seat 2 not gives false; when seat 2 leaves, the same room gives
    // true.
    bool AllReady(const Room& room) const {
        if (JoinedCount(room) < 2) {
            return false;
        }
        for (int seat = 0; seat < 4; ++seat) {
            const Seat& s = room.mSeats[static_cast<size_t>(seat)];
            if (s.mJoined && seat != room.mMaster && !s.mReady) {
                return false;
            }
        }
        return true;
    }

    // ---- reading (io thread) ----

    void Accept() {
        mAcceptor.async_accept([this](const asio::error_code& error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || !mAcceptor.is_open()) {
                return; // the acceptor was closed
            }
            if (error) {
                // A connection that failed while it was being accepted; the next one is still taken.
                Accept();
                return;
            }
            auto session = std::make_shared<Session>(std::move(socket), mOptions.mMaxMessageBytes);
            mSessions.push_back(session);
            Read(session);
            Accept();
        });
    }

    void Read(const std::shared_ptr<Session>& session) {
        session->mSocket.async_read_some(
            asio::buffer(session->mReadBuffer),
            [this, session](const asio::error_code& error, size_t length) {
                if (error || session->mClosed) {
                    Close(session);
                    return;
                }
                std::vector<std::string> messages;
                // One read can complete several messages or none. The result is tested after the
                // loop, so whatever messages Feed handed out before failing are still handled.
                const auto fed =
                    session->mFramer.Feed(std::string_view(session->mReadBuffer.data(), length), messages);
                for (const std::string& text : messages) {
                    // A message can end its own session, by a quit for example. The rest of the
                    // batch must then be skipped: with the seat gone it would be taken for a join
                    // text, or index the seats with -1.
                    if (session->mClosed || session->mClosing) {
                        break;
                    }
                    try {
                        OnMessage(session, text);
                    } catch (const std::exception& error) {
                        // A message of an unexpected shape is refused; the connection and the room go on.
                        Send(session, Warning(std::string("refused: ") + error.what()));
                    }
                }
                if (fed != Platform::Net::MessageFramer::FeedResult::Ok) {
                    // A message past the bound ends the connection; nothing of it is read.
                    Close(session);
                    return;
                }
                if (!session->mClosed) {
                    Read(session);
                }
            });
    }

    void OnMessage(const std::shared_ptr<Session>& session, const std::string& text) {
        const Json message = Json::parse(text, nullptr, false);
        if (!session->mJoined) {
            OnJoin(session, message);
            return;
        }
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mRooms.find(session->mRoomID);
        if (found == mRooms.end()) {
            Send(session, Warning("the room is gone"));
            return;
        }
        Room& room = *found->second;
        if (!message.is_object() || !message.contains("clientAction") ||
            !message["clientAction"].is_object() || !message["clientAction"].contains("clientActionID") ||
            !message["clientAction"]["clientActionID"].is_number_integer()) {
            Send(session, Warning("undecodable message"));
            return;
        }
        const Json& action = message["clientAction"];
        const int id = action["clientActionID"].get<int>();
        if (session->mSeat >= 0 && session->mSeat < 4) {
            // Counted before the seat checks below, so ActionsFrom also includes actions that are
            // then refused.
            ++mActions[{room.mSeats[static_cast<size_t>(session->mSeat)].mUID, id}];
        }
        // Every message acts for the sender's own seat and addresses real seats.
        const Json initUser = action.value("initUser", Json());
        // A missing initUser becomes null and is refused. A player in seat 2 must send [2]; [1] or
        // [2,3] gets the warning.
        if (!initUser.is_array() || initUser.size() != 1 || !initUser[0].is_number_integer() ||
            initUser[0].get<int>() != session->mSeat) {
            Send(session, Warning("initUser must name your own seat"));
            return;
        }
        const Json targetUser = action.value("targetUser", Json::array());
        if (!targetUser.is_array()) {
            Send(session, Warning("targetUser must be an array of seats"));
            return;
        }
        for (const Json& target : targetUser) {
            if (!target.is_number_integer() || target.get<int>() < 0 || target.get<int>() > 3) {
                Send(session, Warning("targetUser names a seat out of range"));
                return;
            }
        }
        const Json data = action.value("data", Json());
        const bool inGame =
            id == CA_IN_GAME || id == CA_AUTO_BROADCAST || id == CA_NORMAL || id == CA_GAME_INIT;
        // After the result, an action such as ready first resets the room and is then handled as a
        // lobby action. Without the reset mStarted would still be true and the ready would be
        // refused.
        if (room.mResultSent && room.mTable) {
            if (inGame) {
                return; // what a table still sends after the result has nowhere to go
            }
            BackToLobby(room);
        }
        OnRoomAction(room, session, id, targetUser, data);
    }

    // After a match the room plays on: the same seats and host, nobody ready.
    void BackToLobby(Room& room) {
        // Taken out of the room first, so envelopes already posted to the io thread find no table
        // and are dropped. Stopping it under mLock does not block its callbacks, which merely post
        // and take no lock on the table's thread.
        std::unique_ptr<GameTable> table = std::move(room.mTable);
        room.mStarted = false;
        room.mResultSent = false;
        room.mResultSeats.clear();
        if (room.mGraceTimer) {
            room.mGraceTimer->cancel();
        }
        for (Seat& seat : room.mSeats) {
            seat.mReady = false;
            seat.mDropped = false;
            seat.mAwaitingState = false;
        }
        if (table) {
            table->Stop();
        }
    }

    void OnJoin(const std::shared_ptr<Session>& session, const Json& message) {
        // The join text first: its key must be the one handed out for this user; anything else closes.
        const bool shaped = message.is_object() && message.contains("playerKey") &&
                            message["playerKey"].is_string() && message.contains("playerID") &&
                            message["playerID"].is_string() && message.contains("clientAction") &&
                            message["clientAction"].is_object() &&
                            message["clientAction"].value("clientActionID", -1) == CA_INIT;
        if (!shaped) {
            Close(session);
            return;
        }
        const std::string key = message["playerKey"].get<std::string>();
        const std::string uid = message["playerID"].get<std::string>();
        std::lock_guard<std::mutex> guard(mLock);
        ++mJoinTexts[uid];
        std::shared_ptr<Room> room;
        int seatIndex = -1;
        // User and key must match together. A user can hold seats in two rooms, one with a started
        // game and one reserved later, and it is the key, random for each reservation, that tells
        // which of them is meant.
        for (auto& [id, candidate] : mRooms) {
            for (int seat = 0; seat < 4; ++seat) {
                const Seat& s = candidate->mSeats[static_cast<size_t>(seat)];
                if (s.Reserved() && !key.empty() && s.mPlayerKey == key && s.mUID == uid) {
                    room = candidate;
                    seatIndex = seat;
                }
            }
        }
        if (!room) {
            Close(session);
            return;
        }
        Seat& seat = room->mSeats[static_cast<size_t>(seatIndex)];
        if (auto old = seat.mSession.lock(); old && old != session) {
            // The same account on a second connection: the first one is told and closed.
            Send(old, Message(15, Json::object()));
            // Without its seat the old session can close later without emptying the place the new
            // connection has just taken.
            old->mSeat = -1;
            CloseAfterSending(old);
        }
        session->mJoined = true;
        session->mRoomID = room->mID;
        session->mSeat = seatIndex;
        seat.mSession = session;
        seat.mConnected = true;
        // Worked out before mJoined is set below, or a first join during a match would look like a
        // return. In the lobby a second connection is not a rejoin either and is announced with
        // OTHERS_JOIN.
        const bool rejoin = seat.mJoined && room->mTable != nullptr;
        seat.mJoined = true;
        if (room->mMaster < 0) {
            room->mMaster = seatIndex;
        }
        if (rejoin) {
            // The grace timer is left running: when it fires it looks for dropped seats and no
            // longer finds this one. The match state is not sent yet; mAwaitingState holds that
            // until the client asks with CA_REGAIN_INFO or CA_GAME_INIT.
            seat.mDropped = false;
            seat.mAwaitingState = true;
            Json data;
            data["initUser"] = Json::array({seatIndex});
            Broadcast(*room, Message(OTHERS_RECONNECT, data), seatIndex);
        }
        Json init;
        init["roomID"] = room->mID;
        // Built after the seat and host were updated, so the newcomer sees itself: the first to
        // join, in seat 0, gets "master" for that seat and "notInited" for the other three.
        init["content"] = SeatRecords(*room);
        init["roomMetaData"] = {{"ifHideCard", room->mHideCard ? 1 : 0}};
        Send(session, Message(INIT, init));
        if (!rejoin) {
            Json data;
            data["initUser"] = Json::array({seatIndex});
            data["content"] = seatIndex;
            Broadcast(*room, Message(OTHERS_JOIN, data), seatIndex);
        }
    }

    // Runs with mLock held by OnMessage. A quit may erase the room, so nothing may touch it after
    // this returns.
    void OnRoomAction(Room& room, const std::shared_ptr<Session>& session, int id, const Json& targets,
                      const Json& data) {
        const int seat = session->mSeat;
        Seat& own = room.mSeats[static_cast<size_t>(seat)];
        const bool host = seat == room.mMaster;
        Json seatData;
        seatData["initUser"] = Json::array({seat});
        switch (id) {
        case CA_EMOJI: {
            seatData["content"] = data.is_string() ? data : Json(data.dump());
            Broadcast(room, Message(EMOJI_OR_MESSAGE, seatData));
            return;
        }
        case CA_READY:
        case CA_CANCEL_READY:
            if (room.mStarted || host) {
                Send(session, Warning("ready is for the other seats of a room in its lobby"));
                return;
            }
            own.mReady = id == CA_READY;
            // The sender gets its own ready or cancel back, like every other seat.
            Broadcast(room, Message(id == CA_READY ? READY : CANCEL_READY, seatData));
            if (id == CA_READY && AllReady(room)) {
                Broadcast(room, Message(ALL_READY, Json::object()));
            }
            return;
        case CA_START_GAME:
            if (!host || room.mStarted || !AllReady(room)) {
                Send(session, Warning("only the host starts, once every seat is ready"));
                return;
            }
            if (mWarnOnStart.load()) {
                Send(session, Warning("the room server cannot start a game now"));
                return;
            }
            // From here newcomers can no longer reserve a seat and the host cannot hand over its
            // role, but no table exists yet; the deal waits for the host's MatchInitAction. The
            // match ID reads like "room101-" followed by eight hex digits.
            room.mStarted = true;
            room.mMatchID = "room" + std::to_string(room.mID) + "-" + RandomHex(4);
            Broadcast(room, Message(GAME_START, {{"content", {{"matchID", room.mMatchID}}}}));
            return;
        case CA_REGAIN_INFO:
            Send(session, Message(REGAIN_ROOM_INFO, {{"content", SeatRecords(room)}}));
            if (room.mTable) {
                // A seat that rejoined a running match asks for its way back in.
                SendReconnectState(room, seat);
            }
            return;
        case CA_GAME_INIT:
            if (room.mTable) {
                SendReconnectState(room, seat);
            }
            return;
        case CA_QUIT:
            Quit(room, session);
            return;
        case CA_IN_GAME:
        case CA_AUTO_BROADCAST:
        case CA_NORMAL:
            InGame(room, session, id, data);
            return;
        case CA_SWITCH:
        case CA_KICK: {
            const int target = targets.size() == 1 ? targets[0].get<int>() : -1;
            if (!host || room.mStarted || target < 0 || target == seat ||
                !room.mSeats[static_cast<size_t>(target)].mJoined) {
                Send(session, Warning("the host names one other seated seat"));
                return;
            }
            if (id == CA_SWITCH) {
                room.mMaster = target;
                room.mSeats[static_cast<size_t>(target)].mReady = false;
                Broadcast(room, Message(SWITCH_OWNER, {{"originalRoomMasterSeatId", seat},
                                                       {"assignedRoomMasterSeatId", target}}));
            } else {
                // Sent before the seat is emptied, since Broadcast skips seats that are not joined
                // and the kicked player should hear of it. The session is fetched before the reset
                // for a like reason: a fresh Seat() has forgotten it, along with the key.
                Broadcast(room, Message(OWNER_KICK_PLAYER, {{"kickedPlayerSeatId", target}}));
                std::shared_ptr<Session> kicked = room.mSeats[static_cast<size_t>(target)].mSession.lock();
                room.mSeats[static_cast<size_t>(target)] = Seat();
                if (kicked) {
                    // Detached before closing, so OnDisconnected neither announces a second
                    // departure nor tries to lock mLock, which is held here.
                    kicked->mSeat = -1;
                    kicked->mJoined = false;
                    CloseAfterSending(kicked);
                }
            }
            return;
        }
        case CA_META:
            if (!host || room.mStarted || !data.is_object() || !data.contains("ifHideCard") ||
                !data["ifHideCard"].is_boolean()) {
                Send(session, Warning("the host sends {\"ifHideCard\": true or false}"));
                return;
            }
            room.mHideCard = data["ifHideCard"].get<bool>();
            Broadcast(room, Message(META_CHANGE, {{"ifHideCard", room.mHideCard ? 1 : 0}}));
            return;
        default:
            Send(session, Warning("unknown client action " + std::to_string(id)));
            return;
        }
    }

    // The confirmation is queued while the session still has its seat, so the observer sees it.
    // The seat is then freed and the session detached, and after that the others are told, with
    // the new host already chosen because the message names it.
    void Quit(Room& room, const std::shared_ptr<Session>& session) {
        const int seat = session->mSeat;
        Send(session, Message(SELF_QUIT_ROOM, Json::object()));
        room.mSeats[static_cast<size_t>(seat)] = Seat();
        session->mJoined = false;
        session->mSeat = -1;
        CloseAfterSending(session);
        // Hosting passes to the lowest joined seat: if host 0 leaves with seat 1 merely reserved
        // and seat 2 joined, seat 2 takes over. With nobody left it stays -1.
        if (room.mMaster == seat) {
            room.mMaster = -1;
            for (int other = 0; other < 4; ++other) {
                if (room.mSeats[static_cast<size_t>(other)].mJoined) {
                    room.mMaster = other;
                    room.mSeats[static_cast<size_t>(other)].mReady = false;
                    break;
                }
            }
        }
        Json data;
        data["initUser"] = Json::array({seat});
        data["content"] = room.mMaster;
        // The message number depends on mTable, so this has to come before EndMatch takes the
        // table away.
        Broadcast(room, Message(room.mTable ? OTHERS_FORCE_QUIT : OTHERS_QUIT_ROOM, data));
        if (room.mTable) {
            // A player who leaves a running match ends it for everyone.
            EndMatch(room, DC_FORCE_QUIT);
        }
        if (JoinedCount(room) == 0) {
            // Erases the room and leaves the reference dangling, so it has to be the last step.
            // DropRoom skips a room with a table, but EndMatch has already removed it.
            DropRoom(room.mID);
        }
    }

    void InGame(Room& room, const std::shared_ptr<Session>& session, int id, const Json& data) {
        const int seat = session->mSeat;
        if (!room.mStarted) {
            Send(session, Warning("no game has started in this room"));
            return;
        }
        if (id == CA_IN_GAME && data.is_object() && data.size() == 1 &&
            data.value("Action", std::string()) == "MatchInitAction") {
            if (seat != room.mMaster || room.mTable) {
                Send(session, Warning("only the host starts the match, once"));
                return;
            }
            StartMatch(room);
            return;
        }
        if (!room.mTable) {
            Send(session, Warning("the match has not been dealt"));
            return;
        }
        std::string refusal;
        if (!room.mTable->Relay(seat, id, data, refusal)) {
            Send(session, Warning("refused: " + refusal));
        }
    }

    void StartMatch(Room& room) {
        std::vector<GameTable::SeatEntry> seats;
        for (int seat = 0; seat < 4; ++seat) {
            const Seat& s = room.mSeats[static_cast<size_t>(seat)];
            if (s.mJoined) {
                seats.push_back({seat, s.mUID});
            }
        }
        // The callbacks carry the room's number instead of a reference, because the room may be
        // gone by the time the io thread gets to them; they look it up again under mLock.
        const int32_t roomID = room.mID;
        // The server thread hands each envelope to the io thread, which sends it to the seat.
        auto deliver = [this, roomID](int seat, int number, int senderSeat, const Json& envelope) {
            asio::post(mIo, [this, roomID, seat, number, senderSeat, envelope] {
                DeliverToSeat(roomID, seat, number, senderSeat, envelope);
            });
        };
        auto table = std::make_unique<GameTable>(roomID, seats, room.mHideCard, mOptions, deliver);
        table->SetRecordReady([this, roomID](int seat, const Json& record) {
            asio::post(mIo, [this, roomID, seat, record] {
                std::lock_guard<std::mutex> guard(mLock);
                auto found = mRooms.find(roomID);
                if (found != mRooms.end() && found->second->mTable) {
                    found->second->mTable->DeliverReconnect(seat, record);
                }
            });
        });
        try {
            // Envelopes posted while this runs wait until the current handler ends, as one thread
            // runs mIo, and by then mTable is set. If the start fails mTable stays empty, so the
            // host can ask again.
            table->Start();
        } catch (const std::exception& error) {
            Broadcast(room, Warning(std::string("the match could not be dealt: ") + error.what()));
            return;
        }
        room.mTable = std::move(table);
    }

    void DeliverToSeat(int32_t roomID, int seat, int number, int senderSeat, Json envelope) {
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mRooms.find(roomID);
        if (found == mRooms.end() || !found->second->mTable) {
            return;
        }
        Room& room = *found->second;
        if (envelope.value("Action", std::string()) == "ClassicGameResultAction" &&
            envelope.contains("Content") && envelope["Content"].is_object()) {
            // Each seat's result carries its own score and rating change.
            bool winner = false;
            const std::string uid = room.mSeats[static_cast<size_t>(seat)].mUID;
            // The player's ID may be a string or a number in the result; a number is compared by
            // its text, so 42 matches the user "42".
            for (const Json& entry : envelope["Content"].value("PlayerList", Json::array())) {
                if (entry.is_object() && entry.contains("playerID") &&
                    (entry["playerID"].is_string() ? entry["playerID"].get<std::string>()
                                                   : entry["playerID"].dump()) == uid) {
                    winner = entry.contains("isWinner") && entry["isWinner"] == 1;
                }
            }
            envelope["Content"]["SelfAddScore"] = winner ? 30 : -10;
            envelope["Content"]["MMRChange"] = winner ? 25 : -12;
            room.mResultSeats.insert(seat);
            bool everySeat = true;
            for (int other = 0; other < 4; ++other) {
                // With seats 0, 1 and 3 joined, results for 0 and 1 leave this false and the one
                // for 3 makes it true; empty seat 2 does not hold it up. A dropped seat counts as
                // soon as its result passes here, even though nothing can be sent to it.
                everySeat = everySeat && (!room.mSeats[static_cast<size_t>(other)].mJoined ||
                                          room.mResultSeats.count(other) != 0);
            }
            room.mResultSent = everySeat;
        }
        Json message = Message(number, envelope);
        message["clientAction"]["initUser"] =
            Json::array({number == IN_GAME_AUTO_BROADCAST ? senderSeat : -1});
        message["clientAction"]["targetUser"] = Json::array({seat});
        SendToSeat(room, seat, message);
    }

    void SendReconnectState(Room& room, int seat) {
        // The rejoining seat's engine is rebuilt from the server's record of the match, dealt for it.
        // Only once per rejoin: a seat that plays on must never be handed a reconnect, and the periodic
        // resync of every seat reaches this too.
        Seat& s = room.mSeats[static_cast<size_t>(seat)];
        if (room.mTable && s.mAwaitingState) {
            s.mAwaitingState = false;
            room.mTable->RequestReconnect(seat);
        }
    }

    // Ends a match from outside the table: the joined seats are told first, then the table is
    // taken out and the phase flags are cleared. Cancelling the timer makes a pending wait finish
    // with an error, on which its handler returns.
    void EndMatch(Room& room, int number) {
        Broadcast(room, Message(number, Json::object()));
        std::unique_ptr<GameTable> table = std::move(room.mTable);
        room.mStarted = false;
        room.mResultSent = false;
        room.mResultSeats.clear();
        if (room.mGraceTimer) {
            room.mGraceTimer->cancel();
        }
        if (table) {
            // The server thread may be handing envelopes to this thread; they find the table gone.
            table->Stop();
        }
    }

    void OnDisconnected(const std::shared_ptr<Session>& session) {
        if (!session->mJoined || session->mSeat < 0) {
            return;
        }
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mRooms.find(session->mRoomID);
        if (found == mRooms.end()) {
            return;
        }
        Room& room = *found->second;
        Seat& seat = room.mSeats[static_cast<size_t>(session->mSeat)];
        // The seat may already belong to a newer connection, whose player must not be dropped with
        // the old one.
        if (seat.mSession.lock() && seat.mSession.lock() != session) {
            return;
        }
        seat.mConnected = false;
        if (!room.mTable) {
            // A drop in the lobby is a quit.
            const int index = session->mSeat;
            room.mSeats[static_cast<size_t>(index)] = Seat();
            if (room.mMaster == index) {
                room.mMaster = -1;
                for (int other = 0; other < 4; ++other) {
                    if (room.mSeats[static_cast<size_t>(other)].mJoined) {
                        room.mMaster = other;
                        break;
                    }
                }
            }
            Json data;
            data["initUser"] = Json::array({index});
            data["content"] = room.mMaster;
            Broadcast(room, Message(OTHERS_QUIT_ROOM, data));
            return;
        }
        // A drop in a match: the seat may come back through "reconnect" within the grace time.
        seat.mDropped = true;
        seat.mDroppedAt = std::chrono::steady_clock::now();
        const int32_t roomID = room.mID;
        // Each drop puts a new timer in place, and destroying the old one cancels its wait. With a
        // grace of 30000 ms, drops at 0 and 20000 leave one timer that fires at 50000 and ends the
        // match if either seat is still away.
        room.mGraceTimer = std::make_shared<asio::steady_timer>(mIo);
        room.mGraceTimer->expires_after(std::chrono::milliseconds(mOptions.mReconnectGraceMs));
        room.mGraceTimer->async_wait([this, roomID](const asio::error_code& error) {
            if (error) {
                return;
            }
            std::lock_guard<std::mutex> guard(mLock);
            auto again = mRooms.find(roomID);
            if (again == mRooms.end() || !again->second->mTable) {
                return;
            }
            for (const Seat& s : again->second->mSeats) {
                if (s.mJoined && s.mDropped) {
                    EndMatch(*again->second, DC_FORCE_QUIT);
                    return;
                }
            }
        });
    }

    void DropRoom(int32_t roomID) {
        auto found = mRooms.find(roomID);
        if (found != mRooms.end() && !found->second->mTable) {
            mRooms.erase(found);
        }
    }
};

RoomServer::RoomServer(RoomServerOptions options) : mImpl(std::make_unique<Impl>(std::move(options))) {}

RoomServer::~RoomServer() {
    Stop();
}

// Port 0 lets the system choose a free port, which is read back after binding and returned. The
// first accept is queued before the thread starts, so run() finds work at once; socket errors
// throw to the caller.
int RoomServer::Start() {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    mImpl->mAcceptor.open(endpoint.protocol());
    mImpl->mAcceptor.set_option(tcp::acceptor::reuse_address(true));
    mImpl->mAcceptor.bind(endpoint);
    mImpl->mAcceptor.listen();
    mImpl->mPort = mImpl->mAcceptor.local_endpoint().port();
    mImpl->Accept();
    mImpl->mThread = std::thread([this] {
        // A handler that fails on input it did not expect must not end the room server: the failure is
        // dropped and the loop goes on.
        while (true) {
            try {
                // run() returns normally once Stop has stopped the context, since the work guard
                // keeps it from running dry. After an exception it may simply be called again.
                mImpl->mIo.run();
                return;
            } catch (const std::exception&) {
                continue;
            }
        }
    });
    return mImpl->mPort;
}

// Does nothing if the server was not started or has been stopped, so the destructor can call it
// again. It must not run on the io thread, because it waits for that thread to finish a step and
// then joins it.
void RoomServer::Stop() {
    if (!mImpl->mThread.joinable()) {
        return;
    }
    // Matches end first (their server threads post to the io thread), then the connections.
    std::vector<std::unique_ptr<GameTable>> tables;
    asio::post(mImpl->mIo, [this, &tables] {
        asio::error_code ignored;
        mImpl->mAcceptor.close(ignored);
        // A copy, because Close erases from mSessions while this loop runs.
        std::vector<std::shared_ptr<Session>> sessions = mImpl->mSessions;
        for (const auto& session : sessions) {
            session->mJoined = false;
            mImpl->Close(session);
        }
        std::lock_guard<std::mutex> guard(mImpl->mLock);
        for (auto& [id, room] : mImpl->mRooms) {
            if (room->mGraceTimer) {
                room->mGraceTimer->cancel();
            }
            if (room->mTable) {
                tables.push_back(std::move(room->mTable));
            }
        }
        mImpl->mRooms.clear();
    });
    // Wait for that step, then stop the tables outside the io thread and end it.
    std::promise<void> done;
    std::future<void> stepped = done.get_future();
    // One thread takes posted handlers in order, so when this one has run the step before it is
    // over, and its reference to tables is no longer used.
    asio::post(mImpl->mIo, [&done] { done.set_value(); });
    stepped.wait();
    for (auto& table : tables) {
        table->Stop();
    }
    tables.clear();
    mImpl->mWork.reset();
    mImpl->mIo.stop();
    mImpl->mThread.join();
}

int RoomServer::Port() const {
    return mImpl->mPort;
}

void RoomServer::SetSentObserver(SentObserver observer) {
    // Stored without a lock, so set it before Start: the io thread reads it when it sends.
    mImpl->mObserver = std::move(observer);
}

// Looks for a seat in a fixed order: one the user already holds, then the named room for JOIN, or
// the first room in number order with space for QUICK_MATCH, and otherwise a new room. The seat is
// taken from here on, before the user connects.
RoomReservation RoomServer::Reserve(const std::string& uid, RoomRequestKind kind, int32_t roomID) {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    RoomReservation result;
    auto grant = [&](Room& room, int seat) {
        Seat& s = room.mSeats[static_cast<size_t>(seat)];
        // An existing holder keeps the key, so polling twice gives the same answer and does not
        // void the key a client may be about to use.
        if (s.mPlayerKey.empty() || s.mUID != uid) {
            s.mUID = uid;
            s.mPlayerKey = RandomHex(16);
        }
        result.mOk = true;
        result.mRoomID = room.mID;
        result.mPlayerKey = s.mPlayerKey;
    };
    // A user who already holds a seat gets it again (a second poll, a reconnect).
    for (auto& [id, room] : mImpl->mRooms) {
        for (int seat = 0; seat < 4; ++seat) {
            if (room->mSeats[static_cast<size_t>(seat)].mUID == uid &&
                (kind == RoomRequestKind::RECONNECT || !room->mStarted)) {
                grant(*room, seat);
                return result;
            }
        }
    }
    if (kind == RoomRequestKind::RECONNECT) {
        result.mMessage = "ERROR_NO_RUNNING_GAME";
        return result;
    }
    auto freeSeat = [](const Room& room) {
        for (int seat = 0; seat < 4; ++seat) {
            if (!room.mSeats[static_cast<size_t>(seat)].Reserved()) {
                return seat;
            }
        }
        return -1;
    };
    std::shared_ptr<Room> room;
    if (kind == RoomRequestKind::JOIN) {
        auto found = mImpl->mRooms.find(roomID);
        if (found == mImpl->mRooms.end()) {
            result.mMessage = "ERROR_ROOM_NOT_EXIST";
            return result;
        }
        if (found->second->mStarted) {
            result.mMessage = "ERROR_ROOM_IN_GAME";
            return result;
        }
        room = found->second;
    } else if (kind == RoomRequestKind::QUICK_MATCH) {
        for (auto& [id, candidate] : mImpl->mRooms) {
            if (!candidate->mStarted && freeSeat(*candidate) >= 0) {
                room = candidate;
                break;
            }
        }
    }
    if (!room) {
        room = std::make_shared<Room>();
        room->mID = mImpl->mNextRoomID++;
        mImpl->mRooms[room->mID] = room;
    }
    const int seat = freeSeat(*room);
    if (seat < 0) {
        result.mMessage = "ERROR_ROOM_FULL";
        return result;
    }
    grant(*room, seat);
    return result;
}

// A dropped player still counts, as the seat stays joined during the grace time; a game started
// but not dealt does not, having no table.
bool RoomServer::HasRunningSeat(const std::string& uid) {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    for (auto& [id, room] : mImpl->mRooms) {
        if (!room->mTable) {
            continue;
        }
        for (const Seat& seat : room->mSeats) {
            if (seat.mJoined && seat.mUID == uid) {
                return true;
            }
        }
    }
    return false;
}

std::vector<RoomSummary> RoomServer::Rooms() {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    std::vector<RoomSummary> rooms;
    for (auto& [id, room] : mImpl->mRooms) {
        RoomSummary summary;
        summary.mRoomID = id;
        summary.mPlayers = mImpl->JoinedCount(*room);
        summary.mInGame = room->mStarted;
        summary.mHideCard = room->mHideCard;
        rooms.push_back(summary);
    }
    for (const RoomSummary& listed : mImpl->mListed) {
        rooms.push_back(listed);
    }
    return rooms;
}

void RoomServer::AddListedRoom(const RoomSummary& room) {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    mImpl->mListed.push_back(room);
}

void RoomServer::ClearListedRooms() {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    mImpl->mListed.clear();
}

int RoomServer::JoinTextsFrom(const std::string& uid) {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    auto found = mImpl->mJoinTexts.find(uid);
    return found == mImpl->mJoinTexts.end() ? 0 : found->second;
}

void RoomServer::SetWarnOnStart(bool on) {
    mImpl->mWarnOnStart = on;
}

int RoomServer::ActionsFrom(const std::string& uid, int clientActionID) {
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    auto found = mImpl->mActions.find({uid, clientActionID});
    return found == mImpl->mActions.end() ? 0 : found->second;
}

// Queues the framed texts as one buffer, so they leave in one write and can reach the client
// together. It skips Send, so the texts need not be valid JSON and the observer does not see them.
// True means queued, not delivered; false means no live connection or a text that could not be
// framed, in which case none is sent. It blocks on the io thread, so it needs a started server and
// must not be called from that thread.
bool RoomServer::SendRawToUser(const std::string& uid, const std::vector<std::string>& texts) {
    // Found and sent on the io thread, which owns the sessions.
    std::promise<bool> sent;
    std::future<bool> done = sent.get_future();
    asio::post(mImpl->mIo, [this, uid, texts, &sent] {
        std::lock_guard<std::mutex> guard(mImpl->mLock);
        for (auto& [id, room] : mImpl->mRooms) {
            for (Seat& seat : room->mSeats) {
                std::shared_ptr<Session> session = seat.mSession.lock();
                if (seat.mUID != uid || !session || session->mClosed) {
                    continue;
                }
                std::string burst;
                for (const std::string& text : texts) {
                    std::optional<std::string> framed = Platform::Net::MessageFramer::Frame(text);
                    if (!framed) {
                        sent.set_value(false);
                        return;
                    }
                    burst += *framed;
                }
                session->mOutgoing.push_back(std::move(burst));
                mImpl->Pump(session);
                sent.set_value(true);
                return;
            }
        }
        sent.set_value(false);
    });
    return done.get();
}

// The flag picks between two shapes: {"clientActionID":11,"data":{"warning":text}} when it is set,
// or the warning beside an empty data object, the form Warning builds.
bool RoomServer::SendServerWarning(const std::string& uid, const std::string& text, bool insideData) {
    Json message;
    if (insideData) {
        message["clientAction"] = {{"clientActionID", SERVER_WARNING}, {"data", {{"warning", text}}}};
    } else {
        message["clientAction"] = {
            {"clientActionID", SERVER_WARNING}, {"data", Json::object()}, {"warning", text}};
    }
    return SendRawToUser(uid, {message.dump()});
}

} // namespace Palace::DevServer
