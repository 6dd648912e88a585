/*
 * Splits comma-separated text into rows of typed cells and converts those cells on demand.
 * ReadRows walks the text once with a single position and hands each cell to FromCell, which fixes
 * the kind and keeps the raw text beside the parsed value. The conversions later branch on that
 * kind and throw CsvConversionError, since a cell knows nothing of its row. The column getters
 * check the row's width first, then catch that error and pass it to FailRow, which adds the source
 * and line.
 */
#include "engine/foundation/CsvReader.h"

#include "engine/foundation/QVException.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace GameplayEngine {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// An optional sign followed by one or more digits.
bool LooksLikeWholeNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// An optional sign, digits with a decimal point (digits on at least one side) and an optional exponent,
// or digits with an exponent.
bool LooksLikeFraction(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t intDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++intDigits;
    }
    bool hasPoint = false;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        hasPoint = true;
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // Rejects a bare point or sign, so "." is no fraction while "5." and ".5" both are.
    if (intDigits + fracDigits == 0) {
        return false;
    }
    bool hasExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        hasExponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    // The whole text must be used up, and plain digits are refused here: "12" is left to the
    // whole-number kind, while "1e3" counts as a fraction.
    return i == text.size() && (hasPoint || hasExponent);
}

// std::from_chars takes a minus sign but not a plus, so a leading plus is dropped before parsing.
// Callers have already checked the form, which keeps "+-5" from slipping through as -5.
std::string_view WithoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Decodes the text as exactly one UTF-8 code point; false when it is empty, longer, or malformed.
bool DecodeSingleCodePoint(std::string_view text, char32_t& codePoint) {
    if (text.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    // Checking the length before the loop keeps text[i] in bounds and turns away a cell of two or
    // more characters.
    if (text.size() != length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each following byte adds six bits: 0xC3 0xA9 starts as 3, then (3 << 6) | 0x29 gives
        // 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    codePoint = value;
    return true;
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Halves go to the even neighbour, as everywhere the game rounds.
double RoundHalfToEven(double value) {
    // Since floor goes downwards, diff lies between 0 and 1 for negative values too: -2.5 gives
    // lower -3 and diff 0.5, and as -3 is odd the result is -2. Likewise 2.5 gives 2 and 3.5 gives
    // 4.
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5) {
        return lower;
    }
    if (diff > 0.5) {
        return lower + 1.0;
    }
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::string KindName(CsvValue::Kind kind) {
    switch (kind) {
    case CsvValue::Kind::Integer:
        return "a whole number";
    case CsvValue::Kind::Fraction:
        return "a number with a fraction";
    case CsvValue::Kind::Boolean:
        return "a truth value";
    case CsvValue::Kind::Character:
        return "a single character";
    case CsvValue::Kind::Text:
        break;
    }
    return "a text";
}

} // namespace

// Tries the kinds in order and the first match wins. The order matters: "7" is also a single
// character, so the number tests must come before the character test. Blanks are not trimmed here,
// so an unquoted " 7" stays text, though ToInt32 still reads it as 7.
CsvValue CsvValue::FromCell(std::string_view raw, bool quoted) {
    CsvValue value;
    value.mRaw = std::string(raw);
    value.mQuoted = quoted;
    if (quoted || raw.empty()) {
        return value;
    }
    if (LooksLikeWholeNumber(raw)) {
        std::int64_t parsed = 0;
        const std::string_view digits = WithoutPlus(raw);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (result.ec == std::errc() && result.ptr == digits.data() + digits.size()) {
            value.mKind = Kind::Integer;
            value.mInteger = parsed;
        }
        // A whole number beyond 64 bits stays text: no number kind could hold it exactly.
        return value;
    }
    if (LooksLikeFraction(raw)) {
        double parsed = 0.0;
        const std::string_view digits = WithoutPlus(raw);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        // An exponent too large for a double, as in "1e999", fails this test and the cell stays
        // text.
        if (result.ec == std::errc() && result.ptr == digits.data() + digits.size() &&
            std::isfinite(parsed)) {
            value.mKind = Kind::Fraction;
            value.mFraction = parsed;
        }
        return value;
    }
    if (EqualsIgnoreCase(raw, "true") || EqualsIgnoreCase(raw, "false")) {
        value.mKind = Kind::Boolean;
        value.mBoolean = EqualsIgnoreCase(raw, "true");
        return value;
    }
    char32_t codePoint = 0;
    if (DecodeSingleCodePoint(raw, codePoint)) {
        value.mKind = Kind::Character;
        value.mCharacter = codePoint;
    }
    return value;
}

CsvValue CsvValue::Text(std::string text) {
    CsvValue value;
    value.mRaw = std::move(text);
    return value;
}

std::string CsvValue::ToString() const {
    switch (mKind) {
    case Kind::Integer:
        return std::to_string(mInteger);
    case Kind::Fraction: {
        // Fixed notation writes out every place: the largest double needs 309 digits and the
        // smallest ones well over 300 decimals, which 512 characters can hold.
        char buffer[512];
        const auto result =
            std::to_chars(buffer, buffer + sizeof(buffer), mFraction, std::chars_format::fixed);
        if (result.ec == std::errc()) {
            return std::string(buffer, result.ptr);
        }
        return mRaw;
    }
    case Kind::Boolean:
        return mBoolean ? "True" : "False";
    case Kind::Character:
        return EncodeUtf8(mCharacter);
    case Kind::Text:
        break;
    }
    return mRaw;
}

// Branches on the stored kind, so the same characters can behave differently when quoted: an
// unquoted 2.5 rounds to 2, while a quoted "2.5" is text and throws, because only whole numbers
// are parsed from text.
int CsvValue::ToInt32() const {
    constexpr auto kMin = static_cast<double>(std::numeric_limits<int>::min());
    constexpr auto kMax = static_cast<double>(std::numeric_limits<int>::max());
    switch (mKind) {
    case Kind::Integer:
        if (mInteger < std::numeric_limits<int>::min() || mInteger > std::numeric_limits<int>::max()) {
            throw CsvConversionError("the whole number " + std::to_string(mInteger) +
                                     " does not fit in 32 bits");
        }
        return static_cast<int>(mInteger);
    case Kind::Fraction: {
        const double rounded = RoundHalfToEven(mFraction);
        // The range is tested after rounding and before the cast, since casting an out-of-range
        // double to int is undefined. 2147483647.4 rounds down and passes; 2147483647.5 rounds to
        // 2147483648 and throws.
        if (rounded < kMin || rounded > kMax) {
            throw CsvConversionError("the number " + ToString() + " does not fit in 32 bits");
        }
        return static_cast<int>(rounded);
    }
    case Kind::Boolean:
        return mBoolean ? 1 : 0;
    case Kind::Character:
        return static_cast<int>(mCharacter);
    case Kind::Text:
        break;
    }
    const std::string_view trimmed = TrimBlanks(mRaw);
    // Checking the form first separates the two errors: "abc" is not a whole number, while a
    // quoted "3000000000" has the right form but overflows int in from_chars.
    if (!LooksLikeWholeNumber(trimmed)) {
        throw CsvConversionError("the text \"" + mRaw + "\" is not a whole number");
    }
    int parsed = 0;
    const std::string_view digits = WithoutPlus(trimmed);
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        throw CsvConversionError("the text \"" + mRaw + "\" does not fit in 32 bits");
    }
    return parsed;
}

// The digits 1 and 0 count as truth values only in an unquoted cell; a quoted "1" is text and ends
// in the last throw.
bool CsvValue::ToBool() const {
    switch (mKind) {
    case Kind::Integer:
        return mInteger != 0;
    case Kind::Fraction:
        return mFraction != 0.0;
    case Kind::Boolean:
        return mBoolean;
    case Kind::Character:
        throw CsvConversionError("the single character '" + ToString() + "' cannot be read as True or False");
    case Kind::Text:
        break;
    }
    const std::string_view trimmed = TrimBlanks(mRaw);
    if (EqualsIgnoreCase(trimmed, "true")) {
        return true;
    }
    if (EqualsIgnoreCase(trimmed, "false")) {
        return false;
    }
    throw CsvConversionError("the text \"" + mRaw + "\" is neither True nor False");
}

std::string CsvValue::ToName() const {
    if (mKind == Kind::Text || mKind == Kind::Character) {
        return mRaw;
    }
    throw CsvConversionError("expected a name, found " + KindName(mKind) + " (" + mRaw + ")");
}

// The reference points into this cell, so it must not outlive it. Unlike in ToName, a lone
// unquoted letter is refused.
const std::string& CsvValue::ToStrictText() const {
    if (mKind != Kind::Text) {
        throw CsvConversionError("expected a text, found " + KindName(mKind) + " (" + mRaw +
                                 "); put the cell in quotes to keep it as text");
    }
    return mRaw;
}

// Compares the writing, not the value: unquoted 7 and 007 hold the same integer yet are unequal.
// The parsed fields need no check, as FromCell derives them from the raw text and the quoted flag.
bool CsvValue::operator==(const CsvValue& other) const {
    return mKind == other.mKind && mRaw == other.mRaw && mQuoted == other.mQuoted;
}

// The outer loop runs once per row and the inner one once per cell; a cell ends at a comma, a line
// end or the end of the text. Empty input gives no rows. Rows may differ in width, which
// RequireCells is there to catch.
std::vector<CsvRow> CsvReader::ReadRows(std::string_view text, std::string_view sourceName) {
    std::vector<CsvRow> rows;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    int line = 1;
    while (pos < text.size()) {
        CsvRow row;
        // Taken before the cells are read, because line breaks inside quoted cells advance the
        // counter.
        row.mLineNumber = line;
        bool rowDone = false;
        while (!rowDone) {
            // One cell.
            if (pos < text.size() && text[pos] == '"') {
                // Quotes have meaning only when one is the first character of a cell; in an
                // unquoted cell they are kept as they are. The opening line is remembered because
                // the counter may have moved on by the time a missing close is noticed.
                const int startLine = line;
                ++pos;
                std::string cell;
                bool closed = false;
                while (pos < text.size()) {
                    const char c = text[pos];
                    if (c == '"') {
                        // A doubled quote is tested before the close, so a""b inside quotes yields
                        // a"b and the cell goes on.
                        if (pos + 1 < text.size() && text[pos + 1] == '"') {
                            cell += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        closed = true;
                        break;
                    }
                    if (c == '\n') {
                        ++line;
                    }
                    cell += c;
                    ++pos;
                }
                if (!closed) {
                    throw QVException("Failed to load " + std::string(sourceName) + " line " +
                                      std::to_string(startLine) + ": a quoted cell is not closed");
                }
                if (pos < text.size() && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') {
                    throw QVException("Failed to load " + std::string(sourceName) + " line " +
                                      std::to_string(line) + ": text after the closing quote of a cell");
                }
                row.mCells.push_back(CsvValue::FromCell(cell, true));
            } else {
                const std::size_t start = pos;
                while (pos < text.size() && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') {
                    ++pos;
                }
                row.mCells.push_back(CsvValue::FromCell(text.substr(start, pos - start), false));
            }
            // What ends the cell.
            if (pos >= text.size()) {
                rowDone = true;
            } else if (text[pos] == ',') {
                // Moves on without ending the row, so a comma at the very end of the text still
                // yields one more, empty cell: "a," gives two.
                ++pos;
            } else {
                // CRLF is stepped over as one break, so the line is counted once; a lone CR ends a
                // row too.
                if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
                    ++pos;
                }
                ++pos;
                ++line;
                rowDone = true;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CsvReader::RowLocation(std::string_view sourceName, const CsvRow& row) {
    return std::string(sourceName) + " line " + std::to_string(row.mLineNumber);
}

void CsvReader::FailRow(std::string_view sourceName, const CsvRow& row, std::string_view what) {
    throw QVException("Failed to load " + RowLocation(sourceName, row) + ": " + std::string(what));
}

void CsvReader::RequireCells(std::string_view sourceName, const CsvRow& row, std::size_t count) {
    if (row.Size() < count) {
        FailRow(sourceName, row,
                "the row has " + std::to_string(row.Size()) + " cells, " + std::to_string(count) +
                    " are needed");
    }
}

// The column is zero-based, so column 2 needs three cells. That check must come before the read,
// as the row's index operator has no bounds check. FailRow never returns, so no value is needed
// after the catch.
int CsvReader::GetInt(std::string_view sourceName, const CsvRow& row, std::size_t column,
                      std::string_view columnName) {
    RequireCells(sourceName, row, column + 1);
    try {
        return row[column].ToInt32();
    } catch (const CsvConversionError& error) {
        FailRow(sourceName, row, "column " + std::string(columnName) + ": " + error.what());
    }
}

std::string CsvReader::GetName(std::string_view sourceName, const CsvRow& row, std::size_t column,
                               std::string_view columnName) {
    RequireCells(sourceName, row, column + 1);
    try {
        return row[column].ToName();
    } catch (const CsvConversionError& error) {
        FailRow(sourceName, row, "column " + std::string(columnName) + ": " + error.what());
    }
}

// Returns a copy, so the text may outlive the row, unlike the reference ToStrictText gives.
std::string CsvReader::GetStrictText(std::string_view sourceName, const CsvRow& row, std::size_t column,
                                     std::string_view columnName) {
    RequireCells(sourceName, row, column + 1);
    try {
        return row[column].ToStrictText();
    } catch (const CsvConversionError& error) {
        FailRow(sourceName, row, "column " + std::string(columnName) + ": " + error.what());
    }
}

} // namespace GameplayEngine
