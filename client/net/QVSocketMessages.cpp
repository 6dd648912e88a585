/*
 * Writes the JSON texts the client sends to the room server and decodes the ones it receives.
 * Outgoing texts other than the join share one path: a common envelope takes the next number from
 * a process-wide counter, an action object is attached, and the result is dumped with its
 * semicolons escaped. Identity and seat fall back to the signed-in player's data unless the caller
 * supplies them, which lets bots use the same builders. Incoming text becomes an action number
 * plus a copy of its clientAction, and the number is mapped to a message kind through a fixed
 * table.
 */
#include "client/net/QVSocketMessages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/MessageFramer.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using nlohmann::json;

// A marker compared by its text, not by its address: any uid or key with this content is replaced
// by the signed-in player's own.
const char* const QVSocketMessageGenerator::NOT_DEFINED = "NOT_DEFINED";
std::atomic<int32_t> QVSocketMessageGenerator::LastQueueNumber{0};

namespace {

// The list includes the sender's own seat.
const std::vector<int32_t> ALL_SEATS{0, 1, 2, 3};

std::string TimeStampNow() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return std::to_string(static_cast<int32_t>(seconds));
}

std::string ResolveUid(const std::string& uid) {
    return uid == QVSocketMessageGenerator::NOT_DEFINED ? DataCtr::Instance().UserData.UID() : uid;
}

std::string ResolveKey(const std::string& key) {
    return key == QVSocketMessageGenerator::NOT_DEFINED ? DataCtr::Instance().PlayerKey : key;
}

// Reads the signed-in player's seat in the current room, so a builder acting for another player
// has to pass its seat explicitly.
int32_t OwnSeat() {
    return DataCtr::Instance().RoomData.GetMyPosition();
}

json Envelope(const std::string& uid, const std::string& key) {
    json out = json::object();
    out["timeStamp"] = TimeStampNow();
    out["playerKey"] = ResolveKey(key);
    // The atomic add returns the value before the increment: the first message gets 0 and leaves 1
    // for the next, and two threads cannot draw the same number.
    out["playerID"] = ResolveUid(uid);
    // Each message takes a number of its own, even when builders run on several threads (bots).
    out["socketRequestID"] = QVSocketMessageGenerator::LastQueueNumber.fetch_add(1);
    return out;
}

json ActionObject(int32_t id, const std::vector<int32_t>& initUser, const std::vector<int32_t>& targetUser) {
    json action = json::object();
    action["clientActionID"] = id;
    action["initUser"] = initUser;
    action["targetUser"] = targetUser;
    return action;
}

// The JSON writer leaves ';' in strings as it is; the framing needs it escaped. The writer's output is
// always valid JSON, so escaping cannot fail; should it ever, the unescaped text is still not sent with a
// stray ';' because the socket refuses it.
std::string Write(const json& value) {
    std::string text = value.dump();
    if (auto escaped = Platform::Net::MessageFramer::EscapeSemicolons(text)) {
        return *escaped;
    }
    return text;
}

} // namespace

std::string QVSocketMessageGenerator::GenerateActionMessage(const ActionMessage& message,
                                                            const std::string& uid,
                                                            const std::string& playerKey) {
    // The envelope takes its number as soon as it is built, so it should be made once per message;
    // a discarded envelope leaves a gap in the numbering.
    json out = Envelope(uid, playerKey);
    json action = ActionObject(message.clientActionID, message.initUser, message.targetUser);
    // The text is stored as a JSON string and not parsed, so an action passed here arrives as
    // quoted text. GenerateRelay is the path that nests it as an object.
    action["data"] = message.data ? json(*message.data) : json(nullptr);
    out["clientAction"] = std::move(action);
    return Write(out);
}

std::string QVSocketMessageGenerator::GenerateRoomMetaActionMessage(const RoomMetaActionMessage& message) {
    json out = Envelope(NOT_DEFINED, NOT_DEFINED);
    json action = ActionObject(message.clientActionID, message.initUser, message.targetUser);
    if (message.data) {
        action["data"] = json{{"ifHideCard", message.data->ifHideCard}};
    } else {
        // The data member is written as null instead of being left out, so the action has the same
        // members either way.
        action["data"] = nullptr;
    }
    out["clientAction"] = std::move(action);
    return Write(out);
}

std::string QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(const InGameActionMessage& message) {
    json out = Envelope(NOT_DEFINED, NOT_DEFINED);
    json action = ActionObject(message.clientActionID, message.initUser, message.targetUser);
    if (message.data) {
        // Only the action's name goes out on this path; an action with further members has to go
        // through GenerateRelay.
        action["data"] = json{{"Action", message.data->Action}};
    } else {
        action["data"] = nullptr;
    }
    out["clientAction"] = std::move(action);
    return Write(out);
}

// Shared by the three relay builders, which differ only in the action number they pass.
std::string QVSocketMessageGenerator::GenerateRelay(int32_t number, const std::string& inGameData,
                                                    const std::string& uid, const std::string& playerKey,
                                                    int32_t seat) {
    // Logged ahead of the parse, so a malformed action still shows up in the log when the parse
    // throws.
    QVLogger::Info(inGameData);
    // Parse first so that a malformed action takes no number from the counter.
    json data = json::parse(inGameData);
    json out = Envelope(uid, playerKey);
    // The sender goes out as a one-element list, the form CheckMessageText demands of a seat's
    // relay. Seat 0 is a real seat, so the test is for 0 or more: seat 2 gives [2], while -1 gives
    // the signed-in player's seat.
    json action = ActionObject(number, {seat >= 0 ? seat : OwnSeat()}, ALL_SEATS);
    action["data"] = std::move(data);
    out["clientAction"] = std::move(action);
    return Write(out);
}

std::string QVSocketMessageGenerator::GenerateInGameAutoBroadcastActionMessageFromString(
    const std::string& inGameData, const std::string& uid, const std::string& playerKey, int32_t seat) {
    return GenerateRelay(static_cast<int32_t>(SocketAction::IngameAutoBroadCast), inGameData, uid, playerKey,
                         seat);
}

std::string QVSocketMessageGenerator::GenerateInGameNotAutoBroadcastMessageFromString(
    const std::string& inGameData, const std::string& uid, const std::string& playerKey, int32_t seat) {
    return GenerateRelay(static_cast<int32_t>(SocketAction::ingameaction), inGameData, uid, playerKey, seat);
}

std::string QVSocketMessageGenerator::GenerateInGameNormalMessageFromString(const std::string& inGameData,
                                                                            const std::string& uid,
                                                                            const std::string& playerKey,
                                                                            int32_t seat) {
    return GenerateRelay(static_cast<int32_t>(SocketAction::IngameNormal), inGameData, uid, playerKey, seat);
}

std::string QVSocketMessageGenerator::GenerateQuitGameMessage() {
    // The data is given as a text, not left absent, so it is written as a JSON string and not as
    // null.
    return GenerateActionMessage(
        ActionMessage(static_cast<int32_t>(SocketAction::quit), {OwnSeat()}, ALL_SEATS, std::string()),
        NOT_DEFINED, NOT_DEFINED);
}

// Builds its envelope by hand because the shared one would draw a number from the counter and add
// a timestamp. The key and ID are used exactly as given, so NOT_DEFINED is not replaced here.
std::string QVSocketMessageGenerator::GenerateJoinMessage(const std::string& playerKey,
                                                          const std::string& uid) {
    // nlohmann's object keeps its members sorted; the ordered form writes them in the join text's order.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["playerKey"] = playerKey;
    out["playerID"] = uid;
    out["socketRequestID"] = 0;
    out["clientAction"] = nlohmann::ordered_json{{"clientActionID", 0}};
    std::string text = out.dump();
    // Keys and IDs are free text, so a ';' inside one has to be escaped here too, or it would look
    // like the end of the message.
    if (auto escaped = Platform::Net::MessageFramer::EscapeSemicolons(text)) {
        return *escaped;
    }
    return text;
}

// Problems inside the try block are thrown and caught below, so they share one way out. A caller
// recognises failure by ActionId -99 together with an empty ClientAction.
QVSocketMessage QVSocketMessageDecoder::DecodeMessageFromString(const std::string& message) {
    QVLogger::Info("Decoding message: " + message);
    QVSocketMessage result;
    try {
        json parsed = json::parse(message);
        // The object test comes first; valid JSON such as a list or a bare number is rejected here
        // without an exception.
        if (!parsed.is_object() || !parsed.contains("clientAction")) {
            QVLogger::Error("Unexpected message.");
            return result;
        }
        const json& action = parsed.at("clientAction");
        if (!action.is_object()) {
            throw std::runtime_error("clientAction is not an object");
        }
        // A missing clientActionID makes at() throw, which the handler below turns into a failed
        // decode.
        const json& id = action.at("clientActionID");
        if (!id.is_number_integer()) {
            throw std::runtime_error("clientActionID is not an integer");
        }
        // An unsigned value is capped at 2^40 before the signed conversion. Otherwise
        // 18446744073709551615 could turn into -1, which fits 16 bits and equals
        // OTHER_PLAYER_GAMEPLAY_CRASH; capped, it fails the range test that follows.
        const int64_t wide =
            id.is_number_unsigned()
                ? static_cast<int64_t>(std::min<uint64_t>(id.get<uint64_t>(), uint64_t{1} << 40))
                : id.get<int64_t>();
        // Tested before the narrowing, because 65545 cut to 16 bits would pass as action 9.
        if (wide < -32768 || wide > 32767) {
            throw std::runtime_error("clientActionID " + std::to_string(wide) + " is outside 16 bits");
        }
        const auto number = static_cast<int16_t>(wide);
        QVLogger::Info("Receiving client action Id: " + std::to_string(number));
        result.ActionId = number;
        // A copy of its own, needed because the parsed document ends with this function while the
        // result lives on. It is shared as const, so holders of the message cannot change it for
        // one another.
        result.ClientAction = std::make_shared<const json>(action);
        return result;
    } catch (const std::exception& failure) {
        QVLogger::Error("Fail to decode message " + message);
        QVLogger::Info(failure.what());
        // A fresh message is returned, so nothing already filled into the result leaks out of a
        // failed decode.
        return QVSocketMessage{};
    }
}

QVSocketMessageTypes QVSocketMessageDecoder::DetermineActionType(int32_t actionId) {
    using T = QVSocketMessageTypes;
    // The position is the incoming action number, not the enumerator's value: 9 gives
    // IN_GAME_NOT_AUTO_BROADCAST, whose value is 10. The outgoing SocketAction numbers differ as
    // well: 7 is quit when sent but GAME_START when received. Entries must keep their places, and
    // numbers without a kind of their own hold SERVER_WARNING.
    static const std::array<T, 32> TABLE{
        T::INIT,
        T::EMOJI_OR_MESSAGE,
        T::READY,
        T::CANCEL_READY,
        T::ALL_READY,
        T::OTHERS_JOIN,
        T::OTHERS_QUIT_ROOM,
        T::GAME_START,
        T::SELF_QUIT_ROOM,
        T::IN_GAME_NOT_AUTO_BROADCAST,
        T::IN_GAME_AUTO_BROADCAST,
        T::SERVER_WARNING,
        T::OTHERS_RECONNECT,
        T::OTHERS_FORCE_QUIT,
        T::REGAIN_ROOM_INFO,
        T::KICK_OUT,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SWITCH_OWNER,
        T::OWNER_KICK_PLAYER,
        T::META_CHANGE,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::SERVER_WARNING,
        T::DC_FORCE_QUIT,
    };
    // The unsigned cast lets one comparison cover both ends of the range. The failed-decode number
    // -99 becomes 4294967197, which is above 31 and so gives SERVER_WARNING instead of reading
    // outside the table.
    const auto index = static_cast<uint32_t>(actionId);
    return index > 31U ? T::SERVER_WARNING : TABLE[index];
}

bool QVSocketMessageDecoder::JsonDataContainsKey(const json* value, const std::string& key) {
    // The order matters: the null test guards the dereference, and the object test makes a list or
    // text answer false.
    return value != nullptr && value->is_object() && value->contains(key);
}

bool QVSocketMessageDecoder::JsonDataContainsKey(const json& value, const std::string& key) {
    return JsonDataContainsKey(&value, key);
}

} // namespace PalaceClient
