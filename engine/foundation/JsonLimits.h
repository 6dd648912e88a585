#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

// The one gate for JSON that comes from outside the process (command scripts, trigger files, set-ups,
// replays, received envelopes). Copying, dumping and comparing a JSON value recurse once per level of
// nesting, so a text nested thousands deep would overflow the stack long after it was read. Every such
// reader parses through here, which refuses a text nested deeper than the setting JSON_MAX_DEPTH (64 by
// default) before anything is built from it, and names the source and the line where the limit is crossed.
//
// Depth counts open arrays and objects: "1" has depth 0, "[1]" depth 1, "{"a":[1]}" depth 2.
class JsonLimits {
public:
    static constexpr int DEFAULT_MAX_DEPTH = 64;

    // The limit of the setting JSON_MAX_DEPTH; a value below 1 is not a limit and gives the default.
    static int MaxDepth();

    // The 1-based line (counted from firstLine) of a text where its nesting first goes beyond the limit,
    // or none when it stays within. The text is only scanned, not parsed: brackets inside strings do not
    // count, and a malformed text is scanned as far as it goes.
    static std::optional<std::size_t> LineBeyondDepth(std::string_view text, int limit,
                                                      std::size_t firstLine = 1);

    // Raises QVException "<source>:<line>: the JSON is nested deeper than <limit> levels" when the text
    // goes beyond the limit.
    static void RequireTextWithinDepth(std::string_view text, const std::string& source,
                                       std::size_t firstLine = 1);

    // Parses a text after the depth check. A text that is not JSON raises QVException "<source>:<line>:
    // not valid JSON: <reason>".
    static nlohmann::ordered_json Parse(std::string_view text, const std::string& source,
                                        std::size_t firstLine = 1);

    // Whether an already built value stays within the limit; walks it without recursion, so a value of
    // any depth can be judged.
    static bool IsWithinDepth(const nlohmann::ordered_json& value, int limit);
    // Raises QVException "<source>: the JSON is nested deeper than <limit> levels" when it does not.
    static void RequireWithinDepth(const nlohmann::ordered_json& value, const std::string& source);

    // The 1-based line of a JSON text where the value at a JSON pointer ("/PlayerList/1/startHP") begins;
    // for a pointer the text does not reach, the line of the deepest value on its way. A checker that
    // judges the parsed value can so name the line of the fault in the file it came from. The text must
    // be within the depth limit.
    static std::size_t LineOfPointer(std::string_view text, std::string_view pointer);

    // The text of a refusal for a source, for callers that log rather than raise.
    static std::string DepthRefusal(const std::string& where, int limit);
};

} // namespace GameplayEngine
