/*
 * Draws simple pictures and makes short sounds from a few text values, without any source artwork.
 * PaintPicture chooses a painter by the request's style, and the painter stacks filled shapes,
 * back to front, with the label on or near the top. A shape is just a yes-or-no function over a
 * unit square; FillShape alone scales it to pixels and smooths its edges. Colours, small features
 * and tunes come from StableHash of a name, so the same request gives the same result again.
 * MakeTone and MakeTune compute samples and share Wav to wrap them as a file.
 */
#include "tools/artgen/ArtPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/gfx/TextRenderer.h"

namespace ArtGen {

using Platform::Gfx::Color;
using Platform::Gfx::PixelImage;

namespace {

constexpr double PI = 3.14159265358979323846;

// Hue is in degrees and wraps at 360; s and v run from 0 to 1. For hue 48, s 0.6 and v 0.85, c is
// 0.51, x is 0.408 and m is 0.34, which gives red 0.85, green 0.748 and blue 0.34.
Color FromHsv(double h, double s, double v, float a = 1.0f) {
    h = std::fmod(h, 360.0);
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    const double m = v - c;
    double r = 0;
    double g = 0;
    double b = 0;
    if (h < 60) {
        r = c, g = x;
    } else if (h < 120) {
        r = x, g = c;
    } else if (h < 180) {
        g = c, b = x;
    } else if (h < 240) {
        g = x, b = c;
    } else if (h < 300) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return Color{static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m), a};
}

// Moves a colour towards black: k is the share of brightness kept, so 0.55 leaves 55 percent.
// Alpha is untouched.
Color Shade(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a}; }
// Moves a colour towards white by the share k of the way left, so 0.4 with k 0.5 becomes 0.7 and
// no channel passes 1.
Color Tint(Color c, float k) { return Color{c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

// Gives a name a fixed hue out of 360 whole degrees, so two names can land on the same colour.
Color HueOf(const std::string& name, double s = 0.55, double v = 0.80) {
    return FromHsv(StableHash(name) % 360, s, v);
}

// Inside tests in the unit square around (0,0) with radius 1.
using Shape = std::function<bool(double x, double y)>;

// Counts how many edges a ray going right from the point crosses; an odd count means inside. This
// also works for outlines with dents, such as the crown and the stars.
bool InPolygon(const std::vector<std::pair<double, double>>& points, double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the outline without repeating
    // the first point.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        // The first half holds only if the edge has one end above y and the other not, so a
        // horizontal edge never reaches the division by yj - yi.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) {
            inside = !inside;
        }
    }
    return inside;
}

// Alternates corners at radius 1 and at the inner radius, starting at the top. Five points give
// ten corners, 36 degrees apart.
std::vector<std::pair<double, double>> Star(int points, double inner) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 == 0 ? 1.0 : inner;
        const double a = PI / 2 + i * PI / points;
        out.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return out;
}

// The first corner points straight up, which is why four sides give a diamond and not an upright
// square. The turn is in radians.
std::vector<std::pair<double, double>> Regular(int sides, double turn = 0) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < sides; ++i) {
        const double a = PI / 2 + turn + i * 2 * PI / sides;
        out.emplace_back(std::cos(a), std::sin(a));
    }
    return out;
}

Shape Polygon(std::vector<std::pair<double, double>> points) {
    // The lambda owns the points, so the shape stays valid after the caller's list is gone.
    return [points = std::move(points)](double x, double y) { return InPolygon(points, x, y); };
}

// The emblem of a category: a player tells the five groups of the court apart by shape.
Shape EmblemOf(const std::string& category) {
    if (category == "RoyalCat") { // a crown
        return Polygon({{-1, -0.6}, {1, -0.6}, {1, 0.5}, {0.5, 0.0}, {0, 0.8}, {-0.5, 0.0}, {-1, 0.5}});
    }
    if (category == "OfficialCat") { // a seal: a diamond
        return Polygon(Regular(4));
    }
    if (category == "MilitaryCat") { // a sword's star
        return Polygon(Star(5, 0.45));
    }
    if (category == "SlaveCat") { // a ring
        return [](double x, double y) {
            const double d = x * x + y * y;
            // The distances are squared, so 0.36 means an inner radius of 0.6.
            return d <= 1.0 && d >= 0.36;
        };
    }
    if (category == "PeopleCat") { // a house
        return Polygon({{-0.8, -0.9}, {0.8, -0.9}, {0.8, 0.1}, {0, 0.9}, {-0.8, 0.1}});
    }
    // A category not named above still gets a steady emblem: the hash picks one of four polygons
    // by its number of sides.
    static const std::array<int, 4> sides{3, 6, 8, 5};
    return Polygon(Regular(sides[StableHash(category) % sides.size()]));
}

Color CategoryColour(const std::string& category) {
    if (category == "RoyalCat") {
        return Color::Bytes(214, 170, 40);
    }
    if (category == "OfficialCat") {
        return Color::Bytes(60, 110, 200);
    }
    if (category == "MilitaryCat") {
        return Color::Bytes(200, 60, 50);
    }
    if (category == "SlaveCat") {
        return Color::Bytes(140, 100, 70);
    }
    if (category == "PeopleCat") {
        return Color::Bytes(70, 160, 80);
    }
    return HueOf(category, 0.6, 0.75);
}

Color RarityColour(const std::string& rarity) {
    if (rarity == "SSR") {
        return Color::Bytes(250, 200, 50);
    }
    if (rarity == "SR") {
        return Color::Bytes(170, 90, 230);
    }
    if (rarity == "R") {
        return Color::Bytes(70, 140, 240);
    }
    if (rarity == "N") {
        return Color::Bytes(170, 170, 170);
    }
    return HueOf(rarity);
}

// Widths in pixels for a card 240 wide. PaintCard scales them with its size, while PaintFrame and
// PaintLocation use them unscaled.
int RarityBorder(const std::string& rarity) {
    if (rarity == "SSR") {
        return 12;
    }
    if (rarity == "SR") {
        return 9;
    }
    if (rarity == "R") {
        return 7;
    }
    return 5;
}

// Fills a shape scaled into the box around (cx, cy) of half-size r, with 4 × 4 samples per pixel.
void FillShape(PixelImage& img, double cx, double cy, double rx, double ry, const Shape& shape, Color c) {
    // The box is widened by a pixel on each side, because the casts cut off fractions, and then
    // clipped to the image. A shape wholly outside gives an empty range. Both half-sizes must be
    // above zero, as they are divisors below.
    const int x0 = std::max(0, static_cast<int>(cx - rx) - 1);
    const int x1 = std::min(img.Width() - 1, static_cast<int>(cx + rx) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - ry) - 1);
    const int y1 = std::min(img.Height() - 1, static_cast<int>(cy + ry) + 1);
    // Turns a pixel position into shape units. The minus sign is there because image rows count
    // downwards while shapes have y pointing up.
    auto inside = [&](double px, double py) { return shape((px - cx) / rx, -(py - cy) / ry); };
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // A pixel whose corners and centre agree is wholly in or out (the shapes have no parts
            // thinner than a pixel); only edge pixels take the 16 samples.
            const bool c0 = inside(x, y);
            if (c0 == inside(x + 1.0, y) && c0 == inside(x, y + 1.0) && c0 == inside(x + 1.0, y + 1.0) &&
                c0 == inside(x + 0.5, y + 0.5)) {
                if (c0) {
                    img.Blend(x, y, c);
                }
                continue;
            }
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the middle of a 4 × 4 grid inside the pixel, at offsets
                    // 0.125, 0.375, 0.625 and 0.875.
                    const double px = (x + (sx + 0.5) / 4.0 - cx) / rx;
                    const double py = -(y + (sy + 0.5) / 4.0 - cy) / ry; // y up inside shapes
                    hits += shape(px, py) ? 1 : 0;
                }
            }
            if (hits > 0) {
                // Coverage scales the alpha: 8 hits of 16 blend the colour at half strength, which
                // gives a smooth edge.
                img.Blend(x, y, Color{c.r, c.g, c.b, c.a * hits / 16.0f});
            }
        }
    }
}

Shape RoundedBox(double w, double h, double radius) {
    // In units of the half-size: the box spans -1..1 both ways, corners rounded by radius/half.
    return [=](double x, double y) {
        // Goes back from half-size units to the lengths of w and h, so that the corners are
        // circular in a box that is not square.
        const double ax = std::fabs(x) * w / 2;
        const double ay = std::fabs(y) * h / 2;
        const double ex = w / 2 - radius;
        const double ey = h / 2 - radius;
        // Outside the four corner squares the plain rectangle test is enough. For a box of 10 by 3
        // with radius 1, only points beyond 4 across and 0.5 up are tested against the corner
        // circle.
        if (ax <= ex || ay <= ey) {
            return ax <= w / 2 && ay <= h / 2;
        }
        const double dx = ax - ex;
        const double dy = ay - ey;
        return dx * dx + dy * dy <= radius * radius;
    };
}

void FillRounded(PixelImage& img, int x, int y, int w, int h, double radius, Color c) {
    FillShape(img, x + w / 2.0, y + h / 2.0, w / 2.0, h / 2.0, RoundedBox(w, h, radius), c);
}

void VerticalGradient(PixelImage& img, int x, int y, int w, int h, Color top, Color bottom) {
    for (int yy = 0; yy < h; ++yy) {
        // Dividing by h - 1 makes the last row exactly the bottom colour; a single row takes the
        // top colour, which avoids a division by zero.
        const float t = h > 1 ? static_cast<float>(yy) / (h - 1) : 0.0f;
        const Color c = Color::Lerp(top, bottom, t);
        for (int xx = 0; xx < w; ++xx) {
            img.Blend(x + xx, y + yy, c);
        }
    }
}

// Writes a label centred on (cx, cy), shrunk until it fits maxWidth, with a dark outline so it reads
// on any colour.
void Label(PixelImage& img, const std::string& text, int cx, int cy, int size, int maxWidth, Color colour) {
    if (text.empty()) {
        return;
    }
    auto& renderer = Platform::Gfx::TextRenderer::Shared();
    Platform::Gfx::TextStyle style;
    style.mSize = size;
    // Label text is drawn literally, so markup in a name shows as typed.
    style.mReadTags = false;
    style.mEffect = Platform::Gfx::TextEffect::Outline;
    style.mEffectDistance = std::max(1.0f, size / 14.0f);
    style.mEffectColor = Color{0, 0, 0, 0.85f};
    // Shrinks one step at a time and stops at size 8, so a very long text may still be wider than
    // maxWidth. The outline keeps the distance worked out from the starting size.
    while (style.mSize > 8 && renderer.Layout(style, text).mWidth > maxWidth) {
        --style.mSize;
    }
    const Platform::Gfx::RenderedText r = renderer.Render(style, text, 1.0f);
    // Centres the text's box on the given point. Taking away mBoxX and mBoxY as well allows for a
    // box that does not start at the corner of the rendered layers.
    const int left = cx - r.mBoxWidth / 2 - r.mBoxX;
    const int top = cy - r.mBoxHeight / 2 - r.mBoxY;
    // The outline goes first, so that the letters lie over it.
    for (const PixelImage* layer : {&r.mEffect, &r.mMain}) {
        if (layer->Empty()) {
            continue;
        }
        for (int y = 0; y < layer->Height(); ++y) {
            for (int x = 0; x < layer->Width(); ++x) {
                const uint8_t* p = layer->At(x, y);
                if (p[3] == 0) {
                    continue;
                }
                Color c = Color::Bytes(p[0], p[1], p[2], p[3]);
                if (layer == &r.mMain) {
                    // Only the letters are multiplied by the wanted colour; the outline keeps the
                    // dark one set in the style.
                    c = Color{c.r * colour.r, c.g * colour.g, c.b * colour.b, c.a * colour.a};
                }
                img.Blend(left + x, top + y, c);
            }
        }
    }
}

// Paints the ring between two rounded boxes along the edge of the image and leaves the middle
// alone. The thickness must be less than half of either side, so that the inner box keeps a
// positive size.
void Border(PixelImage& img, int thickness, double radius, Color c) {
    const int w = img.Width();
    const int h = img.Height();
    const auto outer = RoundedBox(w, h, radius);
    const double iw = w - 2.0 * thickness;
    const double ih = h - 2.0 * thickness;
    // Taking the thickness off the radius gives both corner arcs the same centre, so the ring is
    // equally thick around the corners. The radius stops at 0, a square inner corner.
    const auto inner = RoundedBox(iw, ih, std::max(0.0, radius - thickness));
    FillShape(img, w / 2.0, h / 2.0, w / 2.0, h / 2.0,
              [&](double x, double y) {
                  // Converts from units of the outer box to units of the inner one. With a width
                  // of 240 and a thickness of 12 the inner width is 216, so x = 0.9 becomes 1.0,
                  // the inner edge.
                  const double ix = x * w / iw;
                  const double iy = y * h / ih;
                  return outer(x, y) && !(std::fabs(ix) <= 1 && std::fabs(iy) <= 1 && inner(ix, iy));
              },
              c);
}

struct Size {
    int w;
    int h;
};

// Reads a size such as "240x340". Without an x, or with a part that does not start with a number
// or is too large, the whole fallback is used; sides below 8 are raised to 8.
Size SizeOf(const ArtRequest& r, Size fallback) {
    const std::string s = r.Value("size");
    const size_t x = s.find('x');
    if (x == std::string::npos) {
        return fallback;
    }
    try {
        return Size{std::max(8, std::stoi(s.substr(0, x))), std::max(8, std::stoi(s.substr(x + 1)))};
    } catch (...) {
        return fallback;
    }
}

// A valid colour in the request wins; otherwise the key's hash decides, so pictures with the same
// key match.
Color BaseColour(const ArtRequest& r, const std::string& key) {
    if (auto c = Color::FromHex(r.Value("colour"))) {
        return *c;
    }
    return HueOf(key);
}

PixelImage PaintCard(const ArtRequest& r, bool withFrame) {
    const Size size = SizeOf(r, {240, 340});
    PixelImage img(size.w, size.h);
    // The class comes before the label, so cards of one class share a colour even when their
    // labels differ.
    const std::string cls = r.Value("class", r.Value("label"));
    const std::string category = r.Value("category");
    const std::string rarity = r.Value("rarity");
    const Color base = BaseColour(r, cls);
    const double radius = size.w * 0.07;
    FillRounded(img, 0, 0, size.w, size.h, radius, Shade(base, 0.55f));
    VerticalGradient(img, size.w / 20, size.h / 20, size.w - size.w / 10, size.h - size.h / 10, Tint(base, 0.35f),
                     Shade(base, 0.8f));
    // The design is laid out for a width of 240, and this factor scales its details to other
    // widths.
    const double unit = size.w / 240.0;
    // The emblem sits on a pale disc so its shape reads at a glance.
    const double er = 62 * unit;
    const double ecy = size.h * 0.44;
    FillShape(img, size.w / 2.0, ecy, er * 1.15, er * 1.15, [](double x, double y) { return x * x + y * y <= 1; },
              Color{1, 1, 1, 0.55f});
    // The darker full-size emblem stays visible around the smaller one drawn next, which gives it
    // an outline.
    FillShape(img, size.w / 2.0, ecy, er, er, EmblemOf(category), Shade(CategoryColour(category), 0.6f));
    FillShape(img, size.w / 2.0, ecy, er * 0.88, er * 0.88, EmblemOf(category), CategoryColour(category));
    // Name band at the bottom, rarity at the top.
    const int band = static_cast<int>(size.h * 0.17);
    FillRounded(img, size.w / 12, size.h - band - size.h / 14, size.w - size.w / 6, band, 8 * unit,
                Color{0, 0, 0, 0.45f});
    // For a 240 × 340 card the band is 57 high and starts at 340 - 57 - 24 = 259, and the label is
    // centred at 340 - 28 - 24 = 288, the middle of the band.
    Label(img, r.Value("label"), size.w / 2, size.h - band / 2 - size.h / 14, static_cast<int>(30 * unit),
          size.w - size.w / 5, Color::White());
    if (!rarity.empty()) {
        FillRounded(img, static_cast<int>(10 * unit), static_cast<int>(10 * unit), static_cast<int>(64 * unit),
                    static_cast<int>(34 * unit), 8 * unit, RarityColour(rarity));
        // The text is centred on the tag: 10 + 64 / 2 = 42 across and 10 + 34 / 2 = 27 down.
        Label(img, rarity, static_cast<int>(42 * unit), static_cast<int>(27 * unit), static_cast<int>(22 * unit),
              static_cast<int>(58 * unit), Color::White());
    }
    if (withFrame) {
        // Comes last so that it covers the edges of what lies below. It is at least 2 pixels wide
        // on small cards, and without a rarity it takes a dark shade of the card's own colour.
        Border(img, std::max(2, static_cast<int>(RarityBorder(rarity) * unit)), radius,
               rarity.empty() ? Shade(base, 0.4f) : RarityColour(rarity));
    }
    return img;
}

PixelImage PaintCharacter(const ArtRequest& r) {
    const Size size = SizeOf(r, {300, 480});
    PixelImage img(size.w, size.h);
    const std::string key = r.Value("class", r.Value("label"));
    Color body = BaseColour(r, key);
    // Turns the figure into a dark silhouette; its head and crown follow, as they derive from
    // body, while the label stays white.
    if (r.Value("shade") == "1") {
        body = Shade(body, 0.35f);
    }
    const double cx = size.w / 2.0;
    // With y pointing up, the body has a flat top at 0.9, where it is widest, and narrows
    // downwards to a point near y = -0.79, where 0.35 × 1.69² reaches 1.
    FillShape(img, cx, size.h * 0.72, size.w * 0.42, size.h * 0.30,
              [](double x, double y) { return y <= 0.9 && x * x + (y - 0.9) * (y - 0.9) * 0.35 <= 1.0 && y >= -1; },
              body);
    // Both half-sizes come from the width, so the head is round whatever the height.
    FillShape(img, cx, size.h * 0.28, size.w * 0.2, size.w * 0.2, [](double x, double y) { return x * x + y * y <= 1; },
              Tint(body, 0.3f));
    FillShape(img, cx, size.h * 0.14, size.w * 0.22, size.w * 0.12, Polygon(Star(3, 0.5)), Shade(body, 0.6f));
    Label(img, r.Value("label"), size.w / 2, static_cast<int>(size.h * 0.9), 34, size.w - 20, Color::White());
    return img;
}

PixelImage PaintBadge(const ArtRequest& r, const Shape& shape, Color colour, Size fallback) {
    const Size size = SizeOf(r, fallback);
    PixelImage img(size.w, size.h);
    // Leaves 2 pixels free on each side. The dark shape and the same shape at 86 percent on top of
    // it make a rim.
    const double rx = size.w / 2.0 - 2;
    const double ry = size.h / 2.0 - 2;
    FillShape(img, size.w / 2.0, size.h / 2.0, rx, ry, shape, Shade(colour, 0.55f));
    FillShape(img, size.w / 2.0, size.h / 2.0, rx * 0.86, ry * 0.86, shape, colour);
    Label(img, r.Value("label"), size.w / 2, size.h / 2, std::max(12, size.h / 3), size.w - 12, Color::White());
    return img;
}

PixelImage PaintEmoji(const ArtRequest& r) {
    const Size size = SizeOf(r, {128, 128});
    PixelImage img(size.w, size.h);
    const std::string label = r.Value("label");
    // Hues run from 30 to 69, orange to yellow, so each label gets its own face without leaving
    // that range.
    const Color face = FromHsv(30 + StableHash(label) % 40, 0.75, 0.98);
    // Centre and radius both come from the width, so the face is centred only in a square picture.
    const double c = size.w / 2.0;
    FillShape(img, c, c, c - 2, c - 2, [](double x, double y) { return x * x + y * y <= 1; }, Shade(face, 0.7f));
    FillShape(img, c, c, c - 6, c - 6, [](double x, double y) { return x * x + y * y <= 1; }, face);
    const Color ink = Color::Bytes(60, 40, 30);
    const uint32_t h = StableHash(label);
    // The parity of the hash makes this eye tall or narrow, and its remainder by 3 does the same
    // for the other. A hash of 2 gives a narrow left eye and a tall right one, a wink.
    FillShape(img, c - size.w * 0.17, c - size.h * 0.1, size.w * 0.06, size.h * (h % 2 ? 0.09 : 0.04),
              [](double x, double y) { return x * x + y * y <= 1; }, ink);
    FillShape(img, c + size.w * 0.17, c - size.h * 0.1, size.w * 0.06, size.h * (h % 3 ? 0.09 : 0.04),
              [](double x, double y) { return x * x + y * y <= 1; }, ink);
    // The remainder is cast to int before 2 is taken off, because an unsigned subtraction would
    // wrap. The result runs from -0.5 to 0.5.
    const double smile = (static_cast<int>(h % 5) - 2) * 0.25; // from a frown to a grin
    FillShape(img, c, c + size.h * 0.2, size.w * 0.24, size.h * 0.12,
              [smile](double x, double y) {
                  // The corners of the mouth stay at 0 and the middle moves. At 0.5 the middle
                  // drops to -0.5, a grin, because y points up; a negative value bends it into a
                  // frown.
                  const double curve = -smile * (1 - x * x);
                  return std::fabs(x) <= 1 && std::fabs(y - curve) <= 0.28;
              },
              ink);
    Label(img, label, static_cast<int>(size.w * 0.82), static_cast<int>(size.h * 0.85), std::max(12, size.h / 6),
          size.w / 3, Color::White());
    return img;
}

PixelImage PaintFrame(const ArtRequest& r) {
    const Size size = SizeOf(r, {260, 360});
    PixelImage img(size.w, size.h);
    const Color c = RarityColour(r.Value("rarity", "N"));
    // Four pixels wider than the rarity's card border: 16 for SSR and 9 for N. The middle is not
    // painted, so a card can show through it.
    const int thickness = std::max(6, RarityBorder(r.Value("rarity", "N")) + 4);
    Border(img, thickness, size.w * 0.07, c);
    Border(img, 2, size.w * 0.07, Shade(c, 0.5f));
    // The plate is 100 by 26 and rests on the inner edge of the frame; the 13 in the label's
    // position is half its height.
    FillRounded(img, size.w / 2 - 50, size.h - thickness - 26, 100, 26, 6, Shade(c, 0.7f));
    Label(img, r.Value("label"), size.w / 2, size.h - thickness - 13, 18, 96, Color::White());
    return img;
}

PixelImage PaintButton(const ArtRequest& r) {
    const Size size = SizeOf(r, {280, 90});
    PixelImage img(size.w, size.h);
    const Color c = BaseColour(r, r.Value("label"));
    const double radius = size.h * 0.3;
    FillRounded(img, 0, 0, size.w, size.h, radius, Shade(c, 0.55f));
    // The face leaves 3 pixels at the top and sides but 5 at the bottom, so the dark base shows as
    // a thicker lower lip and the button looks raised.
    FillRounded(img, 3, 3, size.w - 6, size.h - 8, radius - 3, c);
    // A faint white sheet over the upper half is the gloss; at a height of 90 it spans rows 6 to
    // 45.
    FillRounded(img, 8, 6, size.w - 16, size.h / 2 - 6, radius - 6, Color{1, 1, 1, 0.18f});
    Label(img, r.Value("label"), size.w / 2, size.h / 2, static_cast<int>(size.h * 0.42), size.w - 24, Color::White());
    return img;
}

PixelImage PaintDialog(const ArtRequest& r) {
    const Size size = SizeOf(r, {640, 420});
    PixelImage img(size.w, size.h);
    const Color c = BaseColour(r, "dialog");
    const Color fill = Color::Bytes(36, 40, 52, 240);
    FillRounded(img, 0, 0, size.w, size.h, 24, fill);
    VerticalGradient(img, 12, 12, size.w - 24, 56, Tint(c, 0.2f), Shade(c, 0.8f));
    Border(img, 6, 24, c);
    // Lies over the outer 2 pixels of the border just drawn and gives it a light edge.
    Border(img, 2, 24, Tint(c, 0.5f));
    // The title bar starts at 12 and is 56 high, so its middle is at 40.
    Label(img, r.Value("label"), size.w / 2, 40, 30, size.w - 60, Color::White());
    return img;
}

PixelImage PaintLocation(const ArtRequest& r) {
    const Size size = SizeOf(r, {400, 240});
    PixelImage img(size.w, size.h);
    const Color c = BaseColour(r, r.Value("label"));
    VerticalGradient(img, 0, 0, size.w, size.h, Tint(c, 0.45f), Shade(c, 0.6f));
    const uint32_t h = StableHash(r.Value("label"));
    // A skyline of halls whose roofs differ per location.
    const int halls = 3 + static_cast<int>(h % 3);
    for (int i = 0; i < halls; ++i) {
        const double hw = size.w / (halls + 1.0) * 0.45;
        const double cx = size.w * (i + 1.0) / (halls + 1.0);
        // Each hall reads two bits of the hash, three places further on than the last hall, so
        // neighbours differ in height. The height runs from 0.16 to 0.31 of the picture.
        const double hh = size.h * (0.16 + ((h >> (i * 3)) % 4) * 0.05);
        FillShape(img, cx, size.h * 0.78 - hh / 2, hw, hh / 2 + 1, [](double, double) { return true; },
                  Shade(c, 0.45f));
        // The roof is wider than its hall, and its lower edge reaches 0.05 × hw below the top of
        // the wall, so no gap shows between them.
        FillShape(img, cx, size.h * 0.78 - hh - hw * 0.35, hw * 1.3, hw * 0.4,
                  Polygon({{-1, -1}, {1, -1}, {0.6, 1}, {-0.6, 1}}), Shade(c, 0.3f));
    }
    FillShape(img, size.w / 2.0, size.h * 0.9, size.w / 2.0, size.h * 0.1, [](double, double) { return true; },
              Shade(c, 0.35f));
    Label(img, r.Value("label"), size.w / 2, static_cast<int>(size.h * 0.2), 36, size.w - 30, Color::White());
    if (!r.Value("rarity").empty()) {
        Border(img, RarityBorder(r.Value("rarity")), 10, RarityColour(r.Value("rarity")));
    }
    return img;
}

PixelImage PaintTile(const ArtRequest& r, Size fallback) {
    const Size size = SizeOf(r, fallback);
    PixelImage img(size.w, size.h);
    const Color c = BaseColour(r, r.Value("label"));
    FillRounded(img, 0, 0, size.w, size.h, std::min(size.w, size.h) * 0.1, Shade(c, 0.6f));
    FillRounded(img, 4, 4, size.w - 8, size.h - 8, std::min(size.w, size.h) * 0.08, c);
    const double er = std::min(size.w, size.h) * 0.25;
    FillShape(img, size.w / 2.0, size.h * 0.4, er, er, Polygon(Regular(6)), Tint(c, 0.4f));
    // A fifth of the height, kept between 12 and 40; the default tile of 200 gives 40.
    Label(img, r.Value("label"), size.w / 2, static_cast<int>(size.h * 0.78), std::max(12, std::min(40, size.h / 5)),
          size.w - 16, Color::White());
    return img;
}

} // namespace

// The 32-bit FNV-1a hash, written out because std::hash may differ between standard libraries.
// Changing it would change the derived colours, emblems, faces, skylines and tunes. The
// multiplication wraps on purpose.
uint32_t StableHash(const std::string& text) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned gives the same hash for non-ASCII text whether plain char is
    // signed or not.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// A request without a style and one with an unknown style both end as a tile, so a misspelt style
// still gives a picture and no error.
PixelImage PaintPicture(const ArtRequest& r) {
    const std::string style = r.Value("style", "tile");
    if (style == "card") {
        return PaintCard(r, true);
    }
    if (style == "content") {
        return PaintCard(r, false);
    }
    if (style == "character") {
        return PaintCharacter(r);
    }
    if (style == "name" || style == "locationname") {
        // Works on a copy, because the two styles have different default sizes. The fallback
        // passed to PaintBadge then serves only for a size that cannot be read.
        ArtRequest named = r;
        if (named.mValues.count("size") == 0) {
            named.mValues["size"] = style == "name" ? "260x60" : "320x70";
        }
        const Color c = BaseColour(r, r.Value("class", r.Value("label")));
        // Only the proportions 10 : 3 : 1 matter here, since FillShape stretches the shape to the
        // badge.
        return PaintBadge(named, RoundedBox(10, 3, 1), Shade(c, 0.8f), {260, 60});
    }
    if (style == "category") {
        const std::string category = r.Value("category");
        Color c = category.empty() ? BaseColour(r, r.Value("label")) : CategoryColour(category);
        // CategoryColour does not look at the request, so an explicit colour has to be applied
        // over it here.
        if (auto given = Color::FromHex(r.Value("colour"))) {
            c = *given;
        }
        return PaintBadge(r, category.empty() ? Polygon(Regular(8)) : EmblemOf(category), c, {96, 96});
    }
    if (style == "rarity") {
        return PaintBadge(r, Polygon(Regular(4)), RarityColour(r.Value("rarity")), {96, 96});
    }
    if (style == "level") {
        // Hues run from 200 to 319, blue to magenta, with the label choosing the place.
        return PaintBadge(r, [](double x, double y) { return x * x + y * y <= 1; },
                          FromHsv(200 + StableHash(r.Value("label")) % 120, 0.5, 0.75), {96, 96});
    }
    if (style == "skill") {
        return PaintBadge(r, Polygon(Regular(6)), BaseColour(r, r.Value("label")), {96, 96});
    }
    if (style == "frame") {
        return PaintFrame(r);
    }
    if (style == "location") {
        return PaintLocation(r);
    }
    if (style == "icon") {
        // Fifteen icons around the colour wheel, each with its number.
        int n = 0;
        try {
            // A label that is not a number leaves n at 0, which is plain red.
            n = std::stoi(r.Value("label", "0"));
        } catch (...) {
        }
        ArtRequest icon = r;
        // Steps of 24 degrees go round the wheel in 15, so numbers 0 to 14 all differ and 15 has
        // the hue of 0 again.
        const Color c = FromHsv(n * 24.0, 0.6, 0.85);
        return PaintBadge(icon, [](double x, double y) { return x * x + y * y <= 1; }, c, {128, 128});
    }
    if (style == "item") {
        ArtRequest item = r;
        // The prefix changes the hash, so item 3 does not take the colour that another style gives
        // to the label 3.
        return PaintBadge(item, RoundedBox(10, 10, 2), BaseColour(r, "item" + r.Value("label")), {128, 128});
    }
    if (style == "emoji") {
        return PaintEmoji(r);
    }
    if (style == "button") {
        return PaintButton(r);
    }
    if (style == "dialog") {
        return PaintDialog(r);
    }
    return PaintTile(r, {200, 200});
}

namespace {

// Writes the lowest byte first, as WAV requires, whatever the machine's own byte order. 22050 is
// 0x5622, so four bytes come out as 22 56 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // This size counts what follows the first 8 bytes: 36 more bytes of the 44-byte header, plus
    // the samples.
    PutLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The length of the format block that follows, up to the data tag.
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    PutLE(out, 1, 2); // mono
    PutLE(out, static_cast<uint32_t>(rate), 4);
    // Bytes per second: two bytes for each mono sample, 44100 at the rate used here. The next two
    // values are the bytes per sample frame and the bits per sample, and all three must change
    // together.
    PutLE(out, static_cast<uint32_t>(rate * 2), 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLE(out, dataBytes, 4);
    for (int16_t s : samples) {
        // The cast to unsigned keeps the bit pattern of a negative sample, so -1 is written as FF
        // FF.
        PutLE(out, static_cast<uint16_t>(s), 2);
    }
    return out;
}

constexpr int RATE = 22050;

} // namespace

std::vector<uint8_t> MakeTone(double hz, int milliseconds) {
    // 100 milliseconds give 2205 samples. At least one is made, so the division by count below is
    // valid. The product is computed in int, which limits the length to 97391 milliseconds.
    const int count = std::max(1, RATE * milliseconds / 1000);
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Rises over the first 4 milliseconds and then falls with the square of the time left, so
        // the tone neither starts nor stops with a click.
        const double envelope = std::min(1.0, i / (RATE * 0.004)) * std::pow(1.0 - static_cast<double>(i) / count, 2);
        samples[i] = static_cast<int16_t>(std::lround(std::sin(2 * PI * hz * t) * envelope * 12000));
    }
    return Wav(samples, RATE);
}

std::vector<uint8_t> MakeTune(const std::string& name, int milliseconds) {
    // Eight notes of a pentatonic scale, chosen by the track's name, repeated; the tune ends where it
    // began so a loop does not click.
    static const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.25};
    const uint32_t h = StableHash(name);
    // Even a very short request gives a tenth of a second, 2205 samples.
    const int count = std::max(RATE / 10, RATE * milliseconds / 1000);
    const int noteLength = RATE / 4;
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        const int note = (i / noteLength) % 8;
        // Each of the eight notes takes its own three bits of the hash, which index the eight
        // pitches; together they use the low 24 bits.
        const double hz = scale[(h >> (note * 3)) % 8];
        const int inNote = i % noteLength;
        // Time restarts with each note, so each sine wave begins at zero.
        const double t = static_cast<double>(inNote) / RATE;
        // Each note swells over 10 milliseconds and fades to almost nothing at its end, which
        // hides the jump to the next pitch.
        const double envelope = std::min(1.0, inNote / (RATE * 0.01)) * (1.0 - static_cast<double>(inNote) / noteLength);
        // The octave above adds some colour to the tone. The two weights sum to 0.9, so a sample
        // stays within 8100 and fits in 16 bits.
        const double v = std::sin(2 * PI * hz * t) * 0.7 + std::sin(2 * PI * hz * 2 * t) * 0.2;
        samples[i] = static_cast<int16_t>(std::lround(v * envelope * 9000));
    }
    return Wav(samples, RATE);
}

} // namespace ArtGen
