#include "tools/devserver/ChatStandIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/devserver/Database.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace Palace::DevServer;
using Json = nlohmann::ordered_json;

// One seeded account in a database of its own, with a point balance the test sets.
class ChatStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seeded account has to exist before SetChats, whose UPDATE would otherwise match no
        // row.
        StandInData::CreateAndSeed(mDb, {100100});
        mUid = StandInData::Accounts().front().mUID;
    }
    void SetChats(int chats, int points) {
        mDb.Exec("UPDATE users SET ai_chat_remaining = ?, point = ? WHERE uid = ?",
                 {std::to_string(chats), std::to_string(points), mUid});
    }
    Json Log(const std::string& typeID) {
        Json answer = {{"result", "success"}};
        ChatStandIn::GetLog(mDb, mUid, typeID, answer);
        return answer;
    }

    Database mDb{":memory:"};
    std::string mUid;
};

// The three chats are used up one by one: 2 left after the free message, 1 after the first preset,
// 0 after the second.
TEST_F(ChatStandInTest, TheLogIsJsonTextWithBothSpeakersAndTheAskedPresets) {
    SetChats(3, 0);
    Json answer = {{"result", "success"}};
    ChatStandIn::Chat(mDb, mUid, "1001", "Hello", answer);
    EXPECT_EQ(answer["remaining"], 2);
    const std::string given = "Autumn.";
    answer = {{"result", "success"}};
    ChatStandIn::Preset(mDb, mUid, "1001", "Which season?", "202", &given, answer);
    EXPECT_EQ(answer["reply"], "Autumn."); // a preset's own answer is what the character says
    EXPECT_EQ(answer["aiChatRemaining"], 1);
    answer = {{"result", "success"}};
    ChatStandIn::Preset(mDb, mUid, "1001", "Who rules?", "103", nullptr, answer);

    const Json log = Log("1001");
    ASSERT_TRUE(log["log"].is_string());
    // The log field holds JSON as text, so it needs a parse of its own.
    const Json sentences = Json::parse(log["log"].get<std::string>())["sentences"];
    // Three exchanges of two sentences each; index 3 is therefore the reply of the second
    // exchange.
    ASSERT_EQ(sentences.size(), 6u);
    EXPECT_EQ(sentences[0], (Json{{"typeID", ChatStandIn::USER_TYPE_ID}, {"message", "Hello"}}));
    EXPECT_EQ(sentences[3]["typeID"], 1001);
    EXPECT_EQ(sentences[3]["message"], "Autumn.");
    // Preset IDs are listed in the order they were asked, not sorted.
    EXPECT_EQ(log["presetChatRecord"], "202,103");
    EXPECT_EQ(log["aiChatRemaining"], 0);
    // Another character has its own, empty log.
    EXPECT_EQ(Log("1002")["log"], R"({"sentences":[]})");
    EXPECT_EQ(Log("1002")["presetChatRecord"], "");
}

TEST_F(ChatStandInTest, NoChatLeftAndTooFewPointsAreRefused) {
    // A recharge costs 50 points (120 falls to 70 below), so 49 is the highest balance that is
    // refused.
    SetChats(0, 49);
    Json answer = {{"result", "success"}};
    ChatStandIn::Chat(mDb, mUid, "1001", "Hello", answer);
    // Comparing the whole object also shows that a refusal adds no remaining count.
    EXPECT_EQ(answer, (Json{{"result", "fail"}, {"message", "ERROR_NO_CHAT_REMAINING"}}));
    answer = {{"result", "success"}};
    ChatStandIn::Recharge(mDb, mUid, answer);
    EXPECT_EQ(answer["message"], "ERROR_NOT_ENOUGH_POINT");
    EXPECT_EQ(Log("1001")["log"], R"({"sentences":[]})"); // a refusal writes nothing

    SetChats(0, 120);
    answer = {{"result", "success"}};
    ChatStandIn::Recharge(mDb, mUid, answer);
    EXPECT_EQ(answer["data"]["aiChatRemainingCount"], ChatStandIn::RECHARGE_CHATS);
    EXPECT_EQ(mDb.Scalar("SELECT point FROM users WHERE uid = ?", {mUid}), "70");
}

} // namespace
