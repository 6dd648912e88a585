/*
 * Turns label text into styled characters and back. Bytes become code points first, then
 * ParseMarkup walks those with a colour stack and a bold depth, so tags change state and the
 * remaining characters each carry the state they were met in. StripMarkup runs the same parser and
 * encodes what is left, so it agrees with ParseMarkup on what counts as a tag.
 */
#include "platform/gfx/TextMarkup.h"

namespace Platform::Gfx {

// Example: E4 BD A0 gives 4, then 4<<6|3D, then that <<6|20, which is U+4F60. Bad input is
// replaced rather than rejected, so a non-empty text never decodes to nothing.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            // A stray continuation byte or a lead byte of F8 and above costs one replacement and
            // one byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        int good = 0; // continuation bytes that followed as they should
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size()) {
                break;
            }
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                break;
            }
            code = (code << 6) | (cc & 0x3F);
            ++good;
        }
        if (good < extra) {
            // One replacement for the whole broken sequence, as far as it went.
            out.push_back(0xFFFD);
            // Skips the lead byte and the good continuation bytes, not the one that broke the
            // sequence: E4 BD 41 gives one U+FFFD and then a normal 'A'.
            i += static_cast<size_t>(good) + 1;
            continue;
        }
        // Over-long forms and surrogates are not characters.
        const bool overlong = (extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) ||
                              (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

// Does no checking of its own and expects a real code point, as DecodeUtf8 yields. U+4F60 is
// written as E4 BD A0.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string EncodeUtf8(const std::vector<char32_t>& codes) {
    std::string out;
    for (char32_t c : codes) {
        AppendUtf8(out, c);
    }
    return out;
}

bool IsWideScript(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

std::vector<StyledChar> ParseMarkup(std::string_view text, bool readTags) {
    const std::vector<char32_t> codes = DecodeUtf8(text);
    std::vector<StyledChar> out;
    out.reserve(codes.size());
    // The bottom entry is never popped, so back() is valid even after surplus "[-]" tags.
    std::vector<Color> colours{Color::White()};
    int bold = 0;
    size_t i = 0;
    while (i < codes.size()) {
        if (readTags && codes[i] == U'[') {
            size_t close = i + 1;
            // The limit allows ten characters between the brackets, so a long bracketed text is
            // not scanned to its end.
            while (close < codes.size() && close - i <= 10 && codes[close] != U']') {
                ++close;
            }
            if (close < codes.size() && codes[close] == U']') {
                std::string tag;
                bool ascii = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (codes[k] >= 0x80) {
                        ascii = false;
                        break;
                    }
                    tag += static_cast<char>(codes[k]);
                }
                bool consumed = false;
                if (ascii) {
                    if (tag == "-") {
                        if (colours.size() > 1) {
                            colours.pop_back();
                        }
                        consumed = true;
                    } else if (tag == "b") {
                        // Bold is a depth, not a flag: in "[b][b]x[/b]y" the y is still bold.
                        ++bold;
                        consumed = true;
                    } else if (tag == "/b") {
                        bold = bold > 0 ? bold - 1 : 0;
                        consumed = true;
                    } else if (auto colour = Color::FromHex(tag)) {
                        colours.push_back(*colour);
                        consumed = true;
                    }
                }
                if (consumed) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // A '[' that opens no known tag is an ordinary character, and the scan resumes right after
        // it. So "[x[b]y" shows "[x" and then a bold y.
        out.push_back(StyledChar{codes[i], colours.back(), bold > 0});
        ++i;
    }
    return out;
}

std::string StripMarkup(std::string_view text) {
    std::string out;
    for (const StyledChar& c : ParseMarkup(text)) {
        AppendUtf8(out, c.mCode);
    }
    return out;
}

} // namespace Platform::Gfx
