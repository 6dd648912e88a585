/*
 * Turns hex text into colours, colours into bytes, and blends linearly between two colours.
 */
#include "platform/gfx/Color.h"

#include <algorithm>
#include <cmath>

namespace Platform::Gfx {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
} // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    // Alpha starts opaque, so six digits leave it at 255.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Bytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

uint8_t Color::ToByte(float channel) {
    // Clamping first keeps the rounded value inside a byte: 0.5 gives 127.5 and so 128, and 1.7
    // gives 255.
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

Color Color::Lerp(const Color& from, const Color& to, float t) {
    // t is not clamped, so values outside 0 to 1 extrapolate.
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

} // namespace Platform::Gfx
