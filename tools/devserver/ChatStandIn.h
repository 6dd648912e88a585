#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Palace::DevServer {

class Database;

// The character chat's answers of the REST stand-in. Every user keeps a log per character (the card's
// type id / 100), the preset questions it asked that character, and a count of chats left; each chat
// (typed or preset) uses one. A test switches a request to failing through the RestControl's faults.
namespace ChatStandIn {

// The player's sentences carry this type id in the log; the character's carry its class number.
constexpr int USER_TYPE_ID = -1;
// What a recharge costs in points and what it adds.
constexpr int RECHARGE_POINTS = 50;
constexpr int RECHARGE_CHATS = 5;

// "aichatGetLog": "log" (the conversation as JSON text: {"sentences":[{"typeID","message"}]}),
// "aiChatRemaining" and "presetChatRecord" (the asked preset ids joined by ",", empty when none).
void GetLog(Database& db, const std::string& uid, const std::string& typeID, nlohmann::ordered_json& answer);
// "aichat": the character's "reply" to the message and the chats "remaining".
void Chat(Database& db, const std::string& uid, const std::string& typeID, const std::string& message,
          nlohmann::ordered_json& answer);
// "aichatPreset" (an answer given) and "aichatPresetNoAnswer": records the asked preset; the "reply" is
// the preset's own answer when there is one, else the character's; "aiChatRemaining" the chats left.
void Preset(Database& db, const std::string& uid, const std::string& typeID, const std::string& message,
            const std::string& questionID, const std::string* givenAnswer, nlohmann::ordered_json& answer);
// "chatrecharge": spends the points and answers "data"."aiChatRemainingCount", or refuses with
// "ERROR_NOT_ENOUGH_POINT".
void Recharge(Database& db, const std::string& uid, nlohmann::ordered_json& answer);

} // namespace ChatStandIn

} // namespace Palace::DevServer
