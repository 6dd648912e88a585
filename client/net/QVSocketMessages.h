#pragma once

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PalaceClient {

// The client's action numbers on the room socket. The set is closed: numbers not sent by this client are
// listed only to keep the numbering readable.
enum class SocketAction : int32_t {
    init = 0,
    emoji = 1,
    ready = 2,
    cancelready = 3,
    startgame = 4,
    regaininfo = 5,
    transaction = 6,
    quit = 7,
    gameinit = 8,
    ingameaction = 9,
    IngameAutoBroadCast = 10,
    IngameAutoBroadCastIncludeSelf = 11,
    IngameNormal = 12,
    empty1 = 13,
    empty2 = 14,
    empty3 = 15,
    empty4 = 16,
    empty5 = 17,
    empty6 = 18,
    empty7 = 19,
    Switch = 20,
    Kick = 21,
    RoomMetaUpdate = 22,
};

// The client's kinds of incoming messages, in their declaration order.
enum class QVSocketMessageTypes : int32_t {
    SERVER_WARNING = 0,
    INIT = 1,
    EMOJI_OR_MESSAGE = 2,
    READY = 3,
    CANCEL_READY = 4,
    ALL_READY = 5,
    OTHERS_JOIN = 6,
    OTHERS_QUIT_ROOM = 7,
    GAME_START = 8,
    SELF_QUIT_ROOM = 9,
    IN_GAME_NOT_AUTO_BROADCAST = 10,
    IN_GAME_AUTO_BROADCAST = 11,
    OTHERS_RECONNECT = 12,
    OTHERS_FORCE_QUIT = 13,
    REGAIN_ROOM_INFO = 14,
    KICK_OUT = 15,
    OWNER_KICK_PLAYER = 16,
    SWITCH_OWNER = 17,
    META_CHANGE = 18,
    DC_FORCE_QUIT = 19,
};

// A room message: data is text (null when absent).
struct ActionMessage {
    ActionMessage() = default;
    ActionMessage(int32_t clientActionID, std::vector<int32_t> initUser, std::vector<int32_t> targetUser,
                  std::optional<std::string> data)
        : clientActionID(clientActionID), initUser(std::move(initUser)), targetUser(std::move(targetUser)),
          data(std::move(data)) {}
    int32_t clientActionID = 0;
    std::vector<int32_t> initUser;
    std::vector<int32_t> targetUser;
    std::optional<std::string> data;
};

struct MetaData {
    MetaData() = default;
    explicit MetaData(bool hide) : ifHideCard(hide) {}
    bool ifHideCard = false;
};

struct RoomMetaActionMessage {
    RoomMetaActionMessage() = default;
    RoomMetaActionMessage(int32_t clientActionID, std::vector<int32_t> initUser,
                          std::vector<int32_t> targetUser, std::optional<MetaData> data)
        : clientActionID(clientActionID), initUser(std::move(initUser)), targetUser(std::move(targetUser)),
          data(data) {}
    int32_t clientActionID = 0;
    std::vector<int32_t> initUser;
    std::vector<int32_t> targetUser;
    std::optional<MetaData> data;
};

struct InGameData {
    InGameData() = default;
    explicit InGameData(std::string action) : Action(std::move(action)) {}
    std::string Action;
};

struct InGameActionMessage {
    InGameActionMessage() = default;
    InGameActionMessage(int32_t clientActionID, std::vector<int32_t> initUser,
                        std::vector<int32_t> targetUser, std::optional<InGameData> data)
        : clientActionID(clientActionID), initUser(std::move(initUser)), targetUser(std::move(targetUser)),
          data(std::move(data)) {}
    int32_t clientActionID = 0;
    std::vector<int32_t> initUser;
    std::vector<int32_t> targetUser;
    std::optional<InGameData> data;
};

// The envelope members shared by every outgoing message.
struct SocketMessage {
    SocketMessage() = default;
    SocketMessage(std::string timeStamp, std::string playerKey, std::string playerID, int32_t socketRequestID)
        : timeStamp(std::move(timeStamp)), playerKey(std::move(playerKey)), playerID(std::move(playerID)),
          socketRequestID(socketRequestID) {}
    std::string timeStamp;
    std::string playerKey;
    std::string playerID;
    int32_t socketRequestID = 0;
};

struct InRoomSocketMessage : SocketMessage {
    InRoomSocketMessage(SocketMessage envelope, ActionMessage action)
        : SocketMessage(std::move(envelope)), clientAction(std::move(action)) {}
    ActionMessage clientAction;
};

struct InRoomMetaSocketMessage : SocketMessage {
    InRoomMetaSocketMessage(SocketMessage envelope, RoomMetaActionMessage action)
        : SocketMessage(std::move(envelope)), clientAction(std::move(action)) {}
    RoomMetaActionMessage clientAction;
};

struct InGameSocketMessage : SocketMessage {
    InGameSocketMessage(SocketMessage envelope, InGameActionMessage action)
        : SocketMessage(std::move(envelope)), clientAction(std::move(action)) {}
    InGameActionMessage clientAction;
};

// One decoded incoming message. ActionId is -99 when the text could not be decoded; ClientAction is then
// empty.
struct QVSocketMessage {
    int32_t ActionId = -99;
    std::shared_ptr<const nlohmann::json> ClientAction;
};

// Builds the texts the client sends (without the trailing ';'). Every text is written by the JSON writer,
// and a ';' inside a JSON string comes out as \u003b, so the only raw ';' on the wire is the terminator the
// socket appends.
class QVSocketMessageGenerator {
public:
    static const char* const NOT_DEFINED;
    // The socketRequestID of the next message: one counter for the whole process, shared by the
    // signed-in player's messages and every bot's. Never reset.
    static std::atomic<int32_t> LastQueueNumber;

    static std::string GenerateActionMessage(const ActionMessage& message, const std::string& uid,
                                             const std::string& playerKey);
    static std::string GenerateRoomMetaActionMessage(const RoomMetaActionMessage& message);
    static std::string GenerateGeneralInGameActionMessage(const InGameActionMessage& message);
    // Engine relays (numbers 10, 9 and 12): data carries the engine action as a nested object. seat is the
    // sender's seat; -1 takes the signed-in player's seat of the current room. A malformed inGameData throws
    // the JSON reader's error.
    static std::string GenerateInGameAutoBroadcastActionMessageFromString(const std::string& inGameData,
                                                                          const std::string& uid,
                                                                          const std::string& playerKey,
                                                                          int32_t seat = -1);
    static std::string GenerateInGameNotAutoBroadcastMessageFromString(const std::string& inGameData,
                                                                       const std::string& uid,
                                                                       const std::string& playerKey,
                                                                       int32_t seat = -1);
    static std::string GenerateInGameNormalMessageFromString(const std::string& inGameData,
                                                             const std::string& uid,
                                                             const std::string& playerKey, int32_t seat = -1);
    static std::string GenerateQuitGameMessage();
    // The join text, sent once per connection before anything else. Its socketRequestID is always 0 and
    // the counter is left alone.
    static std::string GenerateJoinMessage(const std::string& playerKey, const std::string& uid);

private:
    static std::string GenerateRelay(int32_t number, const std::string& inGameData, const std::string& uid,
                                     const std::string& playerKey, int32_t seat);
};

class QVSocketMessageDecoder {
public:
    static constexpr int16_t OTHER_PLAYER_GAMEPLAY_CRASH = -1;
    static constexpr int16_t DEBUG_EMOJI = 7;

    // Never throws: anything that is not a message comes out as ActionId -99.
    static QVSocketMessage DecodeMessageFromString(const std::string& message);
    static QVSocketMessageTypes DetermineActionType(int32_t actionId);
    // True when the value is present, is an object and has the member.
    static bool JsonDataContainsKey(const nlohmann::json* value, const std::string& key);
    static bool JsonDataContainsKey(const nlohmann::json& value, const std::string& key);
};

} // namespace PalaceClient
