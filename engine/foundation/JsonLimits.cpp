/*
 * Refuses JSON that is nested too deeply and turns positions in a text into line numbers for error
 * messages. Parse scans the text with LineBeyondDepth first and hands it to the nlohmann parser
 * only when it passes. IsWithinDepth applies the same count to a value already built.
 * LineOfPointer walks the text itself, because a parsed value no longer knows its lines. The depth
 * checks take their limit from MaxDepth and word their refusals through DepthRefusal.
 */
#include "engine/foundation/JsonLimits.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* MAX_DEPTH_SETTING = "JSON_MAX_DEPTH";

// Adds one line for each newline among the first offset bytes. For "{\n  x" and offset 5 that is
// one newline, so the result is firstLine + 1. An offset past the end counts the whole text.
std::size_t LineOfOffset(std::string_view text, std::size_t offset, std::size_t firstLine) {
    std::size_t line = firstLine;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

// Walks a JSON text value by value, keeping the pointer of the value it is in, and remembers the line of
// the deepest value on the way to the target pointer. Malformed text ends the walk where it stops making
// sense; the line found so far stands.
class PointerWalker {
public:
    PointerWalker(std::string_view text, std::string_view target) : mText(text), mTarget(target) {}

    std::size_t Run() {
        Value("");
        return mBestLine;
    }

private:
    void SkipBlank() {
        while (mPos < mText.size() &&
               (mText[mPos] == ' ' || mText[mPos] == '\t' || mText[mPos] == '\r' || mText[mPos] == '\n')) {
            if (mText[mPos] == '\n') {
                ++mLine;
            }
            ++mPos;
        }
    }

    // True for the target itself and for its ancestors. With the target "/a/1", "/a" matches
    // because a '/' follows it; with the target "/ab" it does not, since the next character is
    // 'b'. A pointer longer than the target fails the first comparison, so the index stays in
    // range.
    bool IsOnTheWay(const std::string& pointer) const {
        return mTarget.substr(0, pointer.size()) == pointer &&
               (pointer.size() == mTarget.size() || mTarget[pointer.size()] == '/');
    }

    // A string token; the text between the quotes, escapes kept as written.
    std::string String() {
        std::string out;
        ++mPos;
        while (mPos < mText.size() && mText[mPos] != '"') {
            // A backslash is copied together with the character after it, so an escaped quote does
            // not end the string.
            if (mText[mPos] == '\\' && mPos + 1 < mText.size()) {
                out += mText[mPos];
                ++mPos;
            }
            out += mText[mPos];
            ++mPos;
        }
        // Steps over the closing quote. In an unterminated string this leaves mPos one past the
        // size, which is why the walker tests with < and >= and not for equality.
        ++mPos;
        return out;
    }

    // JSON pointers write '~' as "~0" and '/' as "~1", so the key "a/b" becomes "a~1b" and cannot
    // be mistaken for two levels.
    static std::string Escaped(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~') {
                out += "~0";
            } else if (c == '/') {
                out += "~1";
            } else {
                out += c;
            }
        }
        return out;
    }

    // Recurses once per level of nesting, so the text must have passed the depth check before the
    // walk starts. Blanks are skipped first, which makes mLine the line of the value's own first
    // character.
    void Value(const std::string& pointer) {
        SkipBlank();
        if (mPos >= mText.size() || mDone) {
            return;
        }
        // mBestDepth is the length of the pointer in characters, not a number of levels. The
        // comparison allows equality so that the root, whose pointer is empty, is recorded while
        // mBestDepth is still 0.
        if (IsOnTheWay(pointer) && pointer.size() >= mBestDepth) {
            mBestDepth = pointer.size();
            mBestLine = mLine;
            if (pointer.size() == mTarget.size()) {
                mDone = true;
                return;
            }
        }
        const char c = mText[mPos];
        if (c == '{') {
            ++mPos;
            SkipBlank();
            while (!mDone && mPos < mText.size() && mText[mPos] != '}') {
                SkipBlank();
                if (mPos >= mText.size() || mText[mPos] != '"') {
                    // Moving to the end of the text also ends the loops of all enclosing values.
                    mPos = mText.size();
                    return;
                }
                const std::string key = String();
                SkipBlank();
                if (mPos < mText.size() && mText[mPos] == ':') {
                    ++mPos;
                }
                Value(pointer + "/" + Escaped(key));
                SkipBlank();
                if (mPos < mText.size() && mText[mPos] == ',') {
                    ++mPos;
                }
            }
            ++mPos;
        } else if (c == '[') {
            ++mPos;
            SkipBlank();
            std::size_t index = 0;
            while (!mDone && mPos < mText.size() && mText[mPos] != ']') {
                Value(pointer + "/" + std::to_string(index++));
                SkipBlank();
                if (mPos < mText.size() && mText[mPos] == ',') {
                    ++mPos;
                } else if (mPos < mText.size() && mText[mPos] != ']') {
                    // Needed for the loop to end: in "[}" the scalar branch stops at '}' without
                    // consuming it, and the same position would be tried again without end.
                    mPos = mText.size();
                    return;
                }
            }
            ++mPos;
        } else if (c == '"') {
            String();
        } else {
            // The delimiter is left for the caller to read, and a newline is left for SkipBlank,
            // which counts it.
            while (mPos < mText.size() && mText[mPos] != ',' && mText[mPos] != '}' && mText[mPos] != ']' &&
                   mText[mPos] != '\n' && mText[mPos] != ' ' && mText[mPos] != '\t' && mText[mPos] != '\r') {
                ++mPos;
            }
        }
    }

    std::string_view mText;
    std::string_view mTarget;
    std::size_t mPos = 0;
    std::size_t mLine = 1;
    std::size_t mBestLine = 1;
    std::size_t mBestDepth = 0;
    bool mDone = false;
};

} // namespace

std::size_t JsonLimits::LineOfPointer(std::string_view text, std::string_view pointer) {
    // A byte-order mark is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (LineBeyondDepth(text, MaxDepth()).has_value()) {
        return 1;
    }
    return PointerWalker(text, pointer).Run();
}

int JsonLimits::MaxDepth() {
    int limit = DEFAULT_MAX_DEPTH;
    try {
        limit = SettingsReader::GetInt(MAX_DEPTH_SETTING, DEFAULT_MAX_DEPTH);
    } catch (const std::exception&) {
        // A malformed setting has already been reported by its reader; the gate stays closed at the
        // default rather than open.
        limit = DEFAULT_MAX_DEPTH;
    }
    return limit < 1 ? DEFAULT_MAX_DEPTH : limit;
}

// Tracks strings and escapes so that only structural brackets count. With a limit of 1, "[[1]]"
// reaches depth 2 at its second bracket and that line is returned; "[1]" stays at 1 and gives
// none.
std::optional<std::size_t> JsonLimits::LineBeyondDepth(std::string_view text, int limit,
                                                       std::size_t firstLine) {
    int depth = 0;
    std::size_t line = firstLine;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (c == '\n') {
            ++line;
        }
        if (inString) {
            // Covers exactly one character after a backslash, so in "\\\\" the second backslash is
            // used up and a quote after it still closes the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return line;
            }
            break;
        case ']':
        case '}':
            // A stray closing bracket is the parser's to refuse; it must not make room for deeper text.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

std::string JsonLimits::DepthRefusal(const std::string& where, int limit) {
    return where + ": the JSON is nested deeper than " + std::to_string(limit) +
           " levels (the limit of the setting " + MAX_DEPTH_SETTING + ")";
}

void JsonLimits::RequireTextWithinDepth(std::string_view text, const std::string& source,
                                        std::size_t firstLine) {
    // Read once, so the check and the message use the same number.
    const int limit = MaxDepth();
    if (std::optional<std::size_t> line = LineBeyondDepth(text, limit, firstLine)) {
        throw QVException(DepthRefusal(source + ":" + std::to_string(*line), limit));
    }
}

Json JsonLimits::Parse(std::string_view text, const std::string& source, std::size_t firstLine) {
    RequireTextWithinDepth(text, source, firstLine);
    try {
        // The catch for parse_error has to come first: it derives from Json::exception, and it
        // alone carries the byte position that gives a line.
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw QVException(source + ":" + std::to_string(LineOfOffset(text, error.byte, firstLine)) +
                          ": not valid JSON: " + error.what());
    } catch (const Json::exception& error) {
        throw QVException(source + ": not valid JSON: " + error.what());
    }
}

bool JsonLimits::IsWithinDepth(const Json& value, int limit) {
    // Each entry is a container and its depth; scalars never go deeper than their container.
    std::vector<std::pair<const Json*, int>> pending;
    // A scalar root is not queued, so it passes with depth 0. For {"a":[1]} and a limit of 1, the
    // object is taken at depth 1, its array is queued at depth 2, and 2 > 1 gives false.
    if (value.is_structured()) {
        pending.emplace_back(&value, 1);
    }
    while (!pending.empty()) {
        auto [container, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) {
            return false;
        }
        for (const Json& child : *container) {
            if (child.is_structured()) {
                pending.emplace_back(&child, depth + 1);
            }
        }
    }
    return true;
}

void JsonLimits::RequireWithinDepth(const Json& value, const std::string& source) {
    const int limit = MaxDepth();
    if (!IsWithinDepth(value, limit)) {
        throw QVException(DepthRefusal(source, limit));
    }
}

} // namespace GameplayEngine
