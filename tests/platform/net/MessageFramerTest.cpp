/*
 * Exercises the framer in both directions: cutting a stream of JSON text into messages at
 * semicolons, and framing one message for sending. The table cases feed their reads to a single
 * framer, which must carry an unfinished message, and whether it is inside a string or an escape,
 * from one read to the next. Two tests then push past a 64-byte bound, in one read and over
 * several. The last test checks what the writer escapes or refuses, then passes its output through
 * the reader.
 */
#include "platform/net/MessageFramer.h"

#include <ostream>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::Net::MessageFramer;

struct FramerCase {
    const char* name;
    std::vector<std::string> reads;    // the bytes of each read, in order
    std::vector<std::string> expected; // the messages handed out over all reads
    std::size_t bufferedAfter;         // bytes of an incomplete message left at the end
};

// Test listings name the case, not its bytes.
void PrintTo(const FramerCase& c, std::ostream* out) {
    *out << c.name;
}

class MessageFramerTable : public ::testing::TestWithParam<FramerCase> {};

TEST_P(MessageFramerTable, CutsOnlyAtSeparatorsOutsideStrings) {
    const FramerCase& c = GetParam();
    MessageFramer framer;
    std::vector<std::string> messages;
    for (const std::string& read : c.reads) {
        EXPECT_EQ(framer.Feed(read, messages), MessageFramer::FeedResult::Ok);
    }
    // Feed appends to the vector, so this compares the messages of all reads together, in order.
    EXPECT_EQ(messages, c.expected);
    // The separator before the tail is not counted: after `{"a":1};{"b":` the buffer holds the 5
    // bytes of `{"b":`.
    EXPECT_EQ(framer.BufferedBytes(), c.bufferedAfter);
}

// "é" is the two bytes C3 A9; "€" the three bytes E2 82 AC.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFramerTable,
    ::testing::Values(
        FramerCase{"ThreeMessagesInOneRead",
                   {R"({"a":1};{"b":2};{"c":3};)"},
                   {R"({"a":1})", R"({"b":2})", R"({"c":3})"},
                   0},
        FramerCase{"OneMessageInThreeReads",
                   {R"({"clientA)", R"(ction":{"client)", R"(ActionID":5}};)"},
                   {R"({"clientAction":{"clientActionID":5}})"},
                   0},
        FramerCase{"CompleteMessageAndTheStartOfTheNext",
                   {R"({"a":1};{"b")", R"(:2};)"},
                   {R"({"a":1})", R"({"b":2})"},
                   0},
        FramerCase{"SplitUtf8Character",
                   {"{\"name\":\"Ren\xc3", "\xa9 \xe2\x82", "\xac\"};"},
                   {"{\"name\":\"Ren\xc3\xa9 \xe2\x82\xac\"}"},
                   0},
        FramerCase{"EmptyAndBlankPiecesAreDropped", {";;", ";", "\r\n;", R"({"a":1};;)"}, {R"({"a":1})"}, 0},
        FramerCase{"SeparatorInsideAString",
                   {R"({"chat":"hi; there","x":";"};)"},
                   {R"({"chat":"hi; there","x":";"})"},
                   0},
        FramerCase{"EscapedQuotesInStrings",
                   {R"({"q":"say \"a;b\" now"};{"r":"\\","s":";"};)"},
                   {R"({"q":"say \"a;b\" now"})", R"({"r":"\\","s":";"})"},
                   0},
        FramerCase{"EscapeSplitBetweenReads", {R"({"q":"a\)", R"(";"};)"}, {R"({"q":"a\";"})"}, 0},
        FramerCase{"IncompleteMessageStaysBuffered", {R"({"a":1};{"b":)"}, {R"({"a":1})"}, 5}),
    [](const ::testing::TestParamInfo<FramerCase>& info) { return std::string(info.param.name); });

TEST(MessageFramer, OverLongMessageFailsTheFramer) {
    MessageFramer framer(64);
    std::vector<std::string> messages;
    // A message that completes within the bound is still handed out before the failure.
    const std::string longString = "{\"s\":\"" + std::string(80, 'x');
    // The first message is 8 bytes and passes; the 86 bytes after it hold no separator and exceed
    // the bound of 64.
    EXPECT_EQ(framer.Feed("{\"ok\":1};" + longString, messages), MessageFramer::FeedResult::Overflow);
    EXPECT_EQ(messages, std::vector<std::string>{"{\"ok\":1}"});
    EXPECT_TRUE(framer.HasFailed());
    EXPECT_EQ(framer.BufferedBytes(), 0u);
    // These bytes would close the open string and complete another message, but a failed framer
    // takes no input until Reset.
    EXPECT_EQ(framer.Feed("\"};{\"b\":1};", messages), MessageFramer::FeedResult::Failed);
    EXPECT_EQ(messages.size(), 1u);
    framer.Reset();
    EXPECT_EQ(framer.Feed("{\"b\":1};", messages), MessageFramer::FeedResult::Ok);
    // Reset clears the framer, not the caller's vector, so the new message comes after the earlier
    // one.
    EXPECT_EQ(messages.back(), "{\"b\":1}");
}

TEST(MessageFramer, OverLongMessageSpreadOverReadsFails) {
    MessageFramer framer(64);
    std::vector<std::string> messages;
    // 6 bytes of opening, 56 of filling and 2 of closing make 64; the separator sent later does
    // not count towards the bound.
    const std::string exact = "{\"s\":\"" + std::string(64 - 8, 'y') + "\"}";
    ASSERT_EQ(exact.size(), 64u);
    EXPECT_EQ(framer.Feed(exact.substr(0, 30), messages), MessageFramer::FeedResult::Ok);
    EXPECT_EQ(framer.Feed(exact.substr(30) + ";", messages), MessageFramer::FeedResult::Ok)
        << "exactly at the bound";
    // Without a separator the pieces add up to 20, 40, 60, then 80 bytes, so the bound is passed
    // by the fourth at the latest.
    for (int i = 0; i < 4; ++i) {
        if (framer.Feed(std::string(20, 'z'), messages) != MessageFramer::FeedResult::Ok) {
            break;
        }
    }
    EXPECT_TRUE(framer.HasFailed());
    EXPECT_EQ(messages, std::vector<std::string>{exact});
}

TEST(MessageFramer, WriterEscapesSeparatorsInsideStringsOnly) {
    EXPECT_EQ(MessageFramer::Frame(R"({"chat":"a;b","n":1})").value_or(""), R"({"chat":"a\u003bb","n":1};)");
    // The escaped quote does not end the string, so the semicolon after it is still escaped.
    EXPECT_EQ(MessageFramer::Frame(R"({"q":"\";\\"})").value_or(""), R"({"q":"\"\u003b\\"};)");
    EXPECT_FALSE(MessageFramer::Frame(R"({"a":1};{"b":2})").has_value()) << "two values in one message";
    EXPECT_FALSE(MessageFramer::Frame(R"({"a":"open)").has_value()) << "ends inside a string";

    // What the writer sends, the reader gives back as one message.
    MessageFramer framer;
    std::vector<std::string> messages;
    const std::string sent =
        *MessageFramer::Frame(R"({"name":"x;y;z"})") + *MessageFramer::Frame(R"({"k":";"})");
    framer.Feed(sent, messages);
    // The reader removes the separators but leaves the escapes as sent; undoing them is left to a
    // JSON parser.
    EXPECT_EQ(messages, (std::vector<std::string>{R"({"name":"x\u003by\u003bz"})", R"({"k":"\u003b"})"}));
}

} // namespace
