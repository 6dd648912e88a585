/*
 * Checks both directions of the socket's message format: builders that turn actions into JSON
 * envelopes, and the decoder that turns received text into an action number, a kind and its data.
 * Builders share one process-wide request counter and fall back on the signed-in user kept in
 * DataCtr, so the fixture sets that user and tests set or read the counter before building. Since
 * ';' ends a message on the wire, no builder may emit a raw one. One test joins the halves by
 * sending built texts through the framer and decoding what comes out.
 */
#include "client/net/QVSocketMessages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>

#include "client/foundation/DataCtr.h"
#include "platform/net/MessageFramer.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using nlohmann::json;
using PalaceClient::ActionMessage;
using PalaceClient::DataCtr;
using PalaceClient::InGameActionMessage;
using PalaceClient::InGameData;
using PalaceClient::MetaData;
using PalaceClient::QVSocketMessageDecoder;
using PalaceClient::QVSocketMessageGenerator;
using PalaceClient::QVSocketMessageTypes;
using PalaceClient::RoomMetaActionMessage;

// The Note holds a ';' on purpose, so every relay built from this action also tests the escaping.
const char* const ENGINE_ACTION =
    R"({"Action":"PlayCardAction","Tick":12,"TargetID":"p2","Content":{"Card":7,"Note":"x;y"}})";

class SocketProtocolTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        auto& data = DataCtr::Instance();
        // These values are what a builder must fill in when a case gives no user, key or seat;
        // position 2 is why most cases expect {2} as initUser.
        data.UserData.SetUID("u-signed-in");
        data.PlayerKey = "key-signed-in";
        data.RoomData.SetMyPosition(2);
    }
};

// Whole seconds since the epoch, the unit of the timeStamp field, so the two can be compared
// directly.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct SocketBuilderCase {
    const char* name;
    // A function rather than a finished text: the request number and time stamp are taken when the
    // loop calls it, between the readings made before and after.
    std::function<std::string()> build;
    int clientActionID;
    std::vector<int> initUser;
    std::vector<int> targetUser;
    // Compared as a JSON value, so null, an empty string and an object are told apart.
    json data;
    const char* playerID;
    const char* playerKey;
};

TEST_F(SocketProtocolTest, EachBuilderWritesItsEnvelope) {
    const std::vector<SocketBuilderCase> cases{
        {"room message as the signed-in user",
         [] {
             // NOT_DEFINED for both user and key selects the signed-in values from DataCtr. The
             // seat is not looked up: it comes from the message.
             return QVSocketMessageGenerator::GenerateActionMessage(
                 ActionMessage(1, {2}, {0, 1, 2, 3}, "104"), QVSocketMessageGenerator::NOT_DEFINED,
                 QVSocketMessageGenerator::NOT_DEFINED);
         },
         1,
         {2},
         {0, 1, 2, 3},
         "104",
         "u-signed-in",
         "key-signed-in"},
        {"room message of a bot",
         [] {
             return QVSocketMessageGenerator::GenerateActionMessage(ActionMessage(21, {1}, {3}, "3"),
                                                                    "bot-uid", "bot-key");
         },
         21,
         {1},
         {3},
         "3",
         "bot-uid",
         "bot-key"},
        {"room message with null data",
         [] {
             // An absent value must be written as a JSON null, not left out: the check below uses
             // at("data"), which throws when the member is missing.
             return QVSocketMessageGenerator::GenerateActionMessage(
                 ActionMessage(2, {2}, {0, 1, 2, 3}, std::nullopt), "a", "b");
         },
         2,
         {2},
         {0, 1, 2, 3},
         nullptr,
         "a",
         "b"},
        {"metadata hides cards",
         [] {
             return QVSocketMessageGenerator::GenerateRoomMetaActionMessage(
                 RoomMetaActionMessage(22, {2}, {0, 1, 2, 3}, MetaData(true)));
         },
         22,
         {2},
         {0, 1, 2, 3},
         json{{"ifHideCard", true}},
         "u-signed-in",
         "key-signed-in"},
        {"metadata shows cards",
         [] {
             return QVSocketMessageGenerator::GenerateRoomMetaActionMessage(
                 RoomMetaActionMessage(22, {2}, {0, 1, 2, 3}, MetaData(false)));
         },
         22,
         {2},
         {0, 1, 2, 3},
         json{{"ifHideCard", false}},
         "u-signed-in",
         "key-signed-in"},
        {"in-game control with an action",
         [] {
             return QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(
                 InGameActionMessage(9, {2}, {0, 1, 2, 3}, InGameData("MatchInitAction")));
         },
         9,
         {2},
         {0, 1, 2, 3},
         json{{"Action", "MatchInitAction"}},
         "u-signed-in",
         "key-signed-in"},
        {"in-game control with null",
         [] {
             return QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(
                 InGameActionMessage(8, {2}, {2}, std::nullopt));
         },
         8,
         {2},
         {2},
         nullptr,
         "u-signed-in",
         "key-signed-in"},
        {"relay 10",
         [] {
             return QVSocketMessageGenerator::GenerateInGameAutoBroadcastActionMessageFromString(
                 ENGINE_ACTION, QVSocketMessageGenerator::NOT_DEFINED, QVSocketMessageGenerator::NOT_DEFINED);
         },
         10,
         {2},
         {0, 1, 2, 3},
         json::parse(ENGINE_ACTION),
         "u-signed-in",
         "key-signed-in"},
        {"relay 9 of a bot in seat 1",
         [] {
             // The last argument names the bot's seat and replaces the signed-in position, so
             // initUser is {1} instead of {2}.
             return QVSocketMessageGenerator::GenerateInGameNotAutoBroadcastMessageFromString(ENGINE_ACTION,
                                                                                              "bot", "bk", 1);
         },
         9,
         {1},
         {0, 1, 2, 3},
         json::parse(ENGINE_ACTION),
         "bot",
         "bk"},
        {"relay 12",
         [] {
             // User and key are given but no seat, so the sender's seat still comes from DataCtr
             // and is 2.
             return QVSocketMessageGenerator::GenerateInGameNormalMessageFromString(ENGINE_ACTION, "u", "k");
         },
         12,
         {2},
         {0, 1, 2, 3},
         json::parse(ENGINE_ACTION),
         "u",
         "k"},
        {"quit",
         [] { return QVSocketMessageGenerator::GenerateQuitGameMessage(); },
         7,
         {2},
         {0, 1, 2, 3},
         "",
         "u-signed-in",
         "key-signed-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before building, because the envelope carries the counter's old value and leaves it
        // one higher: with 5 here, the text says 5 and the counter ends at 6.
        const int32_t number = QVSocketMessageGenerator::LastQueueNumber.load();
        // Reading the clock on both sides of the build gives a range that holds even when the
        // second changes in between.
        const int64_t before = Now();
        const std::string text = c.build();
        const int64_t after = Now();
        EXPECT_EQ(text.find(';'), std::string::npos) << text;
        const json parsed = json::parse(text);
        // The stamp travels as a string, so it is checked for that type before being converted to
        // a number.
        ASSERT_TRUE(parsed.at("timeStamp").is_string());
        const int64_t stamp = std::stoll(parsed.at("timeStamp").get<std::string>());
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(parsed.at("playerID"), c.playerID);
        EXPECT_EQ(parsed.at("playerKey"), c.playerKey);
        EXPECT_EQ(parsed.at("socketRequestID"), number);
        EXPECT_EQ(QVSocketMessageGenerator::LastQueueNumber.load(), number + 1);
        const json& action = parsed.at("clientAction");
        EXPECT_EQ(action.at("clientActionID"), c.clientActionID);
        EXPECT_EQ(action.at("initUser"), json(c.initUser));
        EXPECT_EQ(action.at("targetUser"), json(c.targetUser));
        // Relay data is the engine action itself, nested, never a quoted string.
        EXPECT_EQ(action.at("data"), c.data);
    }
}

TEST_F(SocketProtocolTest, OneCounterAcrossBuildersAndBots) {
    QVSocketMessageGenerator::LastQueueNumber = 300;
    // A braced list is evaluated from left to right, so the builders draw their numbers in the
    // order written here.
    std::vector<json> sent{
        json::parse(QVSocketMessageGenerator::GenerateQuitGameMessage()),
        json::parse(
            QVSocketMessageGenerator::GenerateInGameNormalMessageFromString(ENGINE_ACTION, "bot1", "k1", 0)),
        json::parse(QVSocketMessageGenerator::GenerateJoinMessage("k3", "bot3")),
        json::parse(QVSocketMessageGenerator::GenerateRoomMetaActionMessage(
            RoomMetaActionMessage(22, {2}, {0, 1, 2, 3}, MetaData(true)))),
        json::parse(QVSocketMessageGenerator::GenerateActionMessage(ActionMessage(2, {3}, {0, 1, 2, 3}, ""),
                                                                    "bot3", "k3")),
    };
    // Starting at 300, the quit takes 300 and the relay 301. The join writes a fixed 0 and takes
    // none, so the metadata message gets 302 and the last one 303, leaving the counter at 304.
    const std::vector<int> expected{300, 301, 0, 302, 303};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].at("socketRequestID"), expected[i]) << i;
    }
    EXPECT_EQ(QVSocketMessageGenerator::LastQueueNumber.load(), 304);
}

TEST_F(SocketProtocolTest, JoinTextIsExactAndLeavesTheCounterAlone) {
    // A value other than 0 is needed here, so that the join's fixed 0 can't be mistaken for the
    // counter.
    QVSocketMessageGenerator::LastQueueNumber = 57;
    // Compared as text, which also fixes the order of the members and shows that a join has no
    // timeStamp, user lists or data.
    EXPECT_EQ(
        QVSocketMessageGenerator::GenerateJoinMessage("pk-1", "1234"),
        R"({"playerKey":"pk-1","playerID":"1234","socketRequestID":0,"clientAction":{"clientActionID":0}})");
    // Text from outside is written by the JSON writer: quotes are escaped, ';' becomes \u003b.
    const std::string odd = QVSocketMessageGenerator::GenerateJoinMessage("k\";x", "id");
    EXPECT_EQ(odd.find(';'), std::string::npos);
    // Parsing gives back the original key, so the escaping changes the written form and not the
    // value.
    EXPECT_EQ(json::parse(odd).at("playerKey"), "k\";x");
    EXPECT_EQ(QVSocketMessageGenerator::LastQueueNumber.load(), 57);
    // The next numbered message still gets 57, so the two joins left no gap.
    EXPECT_EQ(json::parse(QVSocketMessageGenerator::GenerateQuitGameMessage()).at("socketRequestID"), 57);
}

// The action text is cut off after its first key. The builder has to parse it before drawing a
// number; otherwise a failed build would leave a gap in the sequence.
TEST_F(SocketProtocolTest, MalformedEngineActionThrowsAndTakesNoNumber) {
    QVSocketMessageGenerator::LastQueueNumber = 9;
    EXPECT_THROW(QVSocketMessageGenerator::GenerateInGameNormalMessageFromString("{\"Action\":", "u", "k"),
                 json::exception);
    EXPECT_EQ(QVSocketMessageGenerator::LastQueueNumber.load(), 9);
}

TEST_F(SocketProtocolTest, SemicolonsInStringsSurviveTheFraming) {
    // The user ID holds one ';' and the data three, so both the envelope's own fields and the
    // payload need escaping.
    const std::string room = QVSocketMessageGenerator::GenerateActionMessage(
        ActionMessage(1, {2}, {0, 1, 2, 3}, "a;b;;c"), "u;1", "k");
    const std::string relay =
        QVSocketMessageGenerator::GenerateInGameNormalMessageFromString(ENGINE_ACTION, "u", "k");
    for (const std::string* text : {&room, &relay}) {
        EXPECT_EQ(text->find(';'), std::string::npos);
        EXPECT_NE(text->find("\\u003b"), std::string::npos);
    }
    Platform::Net::MessageFramer framer;
    std::vector<std::string> messages;
    // Unescaped, the framer would meet seven ';' here: four from the room message, one from the
    // relay and the two terminators. Escaped, just the terminators are left and two messages come
    // out.
    ASSERT_EQ(framer.Feed(room + ";" + relay + ";", messages), Platform::Net::MessageFramer::FeedResult::Ok);
    ASSERT_EQ(messages.size(), 2U);
    const auto first = QVSocketMessageDecoder::DecodeMessageFromString(messages[0]);
    // Fatal, because ClientAction is null for an undecodable text and the next line dereferences
    // it.
    ASSERT_EQ(first.ActionId, 1);
    EXPECT_EQ(first.ClientAction->at("data"), "a;b;;c");
    const auto second = QVSocketMessageDecoder::DecodeMessageFromString(messages[1]);
    ASSERT_EQ(second.ActionId, 12);
    EXPECT_EQ(second.ClientAction->at("data"), json::parse(ENGINE_ACTION));
}

TEST(SocketDecoderTable, ServerNumbersAndUndecodableTexts) {
    struct Case {
        std::string text;
        int32_t id;
        QVSocketMessageTypes kind;
    };
    // The id is pasted in as raw JSON, so one helper yields integers, fractions and, with quotes
    // included, strings.
    auto msg = [](const std::string& id) { return R"({"clientAction":{"clientActionID":)" + id + "}}"; };
    using T = QVSocketMessageTypes;
    // An id that decodes but has no kind of its own, such as 16 or -1, keeps its number and is
    // treated as a server warning. Ids up to both 16-bit limits, -32768 and 32767, are kept;
    // 40000, which would wrap to -25536, becomes -99 instead. A missing id, one of another type,
    // and text that is not JSON also give -99.
    const std::vector<Case> cases{
        {msg("0"), 0, T::INIT},
        {msg("7"), 7, T::GAME_START},
        {msg("10"), 10, T::IN_GAME_AUTO_BROADCAST},
        {msg("11"), 11, T::SERVER_WARNING},
        {msg("15"), 15, T::KICK_OUT},
        {msg("16"), 16, T::SERVER_WARNING},
        {msg("19"), 19, T::SERVER_WARNING},
        {msg("20"), 20, T::SWITCH_OWNER},
        {msg("21"), 21, T::OWNER_KICK_PLAYER},
        {msg("22"), 22, T::META_CHANGE},
        {msg("23"), 23, T::SERVER_WARNING},
        {msg("30"), 30, T::SERVER_WARNING},
        {msg("31"), 31, T::DC_FORCE_QUIT},
        {msg("32"), 32, T::SERVER_WARNING},
        {msg("-1"), -1, T::SERVER_WARNING},
        {msg("32767"), 32767, T::SERVER_WARNING},
        {msg("-32768"), -32768, T::SERVER_WARNING},
        // Outside 16 bits is undecodable, not wrapped.
        {msg("40000"), -99, T::SERVER_WARNING},
        {msg("-40000"), -99, T::SERVER_WARNING},
        {msg("18446744073709551615"), -99, T::SERVER_WARNING},
        {msg("3.5"), -99, T::SERVER_WARNING},
        {msg("\"3\""), -99, T::SERVER_WARNING},
        {R"({"clientAction":{}})", -99, T::SERVER_WARNING},
        {R"({"clientAction":[1]})", -99, T::SERVER_WARNING},
        {R"({"warning":"room full"})", -99, T::SERVER_WARNING},
        {R"([1,2])", -99, T::SERVER_WARNING},
        {"not json at all", -99, T::SERVER_WARNING},
        {"", -99, T::SERVER_WARNING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PalaceClient::QVSocketMessage decoded;
        // Bad input is reported through the result and not by an exception, so a caller needs no
        // try block around decoding.
        ASSERT_NO_THROW(decoded = QVSocketMessageDecoder::DecodeMessageFromString(c.text));
        EXPECT_EQ(decoded.ActionId, c.id);
        // The action pointer is null exactly when the id is -99. An id of -1 still has its action,
        // so a negative number alone does not mean failure.
        EXPECT_EQ(decoded.ClientAction == nullptr, c.id == -99);
        EXPECT_EQ(QVSocketMessageDecoder::DetermineActionType(decoded.ActionId), c.kind);
    }
}

TEST(SocketDecoderTable, MetaChangeReadsHideAsANumber) {
    for (int hide : {0, 1}) {
        // The value arrives here as 0 or 1, whereas the metadata builder writes true or false, so
        // the reading side takes it as an int and compares with 1.
        const auto decoded = QVSocketMessageDecoder::DecodeMessageFromString(
            R"({"clientAction":{"clientActionID":22,"data":{"ifHideCard":)" + std::to_string(hide) + "}}}");
        ASSERT_EQ(QVSocketMessageDecoder::DetermineActionType(decoded.ActionId),
                  QVSocketMessageTypes::META_CHANGE);
        EXPECT_EQ(decoded.ClientAction->at("data").at("ifHideCard").get<int>() == 1, hide == 1);
    }
}

TEST(SocketDecoderTable, ContainsKeyOnlyForObjects) {
    const json object = json{{"roomID", 3}};
    // The array and the string both contain the text "roomID", yet neither has a member of that
    // name, so a search by content would wrongly answer yes.
    const json array = json::array({"roomID"});
    const json text = "roomID";
    EXPECT_TRUE(QVSocketMessageDecoder::JsonDataContainsKey(object, "roomID"));
    EXPECT_FALSE(QVSocketMessageDecoder::JsonDataContainsKey(object, "content"));
    EXPECT_FALSE(QVSocketMessageDecoder::JsonDataContainsKey(array, "roomID"));
    EXPECT_FALSE(QVSocketMessageDecoder::JsonDataContainsKey(text, "roomID"));
    // nullptr converts to a JSON null, which covers messages whose data is null: the question is
    // answered with false and nothing is thrown.
    EXPECT_FALSE(QVSocketMessageDecoder::JsonDataContainsKey(nullptr, "roomID"));
}

} // namespace
} // namespace PalaceClientTests
