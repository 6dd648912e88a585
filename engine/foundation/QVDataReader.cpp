/*
 * Reads typed values out of parsed JSON and falls back to a default when a field is absent or has
 * an unsuitable type. The keyed getters share one path: FindValue locates the field, the getter
 * checks its type, and LogFallback reports the default that is returned instead. ParseToInt64 and
 * ParseToUInt follow rules of their own, with a separate log text. Type decisions rest on how the
 * JSON library stores a number (signed, unsigned or floating), and GetNumberKind narrows that to
 * int, long or double by magnitude.
 */
#include "engine/foundation/QVDataReader.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// Kept as 64-bit values so that a stored integer is compared at full width, before any narrowing.
constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

// The field's value, or null when the source is not an object, lacks the key or holds null.
const Json* FindValue(const Json& source, std::string_view key) {
    if (!source.is_object()) {
        return nullptr;
    }
    auto it = source.find(std::string(key));
    if (it == source.end() || it->is_null()) {
        return nullptr;
    }
    // Points into the source, so it is good only while the source lives and is not changed.
    return &*it;
}

// A decimal 32-bit integer with optional blanks around it and an optional sign.
bool ParseInt32Text(const std::string& text, int& out) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return false;
    }
    std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars takes a leading minus but no plus, so the plus is skipped here. The second test
    // stops "+-5" from being read as -5.
    if (*first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) {
            return false;
        }
    }
    int value = 0;
    auto result = std::from_chars(first, last, value);
    // The whole trimmed text must be used up: " +42 " gives 42, while "12x" stops early and
    // "2147483648" reports an overflow; both are refused. A lone "+" leaves an empty range, which
    // from_chars refuses too. out is written only on success.
    if (result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    out = value;
    return true;
}

// Falling to the default: the text is always logged at DEBUG; a sentinel default also logs it as an
// assertion error, so a mandatory field that is missing shows up in the error log.
void LogFallback(std::string_view key, const QVArg& defaultValue, bool mandatory) {
    std::string text = QVString::Format("Key {0} doesn't exist, use default value {1}", {key, defaultValue});
    if (mandatory) {
        QVException::ASSERT(false, text);
    }
    QVLogger::ThreadDebug(text, QVLogger::DEFAULT_CHANNEL);
}

void LogNotIntOrLong(const Json& value, const QVArg& defaultValue) {
    QVLogger::ThreadDebug(QVString::Format("sourceData is not int/long, {0}, use default value {1}",
                                           {QVDataReader::GetTypeName(value), defaultValue}),
                          QVLogger::DEFAULT_CHANNEL);
}

} // namespace

// Sorts by storage type first, then by size. 2147483647 is Int and 2147483648 is Long, and a
// number stored as floating point is Double even when its value is whole, such as 5.0.
JsonNumberKind QVDataReader::GetNumberKind(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer: {
        auto v = value.get<std::int64_t>();
        return v >= INT32_LOW && v <= INT32_HIGH ? JsonNumberKind::Int : JsonNumberKind::Long;
    }
    // The parser stores whole numbers without a minus sign as unsigned, so this is the usual case
    // for them. There is no lower bound to test.
    case Json::value_t::number_unsigned:
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_HIGH) ? JsonNumberKind::Int
                                                                                    : JsonNumberKind::Long;
    case Json::value_t::number_float:
        return JsonNumberKind::Double;
    default:
        return JsonNumberKind::NotNumber;
    }
}

bool QVDataReader::IsInt64(const Json& value) {
    if (IsInt(value)) {
        return true;
    }
    if (!IsLong(value)) {
        return false;
    }
    // A Long in signed storage fits by definition; only unsigned storage can hold more, from
    // 9223372036854775808 upwards.
    return !value.is_number_unsigned() ||
           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

std::string QVDataReader::GetKindName(const Json& value) {
    switch (GetNumberKind(value)) {
    case JsonNumberKind::Int:
        return "int";
    case JsonNumberKind::Long:
        return IsInt64(value) ? "long" : "a whole number beyond 64 bits";
    case JsonNumberKind::Double:
        return "double";
    case JsonNumberKind::NotNumber:
        break;
    }
    if (value.is_number()) {
        return "a number out of range";
    }
    if (value.is_string()) {
        return "string";
    }
    if (value.is_boolean()) {
        return "bool";
    }
    if (value.is_object()) {
        return "object";
    }
    if (value.is_array()) {
        return "array";
    }
    return "null";
}

// Names the storage type for log texts. Unlike GetKindName it does not look at the size of a
// number, so both integer storages are "Integer".
std::string QVDataReader::GetTypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return "Null";
    case Json::value_t::object:
        return "Object";
    case Json::value_t::array:
        return "Array";
    case Json::value_t::string:
        return "String";
    case Json::value_t::boolean:
        return "Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "Integer";
    case Json::value_t::number_float:
        return "Float";
    case Json::value_t::binary:
        return "Bytes";
    }
    return "Null";
}

bool QVDataReader::HasValue(const Json& source, std::string_view key) {
    return FindValue(source, key) != nullptr;
}

int QVDataReader::GetInt(const Json& source, std::string_view key, int defaultValue) {
    if (const Json* value = FindValue(source, key)) {
        if (GetNumberKind(*value) == JsonNumberKind::Int) {
            // The kind check has already proved the value fits in 32 bits, so the cast loses
            // nothing, whichever integer storage it came from.
            return static_cast<int>(value->get<std::int64_t>());
        }
        int parsed = 0;
        // Text is accepted when it holds a whole 32-bit number, so the string "42" reads as 42.
        // Other text, a Long or a Double drops through to the fallback.
        if (value->is_string() && ParseInt32Text(value->get_ref<const std::string&>(), parsed)) {
            return parsed;
        }
    }
    // A default equal to the sentinel marks the field as mandatory. It changes only what is logged
    // here; the sentinel itself is still the value returned.
    LogFallback(key, defaultValue, defaultValue == FORCE_CRASH_INT);
    return defaultValue;
}

double QVDataReader::GetDouble(const Json& source, std::string_view key, double defaultValue) {
    if (const Json* value = FindValue(source, key)) {
        if (GetNumberKind(*value) == JsonNumberKind::Double) {
            return value->get<double>();
        }
    }
    LogFallback(key, defaultValue, defaultValue == FORCE_CRASH_DOUBLE);
    return defaultValue;
}

std::string QVDataReader::GetString(const Json& source, std::string_view key, const std::string& defaultValue,
                                    bool forceCrash) {
    if (const Json* value = FindValue(source, key)) {
        if (value->is_string()) {
            return value->get<std::string>();
        }
        // is_number_integer is also true for unsigned storage, so unsigned is tested first;
        // otherwise values above the signed 64-bit maximum would be converted wrongly.
        if (value->is_number_unsigned()) {
            return std::to_string(value->get<std::uint64_t>());
        }
        if (value->is_number_integer()) {
            return std::to_string(value->get<std::int64_t>());
        }
    }
    LogFallback(key, defaultValue, forceCrash);
    return defaultValue;
}

// With a null default, the caller gets null both for an absent key and for a key that holds null.
Json QVDataReader::GetJsonData(const Json& source, std::string_view key) {
    return GetJsonData(source, key, Json(), false);
}

Json QVDataReader::GetJsonData(const Json& source, std::string_view key, const Json& defaultValue,
                               bool forceCrash) {
    if (const Json* value = FindValue(source, key)) {
        // Returns a copy of the whole subtree, so the result does not depend on the source's
        // lifetime.
        return *value;
    }
    LogFallback(key, defaultValue.is_null() ? QVArg() : QVArg(defaultValue.dump()), forceCrash);
    return defaultValue;
}

// Searches the source directly instead of through FindValue, so the cases differ: a missing key or
// a source that is not an object gives the default with no log, while a key holding null reaches
// the log below as type "Null".
std::int64_t QVDataReader::ParseToInt64(const Json& source, std::string_view key, std::int64_t defaultValue) {
    if (!source.is_object()) {
        return defaultValue;
    }
    auto it = source.find(std::string(key));
    if (it == source.end()) {
        return defaultValue;
    }
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return it->get<std::int64_t>();
    }
    // An unsigned number beyond the signed 64-bit range cannot be returned and falls to the default.
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
    LogNotIntOrLong(*it, defaultValue);
    return defaultValue;
}

std::uint32_t QVDataReader::ParseToUInt(const Json& value, std::uint32_t defaultValue) {
    if (value.is_null() || value.is_discarded()) {
        QVLogger::ThreadDebug(QVString::Format("sourceData is null, use default value {0}", {defaultValue}),
                              QVLogger::DEFAULT_CHANNEL);
        return defaultValue;
    }
    // Keeps the low 32 bits instead of refusing large values: 4294967297 becomes 1. Signed storage
    // wraps the same way, so -1 becomes 4294967295. The default is used only for values that are
    // not whole numbers.
    if (value.is_number_unsigned()) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>() & 0xFFFFFFFFull);
    }
    if (value.is_number_integer()) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>()) &
                                          0xFFFFFFFFull);
    }
    LogNotIntOrLong(value, defaultValue);
    return defaultValue;
}

// Turns a JSON array into format arguments, keeping the order. Long numbers, nulls, objects and
// nested arrays add nothing, so later values move up: [1, null, "a"] gives two arguments, with "a"
// at index 1. A value that is not an array gives an empty list after the failed assertion.
QVArgList QVDataReader::GetValueListFromJson(const Json& json, QVSourceLocation caller) {
    QVArgList values;
    if (!json.is_array()) {
        QVException::ASSERT(false, caller);
        return values;
    }
    for (const Json& item : json) {
        switch (GetNumberKind(item)) {
        case JsonNumberKind::Int:
            values.emplace_back(static_cast<int>(item.get<std::int64_t>()));
            // continue moves on to the next array item, whereas the break for NotNumber leaves
            // only the switch and goes on to the bool and string tests.
            continue;
        case JsonNumberKind::Double:
            values.emplace_back(item.get<double>());
            continue;
        case JsonNumberKind::Long:
            continue;
        case JsonNumberKind::NotNumber:
            break;
        }
        if (item.is_boolean()) {
            values.emplace_back(item.get<bool>());
        } else if (item.is_string()) {
            values.emplace_back(item.get<std::string>());
        }
    }
    return values;
}

} // namespace GameplayEngine
