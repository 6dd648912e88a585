#include "platform/gfx/TextRenderer.h"

#include <gtest/gtest.h>

using namespace Platform::Gfx;

namespace {

// Counts the drawn (non-transparent) pixels in a column range of a picture.
int Ink(const PixelImage& image, int x0, int x1) {
    int count = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x) {
            count += image.At(x, y)[3] > 0 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST(TextRenderer, EachCharacterTakesTheFirstFaceThatHasIt) {
    TextRenderer& text = TextRenderer::Shared();
    ASSERT_TRUE(text.FacesAvailable("syht"));
    EXPECT_EQ(text.FaceFor("syht", U'A'), 0);
    EXPECT_EQ(text.FaceFor("syht", U'é'), 0);
    EXPECT_EQ(text.FaceFor("syht", U'宫'), 1);
    EXPECT_EQ(text.FaceFor("any other name", U'廷'), 1);
}

TEST(TextRenderer, MixedLineDrawsChineseGlyphsNotEmptyBoxes) {
    TextRenderer& text = TextRenderer::Shared();
    TextStyle style;
    style.mSize = 40;
    // The Latin face alone draws a box for a Chinese character: the box has ink only on its edges,
    // so a real glyph of this complex character has clearly more ink than the box.
    TextRenderer latinOnly;
    latinOnly.SetFaces("latin", {TextRenderer::Face{TextRenderer::LATIN_FONT_PATH, ""}});
    style.mFont = "latin";
    const RenderedText boxed = latinOnly.Render(style, "廳", 1.0f);
    style.mFont = "syht";
    const RenderedText real = text.Render(style, "廳", 1.0f);
    EXPECT_GT(Ink(real.mMain, 0, real.mMain.Width()), Ink(boxed.mMain, 0, boxed.mMain.Width()) * 3 / 2);
    // In a mixed line both halves draw.
    const RenderedText mixed = text.Render(style, "AB宫廷", 1.0f);
    const int half = mixed.mBoxX + mixed.mBoxWidth / 2;
    EXPECT_GT(Ink(mixed.mMain, 0, half), 50);
    EXPECT_GT(Ink(mixed.mMain, half, mixed.mMain.Width()), 50);
}

TEST(TextRenderer, EffectsAndVisibleCharacters) {
    TextRenderer& text = TextRenderer::Shared();
    TextStyle style;
    style.mSize = 30;
    EXPECT_TRUE(text.Render(style, "Hi", 1.0f).mEffect.Empty());
    style.mEffect = TextEffect::Outline;
    const RenderedText outlined = text.Render(style, "Hi", 1.0f);
    ASSERT_FALSE(outlined.mEffect.Empty());
    EXPECT_GT(Ink(outlined.mEffect, 0, outlined.mEffect.Width()), Ink(outlined.mMain, 0, outlined.mMain.Width()));
    style.mEffect = TextEffect::None;
    const RenderedText none = text.Render(style, "Hello", 1.0f, 0);
    EXPECT_EQ(Ink(none.mMain, 0, none.mMain.Width()), 0);
    const RenderedText some = text.Render(style, "Hello", 1.0f, 2);
    const RenderedText all = text.Render(style, "Hello", 1.0f);
    EXPECT_GT(Ink(some.mMain, 0, some.mMain.Width()), 0);
    EXPECT_LT(Ink(some.mMain, 0, some.mMain.Width()), Ink(all.mMain, 0, all.mMain.Width()));
    EXPECT_EQ(some.mMain.Width(), all.mMain.Width()); // the layout does not change
}

TEST(TextRenderer, GradientShadesTopToBottom) {
    TextStyle style;
    style.mSize = 60;
    style.mGradient = true;
    style.mGradientTop = Color{1, 0, 0, 1};
    style.mGradientBottom = Color{0, 0, 1, 1};
    const RenderedText r = TextRenderer::Shared().Render(style, "I", 1.0f);
    // The stem of the I: red near its top, blue near its bottom.
    int topRed = 0;
    int bottomBlue = 0;
    for (int x = 0; x < r.mMain.Width(); ++x) {
        const uint8_t* top = r.mMain.At(x, r.mBoxY + 10);
        const uint8_t* bottom = r.mMain.At(x, r.mBoxY + r.mBoxHeight - 14);
        if (top[3] > 200) {
            topRed += top[0] > top[2] ? 1 : 0;
        }
        if (bottom[3] > 200) {
            bottomBlue += bottom[2] > bottom[0] ? 1 : 0;
        }
    }
    EXPECT_GT(topRed, 0);
    EXPECT_GT(bottomBlue, 0);
}
