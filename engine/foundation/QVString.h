#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace GameplayEngine {

// One plain value handed to QVString::Format, and the element type of the plain value lists read from
// JSON (QVDataReader::GetValueListFromJson). It is built implicitly from the usual scalar types so that
// callers write QVString::Format("{0} of {1}", {a, b}) without wrapping anything.
class QVArg {
public:
    enum class Kind { Null, Bool, Int, UInt, Double, String };

    QVArg() = default;
    QVArg(std::nullptr_t) {}
    QVArg(bool value) : mKind(Kind::Bool), mBool(value) {}
    // A single character prints as itself, not as its code.
    QVArg(char value) : mKind(Kind::String), mString(1, value) {}

    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) QVArg(T value)
        : mKind(Kind::Int), mInt(static_cast<std::int64_t>(value)), mWide(sizeof(T) > 4) {}

    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) QVArg(T value)
        : mKind(Kind::UInt), mUInt(static_cast<std::uint64_t>(value)), mWide(sizeof(T) > 4) {}

    QVArg(double value) : mKind(Kind::Double), mDouble(value) {}
    QVArg(float value) : mKind(Kind::Double), mDouble(static_cast<double>(value)) {}

    // A null C string is a null argument and prints as nothing.
    QVArg(const char* value) {
        if (value != nullptr) {
            mKind = Kind::String;
            mString = value;
        }
    }
    QVArg(std::string_view value) : mKind(Kind::String), mString(value) {}
    QVArg(const std::string& value) : mKind(Kind::String), mString(value) {}
    QVArg(std::string&& value) : mKind(Kind::String), mString(std::move(value)) {}

    Kind GetKind() const { return mKind; }
    bool IsNull() const { return mKind == Kind::Null; }
    bool IsBool() const { return mKind == Kind::Bool; }
    // Signed and unsigned whole numbers alike.
    bool IsInteger() const { return mKind == Kind::Int || mKind == Kind::UInt; }
    bool IsDouble() const { return mKind == Kind::Double; }
    bool IsString() const { return mKind == Kind::String; }
    // True when the value came from a type wider than 32 bits (hexadecimal output uses the width).
    bool IsWide() const { return mWide; }

    bool AsBool() const { return mBool; }
    std::int64_t AsInt64() const { return mKind == Kind::UInt ? static_cast<std::int64_t>(mUInt) : mInt; }
    std::uint64_t AsUInt64() const { return mKind == Kind::UInt ? mUInt : static_cast<std::uint64_t>(mInt); }
    // Whole numbers convert to double; other kinds give 0.
    double AsDouble() const;
    const std::string& AsString() const { return mString; }

    // The default text of the value: integers in decimal, doubles in the shortest text that reads back
    // to the same value, booleans "True"/"False", null as an empty text.
    std::string ToString() const;

    // Same kind and same value (whole numbers compare by value across signed and unsigned).
    bool operator==(const QVArg& other) const;

private:
    Kind mKind = Kind::Null;
    bool mBool = false;
    std::int64_t mInt = 0;
    std::uint64_t mUInt = 0;
    double mDouble = 0.0;
    bool mWide = false;
    std::string mString;
};

using QVArgList = std::vector<QVArg>;

class QVString {
public:
    // Composite formatting: "{index[,alignment][:format]}" placeholders, "{{" and "}}" for literal braces.
    // Numbers take the standard formats (D, E, F, G, N, P, R, X with an optional precision) and custom
    // patterns such as "0.0", "#,##0" or "0%"; halves round to even. Booleans print "True"/"False".
    // It never throws: a placeholder whose index has no argument, or a malformed placeholder, stays in
    // the output as written and an assertion is logged, so a typo in a table cannot end an engine thread.
    static std::string Format(std::string_view format, std::initializer_list<QVArg> args);
    static std::string Format(std::string_view format, const QVArgList& args);
    static std::string Format(std::string_view format) { return Format(format, QVArgList{}); }

    // Formats one value as "{0:spec}" would.
    static std::string FormatValue(const QVArg& value, std::string_view spec);

    // The part of the text that starts at startIndex and is min(endIndex, length) characters long.
    // Characters are counted as code points, so a cut never splits a multi-byte character. Throws
    // std::out_of_range when the start leaves fewer characters than that, or an index is negative.
    static std::string GetSubstring(std::string_view text, int startIndex, int endIndex);

    // The number of characters (code points) of a UTF-8 text.
    static std::size_t CharacterCount(std::string_view text);

    static std::string Join(const std::vector<std::string>& parts, std::string_view separator);
    // The default texts of the values, joined.
    static std::string Join(const QVArgList& values, std::string_view separator);

    static std::string BoolToString(bool value) { return value ? "True" : "False"; }
    // The shortest text of a double that reads back to the same value, with an exponent ("1E+15",
    // "1E-05") outside the range 1e-5 to 1e15.
    static std::string DoubleToString(double value);
};

} // namespace GameplayEngine
