/*
 * Draws into, encodes, decodes and compares pictures held as one tightly packed RGBA byte vector.
 * The drawing methods clip to the picture and turn float colours into bytes through Color::ToByte.
 * EncodePng and Decode pass through temporary SDL surfaces, whose rows may be padded, so pixels
 * are copied row by row. CompareImages takes two such pictures and builds both a verdict and a
 * third picture showing where they differ.
 */
#include "platform/gfx/PixelImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Platform::Gfx {

// Negative sizes become 0. The members are declared in this order, so mPixels is sized from the
// clamped values; the cast makes the product a size_t before it can overflow an int.
PixelImage::PixelImage(int width, int height, Color fill)
    : mWidth(std::max(0, width)), mHeight(std::max(0, height)),
      mPixels(static_cast<size_t>(mWidth) * mHeight * 4) {
    FillRect(0, 0, mWidth, mHeight, fill);
}

// Overwrites the pixel, alpha included, without blending. The bounds test belongs here because At
// has none.
void PixelImage::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return;
    }
    uint8_t* p = At(x, y);
    p[0] = Color::ToByte(c.r);
    p[1] = Color::ToByte(c.g);
    p[2] = Color::ToByte(c.b);
    p[3] = Color::ToByte(c.a);
}

void PixelImage::Blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || c.a <= 0.0f) {
        return;
    }
    uint8_t* p = At(x, y);
    const float da = p[3] / 255.0f;
    const float outA = c.a + da * (1.0f - c.a);
    if (outA <= 0.0f) {
        return;
    }
    // Each side is weighted by its alpha, and the division returns the sum to straight alpha.
    // Half-opaque white over opaque black gives outA = 1 and 0.5 per channel, stored as 128. Over
    // a clear pixel da is 0, so the source colour comes out unchanged.
    auto mix = [&](float src, uint8_t dst) {
        return (src * c.a + (dst / 255.0f) * da * (1.0f - c.a)) / outA;
    };
    p[0] = Color::ToByte(mix(c.r, p[0]));
    p[1] = Color::ToByte(mix(c.g, p[1]));
    p[2] = Color::ToByte(mix(c.b, p[2]));
    p[3] = Color::ToByte(outA);
}

// Replaces pixels rather than blending. The part outside is cut off: x = -2 with w = 5 fills
// columns 0 to 2. A negative size leaves the loops empty.
void PixelImage::FillRect(int x, int y, int w, int h, Color c) {
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(mWidth, x + w);
    const int y1 = std::min(mHeight, y + h);
    const uint8_t bytes[4] = {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
            std::memcpy(At(xx, yy), bytes, 4);
        }
    }
}

namespace {

// An SDL stream that appends everything written to a byte vector, so PNG bytes never touch a file.
struct VectorStream {
    static size_t Write(SDL_RWops* ops, const void* data, size_t size, size_t count) {
        auto* out = static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size * count);
        // SDL expects the number of items written, not bytes; a smaller number would mean a failed
        // write.
        return count;
    }
    static Sint64 Size(SDL_RWops* ops) {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1)->size());
    }
    // The stream can just append, so a seek moves nothing and reports the current end.
    static Sint64 Seek(SDL_RWops* ops, Sint64, int) { return Size(ops); }
    static size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static int Close(SDL_RWops* ops) {
        // Frees the SDL_RWops structure; the vector belongs to EncodePng and has to outlive it.
        SDL_FreeRW(ops);
        return 0;
    }
};

} // namespace

std::vector<uint8_t> PixelImage::EncodePng() const {
    std::vector<uint8_t> out;
    if (Empty()) {
        return out;
    }
    // One pixel with alpha below 255 is enough to choose the four-channel form.
    bool opaque = true;
    for (size_t i = 3; i < mPixels.size(); i += 4) {
        if (mPixels[i] != 255) {
            opaque = false;
            break;
        }
    }
    SDL_Surface* surface = nullptr;
    if (opaque) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 24, SDL_PIXELFORMAT_RGB24);
        if (surface == nullptr) {
            return out;
        }
        for (int y = 0; y < mHeight; ++y) {
            auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
            for (int x = 0; x < mWidth; ++x) {
                // Copies three of the four bytes, dropping alpha. The row start comes from pitch,
                // since SDL may pad 24-bit rows beyond width * 3.
                std::memcpy(row + x * 3, At(x, y), 3);
            }
        }
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) {
            return out;
        }
        for (int y = 0; y < mHeight; ++y) {
            auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
            // RGBA32 names the byte order in memory, the same as in mPixels, so a row can be
            // copied whole.
            std::memcpy(row, At(0, y), static_cast<size_t>(mWidth) * 4);
        }
    }
    SDL_RWops* ops = SDL_AllocRW();
    if (ops != nullptr) {
        ops->type = SDL_RWOPS_UNKNOWN;
        ops->hidden.unknown.data1 = &out;
        ops->write = &VectorStream::Write;
        ops->read = &VectorStream::Read;
        ops->seek = &VectorStream::Seek;
        ops->size = &VectorStream::Size;
        ops->close = &VectorStream::Close;
        // The final 1 makes SDL_image close the stream, which runs Close above. A failed save
        // clears the bytes written so far, so callers see an empty vector and not half a PNG.
        if (IMG_SavePNG_RW(surface, ops, 1) != 0) {
            out.clear();
        }
    }
    SDL_FreeSurface(surface);
    return out;
}

std::optional<PixelImage> PixelImage::Decode(const std::vector<uint8_t>& bytes, std::string* error) {
    if (bytes.empty()) {
        if (error != nullptr) {
            *error = "no picture bytes";
        }
        return std::nullopt;
    }
    SDL_RWops* ops = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The stream reads the caller's bytes in place, and the final 1 closes it whether or not
    // loading succeeds.
    SDL_Surface* loaded = ops != nullptr ? IMG_Load_RW(ops, 1) : nullptr;
    if (loaded == nullptr) {
        if (error != nullptr) {
            *error = std::string("not a picture: ") + IMG_GetError();
        }
        return std::nullopt;
    }
    // Whatever format was loaded, palette or 24-bit included, is brought into the byte order of
    // mPixels. The first surface is freed before the result is tested, so both paths release it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot convert the picture: ") + SDL_GetError();
        }
        return std::nullopt;
    }
    PixelImage image(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(image.At(0, y), static_cast<uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return image;
}

ImageComparison CompareImages(const PixelImage& actual, const PixelImage& expected, int tolerance) {
    ImageComparison result;
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        result.mReason = "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) +
                         " differs from the golden " + std::to_string(expected.Width()) + "x" +
                         std::to_string(expected.Height());
        // With unequal sizes no pixels are compared: the counts stay 0 and the actual picture
        // stands in as the difference.
        result.mDifference = actual;
        return result;
    }
    result.mDifference = PixelImage(actual.Width(), actual.Height(), Color::Black());
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* e = expected.At(x, y);
            int diff = 0;
            for (int c = 0; c < 4; ++c) {
                // A pixel's difference is that of its worst channel: (10, 20, 30, 255) against
                // (12, 20, 25, 255) gives 5. With a tolerance of 5 this still matches.
                diff = std::max(diff, std::abs(int(a[c]) - int(e[c])));
            }
            result.mMaxChannelDiff = std::max(result.mMaxChannelDiff, diff);
            if (diff > tolerance) {
                ++result.mDifferingPixels;
                // Scaled so that even a difference just past the tolerance shows up clearly.
                const float strength = std::min(1.0f, 0.35f + diff / 255.0f);
                result.mDifference.Set(x, y, Color{strength, 0, 0, 1});
            } else if (diff > 0) {
                // Differences within the tolerance appear dark blue. They do not count as a
                // mismatch, though they do enter mMaxChannelDiff.
                result.mDifference.Set(x, y, Color{0, 0, 0.25f, 1});
            }
        }
    }
    result.mMatch = result.mDifferingPixels == 0;
    if (!result.mMatch) {
        result.mReason = std::to_string(result.mDifferingPixels) + " pixels differ by more than " +
                         std::to_string(tolerance) + " (largest difference " +
                         std::to_string(result.mMaxChannelDiff) + ")";
    }
    return result;
}

} // namespace Platform::Gfx
