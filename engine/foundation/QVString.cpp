/*
 * Builds text from templates with numbered placeholders and turns numbers into text. Format hands
 * the template to FormatImpl, which parses each placeholder, lets FormatValue pick plain, standard
 * or custom formatting, and pads the result. Number formats first produce rounded decimal digits
 * with the sign held apart, then add grouping, point, symbols and minus. A faulty placeholder
 * stays in the output and the first problem is logged at the end. The remaining helpers join texts
 * and count or cut UTF-8 text by character rather than by byte.
 */
#include "engine/foundation/QVString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/foundation/QVException.h"

namespace GameplayEngine {

namespace {

// Plain comparisons do not depend on the locale and accept negative char values, which
// std::isdigit does not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The decimal digits of a non-negative number, split at the decimal point. Doubles are rounded to the
// given number of decimals by the C library, which rounds the exact binary value and sends exact halves
// to the even digit.
struct DecimalDigits {
    // Kept apart from the digits so that the minus can still be dropped once rounding has left
    // nothing but zeros.
    bool mNegative = false;
    std::string mInteger; // at least "0"
    std::string mFraction;

    // Judges the rounded digits, not the original value: -0.004 at two decimals is "0" and "00",
    // hence zero. An empty fraction counts as zero too.
    bool IsZero() const {
        return std::all_of(mInteger.begin(), mInteger.end(), [](char c) { return c == '0'; }) &&
               std::all_of(mFraction.begin(), mFraction.end(), [](char c) { return c == '0'; });
    }
};

// The first snprintf call only measures, since a large double can need over 300 digits. The extra
// byte holds the terminator and is cut off again afterwards.
std::string PrintfFixed(double magnitude, int decimals) {
    int size = std::snprintf(nullptr, 0, "%.*f", decimals, magnitude);
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", decimals, magnitude);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// With 0 decimals the C library writes no point, so mFraction stays empty and callers leave the
// point out as well. For example, 2.5 at 0 decimals gives "2".
DecimalDigits DigitsOfDouble(double value, int decimals) {
    DecimalDigits digits;
    digits.mNegative = std::signbit(value);
    std::string text = PrintfFixed(std::fabs(value), decimals);
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        digits.mInteger = text;
    } else {
        digits.mInteger = text.substr(0, point);
        digits.mFraction = text.substr(point + 1);
    }
    return digits;
}

// Integers never pass through a double here, so 64-bit values beyond 2^53 keep every digit. The
// fraction is just the requested number of zeros.
DecimalDigits DigitsOfInteger(const QVArg& value, int decimals) {
    DecimalDigits digits;
    if (value.GetKind() == QVArg::Kind::UInt) {
        digits.mInteger = std::to_string(value.AsUInt64());
    } else {
        std::int64_t v = value.AsInt64();
        digits.mNegative = v < 0;
        // The magnitude of the most negative value does not fit a signed word.
        std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        digits.mInteger = std::to_string(magnitude);
    }
    digits.mFraction.assign(static_cast<std::size_t>(std::max(decimals, 0)), '0');
    return digits;
}

DecimalDigits DigitsOf(const QVArg& value, int decimals) {
    return value.IsDouble() ? DigitsOfDouble(value.AsDouble(), decimals) : DigitsOfInteger(value, decimals);
}

// Expects bare digits without a sign. A comma follows a digit when a multiple of three digits is
// left: in "1234567" that is after the 1 (6 left) and the 4 (3 left), giving "1,234,567".
std::string GroupThousands(const std::string& integer) {
    std::string out;
    std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += integer[i];
        std::size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) {
            out += ',';
        }
    }
    return out;
}

// The sign is always written and does not count towards minDigits: 5 with 2 digits gives "+05",
// -12 with 3 gives "-012". Longer exponents are not cut.
std::string ExponentText(int exponent, int minDigits) {
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) {
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    return (exponent < 0 ? "-" : "+") + digits;
}

// Mantissa digits (no point) and decimal exponent of |value| rounded to the given significant digits.
void ScientificParts(double magnitude, int significant, std::string& mantissa, int& exponent) {
    // The format counts digits after the point, hence significant - 1; significant must be at
    // least 1. For example, 1234.5 with 3 significant digits prints as "1.23e+03", which gives
    // mantissa "123" and exponent 3.
    int size = std::snprintf(nullptr, 0, "%.*e", significant - 1, magnitude);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*e", significant - 1, magnitude);
    text.resize(static_cast<std::size_t>(size));
    std::size_t e = text.find('e');
    mantissa.clear();
    for (std::size_t i = 0; i < e; ++i) {
        // Keeping digits only skips the decimal separator, whatever character the C locale uses
        // for it.
        if (IsDigit(text[i])) {
            mantissa += text[i];
        }
    }
    exponent = std::atoi(text.c_str() + e + 1);
}

// Callers check std::isfinite first; a finite value passed here would come out as an infinity.
std::string NonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

// Fixed notation for a mantissa "d1d2d3..." meaning d1.d2d3... × 10^exponent, trailing zeros dropped.
std::string PlaceDigits(const std::string& mantissa, int exponent) {
    // The exponent says where the point goes in the mantissa "123": exponent 4 pads to "12300",
    // exponent 1 splits into "12.3", and exponent -3 puts two zeros in front for "0.00123".
    std::string integer;
    std::string fraction;
    if (exponent >= 0) {
        std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (mantissa.size() <= intLen) {
            integer = mantissa + std::string(intLen - mantissa.size(), '0');
        } else {
            integer = mantissa.substr(0, intLen);
            fraction = mantissa.substr(intLen);
        }
    } else {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    // Only fraction zeros may go; zeros in the integer part carry the magnitude.
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction.empty() ? integer : integer + "." + fraction;
}

// Scientific notation with trailing mantissa zeros dropped, as the general format writes it.
std::string GeneralScientific(std::string mantissa, int exponent, char e) {
    // The first digit always stays. Mantissa "1200" with exponent 20 and 'E' becomes "1.2E+20".
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    std::string out(1, mantissa[0]);
    if (mantissa.size() > 1) {
        out += "." + mantissa.substr(1);
    }
    return out + e + ExponentText(exponent, 2);
}

// Here precision counts significant digits and must be at least 1; FormatStandard sends a zero
// precision elsewhere.
std::string FormatGeneral(const QVArg& value, int precision, char e) {
    double v = value.AsDouble();
    if (!std::isfinite(v)) {
        return NonFiniteText(v);
    }
    if (v == 0.0) {
        return "0";
    }
    std::string mantissa;
    int exponent = 0;
    ScientificParts(std::fabs(v), precision, mantissa, exponent);
    // The choice uses the exponent after rounding. With precision 3, 999.9 rounds to mantissa
    // "100" and exponent 3, which is no longer below 3, so the result is "1E+03".
    std::string body = (exponent > -5 && exponent < precision) ? PlaceDigits(mantissa, exponent)
                                                               : GeneralScientific(mantissa, exponent, e);
    return (v < 0 ? "-" : "") + body;
}

// Here precision counts digits after the point, so one more significant digit is requested. Unlike
// the general format, trailing zeros stay and the exponent has at least three digits: 1.5 with
// precision 2 and 'E' gives "1.50E+000".
std::string FormatScientific(const QVArg& value, int precision, char e) {
    double v = value.AsDouble();
    if (!std::isfinite(v)) {
        return NonFiniteText(v);
    }
    std::string mantissa;
    int exponent = 0;
    ScientificParts(std::fabs(v), precision + 1, mantissa, exponent);
    if (v == 0.0) {
        exponent = 0;
    }
    std::string out(1, mantissa[0]);
    if (precision > 0) {
        out += "." + mantissa.substr(1);
    }
    return (v < 0 ? "-" : "") + out + e + ExponentText(exponent, 3);
}

// Pads with zeros up to minDigits: 255 with 4 digits in upper case gives "00FF". A minDigits of
// -1, meaning no precision was given, adds nothing.
std::string HexText(const QVArg& value, int minDigits, bool upper) {
    std::uint64_t bits = value.AsUInt64();
    if (value.GetKind() == QVArg::Kind::Int && !value.IsWide()) {
        // A negative 32-bit value prints as its 32-bit two's complement, as its own type would.
        bits &= 0xFFFFFFFFull;
    }
    // 64 bits need at most 16 hex digits, so to_chars has room. It writes no terminator, which is
    // why the string is built up to result.ptr.
    char buffer[17];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), bits, 16);
    std::string out(buffer, result.ptr);
    if (upper) {
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'a' ? c - 32 : c; });
    }
    if (static_cast<int>(out.size()) < minDigits) {
        out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    }
    return out;
}

// Adds the minus last, in front of padding, grouping and symbols. A value whose digits rounded to
// zero loses it: -0.004 with "F2" gives "0.00".
std::string SignedText(const DecimalDigits& digits, const std::string& body) {
    return (digits.mNegative && !digits.IsZero() ? "-" : "") + body;
}

// The standard formats: one letter with an optional precision of up to two digits. Returns false when
// the specifier is not one of them.
bool IsStandardSpec(std::string_view spec) {
    // A lone letter passes because the digit check on an empty range is true. Unknown letters pass
    // as well, so "Q" reaches the default case of FormatStandard and prints plainly instead of
    // being read as a custom pattern.
    if (spec.empty() || spec.size() > 3) {
        return false;
    }
    char c = spec[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        return false;
    }
    return std::all_of(spec.begin() + 1, spec.end(), IsDigit);
}

// Needs a specifier that IsStandardSpec accepted, since it reads the first character unchecked and
// takes the rest as digits.
std::string FormatStandard(const QVArg& value, std::string_view spec) {
    char letter = spec[0];
    char upper = static_cast<char>(letter >= 'a' ? letter - 32 : letter);
    bool hasPrecision = spec.size() > 1;
    // -1 stands for no precision. As a minimum digit count it adds no padding, and the other cases
    // test hasPrecision to choose their own default.
    int precision = hasPrecision ? std::atoi(std::string(spec.substr(1)).c_str()) : -1;
    bool isDouble = value.IsDouble();
    // Must come before the switch, because the digit helpers expect real digits and not the C
    // library's text for NaN or infinity.
    if (isDouble && !std::isfinite(value.AsDouble())) {
        return NonFiniteText(value.AsDouble());
    }
    switch (upper) {
    case 'D': {
        if (isDouble) {
            return value.ToString();
        }
        // The sign is added after padding, so it is not part of the width: -42 with "D5" gives
        // "-00042".
        DecimalDigits digits = DigitsOfInteger(value, 0);
        std::string body = digits.mInteger;
        if (static_cast<int>(body.size()) < precision) {
            body.insert(0, static_cast<std::size_t>(precision) - body.size(), '0');
        }
        return SignedText(digits, body);
    }
    case 'X':
        if (isDouble) {
            return value.ToString();
        }
        return HexText(value, precision, letter == 'X');
    case 'F':
    case 'N': {
        // 'F' and 'N' differ only in grouping: 1234.5 gives "1234.5" with "F1" and "1,234.5" with
        // "N1". Without a precision there are two decimals.
        int decimals = hasPrecision ? precision : 2;
        DecimalDigits digits = DigitsOf(value, decimals);
        std::string body = upper == 'N' ? GroupThousands(digits.mInteger) : digits.mInteger;
        if (!digits.mFraction.empty()) {
            body += "." + digits.mFraction;
        }
        return SignedText(digits, body);
    }
    case 'P': {
        int decimals = hasPrecision ? precision : 2;
        DecimalDigits digits;
        // A double is multiplied before rounding, so 0.125 with "P1" gives "12.5 %". An integer
        // gets two zeros appended instead, which cannot overflow: 3 becomes "300". Zero is left
        // alone, as it would otherwise read "000".
        if (isDouble) {
            digits = DigitsOfDouble(value.AsDouble() * 100.0, decimals);
        } else {
            digits = DigitsOfInteger(value, decimals);
            if (digits.mInteger != "0") {
                digits.mInteger += "00";
            }
        }
        std::string body = GroupThousands(digits.mInteger);
        if (!digits.mFraction.empty()) {
            body += "." + digits.mFraction;
        }
        return SignedText(digits, body) + " %";
    }
    case 'C': {
        int decimals = hasPrecision ? precision : 2;
        DecimalDigits digits = DigitsOf(value, decimals);
        // The two bytes are the UTF-8 form of the generic currency sign, U+00A4. SignedText puts a
        // minus in front of it.
        std::string body = "\xC2\xA4" + GroupThousands(digits.mInteger);
        if (!digits.mFraction.empty()) {
            body += "." + digits.mFraction;
        }
        return SignedText(digits, body);
    }
    case 'E':
        return FormatScientific(value, hasPrecision ? precision : 6, letter);
    case 'G':
        // Without a positive precision the shortest exact text is used, the same as with no
        // specifier.
        if (!hasPrecision || precision == 0) {
            return value.ToString();
        }
        return FormatGeneral(value, precision, letter == 'G' ? 'E' : 'e');
    case 'R':
        return value.ToString();
    default:
        return value.ToString();
    }
}

// One element of a custom numeric pattern.
struct PatternItem {
    enum class Type { Literal, IntDigit, FracDigit, Point } mType;
    char mPlaceholder = 0; // '0' or '#'
    std::string mText;     // for literals
};

// What ParsePattern learns from one section. FormatCustom uses the counts and flags to prepare the
// digits, then walks mItems in order to write them.
struct CustomPattern {
    std::vector<PatternItem> mItems;
    int mIntPlaceholders = 0;
    // Integer placeholders from the first '0' onwards, so a '#' after a '0' counts too: "#0#"
    // gives 2.
    int mMinInt = 0;
    int mMaxFrac = 0;
    // Position of the last '0' after the point: "0.0#0#" gives 3, with mMaxFrac 4.
    int mMinFrac = 0;
    bool mGrouping = false;
    // Each step divides the value by 1000, so the two commas of "0,," show millions.
    int mScaleThousands = 0;
    bool mPercent = false;
};

// Splits at semicolons outside quotes and escapes. Starting with one section means sections[0]
// exists even for an empty specifier. Quotes and backslashes are copied through because
// ParsePattern still has to interpret them.
std::vector<std::string> SplitSections(std::string_view spec) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        char c = spec[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
            sections.back() += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            sections.back() += c;
        } else if (c == '\\' && i + 1 < spec.size()) {
            // The backslash and the character after it are taken together, so an escaped semicolon
            // does not split and an escaped quote does not open a quotation.
            sections.back() += c;
            sections.back() += spec[++i];
        } else if (c == ';') {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// Reads the section once from left to right. For example, "#,##0.0#" gives four integer
// placeholders, mMinInt 1, grouping on, mMinFrac 1 and mMaxFrac 2.
CustomPattern ParsePattern(std::string_view section) {
    CustomPattern pattern;
    bool afterPoint = false;
    bool seenZero = false;
    int intFromFirstZero = 0;
    int fracIndex = 0;
    // Commas directly after the last integer placeholder (or before the point) scale; between
    // placeholders they ask for grouping.
    int pendingCommas = 0;
    auto addLiteral = [&](const std::string& text) {
        if (!pattern.mItems.empty() && pattern.mItems.back().mType == PatternItem::Type::Literal) {
            pattern.mItems.back().mText += text;
        } else {
            pattern.mItems.push_back({PatternItem::Type::Literal, 0, text});
        }
    };
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '0' || c == '#') {
            if (afterPoint) {
                pattern.mItems.push_back({PatternItem::Type::FracDigit, c, {}});
                ++fracIndex;
                pattern.mMaxFrac = fracIndex;
                if (c == '0') {
                    pattern.mMinFrac = fracIndex;
                }
            } else {
                // Commas get their meaning only when the next placeholder arrives: in "#,##0" one
                // follows, so they group. In "0,," none follows and both stay pending as scaling.
                if (pendingCommas > 0 && pattern.mIntPlaceholders > 0) {
                    pattern.mGrouping = true;
                }
                // Commas used for grouping must not be counted as scaling later.
                pendingCommas = 0;
                pattern.mItems.push_back({PatternItem::Type::IntDigit, c, {}});
                ++pattern.mIntPlaceholders;
                if (c == '0') {
                    seenZero = true;
                }
                if (seenZero) {
                    ++intFromFirstZero;
                }
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            pattern.mScaleThousands += pendingCommas;
            pendingCommas = 0;
            pattern.mItems.push_back({PatternItem::Type::Point, 0, {}});
        } else if (c == ',' && !afterPoint) {
            // A comma ahead of the first integer placeholder has no effect and is not written.
            if (pattern.mIntPlaceholders > 0) {
                ++pendingCommas;
            }
        } else if (c == '%') {
            // The percent sign both requests the multiplication by 100 and stays as a literal at
            // its place in the pattern.
            pattern.mPercent = true;
            addLiteral("%");
        } else if (c == '\'' || c == '"') {
            std::size_t end = section.find(c, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            if (end == std::string_view::npos) {
                end = section.size();
            }
            addLiteral(std::string(section.substr(i + 1, end - i - 1)));
            i = end;
        } else if (c == '\\' && i + 1 < section.size()) {
            addLiteral(std::string(1, section[++i]));
        } else {
            addLiteral(std::string(1, c));
        }
    }
    if (!afterPoint) {
        pattern.mScaleThousands += pendingCommas;
    }
    pattern.mMinInt = intFromFirstZero;
    return pattern;
}

// Chooses a section, turns the value into digits that fit its pattern, then fills the pattern item
// by item.
std::string FormatCustom(const QVArg& value, std::string_view spec) {
    if (value.IsDouble() && !std::isfinite(value.AsDouble())) {
        return NonFiniteText(value.AsDouble());
    }
    std::vector<std::string> sections = SplitSections(spec);
    bool negative = value.IsDouble() ? value.AsDouble() < 0
                                     : (value.GetKind() == QVArg::Kind::Int && value.AsInt64() < 0);
    bool zero = value.IsDouble() ? value.AsDouble() == 0.0 : value.AsUInt64() == 0;
    std::string section = sections[0];
    bool ownSign = false;
    // The section is chosen by the value before rounding, and an empty section falls back to the
    // first. With "0.0;(0.0);none", -1.5 gives "(1.5)" and 0 gives "none".
    if (sections.size() >= 3 && zero && !sections[2].empty()) {
        section = sections[2];
    } else if (sections.size() >= 2 && negative && !sections[1].empty()) {
        section = sections[1];
        ownSign = true; // the negative section writes its own sign, if any
    }
    CustomPattern pattern = ParsePattern(section);

    DecimalDigits digits;
    // Integers stay exact as digit strings unless commas ask for a division, which needs a double.
    if (pattern.mScaleThousands == 0 && !value.IsDouble()) {
        digits = DigitsOfInteger(value, pattern.mMaxFrac);
        if (pattern.mPercent && digits.mInteger != "0") {
            digits.mInteger += "00";
        }
    } else {
        double v = value.AsDouble();
        if (pattern.mPercent) {
            v *= 100.0;
        }
        // 1234567 with "0,,.0" is divided twice to 1.234567 and then rounded to one decimal,
        // giving "1.2".
        for (int i = 0; i < pattern.mScaleThousands; ++i) {
            v /= 1000.0;
        }
        digits = DigitsOfDouble(v, pattern.mMaxFrac);
    }
    // Digits were produced for all fraction placeholders; zeros beyond the last '0' placeholder
    // are optional. 1.5 with "0.0##" starts as "500" and is trimmed to "5".
    while (static_cast<int>(digits.mFraction.size()) > pattern.mMinFrac && !digits.mFraction.empty() &&
           digits.mFraction.back() == '0') {
        digits.mFraction.pop_back();
    }
    std::string integer = digits.mInteger;
    // Without a '0' before the point a zero integer part is not shown: 0.5 with "#.##" gives ".5".
    if (integer == "0" && pattern.mMinInt == 0) {
        integer.clear();
    }
    if (static_cast<int>(integer.size()) < pattern.mMinInt) {
        integer.insert(0, static_cast<std::size_t>(pattern.mMinInt) - integer.size(), '0');
    }

    std::string out;
    // The minus goes ahead of everything, including leading literals: -5 with "$0" gives "-$5".
    if (digits.mNegative && !digits.IsZero() && !ownSign) {
        out += '-';
    }
    int len = static_cast<int>(integer.size());
    int remaining = pattern.mIntPlaceholders; // integer placeholders not yet written, this one included
    // Commas follow the number of digits left, not the place where the pattern had its comma.
    auto emitIntDigit = [&](int index) {
        out += integer[static_cast<std::size_t>(index)];
        int left = len - index - 1;
        if (pattern.mGrouping && left > 0 && left % 3 == 0) {
            out += ',';
        }
    };
    std::size_t fracWritten = 0;
    for (const PatternItem& item : pattern.mItems) {
        switch (item.mType) {
        case PatternItem::Type::Literal:
            out += item.mText;
            break;
        case PatternItem::Type::IntDigit: {
            if (remaining == pattern.mIntPlaceholders) {
                // Digits beyond the placeholders all go where the first placeholder stands.
                for (int i = 0; i < len - remaining; ++i) {
                    emitIntDigit(i);
                }
            }
            // A negative index means there are fewer digits than placeholders, so this one writes
            // nothing. With surplus digits, 1234 in "0-0" puts "123" at the first placeholder and
            // "4" at the second, giving "123-4".
            int index = len - remaining;
            if (index >= 0) {
                emitIntDigit(index);
            }
            --remaining;
            break;
        }
        case PatternItem::Type::Point:
            // The point disappears with its fraction: 2 with "0.##" gives "2".
            if (!digits.mFraction.empty()) {
                out += '.';
            }
            break;
        case PatternItem::Type::FracDigit:
            if (fracWritten < digits.mFraction.size()) {
                out += digits.mFraction[fracWritten++];
            }
            break;
        }
    }
    return out;
}

// Steps over one lead byte and the continuation bytes (10xxxxxx) behind it. It moves at least one
// byte, so callers must count characters first to stay within the text.
std::size_t Utf8Advance(std::string_view text, std::size_t pos) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
        ++pos;
    }
    return pos;
}

// Width is measured in characters, so accented letters line up. "ab" with 5 gets three spaces in
// front, with -5 three behind; text that is already wide enough is never cut.
std::string PadAligned(std::string text, int alignment) {
    std::size_t width = static_cast<std::size_t>(std::abs(alignment));
    std::size_t count = QVString::CharacterCount(text);
    if (count >= width) {
        return text;
    }
    std::string pad(width - count, ' ');
    return alignment < 0 ? text + pad : pad + text;
}

// mSpec points into the template and is valid only as long as that text. mValid starts false, so
// each early return in ParsePlaceholder reports a malformed placeholder.
struct Placeholder {
    bool mValid = false;
    std::size_t mIndex = 0;
    int mAlignment = 0;
    std::string_view mSpec;
};

// Parses the inside of "{...}": index, optional ",alignment", optional ":format".
Placeholder ParsePlaceholder(std::string_view inner) {
    // For example, "0,-8:F2" gives index 0, alignment -8 and specifier "F2".
    Placeholder p;
    std::size_t i = 0;
    while (i < inner.size() && IsSpace(inner[i])) {
        ++i;
    }
    std::size_t start = i;
    std::size_t index = 0;
    while (i < inner.size() && IsDigit(inner[i])) {
        index = index * 10 + static_cast<std::size_t>(inner[i] - '0');
        // Stopping here keeps a long run of digits from overflowing the index.
        if (index > 1000000) {
            return p;
        }
        ++i;
    }
    // An index is required, so "{}" and "{name}" are malformed.
    if (i == start) {
        return p;
    }
    while (i < inner.size() && IsSpace(inner[i])) {
        ++i;
    }
    int alignment = 0;
    if (i < inner.size() && inner[i] == ',') {
        ++i;
        while (i < inner.size() && IsSpace(inner[i])) {
            ++i;
        }
        bool negative = false;
        if (i < inner.size() && inner[i] == '-') {
            negative = true;
            ++i;
        }
        std::size_t alignStart = i;
        while (i < inner.size() && IsDigit(inner[i])) {
            alignment = alignment * 10 + (inner[i] - '0');
            // The limit keeps the sum within int and bounds how much padding a template can
            // request.
            if (alignment > 100000) {
                return p;
            }
            ++i;
        }
        if (i == alignStart) {
            return p;
        }
        if (negative) {
            alignment = -alignment;
        }
        while (i < inner.size() && IsSpace(inner[i])) {
            ++i;
        }
    }
    // Anything left must start with a colon. What follows it is taken as it stands, spaces
    // included; "{0:}" gives an empty specifier and thus the plain text.
    if (i < inner.size()) {
        if (inner[i] != ':') {
            return p;
        }
        p.mSpec = inner.substr(i + 1);
    }
    p.mValid = true;
    p.mIndex = index;
    p.mAlignment = alignment;
    return p;
}

// Copies the template and replaces placeholders as it meets them. Only the first problem is
// remembered, and the loop carries on after it unless a placeholder is unclosed.
std::string FormatImpl(std::string_view format, const QVArg* args, std::size_t count) {
    std::string out;
    out.reserve(format.size() + 16);
    std::string problem;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '{') {
            if (i + 1 < format.size() && format[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            // The first closing brace ends the placeholder, so a specifier cannot contain one.
            std::size_t close = format.find('}', i + 1);
            if (close == std::string_view::npos) {
                out.append(format.substr(i));
                if (problem.empty()) {
                    problem = "unclosed placeholder";
                }
                break;
            }
            Placeholder p = ParsePlaceholder(format.substr(i + 1, close - i - 1));
            if (!p.mValid) {
                out.append(format.substr(i, close - i + 1));
                if (problem.empty()) {
                    problem = "malformed placeholder " + std::string(format.substr(i, close - i + 1));
                }
            } else if (p.mIndex >= count) {
                out.append(format.substr(i, close - i + 1));
                if (problem.empty()) {
                    problem = "placeholder " + std::string(format.substr(i, close - i + 1)) +
                              " has no argument, " + std::to_string(count) + " given";
                }
            } else {
                out += PadAligned(QVString::FormatValue(args[p.mIndex], p.mSpec), p.mAlignment);
            }
            i = close + 1;
        } else if (c == '}') {
            // One brace is written either way: a pair is the escape for it, and a single one is
            // kept but noted as a problem.
            out += '}';
            if (i + 1 < format.size() && format[i + 1] == '}') {
                i += 2;
            } else {
                if (problem.empty()) {
                    problem = "unmatched '}'";
                }
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    if (!problem.empty()) {
        // Logged as an assertion, never raised: the text goes on with the placeholder left in place.
        QVException::ASSERT(false, "QVString.Format: " + problem + " in \"" + std::string(format) + "\"");
    }
    return out;
}

} // namespace

// Kinds that are not numbers give 0. Large 64-bit integers are rounded to the nearest
// representable double.
double QVArg::AsDouble() const {
    switch (mKind) {
    case Kind::Double:
        return mDouble;
    case Kind::Int:
        return static_cast<double>(mInt);
    case Kind::UInt:
        return static_cast<double>(mUInt);
    default:
        return 0.0;
    }
}

std::string QVArg::ToString() const {
    switch (mKind) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return QVString::BoolToString(mBool);
    case Kind::Int:
        return std::to_string(mInt);
    case Kind::UInt:
        return std::to_string(mUInt);
    case Kind::Double:
        return QVString::DoubleToString(mDouble);
    case Kind::String:
        return mString;
    }
    return {};
}

// Signed and unsigned integers compare by value. Signs are checked first, because -1 and the
// largest unsigned value could otherwise match by their bits. An integer never equals a double,
// and NaN does not equal itself.
bool QVArg::operator==(const QVArg& other) const {
    if (IsInteger() && other.IsInteger()) {
        bool negA = mKind == Kind::Int && mInt < 0;
        bool negB = other.mKind == Kind::Int && other.mInt < 0;
        return negA == negB && AsUInt64() == other.AsUInt64();
    }
    if (mKind != other.mKind) {
        return false;
    }
    switch (mKind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return mBool == other.mBool;
    case Kind::Double:
        return mDouble == other.mDouble;
    case Kind::String:
        return mString == other.mString;
    default:
        return false;
    }
}

std::string QVString::Format(std::string_view format, std::initializer_list<QVArg> args) {
    return FormatImpl(format, args.begin(), args.size());
}

std::string QVString::Format(std::string_view format, const QVArgList& args) {
    return FormatImpl(format, args.data(), args.size());
}

// Tried in order: kinds without formats, an empty specifier, a standard one, then a custom
// pattern. So "F2" is standard while "0.00" is read as a pattern.
std::string QVString::FormatValue(const QVArg& value, std::string_view spec) {
    switch (value.GetKind()) {
    case QVArg::Kind::Null:
    case QVArg::Kind::Bool:
    case QVArg::Kind::String:
        // Texts and truth values have no format of their own; the specifier is ignored.
        return value.ToString();
    default:
        break;
    }
    if (spec.empty()) {
        return value.ToString();
    }
    if (IsStandardSpec(spec)) {
        return FormatStandard(value, spec);
    }
    return FormatCustom(value, spec);
}

// Without a precision, to_chars gives the shortest digits that read back as the same double, so
// 0.1 stays "0.1". Exponents from -4 to 14 use fixed notation: 0.0001 is written out, whereas
// 0.00001 becomes "1E-05" and 1e15 becomes "1E+15".
std::string QVString::DoubleToString(double value) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    // Also catches negative zero, which is written without a sign.
    if (value == 0.0) {
        return "0";
    }
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t e = text.find('e');
    std::string mantissa;
    for (std::size_t i = 0; i < e; ++i) {
        if (IsDigit(text[i])) {
            mantissa += text[i];
        }
    }
    // The view into the buffer is not terminated, so it is copied before atoi reads it.
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string body = (exponent > -5 && exponent < 15) ? PlaceDigits(mantissa, exponent)
                                                        : GeneralScientific(mantissa, exponent, 'E');
    return (value < 0 ? "-" : "") + body;
}

// Counts each byte that does not continue a UTF-8 sequence, which means code points: a combining
// mark counts separately from its letter.
std::size_t QVString::CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// endIndex serves as a number of characters, capped at the text's length: "abcdef" with 2 and 3
// gives "cde". Positions count characters, not bytes.
std::string QVString::GetSubstring(std::string_view text, int startIndex, int endIndex) {
    int count = static_cast<int>(CharacterCount(text));
    int length = std::min(endIndex, count);
    // Subtracting avoids the overflow that startIndex + length could cause; length is at most
    // count, so the difference is not negative.
    if (startIndex < 0 || length < 0 || startIndex > count - length) {
        throw std::out_of_range("GetSubstring: startIndex " + std::to_string(startIndex) + " and length " +
                                std::to_string(length) + " exceed the text of " + std::to_string(count) +
                                " characters");
    }
    std::size_t begin = 0;
    for (int i = 0; i < startIndex; ++i) {
        begin = Utf8Advance(text, begin);
    }
    std::size_t end = begin;
    for (int i = 0; i < length; ++i) {
        end = Utf8Advance(text, end);
    }
    return std::string(text.substr(begin, end - begin));
}

// Separators go between parts only. Empty parts still get theirs, and an empty list gives an empty
// text.
std::string QVString::Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

// A null value adds no text but keeps its separators, so positions in the joined text stay
// aligned.
std::string QVString::Join(const QVArgList& values, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += values[i].ToString();
    }
    return out;
}

} // namespace GameplayEngine
