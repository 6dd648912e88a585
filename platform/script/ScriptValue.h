#pragma once

// A plain value that crosses between C++ and the Lua sandbox: nil, boolean, integer, number,
// string or table. A table is a list of key/value pairs in a fixed order (see LuaSandbox for the
// order of tables read back from Lua). JSON text converts both ways for callers that hold JSON.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Script {

class ScriptValue {
public:
    enum class Kind { Nil, Boolean, Integer, Number, String, Table };

    ScriptValue() = default;
    static ScriptValue Boolean(bool value);
    static ScriptValue Integer(std::int64_t value);
    static ScriptValue Number(double value);
    static ScriptValue String(std::string value);
    static ScriptValue Table();
    // A sequence: keys 1..n.
    static ScriptValue Array(std::vector<ScriptValue> items);

    Kind GetKind() const { return mKind; }
    bool IsNil() const { return mKind == Kind::Nil; }
    bool IsTable() const { return mKind == Kind::Table; }
    bool IsNumber() const { return mKind == Kind::Integer || mKind == Kind::Number; }

    bool AsBoolean() const { return mKind == Kind::Boolean && mBoolean; }
    // An integer; a number with no fraction counts; anything else gives 0.
    std::int64_t AsInteger() const;
    // A number (an integer widened); anything else gives 0.
    double AsNumber() const;
    // The text of a string; empty for anything else.
    const std::string& AsString() const { return mString; }

    // Table access. Set replaces the value of an equal key or appends the pair.
    std::size_t Size() const { return mKeys.size(); }
    const ScriptValue& KeyAt(std::size_t index) const { return mKeys[index]; }
    const ScriptValue& ValueAt(std::size_t index) const { return mValues[index]; }
    void Set(ScriptValue key, ScriptValue value);
    // The value under a string or integer key, or nothing.
    const ScriptValue* Find(std::string_view key) const;
    const ScriptValue* Find(std::int64_t key) const;

    // JSON: objects become tables with string keys in document order, arrays tables with keys
    // 1..n, null nil. Nothing for malformed text or nesting deeper than 200 levels.
    static std::optional<ScriptValue> FromJson(std::string_view text);
    // A table whose keys are exactly 1..n in order (n > 0) becomes an array, any other table an
    // object with its keys as text; a number that is not finite becomes null.
    std::string ToJson() const;

    bool operator==(const ScriptValue& other) const;
    bool operator!=(const ScriptValue& other) const { return !(*this == other); }

private:
    Kind mKind = Kind::Nil;
    bool mBoolean = false;
    std::int64_t mInteger = 0;
    double mNumber = 0.0;
    std::string mString;
    std::vector<ScriptValue> mKeys;
    std::vector<ScriptValue> mValues;
};

}  // namespace Platform::Script
