/*
 * Checks the table of message texts: lookup by key, texts filled with arguments, the fallbacks for
 * unknown keys and the refusal of malformed rows. The table is shared static state, so the fixture
 * loads it again before each test; otherwise the test that replaces it would leave its single key
 * to those that follow. A bad table must fail with a message that names the file and the line.
 */
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/IClientServices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"

namespace GameplayEngine {
namespace {

using GameDataTest::FailureOf;
using GameDataTest::ScopedLoader;

class MessageReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageReader::InitStringResources(
            ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
    }
    void TearDown() override { QVExceptionWorker::RestException(); }

    // As a member it is built before SetUp and destroyed after TearDown, so it is in place when
    // SetUp reads the table.
    ScopedLoader mLoader{"basic"};
};

TEST_F(MessageReaderTest, TypesAndTexts) {
    EXPECT_EQ(MessageReader::GetMessageEntity("TIP_PresentCard").mType, MessageType::PHASE);
    EXPECT_EQ(MessageReader::GetMessageEntity("TIP_Unrepeatable").mType, MessageType::UNREPEATABLE);
    EXPECT_EQ(MessageReader::GetMessageEntity("STRING_Minister").mType, MessageType::NORMAL);
    // The type's letter case counts: "Phase" is not PHASE.
    EXPECT_EQ(MessageReader::GetMessageEntity("TIP_MixedCase").mType, MessageType::NORMAL);
    EXPECT_EQ(MessageReader::GetString("TIP_Count", {QVArg(3), QVArg(2)}), "Cards left: 3, turns: 2");
    EXPECT_EQ(MessageReader::GetString("TIP_PresentCard", {QVArg("Ann"), QVArg("King")}),
              "Ann presents King");
    EXPECT_EQ(MessageReader::GetString("TIP_Quoted"), "5");
}

TEST_F(MessageReaderTest, MissingKeysFallBackDifferentlyPerCall) {
    const MessageEntity entity = MessageReader::GetMessageEntity("NOPE");
    EXPECT_EQ(entity.mText, "Invalid_NOPE");
    EXPECT_EQ(entity.mType, MessageType::NORMAL);
    EXPECT_FALSE(MessageReader::HasKey("NOPE")) << "the fallback entity is not added to the table";
    EXPECT_EQ(MessageReader::GetString("NOPE"), "NOPE");
    // For an unknown key the call without arguments gives back the key itself, while the call with
    // arguments gives an empty text.
    EXPECT_EQ(MessageReader::GetString("NOPE", {QVArg(1)}), "");
}

TEST_F(MessageReaderTest, EveryLoadReplacesTheTable) {
    MessageReader::InitStringResources("Key,Text,Type\nONLY,one,NORMAL\n");
    EXPECT_EQ(MessageReader::GetString("ONLY"), "one");
    EXPECT_FALSE(MessageReader::HasKey("STRING_Minister"));
}

TEST_F(MessageReaderTest, MalformedTablesFailNamingTheRowAndKeepTheTable) {
    const std::string header = "Key,Text,Type\n";
    struct BadCase {
        std::string mRows;
        std::string mExpected;
    };
    const std::vector<BadCase> cases = {
        {"AA,aa,NORMAL\nBB,bb,NORMAL\nAA,cc,PHASE\n",
         "Failed to load csv/InGameStringResources.csv line 4: the key AA occurs twice (first on line 2)"},
        {"AA,aa\n", "Failed to load csv/InGameStringResources.csv line 2: the row has 2 cells, 3 are needed"},
        {"AA,5,NORMAL\n",
         "Failed to load csv/InGameStringResources.csv line 2: column text: expected a text, "
         "found a whole number "
         "(5); put the cell in quotes to keep it as text"},
        {"AA,aa,X\n",
         "Failed to load csv/InGameStringResources.csv line 2: column type: expected a text, found a single "
         "character (X); put the cell in quotes to keep it as text"},
        {"true,aa,NORMAL\n", "Failed to load csv/InGameStringResources.csv line 2: column key: expected a "
                             "text, found a truth value "
                             "(true); put the cell in quotes to keep it as text"},
        {"A,aa,NORMAL\n",
         "Failed to load csv/InGameStringResources.csv line 2: column key: expected a text, found a single "
         "character (A); put the cell in quotes to keep it as text"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.mRows);
        EXPECT_EQ(FailureOf([&] { MessageReader::InitStringResources(header + c.mRows); }), c.mExpected);
        // SetUp's table must survive each failure, so a load may replace it only after the last
        // row has passed. In the first case two good rows come before the bad one.
        EXPECT_TRUE(MessageReader::HasKey("STRING_Minister"));
    }
}

} // namespace
} // namespace GameplayEngine
