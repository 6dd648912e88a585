#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

// The kind of a JSON number, decided here once for the whole engine: "int" fits in 32 signed bits,
// "long" is any larger whole number (unsigned ones count by their value), "double" has a fraction or
// an exponent.
enum class JsonNumberKind { NotNumber, Int, Long, Double };

// Reads single fields of JSON objects with a default, so that actions, match set-ups, replays and saved
// records tolerate missing or differently typed fields. A fallback to the default is logged; a default
// marked as a sentinel (FORCE_CRASH_*, or forceCrash) turns the omission into a logged assertion.
// Nothing here raises.
class QVDataReader {
public:
    static constexpr int FORCE_CRASH_INT = -122349657;
    static constexpr double FORCE_CRASH_DOUBLE = -122349656.0;
    static constexpr const char* FORCE_CRASH_STRING = "FORCE_CRASH_STR";

    static JsonNumberKind GetNumberKind(const nlohmann::ordered_json& value);
    static bool IsInt(const nlohmann::ordered_json& value) {
        return GetNumberKind(value) == JsonNumberKind::Int;
    }
    static bool IsLong(const nlohmann::ordered_json& value) {
        return GetNumberKind(value) == JsonNumberKind::Long;
    }
    static bool IsDouble(const nlohmann::ordered_json& value) {
        return GetNumberKind(value) == JsonNumberKind::Double;
    }
    // The name of the value's type as the logs write it: "Integer", "Float", "String", "Boolean",
    // "Object", "Array", "Null".
    static std::string GetTypeName(const nlohmann::ordered_json& value);
    // Whether the value is a whole number that fits 64 signed bits (an int, or a long within range).
    static bool IsInt64(const nlohmann::ordered_json& value);
    // The kind of a received value as a refusal message names it: "int", "long", "double", "string",
    // "bool", "object", "array", "null", or what makes a number unreadable.
    static std::string GetKindName(const nlohmann::ordered_json& value);

    // A source that is not an object, a missing key and a null value all count as missing.
    static bool HasValue(const nlohmann::ordered_json& source, std::string_view key);

    // An int value, or a text that is a decimal 32-bit integer; anything else gives the default.
    static int GetInt(const nlohmann::ordered_json& source, std::string_view key, int defaultValue);
    // Only a double value; ints and longs give the default.
    static double GetDouble(const nlohmann::ordered_json& source, std::string_view key, double defaultValue);
    // A text, or an int or long as its decimal text; anything else gives the default.
    static std::string GetString(const nlohmann::ordered_json& source, std::string_view key,
                                 const std::string& defaultValue, bool forceCrash = false);
    // Any value. The first form falls to null.
    static nlohmann::ordered_json GetJsonData(const nlohmann::ordered_json& source, std::string_view key);
    static nlohmann::ordered_json GetJsonData(const nlohmann::ordered_json& source, std::string_view key,
                                              const nlohmann::ordered_json& defaultValue, bool forceCrash);

    // An int or long field; a missing field gives the default silently, any other value with a log line.
    static std::int64_t ParseToInt64(const nlohmann::ordered_json& source, std::string_view key,
                                     std::int64_t defaultValue);
    // A value (not a field) as an unsigned 32-bit number: an int as its 32 bits read unsigned, a long as
    // its low 32 bits; anything else gives the default with a log line.
    static std::uint32_t ParseToUInt(const nlohmann::ordered_json& value, std::uint32_t defaultValue);

    // The items of an array as plain values: truth values, ints, doubles and texts; longs, objects and
    // arrays are skipped. A value that is not an array logs an assertion naming the calling site and
    // gives an empty list.
    static QVArgList GetValueListFromJson(const nlohmann::ordered_json& json,
                                          QVSourceLocation caller = QVSourceLocation::Current());
};

} // namespace GameplayEngine
