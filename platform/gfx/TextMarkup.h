#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"

namespace Platform::Gfx {

// One visible character of a label's text after its tags were read: the code point, the colour the
// tags gave it (white when none, so that the label's own colour shows) and whether it is bold.
struct StyledChar {
    char32_t mCode = 0;
    Color mColor = Color::White();
    bool mBold = false;
};

// Reads the label tags: "[rrggbb]" (or "[rrggbbaa]") starts a colour, "[-]" goes back to the colour
// before it, "[b]" and "[/b]" start and end bold. Any other bracketed text is shown as written, and
// so is an unclosed colour: the tags are forgiving, as the announcement board never closes them.
// Broken UTF-8 bytes become U+FFFD so that a bad text still shows something.
std::vector<StyledChar> ParseMarkup(std::string_view text, bool readTags = true);

// The text without its tags (what a typewriter counts and a screen reader would read).
std::string StripMarkup(std::string_view text);

// UTF-8 helpers shared by the text input and the label.
std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t code);
std::string EncodeUtf8(const std::vector<char32_t>& codes);
// Whether a code point is an East Asian ideograph or kana/hangul, which may break a line anywhere.
bool IsWideScript(char32_t code);

} // namespace Platform::Gfx
