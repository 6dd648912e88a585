/*
 * Keeps script data as a tree of values that needs no interpreter, and converts it to and from
 * JSON. A table is two parallel vectors, where the key at position i belongs to the value at
 * position i, in order of insertion. Set relies on operator== to find an existing key, so the
 * rules of equality decide which keys count as the same. Both JSON directions recurse through the
 * tree and keep that order by using ordered_json.
 */
#include "platform/script/ScriptValue.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace Platform::Script {

namespace {

// Text nested 200 levels deep is still parsed; 201 is refused.
constexpr int MAX_JSON_DEPTH = 200;

// Deepest bracket nesting outside strings; the parser recurses once per level.
int NestingDepth(std::string_view text)
{
    // Brackets inside strings do not count: [{"a":"]["}] gives 2. Stray closing brackets can take
    // depth below zero, but the parser rejects such text at that point.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string, while a quote after an escaped backslash does.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

ScriptValue FromJsonValue(const nlohmann::ordered_json& json)
{
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::boolean:
        return ScriptValue::Boolean(json.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
        return ScriptValue::Integer(json.get<std::int64_t>());
    // The parser delivers integers without a minus sign as unsigned, so a plain 5 comes through
    // here and becomes an Integer. Values above INT64_MAX, such as 9223372036854775808, become a
    // Number and may lose low digits.
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) {
            return ScriptValue::Number(static_cast<double>(value));
        }
        return ScriptValue::Integer(static_cast<std::int64_t>(value));
    }
    case nlohmann::ordered_json::value_t::number_float:
        return ScriptValue::Number(json.get<double>());
    case nlohmann::ordered_json::value_t::string:
        return ScriptValue::String(json.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        ScriptValue table = ScriptValue::Table();
        // Lua sequences count from 1, so ["a","b"] becomes 1 = "a", 2 = "b". A null item keeps its
        // position as an entry holding Nil.
        std::int64_t index = 1;
        for (const auto& item : json) {
            table.Set(ScriptValue::Integer(index++), FromJsonValue(item));
        }
        return table;
    }
    case nlohmann::ordered_json::value_t::object: {
        ScriptValue table = ScriptValue::Table();
        for (const auto& [key, item] : json.items()) {
            table.Set(ScriptValue::String(key), FromJsonValue(item));
        }
        return table;
    }
    default:
        return ScriptValue();
    }
}

nlohmann::ordered_json ToJsonValue(const ScriptValue& value)
{
    switch (value.GetKind()) {
    case ScriptValue::Kind::Nil:
        return nullptr;
    case ScriptValue::Kind::Boolean:
        return value.AsBoolean();
    case ScriptValue::Kind::Integer:
        return value.AsInteger();
    case ScriptValue::Kind::Number:
        // JSON has no form for NaN or infinity, so they are written as null.
        if (!std::isfinite(value.AsNumber())) {
            return nullptr;
        }
        return value.AsNumber();
    case ScriptValue::Kind::String:
        return value.AsString();
    case ScriptValue::Kind::Table: {
        // A table becomes an array when its keys are the integers 1 to n in exactly that order.
        // The keys 2, 1 or 1, 3 give an object with the names as text, and an empty table is
        // written as {}.
        bool sequence = value.Size() > 0;
        for (std::size_t i = 0; i < value.Size() && sequence; ++i) {
            const ScriptValue& key = value.KeyAt(i);
            sequence = key.GetKind() == ScriptValue::Kind::Integer && key.AsInteger() == static_cast<std::int64_t>(i + 1);
        }
        if (sequence) {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (std::size_t i = 0; i < value.Size(); ++i) {
                array.push_back(ToJsonValue(value.ValueAt(i)));
            }
            return array;
        }
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < value.Size(); ++i) {
            const ScriptValue& key = value.KeyAt(i);
            std::string name;
            switch (key.GetKind()) {
            case ScriptValue::Kind::String: name = key.AsString(); break;
            case ScriptValue::Kind::Integer: name = std::to_string(key.AsInteger()); break;
            case ScriptValue::Kind::Number: name = nlohmann::ordered_json(key.AsNumber()).dump(); break;
            case ScriptValue::Kind::Boolean: name = key.AsBoolean() ? "true" : "false"; break;
            default: continue;
            }
            // Keys of different kinds can get the same name here: the integer 1 and the string "1"
            // share one member, and the later value replaces the earlier.
            object[name] = ToJsonValue(value.ValueAt(i));
        }
        return object;
    }
    }
    return nullptr;
}

}  // namespace

ScriptValue ScriptValue::Boolean(bool value)
{
    ScriptValue v;
    v.mKind = Kind::Boolean;
    v.mBoolean = value;
    return v;
}

ScriptValue ScriptValue::Integer(std::int64_t value)
{
    ScriptValue v;
    v.mKind = Kind::Integer;
    v.mInteger = value;
    return v;
}

ScriptValue ScriptValue::Number(double value)
{
    ScriptValue v;
    v.mKind = Kind::Number;
    v.mNumber = value;
    return v;
}

ScriptValue ScriptValue::String(std::string value)
{
    ScriptValue v;
    v.mKind = Kind::String;
    v.mString = std::move(value);
    return v;
}

ScriptValue ScriptValue::Table()
{
    ScriptValue v;
    v.mKind = Kind::Table;
    return v;
}

// Appends directly without the search in Set, which is possible because the keys 1 to n are
// distinct by construction.
ScriptValue ScriptValue::Array(std::vector<ScriptValue> items)
{
    ScriptValue v = Table();
    for (std::size_t i = 0; i < items.size(); ++i) {
        v.mKeys.push_back(Integer(static_cast<std::int64_t>(i + 1)));
        v.mValues.push_back(std::move(items[i]));
    }
    return v;
}

std::int64_t ScriptValue::AsInteger() const
{
    if (mKind == Kind::Integer) {
        return mInteger;
    }
    // Converts a Number when it is a whole value: 3.0 gives 3, 3.5 gives 0. The bounds lie just
    // inside the 64-bit range, since casting a double outside it is undefined. Other kinds give 0
    // too, so a caller who must tell them apart has to check the kind first.
    if (mKind == Kind::Number && std::isfinite(mNumber) && std::floor(mNumber) == mNumber
        && mNumber >= -9.2e18 && mNumber <= 9.2e18) {
        return static_cast<std::int64_t>(mNumber);
    }
    return 0;
}

double ScriptValue::AsNumber() const
{
    if (mKind == Kind::Number) {
        return mNumber;
    }
    if (mKind == Kind::Integer) {
        // Integers beyond 2^53 may be rounded, as a double cannot hold them all.
        return static_cast<double>(mInteger);
    }
    return 0.0;
}

// A value that is not a table becomes an empty one first and loses its old content. An existing
// key keeps its position and gets the new value; a new one goes to the end. Setting Nil keeps the
// entry, unlike in Lua.
void ScriptValue::Set(ScriptValue key, ScriptValue value)
{
    if (mKind != Kind::Table) {
        *this = Table();
    }
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        // Equality includes the kind, so Integer 1 and Number 1.0 are two separate keys.
        if (mKeys[i] == key) {
            mValues[i] = std::move(value);
            return;
        }
    }
    mKeys.push_back(std::move(key));
    mValues.push_back(std::move(value));
}

// Null means the key is absent, while a key that holds Nil gives a pointer to that Nil. The
// pointer goes stale once the table gains an entry, since the vector may move.
const ScriptValue* ScriptValue::Find(std::string_view key) const
{
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        if (mKeys[i].mKind == Kind::String && mKeys[i].mString == key) {
            return &mValues[i];
        }
    }
    return nullptr;
}

const ScriptValue* ScriptValue::Find(std::int64_t key) const
{
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        // Matches integer keys alone; an entry stored under Number 1.0 is not found by 1.
        if (mKeys[i].mKind == Kind::Integer && mKeys[i].mInteger == key) {
            return &mValues[i];
        }
    }
    return nullptr;
}

std::optional<ScriptValue> ScriptValue::FromJson(std::string_view text)
{
    // Checked before parsing, because the recursion it guards against would already happen inside
    // the parser.
    if (NestingDepth(text) > MAX_JSON_DEPTH) {
        return std::nullopt;
    }
    // The last argument turns exceptions off, so bad text yields a discarded value and then
    // nullopt. Valid text "null" is different: it returns a value of kind Nil.
    const auto json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return FromJsonValue(json);
}

std::string ScriptValue::ToJson() const
{
    // Lua strings may hold arbitrary bytes; invalid UTF-8 is replaced in the output, where the
    // default handler would throw. The -1 gives compact text on one line.
    return ToJsonValue(*this).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Tables are compared in stored order, so the same entries inserted in another order are unequal.
// A NaN Number is not equal even to itself.
bool ScriptValue::operator==(const ScriptValue& other) const
{
    if (mKind != other.mKind) {
        return false;
    }
    switch (mKind) {
    case Kind::Nil: return true;
    case Kind::Boolean: return mBoolean == other.mBoolean;
    case Kind::Integer: return mInteger == other.mInteger;
    case Kind::Number: return mNumber == other.mNumber;
    case Kind::String: return mString == other.mString;
    case Kind::Table: return mKeys == other.mKeys && mValues == other.mValues;
    }
    return false;
}

}  // namespace Platform::Script
