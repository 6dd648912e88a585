#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/PixelImage.h"

namespace ArtGen {

// What one manifest line asks for, after its table row or number was filled in.
struct ArtRequest {
    std::string mKind; // picture, sound, music, text
    std::string mPath; // asset path without extension
    std::map<std::string, std::string> mValues;

    std::string Value(const std::string& key, const std::string& fallback = "") const {
        auto it = mValues.find(key);
        return it == mValues.end() ? fallback : it->second;
    }
};

// Paints a placeholder picture. The same request always gives the same pixels: colours come from a
// fixed hash of the names, never from a random source or the clock.
Platform::Gfx::PixelImage PaintPicture(const ArtRequest& request);

// A short tone (click sounds) or a looping tune (music) as 16-bit mono WAV bytes.
std::vector<uint8_t> MakeTone(double hz, int milliseconds);
std::vector<uint8_t> MakeTune(const std::string& name, int milliseconds);

// A stable 32-bit hash of a text (FNV-1a).
uint32_t StableHash(const std::string& text);

} // namespace ArtGen
