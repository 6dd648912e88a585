/*
 * Measures, wraps and draws label text with SDL_ttf into pixel images. Layout works in UI units at
 * the style's own size, and Render takes its lines and draws them at the scaled pixel size, so
 * line breaks do not depend on the screen scale. Both pick a face for each character through
 * FaceFor and get an opened font from Font. Those two keep caches for the renderer's life, and
 * only SetFaces discards face choices.
 */
#include "platform/gfx/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace Platform::Gfx {

const std::string TextRenderer::LATIN_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string TextRenderer::LATIN_BOLD_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string TextRenderer::CHINESE_FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Owns one opened font. A null mFont records an open that failed. SDL_ttf reports the descent as a
// negative number, which the baseline sum in Render relies on.
struct TextRenderer::FontHandle {
    TTF_Font* mFont = nullptr;
    int mAscent = 0;
    int mDescent = 0;
    ~FontHandle() {
        if (mFont != nullptr) {
            TTF_CloseFont(mFont);
        }
    }
};

// Only the instance that started SDL_ttf shuts it down again. If the start fails, Font gives null,
// so widths come out as 0 and nothing is drawn.
TextRenderer::TextRenderer() {
    if (TTF_WasInit() == 0) {
        if (TTF_Init() == 0) {
            mOwnsTtf = true;
        } else {
            SDL_Log("Text rendering is unavailable: %s", TTF_GetError());
        }
    }
    // Order matters: FaceFor takes the first face that has the character. The second face has no
    // bold file, so its bold text uses the synthetic style.
    mDefaultFaces = {Face{LATIN_FONT_PATH, LATIN_BOLD_FONT_PATH}, Face{CHINESE_FONT_PATH, ""}};
}

TextRenderer::~TextRenderer() {
    // Members are destroyed after this body, so the fonts must be closed here, before TTF_Quit.
    mFonts.clear();
    if (mOwnsTtf) {
        TTF_Quit();
    }
}

TextRenderer& TextRenderer::Shared() {
    static TextRenderer renderer;
    return renderer;
}

void TextRenderer::SetFaces(const std::string& fontName, std::vector<Face> faces) {
    mFaces[fontName] = std::move(faces);
    // Cached choices are indexes into the old list and could point past the end of the new one.
    // Opened fonts stay, as they are keyed by path and not by name.
    for (auto it = mFaceChoice.begin(); it != mFaceChoice.end();) {
        it = it->first.first == fontName ? mFaceChoice.erase(it) : std::next(it);
    }
}

// The reference points into the renderer's own lists, so do not hold on to it across a SetFaces
// call.
const std::vector<TextRenderer::Face>& TextRenderer::FacesOf(const std::string& fontName) {
    auto it = mFaces.find(fontName);
    return it != mFaces.end() ? it->second : mDefaultFaces;
}

// Opens a font once per path, size and synthetic style. The style is part of the key because
// SDL_ttf keeps it on the font itself, so a shared handle would turn regular text bold. Entries
// stay until the renderer goes, so the returned pointer can be kept and compared, as Render does.
TextRenderer::FontHandle* TextRenderer::Font(const std::string& path, int pixelSize, bool syntheticBold) {
    auto key = std::make_tuple(path, pixelSize, syntheticBold);
    auto it = mFonts.find(key);
    if (it != mFonts.end()) {
        return it->second->mFont != nullptr ? it->second.get() : nullptr;
    }
    auto handle = std::make_unique<FontHandle>();
    if (TTF_WasInit() != 0) {
        handle->mFont = TTF_OpenFont(path.c_str(), pixelSize);
        if (handle->mFont == nullptr) {
            SDL_Log("Cannot open the font %s: %s", path.c_str(), TTF_GetError());
        } else {
            if (syntheticBold) {
                TTF_SetFontStyle(handle->mFont, TTF_STYLE_BOLD);
            }
            handle->mAscent = TTF_FontAscent(handle->mFont);
            handle->mDescent = TTF_FontDescent(handle->mFont);
        }
    }
    FontHandle* result = handle->mFont != nullptr ? handle.get() : nullptr;
    // A failed open is stored too, so a file that cannot be read is tried and logged once per key
    // and not for every character.
    mFonts.emplace(key, std::move(handle));
    return result;
}

int TextRenderer::FaceFor(const std::string& fontName, char32_t code) {
    auto key = std::make_pair(fontName, code);
    auto it = mFaceChoice.find(key);
    if (it != mFaceChoice.end()) {
        return it->second;
    }
    const auto& faces = FacesOf(fontName);
    int choice = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        // Whether a face has a glyph does not depend on the size, so one small size serves every
        // lookup.
        FontHandle* font = Font(faces[i].mRegular, 16, false);
        if (font == nullptr) {
            continue;
        }
        if (choice < 0) {
            choice = static_cast<int>(i); // the first face that opened draws what no face has
        }
        // Control characters such as a tab take the first face that opens, without asking for a
        // glyph.
        if (code < 0x20 || TTF_GlyphIsProvided32(font->mFont, static_cast<Uint32>(code)) != 0) {
            choice = static_cast<int>(i);
            break;
        }
    }
    // The choice, -1 included, is remembered until SetFaces is called for this name.
    mFaceChoice.emplace(key, choice);
    return choice;
}

// The letter does not matter: FaceFor falls back to any face that opened, so the result is
// negative only when none did.
bool TextRenderer::FacesAvailable(const std::string& fontName) { return FaceFor(fontName, U'A') >= 0; }

// Width of one character in UI units, taken from the font at the unscaled size. It knows nothing
// of its neighbours, so the sum over a line can differ a little from the width SDL_ttf measures
// for the whole run in Render.
float TextRenderer::Advance(const std::string& fontName, const StyledChar& c, int pixelSize) {
    const int faceIndex = FaceFor(fontName, c.mCode);
    if (faceIndex < 0) {
        return 0;
    }
    const Face& face = FacesOf(fontName)[faceIndex];
    const bool synthetic = c.mBold && face.mBold.empty();
    FontHandle* font = Font(c.mBold && !face.mBold.empty() ? face.mBold : face.mRegular, pixelSize, synthetic);
    if (font == nullptr) {
        return 0;
    }
    int advance = 0;
    const char32_t code = c.mCode == U'\t' ? U' ' : c.mCode;
    if (TTF_GlyphMetrics32(font->mFont, static_cast<Uint32>(code), nullptr, nullptr, nullptr, nullptr, &advance) !=
        0) {
        return 0;
    }
    return static_cast<float>(advance);
}

// Greedy wrapping: characters are added until one overflows, then the line is cut at the last
// possible break. Each written line break ends a line, so an empty text gives one empty line and
// "a\n" gives two. Carriage returns are dropped, which makes "\r\n" a single break.
TextLayout TextRenderer::Layout(const TextStyle& style, std::string_view text) {
    TextLayout layout;
    const int size = std::max(1, style.mSize);
    const std::vector<StyledChar> chars = ParseMarkup(text, style.mReadTags);
    const float wrap = static_cast<float>(std::max(0, style.mWrapWidth));

    TextLine line;
    // Index in line.mChars after which the line may break, and the line's width up to there.
    int breakAt = -1;
    // breakAt indexes the line that is moved away here, so it must be reset along with it.
    auto finish = [&](TextLine& l) {
        layout.mWidth = std::max(layout.mWidth, l.mWidth);
        layout.mLines.push_back(std::move(l));
        l = TextLine{};
        breakAt = -1;
    };
    auto widthOf = [&](const std::vector<StyledChar>& cs, size_t from, size_t to) {
        float w = 0;
        for (size_t k = from; k < to; ++k) {
            w += Advance(style.mFont, cs[k], size);
        }
        return w;
    };
    for (const StyledChar& c : chars) {
        if (c.mCode == U'\n') {
            finish(line);
            continue;
        }
        if (c.mCode == U'\r') {
            continue;
        }
        ++layout.mCharCount;
        const float advance = Advance(style.mFont, c, size);
        // A space never forces a wrap; it may hang over the edge. The check for an empty line lets
        // a character wider than the wrap width still take a line of its own instead of wrapping
        // for ever.
        if (wrap > 0 && !line.mChars.empty() && line.mWidth + advance > wrap && c.mCode != U' ') {
            TextLine next;
            // Example with every character 10 wide and a wrap width of 80: in "hello world" the
            // 'r' would reach 90. The break is at index 5, so "wo" moves down, the line is cut to
            // "hello" (50) and the next starts at 20. Without a break the word is cut at this
            // character, and a wide character simply starts the next line itself.
            if (breakAt >= 0 && !IsWideScript(c.mCode)) {
                // Carry the word after the last break to the next line; the space at the break goes.
                size_t keep = static_cast<size_t>(breakAt) + 1;
                next.mChars.assign(line.mChars.begin() + keep, line.mChars.end());
                line.mChars.resize(keep);
                while (!line.mChars.empty() && line.mChars.back().mCode == U' ') {
                    line.mChars.pop_back();
                }
                line.mWidth = widthOf(line.mChars, 0, line.mChars.size());
                next.mWidth = widthOf(next.mChars, 0, next.mChars.size());
            }
            finish(line);
            line = std::move(next);
        }
        // This needs a line already finished, so spaces at the very start of the text are kept.
        if (c.mCode == U' ' && wrap > 0 && line.mChars.empty() && !layout.mLines.empty()) {
            --layout.mCharCount; // a space that starts a wrapped line is not drawn
            continue;
        }
        line.mChars.push_back(c);
        line.mWidth += advance;
        if (c.mCode == U' ' || IsWideScript(c.mCode)) {
            breakAt = static_cast<int>(line.mChars.size()) - 1;
        } else if (line.mChars.size() >= 2 && IsWideScript(line.mChars[line.mChars.size() - 2].mCode)) {
            breakAt = static_cast<int>(line.mChars.size()) - 2;
        }
    }
    finish(line);
    const size_t lines = layout.mLines.size();
    // Gaps lie between lines only: three lines of size 30 with spacing 5 give 90 + 10 = 100.
    layout.mHeight = static_cast<float>(lines * size + (lines > 0 ? (lines - 1) * style.mSpacingY : 0));
    layout.mBoxWidth = wrap > 0 ? wrap : layout.mWidth;
    return layout;
}

// Draws glyphs into mMain and gathers the effect's shape in a coverage map, which is coloured at
// the end. Both pictures have the same size, so they can be placed at the same spot.
RenderedText TextRenderer::Render(const TextStyle& style, std::string_view text, float pixelScale,
                                  int visibleChars) {
    RenderedText out;
    const TextLayout layout = Layout(style, text);
    const float scale = pixelScale > 0 ? pixelScale : 1.0f;
    const int size = std::max(1, style.mSize);
    // The font is opened at the final pixel size rather than stretched: size 30 at scale 2/3 is
    // drawn at 20 pixels.
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    out.mBoxWidth = static_cast<int>(std::ceil(layout.mBoxWidth * scale));
    out.mBoxHeight = static_cast<int>(std::ceil(layout.mHeight * scale));
    // At least one pixel, so an effect does not vanish at small scales: distance 2 at scale 0.2
    // would round to 0.
    const int effectPx = style.mEffect == TextEffect::None
                             ? 0
                             : std::max(1, static_cast<int>(std::lround(style.mEffectDistance * scale)));
    // Room on all four sides for glyph parts and effect copies outside the box. With px 20 and an
    // effect of 1 it is 10 + 1 + 2 = 13 pixels.
    const int margin = px / 2 + effectPx + 2;
    out.mBoxX = margin;
    out.mBoxY = margin;
    const int width = out.mBoxWidth + 2 * margin;
    const int height = out.mBoxHeight + 2 * margin;
    out.mMain = PixelImage(width, height);
    std::vector<uint8_t> coverage;
    if (effectPx > 0) {
        coverage.assign(static_cast<size_t>(width) * height, 0);
    }
    const auto& faces = FacesOf(style.mFont);
    if (faces.empty()) {
        return out;
    }
    FontHandle* reference = Font(faces[0].mRegular, px, false);
    // Centres the first face's height in the line. With px 20, ascent 19 and descent -5 the
    // baseline is 10 + 7 = 17, so glyphs span -2 to 22 around the middle at 10. All faces share
    // this baseline, so mixed scripts line up.
    const float baseline =
        reference != nullptr ? px * 0.5f + (reference->mAscent + reference->mDescent) * 0.5f : px * 0.8f;

    // Where copies of each glyph pixel go: one down and to the right for a shadow, eight around it
    // for an outline.
    std::vector<std::pair<int, int>> offsets;
    if (style.mEffect == TextEffect::Shadow) {
        offsets = {{effectPx, effectPx}};
    } else if (style.mEffect == TextEffect::Outline) {
        offsets = {{-effectPx, 0}, {effectPx, 0}, {0, -effectPx}, {0, effectPx},
                   {-effectPx, -effectPx}, {effectPx, -effectPx}, {-effectPx, effectPx}, {effectPx, effectPx}};
    }

    int shown = 0;
    const int limit = visibleChars < 0 ? layout.mCharCount : visibleChars;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t li = 0; li < layout.mLines.size() && shown < limit; ++li) {
        const TextLine& line = layout.mLines[li];
        const int lineTop = static_cast<int>(std::lround(li * (size + style.mSpacingY) * scale));
        const float lineHeight = std::max(1.0f, size * scale);
        // Segments of characters sharing a face, weight and colour are drawn in one call, so the
        // font's own spacing and shaping apply inside each.
        struct Segment {
            std::string mUtf8;
            FontHandle* mFont = nullptr;
            Color mColor;
            int mWidth = 0;
        };
        std::vector<Segment> segments;
        int count = 0;
        for (const StyledChar& c : line.mChars) {
            if (shown + count >= limit) {
                break;
            }
            // Counted before the font lookup, so a character that cannot be drawn still uses up
            // one of the visible characters.
            ++count;
            const int faceIndex = FaceFor(style.mFont, c.mCode);
            if (faceIndex < 0) {
                continue;
            }
            const Face& face = faces[faceIndex];
            const bool synthetic = c.mBold && face.mBold.empty();
            FontHandle* font = Font(c.mBold && !face.mBold.empty() ? face.mBold : face.mRegular, px, synthetic);
            if (font == nullptr) {
                continue;
            }
            // Comparing pointers is enough, because Font returns the same handle for the same
            // path, size and style.
            if (segments.empty() || segments.back().mFont != font || !(segments.back().mColor == c.mColor)) {
                segments.push_back(Segment{"", font, c.mColor, 0});
            }
            AppendUtf8(segments.back().mUtf8, c.mCode == U'\t' ? U' ' : c.mCode);
        }
        shown += count;
        int lineWidthPx = 0;
        for (Segment& s : segments) {
            int w = 0;
            TTF_SizeUTF8(s.mFont->mFont, s.mUtf8.c_str(), &w, nullptr);
            s.mWidth = w;
            lineWidthPx += w;
        }
        // Alignment uses the whole line's width even when a typewriter shows only part of it.
        int fullWidthPx = static_cast<int>(std::lround(line.mWidth * scale));
        // A fully shown line uses its measured pixel width. A partly shown one has only the
        // layout's estimate.
        if (count == static_cast<int>(line.mChars.size())) {
            fullWidthPx = lineWidthPx;
        }
        int x = 0;
        if (style.mAlign == TextAlign::Center) {
            x = (out.mBoxWidth - fullWidthPx) / 2;
        } else if (style.mAlign == TextAlign::Right) {
            x = out.mBoxWidth - fullWidthPx;
        }
        for (const Segment& s : segments) {
            // Drawn in white, so only the alpha channel matters: it holds the glyph coverage, and
            // the colours are applied below. On failure the pen still moves on, which keeps later
            // segments in place.
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(s.mFont->mFont, s.mUtf8.c_str(), white);
            if (glyphs == nullptr) {
                x += s.mWidth;
                continue;
            }
            // Puts alpha in the top eight bits whatever format SDL_ttf returned, as the shift by
            // 24 below needs.
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(glyphs);
            if (argb == nullptr) {
                x += s.mWidth;
                continue;
            }
            // Subtracting the segment's own ascent puts faces of different heights on the common
            // baseline.
            const int top = margin + lineTop + static_cast<int>(std::lround(baseline)) - s.mFont->mAscent;
            const int left = margin + x;
            for (int gy = 0; gy < argb->h; ++gy) {
                const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                  static_cast<size_t>(gy) * argb->pitch);
                const int iy = top + gy;
                Color colour = s.mColor;
                if (style.mGradient) {
                    // The gradient restarts on each line: a row 5 pixels below the top of a 20
                    // pixel line gets t = 0.25. It multiplies the tag colour, so untagged white
                    // text shows the gradient unchanged.
                    const float t = std::clamp((iy - margin - lineTop) / lineHeight, 0.0f, 1.0f);
                    colour = colour * Color::Lerp(style.mGradientTop, style.mGradientBottom, t);
                }
                for (int gx = 0; gx < argb->w; ++gx) {
                    const uint8_t cov = static_cast<uint8_t>(row[gx] >> 24);
                    if (cov == 0) {
                        continue;
                    }
                    const int ix = left + gx;
                    out.mMain.Blend(ix, iy, Color{colour.r, colour.g, colour.b, colour.a * cov / 255.0f});
                    for (const auto& [dx, dy] : offsets) {
                        const int ex = ix + dx;
                        const int ey = iy + dy;
                        // The coverage map is a plain array, so an offset copy that leaves the
                        // picture has to be skipped here.
                        if (ex >= 0 && ey >= 0 && ex < width && ey < height) {
                            uint8_t& c = coverage[static_cast<size_t>(ey) * width + ex];
                            // Takes the strongest copy instead of adding them up, so a
                            // half-transparent outline has an even tone where its eight copies
                            // overlap.
                            c = std::max(c, cov);
                        }
                    }
                }
            }
            SDL_FreeSurface(argb);
            x += s.mWidth;
        }
    }
    if (!coverage.empty()) {
        out.mEffect = PixelImage(width, height);
        const Color& e = style.mEffectColor;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t cov = coverage[static_cast<size_t>(y) * width + x];
                if (cov > 0) {
                    out.mEffect.Set(x, y, Color{e.r, e.g, e.b, e.a * cov / 255.0f});
                }
            }
        }
    }
    return out;
}

} // namespace Platform::Gfx
