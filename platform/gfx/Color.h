#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Platform::Gfx {

// A colour with straight (not premultiplied) alpha, each channel from 0 to 1, as the screens and the
// text tables write them.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // "rrggbb" or "rrggbbaa" (hex digits, either case); anything else gives nothing.
    static std::optional<Color> FromHex(std::string_view hex);

    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color& o) const = default;

    // Channel as a byte, rounded and clamped.
    static uint8_t ToByte(float channel);
    static Color Lerp(const Color& from, const Color& to, float t);
};

} // namespace Platform::Gfx
