/*
 * Checks text building through tables that pair a format and its arguments with the exact expected
 * text. Numbers follow .NET style format specs, including rounding, grouping and custom patterns.
 * Broken placeholders must stay in the output as written and be logged, whereas GetSubstring
 * reports a bad range by throwing. Join and the equality tests use the same argument type as
 * Format, so they share its rules for default texts and number kinds.
 */
#include "engine/foundation/QVString.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/foundation/FoundationLogCapture.h"

namespace GameplayEngine {
namespace {

// One table row. The name only appears in failure output, and the arguments are addressed by their
// position in the list.
struct FormatCase {
    const char* mName;
    std::string mFormat;
    QVArgList mArgs;
    std::string mExpected;
};

void RunFormatCases(const std::vector<FormatCase>& cases) {
    // EXPECT lets the remaining rows run after a failure, and the trace tells which row it was.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + ": " + c.mFormat);
        EXPECT_EQ(QVString::Format(c.mFormat, c.mArgs), c.mExpected);
    }
}

TEST(QVStringTest, FormatPlaceholdersAndDefaultTexts) {
    // A typed variable is needed because a bare nullptr has its own type and would not test the
    // text argument.
    const char* nullText = nullptr;
    // In "{{{0}}}" the outer pairs become single braces around the 7. A positive width pads on the
    // left and a negative one on the right: 42 in width 5 gets three spaces. Padding comes after
    // formatting, and the three-byte character counts as one, so width 3 adds two spaces.
    RunFormatCases({
        {"in order", "{0} of {1}", {3, 5}, "3 of 5"},
        {"reordered and repeated", "{1}{0}{1}", {"a", "b"}, "bab"},
        {"no placeholder", "plain text", {1}, "plain text"},
        {"escaped braces", "{{{0}}}", {7}, "{7}"},
        {"spaces around index", "[{ 0 }]", {7}, "[7]"},
        {"booleans", "{0}/{1}", {true, false}, "True/False"},
        {"format ignored for bool", "{0:0.0}", {true}, "True"},
        {"format ignored for text", "{0:N2}", {"abc"}, "abc"},
        {"char prints itself", "{0}", {'x'}, "x"},
        {"null text prints nothing", "<{0}>", {nullText}, "<>"},
        {"std::string", "{0}", {std::string("s")}, "s"},
        {"string_view", "{0}", {std::string_view("v")}, "v"},
        {"unsigned above int range", "{0}", {std::uint32_t{4294967295u}}, "4294967295"},
        {"int64", "{0}", {std::int64_t{-9007199254740993}}, "-9007199254740993"},
        {"uint64 max", "{0}", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        {"right aligned", "[{0,5}]", {42}, "[   42]"},
        {"left aligned", "[{0,-5}]", {42}, "[42   ]"},
        {"alignment with format", "[{0,6:0.0}]", {1.25}, "[   1.2]"},
        {"alignment counts characters", "[{0,3}]", {"\xE6\x97\xA5"}, "[  \xE6\x97\xA5]"},
    });
}

TEST(QVStringTest, FormatDoublesByDefault) {
    // Without a spec, a double prints the shortest text that reads back as the same value. 1e15
    // and 1.5e-5 switch to an exponent of at least two digits, while 123456789012345 and 0.0001
    // stay in fixed form.
    RunFormatCases({
        {"whole double", "{0}", {1.0}, "1"},
        {"shortest round trip", "{0}", {0.1}, "0.1"},
        {"negative", "{0}", {-2.5}, "-2.5"},
        {"fixed up to 1e15", "{0}", {123456789012345.0}, "123456789012345"},
        {"exponent from 1e15", "{0}", {1e15}, "1E+15"},
        {"small fixed", "{0}", {0.0001}, "0.0001"},
        {"small exponent", "{0}", {1.5e-5}, "1.5E-05"},
        {"float", "{0}", {0.5f}, "0.5"},
        {"zero", "{0}", {0.0}, "0"},
    });
}

// Halves go to the even digit wherever the text rounds; values that only look like halves round by
// their exact binary value.
TEST(QVStringTest, FormatSpecsRoundHalvesToEven) {
    // 2.25 and 0.125 are exact in binary, so they are real ties and go to the even digit. 2.35 is
    // stored slightly above its decimal text and gives 2.4; 1.005 is stored slightly below and
    // gives 1.00.
    RunFormatCases({
        {"one decimal, exact half down", "{0:0.0}", {2.25}, "2.2"},
        {"one decimal, exact half up", "{0:0.0}", {0.75}, "0.8"},
        {"one decimal, above half", "{0:0.0}", {2.35}, "2.4"},
        {"whole, half to even down", "{0:0}", {2.5}, "2"},
        {"whole, half to even up", "{0:0}", {3.5}, "4"},
        {"whole, negative half", "{0:0}", {-2.5}, "-2"},
        {"two decimals", "{0:0.00}", {0.125}, "0.12"},
        {"F2 of a value just below half", "{0:F2}", {1.005}, "1.00"},
        {"F0 half", "{0:F0}", {0.5}, "0"},
        {"N1 half", "{0:N1}", {1234.25}, "1,234.2"},
    });
}

TEST(QVStringTest, FormatStandardNumericSpecs) {
    // X takes its width from the argument type, so -1 gives 8 digits as an int and 16 as an int64.
    // P multiplies by 100 before rounding. E writes three exponent digits but G two, and G3 turns
    // to an exponent for 1234.5 because its four whole digits exceed the precision. D applies to
    // whole numbers only, so 1.5 prints in its default form.
    RunFormatCases({
        {"F default precision", "{0:F}", {3.14159}, "3.14"},
        {"F of an int", "{0:F2}", {5}, "5.00"},
        {"N groups", "{0:N0}", {1234567}, "1,234,567"},
        {"N negative", "{0:N2}", {-1234.5}, "-1,234.50"},
        {"D pads", "{0:D3}", {7}, "007"},
        {"D negative", "{0:D3}", {-7}, "-007"},
        {"D of int64 min", "{0:D}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"X", "{0:X}", {255}, "FF"},
        {"x with width", "{0:x8}", {255}, "000000ff"},
        {"X of negative int is 32-bit", "{0:X}", {-1}, "FFFFFFFF"},
        {"X of negative int64 is 64-bit", "{0:X}", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"P", "{0:P1}", {0.256}, "25.6 %"},
        {"P of int", "{0:P0}", {3}, "300 %"},
        {"E", "{0:E2}", {1234.5}, "1.23E+003"},
        {"e negative exponent", "{0:e1}", {0.00012}, "1.2e-004"},
        {"G with precision, exponent", "{0:G3}", {1234.5}, "1.23E+03"},
        {"G with precision, fixed", "{0:G3}", {0.0001234}, "0.000123"},
        {"G of int", "{0:G}", {42}, "42"},
        {"R", "{0:R}", {0.1}, "0.1"},
        {"D of a double falls back", "{0:D2}", {1.5}, "1.5"},
    });
}

TEST(QVStringTest, FormatCustomNumericPatterns) {
    // Digits fill the placeholders from the right, and surplus ones go to the first: 12345 in
    // "0-0" gives 1234-5. A comma after the last digit place divides by 1000, so 1234567 becomes
    // 1234.567 and rounds to 1235. Semicolons separate the positive, negative and zero sections;
    // the negative section supplies its own marking, so -5 prints as (5) without a minus. The sign
    // is decided after rounding, which turns -0.04 into 0.0.
    RunFormatCases({
        {"int with decimals", "{0:0.0}", {5}, "5.0"},
        {"grouping", "{0:#,##0}", {1234}, "1,234"},
        {"grouping small", "{0:#,##0}", {12}, "12"},
        {"optional digits drop zero integer", "{0:#.##}", {0.5}, ".5"},
        {"optional decimals drop point", "{0:0.##}", {1.0}, "1"},
        {"optional decimals keep some", "{0:0.0#}", {1.234}, "1.23"},
        {"leading zeros", "{0:000}", {7}, "007"},
        {"literal between digits", "{0:00-00}", {1234}, "12-34"},
        {"extra digits go first", "{0:0-0}", {12345}, "1234-5"},
        {"percent", "{0:0%}", {0.5}, "50%"},
        {"percent of int", "{0:0%}", {2}, "200%"},
        {"scaling comma", "{0:0,}", {1234567}, "1235"},
        {"quoted literal", "{0:0' pts'}", {3}, "3 pts"},
        {"escaped literal", "{0:0\\#}", {3}, "3#"},
        {"negative section", "{0:0;(0)}", {-5}, "(5)"},
        {"positive section", "{0:0;(0)}", {5}, "5"},
        {"zero section", "{0:0;(0);zero}", {0}, "zero"},
        {"negative value", "{0:0.0}", {-1.25}, "-1.2"},
        {"negative rounding to zero has no sign", "{0:0.0}", {-0.04}, "0.0"},
        {"download size", "{0:0.0} MB", {0.297 * 3}, "0.9 MB"},
    });
}

TEST(QVStringTest, FormatNeverThrowsOnMissingArgumentsOrBadPlaceholders) {
    FoundationTest::LogCapture log;
    struct Case {
        const char* mName;
        std::string mFormat;
        QVArgList mArgs;
        std::string mExpected;
    };
    // A bad placeholder must not spoil the good ones in the same text: "{x} {0}" keeps {x} and
    // still fills in the 1.
    const std::vector<Case> cases = {
        {"more placeholders than arguments", "{0} and {2}", {"a", "b"}, "a and {2}"},
        {"no arguments at all", "Hello {0}, you have {1:0.0} HP", {}, "Hello {0}, you have {1:0.0} HP"},
        {"not an index", "{x} {0}", {1}, "{x} 1"},
        {"unclosed", "tail {0", {1}, "tail {0"},
        {"lone closing brace", "a } {0}", {1}, "a } 1"},
        {"bad alignment", "{0,x}", {1}, "{0,x}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Clearing first ensures that the error found below belongs to this row and not to an
        // earlier one.
        log.Clear();
        std::string out;
        EXPECT_NO_THROW(out = QVString::Format(c.mFormat, c.mArgs));
        EXPECT_EQ(out, c.mExpected);
        // The message must contain the whole format text, so that the faulty string can be found
        // from the log.
        EXPECT_TRUE(log.Has({"[ERROR]", "QVString.Format", c.mFormat})) << "no assertion logged";
    }
}

TEST(QVStringTest, WellFormedTextLogsNothing) {
    FoundationTest::LogCapture log;
    // Doubled braces are escapes, not errors, so they must print as {} and leave the log quiet.
    EXPECT_EQ(QVString::Format("{0}{{}}", {1}), "1{}");
    EXPECT_FALSE(log.Has({"QVString.Format"}));
}

TEST(QVStringTest, GetSubstringTakesTheFirstCharacters) {
    // The third argument acts as a number of characters, capped at the text length, and not as an
    // end position: "hello" with 1 and 3 gives "ell", where an end position would give "el".
    struct Case {
        std::string mText;
        int mStart;
        int mEnd;
        std::string mExpected;
    };
    // Shorter than the 200 asked for, so the cap applies and the text comes back whole.
    const std::string fifty(50, 'm');
    const std::vector<Case> cases = {
        {fifty, 0, 200, fifty},
        {"hello", 0, 2, "he"},
        {"hello", 1, 3, "ell"},
        {"hello", 0, 0, ""},
        {"", 0, 200, ""},
        // Multi-byte characters are never split.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 0, 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText + " " + std::to_string(c.mStart) + " " + std::to_string(c.mEnd));
        EXPECT_EQ(QVString::GetSubstring(c.mText, c.mStart, c.mEnd), c.mExpected);
    }
}

TEST(QVStringTest, GetSubstringOutOfRangeThrowsRangeError) {
    // The start must leave min(end, length) characters.
    EXPECT_THROW(QVString::GetSubstring("hello", 3, 4), std::out_of_range);
    // The cap turns 200 into 5, but only four characters remain after index 1. The cap ignores the
    // start, so a large end works only from index 0.
    EXPECT_THROW(QVString::GetSubstring("hello", 1, 200), std::out_of_range);
    EXPECT_THROW(QVString::GetSubstring("hello", -1, 2), std::out_of_range);
    EXPECT_THROW(QVString::GetSubstring("hello", 0, -1), std::out_of_range);
}

TEST(QVStringTest, JoinUsesDefaultTexts) {
    // Mixed arguments print as they would in a plain placeholder, hence True with a capital
    // letter. The separator goes between items only, so an empty list gives an empty text.
    EXPECT_EQ(QVString::Join(QVArgList{true, 1, 2.5, "a"}, ", "), "True, 1, 2.5, a");
    EXPECT_EQ(QVString::Join(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(QVString::Join(std::vector<std::string>{"x", "y"}, "-"), "x-y");
}

TEST(QVStringTest, ArgEqualityComparesWholeNumbersByValue) {
    // Signedness and width do not matter as long as the whole number is the same.
    EXPECT_EQ(QVArg(1), QVArg(std::uint64_t{1}));
    // Converted to unsigned 64-bit, -1 has the same bits as the maximum, so comparing raw bits
    // would wrongly call them equal.
    EXPECT_FALSE(QVArg(-1) == QVArg(std::numeric_limits<std::uint64_t>::max()));
    // The kind of value counts too: a whole number equals neither a double nor a bool, even where
    // C++ itself would convert them.
    EXPECT_FALSE(QVArg(1) == QVArg(1.0));
    EXPECT_FALSE(QVArg(true) == QVArg(1));
    EXPECT_EQ(QVArg("a"), QVArg(std::string("a")));
}

} // namespace
} // namespace GameplayEngine
