#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/PixelImage.h"
#include "platform/gfx/TextMarkup.h"

namespace Platform::Gfx {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };
enum class TextEffect { None = 0, Shadow = 1, Outline = 2 };

// Everything about a label that changes where and how its glyphs go. Sizes are UI units.
struct TextStyle {
    std::string mFont = "syht";
    int mSize = 30;
    int mWrapWidth = 0; // 0: one line per written line, as wide as the text
    int mSpacingY = 0;
    TextAlign mAlign = TextAlign::Left;
    bool mReadTags = true;
    TextEffect mEffect = TextEffect::None;
    Color mEffectColor = Color::Black();
    float mEffectDistance = 2.0f;
    bool mGradient = false;
    Color mGradientTop = Color::White();
    Color mGradientBottom = Color::White();
};

struct TextLine {
    std::vector<StyledChar> mChars;
    float mWidth = 0; // UI units
};

struct TextLayout {
    std::vector<TextLine> mLines;
    float mWidth = 0;  // the widest line
    float mHeight = 0; // lines × size + gaps
    float mBoxWidth = 0; // the wrap width when set, else the widest line
    int mCharCount = 0;  // visible characters (what a typewriter reveals), line breaks excluded
};

// A label drawn at one screen scale: the glyphs in their colours, and separately the shadow or
// outline, so that the label's colour can tint the glyphs without tinting the effect. mBoxX/mBoxY is
// where the label's box begins inside the pictures (they carry a margin for ascenders and effects).
struct RenderedText {
    PixelImage mMain;
    PixelImage mEffect; // empty without an effect
    int mBoxX = 0;
    int mBoxY = 0;
    int mBoxWidth = 0;
    int mBoxHeight = 0;
};

// Lays out and draws text with SDL2_ttf. A font name maps to a list of faces, tried per character:
// every name maps to the Latin face and then the Chinese face unless told otherwise, so a line that
// mixes both scripts never shows empty boxes. Main thread only.
class TextRenderer {
public:
    struct Face {
        std::string mRegular;
        std::string mBold; // empty: the regular face drawn with the synthetic bold style
    };

    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The process's renderer (fonts are opened once and shared by every label).
    static TextRenderer& Shared();

    static const std::string LATIN_FONT_PATH;
    static const std::string LATIN_BOLD_FONT_PATH;
    static const std::string CHINESE_FONT_PATH;

    void SetFaces(const std::string& fontName, std::vector<Face> faces);
    // Index into the name's faces that draws this character (0 Latin, 1 Chinese by default);
    // -1 when no face opened.
    int FaceFor(const std::string& fontName, char32_t code);
    bool FacesAvailable(const std::string& fontName);

    TextLayout Layout(const TextStyle& style, std::string_view text);
    // visibleChars < 0 draws all; otherwise only the first visibleChars characters (the layout does
    // not change, so a typewriter does not make the text jump).
    RenderedText Render(const TextStyle& style, std::string_view text, float pixelScale, int visibleChars = -1);

private:
    struct FontHandle;
    FontHandle* Font(const std::string& path, int pixelSize, bool syntheticBold);
    const std::vector<Face>& FacesOf(const std::string& fontName);
    float Advance(const std::string& fontName, const StyledChar& c, int pixelSize);

    bool mOwnsTtf = false;
    std::map<std::string, std::vector<Face>> mFaces;
    std::vector<Face> mDefaultFaces;
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<FontHandle>> mFonts;
    std::map<std::pair<std::string, char32_t>, int> mFaceChoice;
};

} // namespace Platform::Gfx
