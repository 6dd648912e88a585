/*
 * Checks CSV reading from single cells up to whole texts. CsvValue::FromCell picks a kind from a
 * cell's raw text and from whether it was quoted, and the conversion tests then ask the value for
 * an int, a bool, a text or a name. CsvReader::ReadRows splits a text into rows of such values and
 * records their line numbers. A failed conversion of a lone value throws CsvConversionError, while
 * CsvReader::GetInt reports it with source, line and column.
 */
#include "engine/foundation/CsvReader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"

namespace GameplayEngine {
namespace {

using Kind = CsvValue::Kind;

// One cell and its expected typing. ToString gives a normal form while GetRawText keeps the input:
// +5 prints as 5 but stays +5 as raw text.
struct TypingCase {
    const char* mRaw;
    bool mQuoted;
    Kind mKind;
    const char* mText; // ToString()
};

TEST(CsvReaderTest, TypesCellsTheWayTheSettingsAreStored) {
    // Quotes make a cell text whatever it holds, so 007 is the number 7 bare and the text 007
    // quoted. Blanks are not trimmed before typing, which makes " 12" a text. A Character is one
    // code point, not one byte: the three UTF-8 bytes in the list count as one.
    const std::vector<TypingCase> cases = {
        {"12", false, Kind::Integer, "12"},
        {"-7", false, Kind::Integer, "-7"},
        {"+5", false, Kind::Integer, "5"},
        {"007", false, Kind::Integer, "7"},
        {"007", true, Kind::Text, "007"},
        {"2.5", false, Kind::Fraction, "2.5"},
        {"-.5", false, Kind::Fraction, "-0.5"},
        {"3.0", false, Kind::Fraction, "3"},
        {"1e3", false, Kind::Fraction, "1000"},
        {"true", false, Kind::Boolean, "True"},
        {"FALSE", false, Kind::Boolean, "False"},
        {"tRuE", true, Kind::Text, "tRuE"},
        {"X", false, Kind::Character, "X"},
        {"\xE7\x8E\x8B", false, Kind::Character, "\xE7\x8E\x8B"},
        {"X", true, Kind::Text, "X"},
        {"", false, Kind::Text, ""},
        {"", true, Kind::Text, ""},
        {"abc", false, Kind::Text, "abc"},
        {" 12", false, Kind::Text, " 12"},
        {"1.2.3", false, Kind::Text, "1.2.3"},
        {"e5", false, Kind::Text, "e5"},
        {"-", false, Kind::Character, "-"},
        // Beyond 64 bits no number kind holds the value exactly, so it stays as written.
        {"123456789012345678901234", false, Kind::Text, "123456789012345678901234"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string("cell [") + c.mRaw + "] quoted=" + (c.mQuoted ? "yes" : "no"));
        const CsvValue value = CsvValue::FromCell(c.mRaw, c.mQuoted);
        EXPECT_EQ(value.GetKind(), c.mKind);
        EXPECT_EQ(value.ToString(), c.mText);
        EXPECT_EQ(value.GetRawText(), c.mRaw);
    }
}

TEST(CsvReaderTest, IntConversionRoundsHalvesToEvenAndParsesPaddedText) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.6
    // rounds up to 3 as usual. A Character converts to its code, 65 for A. Text is parsed after
    // the blanks around it are dropped.
    const std::vector<std::pair<CsvValue, int>> cases = {
        {CsvValue::FromCell("2.5", false), 2},
        {CsvValue::FromCell("3.5", false), 4},
        {CsvValue::FromCell("-2.5", false), -2},
        {CsvValue::FromCell("2.6", false), 3},
        {CsvValue::FromCell("true", false), 1},
        {CsvValue::FromCell("A", false), 65},
        {CsvValue::FromCell(" -12 ", false), -12},
        {CsvValue::FromCell("+8", true), 8},
        {CsvValue::FromCell("2147483647", false), 2147483647},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.GetRawText());
        EXPECT_EQ(value.ToInt32(), expected);
    }
    // The range is checked after rounding too: 2147483648.5 rounds to 2147483648, one more than an
    // int can hold. A blank inside the digits is refused, unlike one at the ends.
    for (const char* bad : {"3000000000", "abc", "1 2", "", "2147483648.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)CsvValue::FromCell(bad, false).ToInt32(), CsvConversionError);
    }
    // Quoted, the same digits take the text path, which must refuse the overflow as the number
    // path does.
    EXPECT_THROW((void)CsvValue::FromCell("3000000000", true).ToInt32(), CsvConversionError);
}

TEST(CsvReaderTest, BoolConversion) {
    EXPECT_TRUE(CsvValue::FromCell("1", false).ToBool());
    // A fraction is compared with zero directly; rounded to an int first, 0.5 would become 0 and
    // read as false.
    EXPECT_TRUE(CsvValue::FromCell("0.5", false).ToBool());
    EXPECT_FALSE(CsvValue::FromCell("0", false).ToBool());
    EXPECT_TRUE(CsvValue::FromCell(" True ", true).ToBool());
    EXPECT_FALSE(CsvValue::FromCell("false", true).ToBool());
    EXPECT_THROW((void)CsvValue::FromCell("yes", false).ToBool(), CsvConversionError);
    // A single letter is a Character and does not count as short for true.
    EXPECT_THROW((void)CsvValue::FromCell("T", false).ToBool(), CsvConversionError);
}

TEST(CsvReaderTest, StrictTextRefusesTypedCellsUnlessQuoted) {
    EXPECT_EQ(CsvValue::FromCell("Behead", false).ToStrictText(), "Behead");
    EXPECT_EQ(CsvValue::FromCell("5", true).ToStrictText(), "5");
    // Each of these gets a kind other than Text when bare, even the single letter X, which ToName
    // would accept.
    for (const char* typed : {"5", "2.5", "true", "X"}) {
        SCOPED_TRACE(typed);
        EXPECT_THROW((void)CsvValue::FromCell(typed, false).ToStrictText(), CsvConversionError);
    }
    // Names may be single letters (rarity and gender columns); numbers are never names.
    EXPECT_EQ(CsvValue::FromCell("N", false).ToName(), "N");
    EXPECT_THROW((void)CsvValue::FromCell("12", false).ToName(), CsvConversionError);
}

// Reduces the rows to their raw cell texts so that a whole table compares in one step. Quoting and
// line numbers are lost here, so the caller checks them separately.
std::vector<std::vector<std::string>> Texts(const std::vector<CsvRow>& rows) {
    std::vector<std::vector<std::string>> texts;
    for (const CsvRow& row : rows) {
        std::vector<std::string> cells;
        for (const CsvValue& cell : row.mCells) {
            cells.push_back(cell.GetRawText());
        }
        texts.push_back(cells);
    }
    return texts;
}

TEST(CsvReaderTest, SplitsRowsWithQuotesLineBreaksAndLineNumbers) {
    // Packs the splitting rules into one text: a byte order mark that must not end up in the first
    // cell, both kinds of line break, a comma, doubled quotes and a line break inside quotes, a
    // blank line that gives a row with one empty cell, and a trailing comma that adds an empty
    // cell.
    const std::string text = "\xEF\xBB\xBF"
                             "a,b\r\n"
                             "\"x, y\",\"say \"\"hi\"\"\"\n"
                             "\"two\nlines\",z\n"
                             "\n"
                             "last,\n";
    const std::vector<CsvRow> rows = CsvReader::ReadRows(text, "t.csv");
    const std::vector<std::vector<std::string>> expected = {
        {"a", "b"}, {"x, y", "say \"hi\""}, {"two\nlines", "z"}, {""}, {"last", ""}};
    EXPECT_EQ(Texts(rows), expected);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].mLineNumber, 1);
    EXPECT_EQ(rows[1].mLineNumber, 2);
    EXPECT_EQ(rows[2].mLineNumber, 3);
    // The quoted line break moved the following rows down one line.
    EXPECT_EQ(rows[3].mLineNumber, 5);
    EXPECT_EQ(rows[4].mLineNumber, 6);
    // The flag must survive the splitting, because typing and strict text depend on it.
    EXPECT_TRUE(rows[1][0].WasQuoted());
    EXPECT_FALSE(rows[0][0].WasQuoted());
}

TEST(CsvReaderTest, EmptyTextHasNoRowsAndAFinalLineBreakAddsNone) {
    // A final line break ends the last row and does not start another, so "a" with and without it
    // gives one row.
    EXPECT_TRUE(CsvReader::ReadRows("", "t.csv").empty());
    EXPECT_EQ(CsvReader::ReadRows("a\n", "t.csv").size(), 1u);
    EXPECT_EQ(CsvReader::ReadRows("a", "t.csv").size(), 1u);
}

TEST(CsvReaderTest, MalformedQuotingFailsNamingSourceAndLine) {
    using GameDataTest::FailureOf;
    EXPECT_EQ(FailureOf([] { CsvReader::ReadRows("a,b\nc,\"open\nstill open", "x.csv"); }),
              "Failed to load x.csv line 2: a quoted cell is not closed");
    EXPECT_EQ(FailureOf([] { CsvReader::ReadRows("a\n\"q\"tail,b", "x.csv"); }),
              "Failed to load x.csv line 2: text after the closing quote of a cell");
}

TEST(CsvReaderTest, TypedCellReadsNameRowAndColumn) {
    using GameDataTest::FailureOf;
    const std::vector<CsvRow> rows = CsvReader::ReadRows("h\n1,abc\n", "y.csv");
    EXPECT_EQ(CsvReader::GetInt("y.csv", rows[1], 0, "First"), 1);
    const std::string failure = FailureOf([&] { CsvReader::GetInt("y.csv", rows[1], 1, "Second"); });
    // Searching backwards from position 0 makes this a test for the start of the text, so the
    // conversion error's own wording after the column is left open.
    EXPECT_EQ(failure.rfind("Failed to load y.csv line 2: column Second: ", 0), 0u) << failure;
    // Columns count from 0, so index 2 needs three cells and this row has two.
    EXPECT_EQ(FailureOf([&] { CsvReader::GetInt("y.csv", rows[1], 2, "Third"); }),
              "Failed to load y.csv line 2: the row has 2 cells, 3 are needed");
}

} // namespace
} // namespace GameplayEngine
