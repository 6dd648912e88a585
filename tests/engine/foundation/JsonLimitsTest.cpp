/*
 * Checks the nesting limit for JSON at its two entrances, and how errors are tied to a line of the
 * text. Raw text is scanned for depth before the parser sees it, while a value already built in
 * memory is measured without recursion. The limit is read from the extra settings, which are
 * shared between tests, so the fixture clears them after each one. The last test maps a JSON
 * pointer back to the line where its value starts.
 */
#include "engine/foundation/JsonLimits.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "tests/support/FailureText.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FailureText;

// Wraps the inner text in depth arrays: Nested(3) is [[[1]]], which counts as depth 3.
std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

class JsonLimitsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Settings and the exception state live outside the fixture, so a limit of 3 left behind
        // here would make later tests refuse texts that they expect to be read.
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }
};

TEST_F(JsonLimitsTest, TheScanCountsOpenContainersOutsideStringsAndNamesTheLine) {
    struct Case {
        const char* mName;
        std::string mText;
        int mLimit;
        std::optional<size_t> mLine;
    };
    const Case cases[] = {
        {"scalar", "7", 0, std::nullopt},
        {"at the limit", Nested(3), 3, std::nullopt},
        {"one beyond", Nested(4), 3, 1},
        {"brackets in strings", "[\"[[[[\\\"[[[\", {\"{{{{\": 1}]", 2, std::nullopt},
        {"line of the crossing", "{\n\"a\": [\n[\n[1]]]}", 3, 4},
        {"stray closers make no room", "]]]]" + Nested(3), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(JsonLimits::LineBeyondDepth(c.mText, c.mLimit), c.mLine);
    }
}

TEST_F(JsonLimitsTest, ADeepTextIsRefusedBeforeItIsParsedWithItsSourceAndLine) {
    const std::string deep = "{\"Type\": \"Call\",\n\"Content\": " + Nested(5000) + "}";
    const std::string text = FailureText([&] { JsonLimits::Parse(deep, "CommandList.json"); });
    EXPECT_NE(text.find("CommandList.json:2: the JSON is nested deeper than 64 levels"), std::string::npos)
        << text;
    // Exactly at the default limit the text is read.
    EXPECT_EQ(JsonLimits::Parse(Nested(64), "x"), ordered_json::parse(Nested(64)));
}

TEST_F(JsonLimitsTest, TheLimitIsASettingAndANonsenseValueKeepsTheDefault) {
    SettingsReader::AddExtraSettings("JSON_MAX_DEPTH,3\n");
    EXPECT_EQ(JsonLimits::MaxDepth(), 3);
    EXPECT_THROW(JsonLimits::Parse(Nested(4), "x"), QVException);
    // Removes the limit of 3 first, so that the result below can come only from the value 0 being
    // ignored.
    SettingsReader::CleanExtraSettings();
    SettingsReader::AddExtraSettings("JSON_MAX_DEPTH,0\n");
    EXPECT_EQ(JsonLimits::MaxDepth(), JsonLimits::DEFAULT_MAX_DEPTH);
}

TEST_F(JsonLimitsTest, ABrokenTextNamesItsLine) {
    const std::string text = FailureText([] { JsonLimits::Parse("{\n\"a\": 1,\n\"b\": }", "set-up.txt"); });
    EXPECT_NE(text.find("set-up.txt:3: not valid JSON"), std::string::npos) << text;
}

TEST_F(JsonLimitsTest, ABuiltValueIsJudgedWithoutRecursion) {
    // Built by hand, deeper than any recursive walk could go on a thread's stack.
    ordered_json deep = 1;
    for (int i = 0; i < 200000; ++i) {
        ordered_json wrapper = ordered_json::array();
        // Moving keeps each turn cheap; a copy would walk the whole nested value again, and
        // recursively.
        wrapper.push_back(std::move(deep));
        deep = std::move(wrapper);
    }
    EXPECT_FALSE(JsonLimits::IsWithinDepth(deep, 64));
    const std::string text = FailureText([&] { JsonLimits::RequireWithinDepth(deep, "the envelope"); });
    EXPECT_NE(text.find("the envelope: the JSON is nested deeper than 64 levels"), std::string::npos) << text;
    EXPECT_TRUE(JsonLimits::IsWithinDepth(ordered_json::parse(Nested(64)), 64));
    // Only containers count: the number 2 adds no level to the two objects, while the empty array
    // in the next check is a third level.
    EXPECT_TRUE(JsonLimits::IsWithinDepth(ordered_json::parse("{\"a\": {\"b\": 2}}"), 2));
    EXPECT_FALSE(JsonLimits::IsWithinDepth(ordered_json::parse("{\"a\": {\"b\": []}}"), 2));
    // nlohmann takes a deep value apart without recursion; the value goes out of scope here.
}

TEST_F(JsonLimitsTest, APointerNamesTheLineWhereItsValueStarts) {
    const std::string text = "{\n"
                             "  \"Content\": {\n"
                             "    \"PlayerList\": [\n"
                             "      {\"playerID\": \"100\",\n"
                             "       \"startHP\": 20},\n"
                             "      {\"playerID\": \"a/b\",\n"
                             "       \"note\": \"} ] {\",\n"
                             "       \"startHP\": 2147483647}\n"
                             "    ]\n"
                             "  }\n"
                             "}\n";
    EXPECT_EQ(JsonLimits::LineOfPointer(text, "/Content/PlayerList/0/startHP"), 5u);
    // The brackets inside the "note" string must not count as structure, or the scan would lose
    // its place before this value.
    EXPECT_EQ(JsonLimits::LineOfPointer(text, "/Content/PlayerList/1/startHP"), 8u);
    // The line of an array element is the one with its opening brace, not that of the array.
    EXPECT_EQ(JsonLimits::LineOfPointer(text, "/Content/PlayerList/1"), 6u);
    EXPECT_EQ(JsonLimits::LineOfPointer(text, "/Content/PlayerList"), 3u);
    // A pointer the text does not reach names the deepest value on its way.
    EXPECT_EQ(JsonLimits::LineOfPointer(text, "/Content/PlayerList/1/CardDeckInfo"), 6u);
}

} // namespace
