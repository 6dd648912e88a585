#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"

namespace Platform::Gfx {

// A picture in memory: 8-bit red, green, blue, alpha per pixel, rows from the top. This is what a
// frame capture gives and what the golden comparison and the placeholder art tool work on.
class PixelImage {
public:
    PixelImage() = default;
    PixelImage(int width, int height, Color fill = Color::Clear());

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    bool Empty() const { return mWidth == 0 || mHeight == 0; }
    const std::vector<uint8_t>& Pixels() const { return mPixels; }
    std::vector<uint8_t>& Pixels() { return mPixels; }

    uint8_t* At(int x, int y) { return &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4]; }
    void Set(int x, int y, Color c);
    // Draws c over the pixel with straight-alpha "over" blending; coordinates outside are ignored.
    void Blend(int x, int y, Color c);
    void FillRect(int x, int y, int w, int h, Color c);

    // PNG bytes. Pictures whose every pixel is opaque are written without an alpha channel.
    std::vector<uint8_t> EncodePng() const;
    // Reads PNG (or any format the image library knows); nothing when the bytes are not a picture.
    static std::optional<PixelImage> Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;
};

// The result of comparing a picture with its golden copy.
struct ImageComparison {
    bool mMatch = false;
    std::string mReason;      // why it does not match, for the test's message
    int mMaxChannelDiff = 0;  // the largest difference of one channel
    long mDifferingPixels = 0; // pixels with a channel beyond the tolerance
    PixelImage mDifference;    // black where equal, red scaled by the difference elsewhere
};

ImageComparison CompareImages(const PixelImage& actual, const PixelImage& expected, int tolerance);

} // namespace Platform::Gfx
