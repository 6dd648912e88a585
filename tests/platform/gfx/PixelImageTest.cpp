/*
 * Checks that PixelImage survives a PNG round trip, refuses bad bytes, compares within a tolerance
 * and blends colours.
 */
#include "platform/gfx/PixelImage.h"

#include <gtest/gtest.h>

using namespace Platform::Gfx;

TEST(PixelImage, PngRoundTripKeepsPixelsWithAndWithoutAlpha) {
    PixelImage opaque(7, 5, Color::Bytes(10, 20, 30));
    // The odd pixel lies off the diagonal of an image that is not square, so swapped axes would
    // show.
    opaque.Set(3, 2, Color::Bytes(200, 100, 50));
    auto back = PixelImage::Decode(opaque.EncodePng());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Pixels(), opaque.Pixels());

    PixelImage clear(4, 4);
    clear.Set(1, 1, Color::Bytes(1, 2, 3, 128));
    auto back2 = PixelImage::Decode(clear.EncodePng());
    ASSERT_TRUE(back2.has_value());
    EXPECT_EQ(back2->Pixels(), clear.Pixels());
}

TEST(PixelImage, BadBytesAreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(PixelImage::Decode({}, &error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PixelImage::Decode({0x89, 'P', 'N', 'G', 1, 2, 3}, &error).has_value());
}

TEST(PixelImage, ComparisonHonoursTheToleranceAndDrawsTheDifference) {
    PixelImage a(10, 10, Color::Bytes(100, 100, 100));
    PixelImage b = a;
    // Off by exactly 4 in two channels, which a tolerance of 4 still accepts.
    b.Set(2, 3, Color::Bytes(104, 100, 96));
    EXPECT_TRUE(CompareImages(b, a, 4).mMatch);
    b.Set(5, 5, Color::Bytes(105, 100, 100));
    const ImageComparison c = CompareImages(b, a, 4);
    EXPECT_FALSE(c.mMatch);
    // Only (5, 5), off by 5, counts; the pixel at (2, 3) is within the tolerance.
    EXPECT_EQ(c.mDifferingPixels, 1);
    EXPECT_EQ(c.mMaxChannelDiff, 5);
    EXPECT_GT(c.mDifference.At(5, 5)[0], 0);
    EXPECT_EQ(c.mDifference.At(0, 0)[0], 0);
    EXPECT_FALSE(CompareImages(PixelImage(3, 3), a, 4).mMatch);
}

TEST(PixelImage, BlendIsStraightAlphaOver) {
    PixelImage image(1, 1, Color::Bytes(0, 0, 255));
    image.Blend(0, 0, Color{1, 0, 0, 0.5f});
    // Half of 255 is 127.5, which rounds up to 128 for the new red and for the blue that remains.
    EXPECT_EQ(image.At(0, 0)[0], 128);
    EXPECT_EQ(image.At(0, 0)[2], 128);
    EXPECT_EQ(image.At(0, 0)[3], 255);
    image.Blend(5, 5, Color::White()); // outside: ignored
}
