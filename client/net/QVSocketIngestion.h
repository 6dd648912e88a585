#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace GameplayEngine {
class EngineActionQueueManager;
}

namespace PalaceClient {

// Who sits where in the room as the receiving client knows it: seat 0..3 -> the seated player's user
// id, empty for an empty seat.
using RoomSeatPlayers = std::array<std::string, 4>;

// The verdict on one in-game message from the room socket.
struct IngestionVerdict {
    bool mAccepted = false;
    // Why it was refused (empty when accepted).
    std::string mReason;
    // The sending seat for a seat's relay, -1 for the server's own message.
    int32_t mSenderSeat = -1;
};

// The check every relayed engine action passes where it enters from the room socket, before it reaches
// an engine instance. The engine itself trusts its from-server queue and ignores who sent an envelope, so
// a seat that could name another seat's player, or a class only the server may send, would play for
// someone else. The bots and the Classic table both take in-game messages through here.
//
// A seat's relay (server number 10) must come from a room seat (wire seat 0..3, seated), be an action a
// client may send (a registered class of the broadcast-only, normal or server-checked kind; never one of
// the server's own), and name that seat's player where the class names its acting player (see
// SenderFieldOf). The server's own message (server number 9) must be an object naming a registered action
// class that may be received. Anything else is refused.
class QVSocketIngestion {
public:
    // Where a class names its acting player: the envelope's "TargetID", or a member of its "Content".
    struct SenderField {
        bool mInTarget = false;
        std::string mContentKey;
        // A content member that may be left out (written only in some cases); present, it must match.
        bool mOptional = false;
    };

    // A seat number as it came over the wire: an integer 0..3, else none.
    static std::optional<int32_t> WireSeat(const nlohmann::json& value);
    static std::optional<int32_t> WireSeat(const nlohmann::ordered_json& value);

    // Whether a client may relay an action class of that simple name to the other seats.
    static bool IsClientSendableClass(const std::string& actionName);
    // The per-class table; none for a class that names no acting player.
    static std::optional<SenderField> SenderFieldOf(const std::string& actionName);

    // Judges an engine envelope relayed by a seat, with the seat as the wire gave it.
    static IngestionVerdict CheckSeatRelay(const nlohmann::ordered_json& senderSeat,
                                           const nlohmann::ordered_json& envelope,
                                           const RoomSeatPlayers& seats);
    // Judges an engine envelope the server sent itself.
    static IngestionVerdict CheckServerMessage(const nlohmann::ordered_json& envelope);

    // Judges one whole message text of server number 9 or 10 (any other number is refused). On acceptance
    // the engine envelope (clientAction.data, with its members in their wire order) is written to
    // `envelope`.
    static IngestionVerdict CheckMessageText(const std::string& message, const RoomSeatPlayers& seats,
                                             nlohmann::ordered_json& envelope);

    // Checks a message and, when it passes, hands its envelope to the instance's queue as coming from the
    // server ("TO_INVALID"). A refusal is logged on the channel and the message dropped. True when the
    // envelope was handed on.
    static bool Ingest(const std::string& message, const RoomSeatPlayers& seats,
                       GameplayEngine::EngineActionQueueManager& queue, const std::string& logChannel);
};

} // namespace PalaceClient
