/*
 * Answers chat requests from the database by filling a JSON answer. Each public function holds the
 * database lock from start to end, so its checks and writes are one unit for other threads using
 * the same Database. Chat and Preset both go through Converse, which checks the balance, spends
 * one chat and logs both sentences, or fills in the refusal itself. Counts in the answers are read
 * after the writes, so they show the new balance.
 */
#include "tools/devserver/ChatStandIn.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"

namespace Palace::DevServer::ChatStandIn {

namespace {

using Json = nlohmann::ordered_json;

// Absent, non-numeric or out-of-range text counts as 0. Trailing text is ignored: "12ab" gives 12.
int ToInt(const std::optional<std::string>& text) {
    try {
        return text ? std::stoi(*text) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void EnsureSchema(Database& db) {
    db.Exec("CREATE TABLE IF NOT EXISTS chat_preset_record (uid INTEGER NOT NULL, type_id TEXT NOT NULL, "
            "question_id INTEGER NOT NULL)");
}

// A user without a row yields no value and so 0, and is refused like one who has used up the
// chats.
int Remaining(Database& db, const std::string& uid) {
    return ToInt(db.Scalar("SELECT ai_chat_remaining FROM users WHERE uid = ?", {uid}));
}

// Replaces the whole answer, dropping keys set earlier; the success paths only add keys.
void Fail(Json& answer, const std::string& message) {
    answer = Json{{"result", "fail"}, {"message", message}};
}

// Takes one chat and writes both sentences; false (and the refusal) when none is left.
bool Converse(Database& db, const std::string& uid, const std::string& typeID, const std::string& message,
              const std::string& reply, Json& answer) {
    // The caller must hold the lock: otherwise two requests could both read 1 here and take the
    // count to -1.
    if (Remaining(db, uid) <= 0) {
        Fail(answer, "ERROR_NO_CHAT_REMAINING");
        return false;
    }
    db.Exec("UPDATE users SET ai_chat_remaining = ai_chat_remaining - 1 WHERE uid = ?", {uid});
    // The user's sentence goes in first, because GetLog replays the rows in rowid order.
    db.Exec("INSERT INTO chat_log (uid, type_id, speaker, text) VALUES (?, ?, 'user', ?)",
            {uid, typeID, message});
    db.Exec("INSERT INTO chat_log (uid, type_id, speaker, text) VALUES (?, ?, 'card', ?)",
            {uid, typeID, reply});
    return true;
}

std::string CharacterReply(const std::string& message) {
    return "The court hears you: " + message.substr(0, 200);
}

} // namespace

void GetLog(Database& db, const std::string& uid, const std::string& typeID, Json& answer) {
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    EnsureSchema(db);
    Json sentences = Json::array();
    // Each row not spoken by "user" gets this number: a typeID of "1001" marks the card's
    // sentences with 1001.
    const int character = ToInt(typeID);
    for (const auto& row :
         db.Query("SELECT speaker, text FROM chat_log WHERE uid = ? AND type_id = ? ORDER BY rowid",
                  {uid, typeID}))
        sentences.push_back({{"typeID", row[0].value_or("") == "user" ? USER_TYPE_ID : character},
                             {"message", row[1].value_or("")}});
    // Ids are joined in the order asked and repeats are kept: 3, 7 and 3 give "3,7,3".
    std::string record;
    for (const auto& row :
         db.Query("SELECT question_id FROM chat_preset_record WHERE uid = ? AND type_id = ? ORDER BY rowid",
                  {uid, typeID}))
        record += (record.empty() ? "" : ",") + row[0].value_or("");
    // The log is JSON text inside the answer, as the back end keeps it.
    answer["log"] = Json{{"sentences", sentences}}.dump();
    answer["aiChatRemaining"] = Remaining(db, uid);
    answer["presetChatRecord"] = record;
}

void Chat(Database& db, const std::string& uid, const std::string& typeID, const std::string& message,
          Json& answer) {
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    const std::string reply = CharacterReply(message);
    if (!Converse(db, uid, typeID, message, reply, answer))
        return;
    answer["reply"] = reply;
    answer["remaining"] = Remaining(db, uid);
}

void Preset(Database& db, const std::string& uid, const std::string& typeID, const std::string& message,
            const std::string& questionID, const std::string* givenAnswer, Json& answer) {
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    EnsureSchema(db);
    // Checked before Converse, so an invalid question id costs no chat and logs nothing.
    if (ToInt(questionID) <= 0) {
        Fail(answer, "ERROR_INVALID_PARAMETER");
        return;
    }
    // Only a null pointer selects the character's reply; an empty given answer is used as it is.
    const std::string reply = givenAnswer ? *givenAnswer : CharacterReply(message);
    if (!Converse(db, uid, typeID, message, reply, answer))
        return;
    // Reached only after a chat was taken, so a refused preset is not recorded as asked.
    db.Exec("INSERT INTO chat_preset_record (uid, type_id, question_id) VALUES (?, ?, ?)",
            {uid, typeID, questionID});
    answer["reply"] = reply;
    answer["aiChatRemaining"] = Remaining(db, uid);
}

void Recharge(Database& db, const std::string& uid, Json& answer) {
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    if (ToInt(db.Scalar("SELECT point FROM users WHERE uid = ?", {uid})) < RECHARGE_POINTS) {
        Fail(answer, "ERROR_NOT_ENOUGH_POINT");
        return;
    }
    // One statement changes both columns, so points cannot go without the chats arriving: 50
    // points and 0 chats become 0 points and 5 chats.
    db.Exec("UPDATE users SET point = point - ?, ai_chat_remaining = ai_chat_remaining + ? WHERE uid = ?",
            {std::to_string(RECHARGE_POINTS), std::to_string(RECHARGE_CHATS), uid});
    answer["data"] = {{"aiChatRemainingCount", Remaining(db, uid)}};
}

} // namespace Palace::DevServer::ChatStandIn
