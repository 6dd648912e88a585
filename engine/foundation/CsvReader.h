#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GameplayEngine {

// Raised by the typed conversions of a cell. It is not a QVException on purpose: the caller knows the
// context (a setting's key, a table's row and column) and turns it into the report the user sees.
class CsvConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cell as the table reader types it. An unquoted cell that reads as a whole number, a number with a
// fraction or the word true/false (any letter case) keeps that number or truth value; an unquoted cell
// of a single other character keeps that character; every other cell, and every quoted cell, is text.
// Values are converted on each read, so a setting can be asked for as an int by one reader and as a
// text by another.
class CsvValue {
public:
    enum class Kind { Text, Integer, Fraction, Boolean, Character };

    CsvValue() = default;
    // Types a cell. `raw` is the cell's text with its quotes already removed.
    static CsvValue FromCell(std::string_view raw, bool quoted);
    static CsvValue Text(std::string text);

    Kind GetKind() const { return mKind; }
    bool IsText() const { return mKind == Kind::Text; }
    bool IsInteger() const { return mKind == Kind::Integer; }
    bool IsFraction() const { return mKind == Kind::Fraction; }
    bool IsBoolean() const { return mKind == Kind::Boolean; }
    bool IsCharacter() const { return mKind == Kind::Character; }
    // True for an empty text cell (an empty column of a row).
    bool IsEmpty() const { return mKind == Kind::Text && mRaw.empty(); }
    bool WasQuoted() const { return mQuoted; }

    std::int64_t AsInteger() const { return mInteger; }
    double AsFraction() const { return mFraction; }
    bool AsBoolean() const { return mBoolean; }
    char32_t AsCharacter() const { return mCharacter; }
    // The cell's text exactly as written in the file (quotes removed).
    const std::string& GetRawText() const { return mRaw; }

    // The value's text: whole numbers in plain decimal form ("007" reads back as "7"), fractions in the
    // shortest plain decimal text that reads back to the same number, truth values as "True"/"False",
    // a character as itself, a text unchanged.
    std::string ToString() const;

    // Typed conversions. Each throws CsvConversionError with a message that says why.
    // Whole numbers must fit in 32 signed bits; fractions round to the nearest whole number with halves
    // to even; truth values give 1 and 0; a character gives its code; a text is parsed as a decimal
    // integer with blanks allowed around it and an optional sign.
    int ToInt32() const;
    // Numbers are true when not 0; a text reads as true or false in any letter case with blanks allowed
    // around it; a character cannot be converted.
    bool ToBool() const;

    // A text-like cell for name columns: a text or a single character, as written. A number or a truth
    // value throws, since no name of the game data reads that way.
    std::string ToName() const;
    // A cell that must be text (keys of the text table, skill IDs): only a text cell passes; a cell the
    // reader typed as a number, truth value or character throws unless it was quoted.
    const std::string& ToStrictText() const;

    bool operator==(const CsvValue& other) const;

private:
    Kind mKind = Kind::Text;
    bool mQuoted = false;
    std::int64_t mInteger = 0;
    double mFraction = 0.0;
    bool mBoolean = false;
    char32_t mCharacter = 0;
    std::string mRaw;
};

// One row of a table, with the line of the file it starts on (1-based) so that errors can name it.
struct CsvRow {
    int mLineNumber = 0;
    std::vector<CsvValue> mCells;

    std::size_t Size() const { return mCells.size(); }
    const CsvValue& operator[](std::size_t index) const { return mCells[index]; }
};

// The table reader: comma-separated rows, cells optionally quoted with '"' (a doubled quote inside a
// quoted cell stands for one quote; a quoted cell may hold commas and line breaks). Lines end with LF or
// CRLF; a final line break does not start an empty row, but a blank line inside the text is a row with
// one empty cell. A UTF-8 byte order mark at the start is skipped.
class CsvReader {
public:
    // Malformed quoting (an unterminated quoted cell, text after a closing quote) raises a QVException
    // naming the source and the line.
    static std::vector<CsvRow> ReadRows(std::string_view text, std::string_view sourceName);

    // "<source> line <n>": the place of a row in error texts.
    static std::string RowLocation(std::string_view sourceName, const CsvRow& row);

    // Raises a QVException "Failed to load <source> line <n>: <what>".
    [[noreturn]] static void FailRow(std::string_view sourceName, const CsvRow& row, std::string_view what);

    // Fails the load unless the row has at least `count` cells.
    static void RequireCells(std::string_view sourceName, const CsvRow& row, std::size_t count);

    // Typed cell reads for table loaders: a conversion failure fails the load naming the row and column.
    static int GetInt(std::string_view sourceName, const CsvRow& row, std::size_t column,
                      std::string_view columnName);
    static std::string GetName(std::string_view sourceName, const CsvRow& row, std::size_t column,
                               std::string_view columnName);
    static std::string GetStrictText(std::string_view sourceName, const CsvRow& row, std::size_t column,
                                     std::string_view columnName);
};

// Holds the current generation of a process-wide table. Tables are built whole and then published, so a
// reader never sees a half-built table; the generations they replace are kept until the process ends,
// because records of the old generation may still be pointed at (a card record keeps its skill records,
// a card keeps its record) on other threads.
template <typename Table>
class StaticTableSlot {
public:
    StaticTableSlot() {
        auto empty = std::make_unique<const Table>();
        mCurrent.store(empty.get(), std::memory_order_release);
        mGenerations.push_back(std::move(empty));
    }

    const Table& Get() const { return *mCurrent.load(std::memory_order_acquire); }

    void Publish(std::unique_ptr<const Table> table) {
        std::lock_guard<std::mutex> lock(mPublishLock);
        mCurrent.store(table.get(), std::memory_order_release);
        mGenerations.push_back(std::move(table));
    }

private:
    std::atomic<const Table*> mCurrent{nullptr};
    std::mutex mPublishLock;
    std::vector<std::unique_ptr<const Table>> mGenerations;
};

} // namespace GameplayEngine
