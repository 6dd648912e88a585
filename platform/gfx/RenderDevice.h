#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/InputEvent.h"
#include "platform/gfx/PixelImage.h"

namespace Platform::Gfx {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    PixelRect Intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// Where a texture goes on screen, in pixels of the output: the point of the picture at mPivot
// (0..1 from its top left) lands at (mX, mY); mAngle turns it about that point, counter-clockwise in
// degrees (UI rotation, y up).
struct DrawQuad {
    float mX = 0;
    float mY = 0;
    float mWidth = 0;
    float mHeight = 0;
    float mPivotX = 0.5f;
    float mPivotY = 0.5f;
    float mAngle = 0;
    bool mFlipX = false;
    bool mFlipY = false;
    Color mTint = Color::White();
    // Part of the texture, in its pixels; empty: the whole texture.
    std::optional<PixelRect> mSource;
};

// The SDL2 back end: one window (or, when no video driver works, an off-screen surface) with the
// software renderer, textures, clipping, frame capture and the event pump. Vsync stays off so the
// frame loop owns the pace. Main thread only.
class RenderDevice {
public:
    struct Options {
        std::string mTitle = "Palace Court";
        int mWidth = 1280;
        int mHeight = 720;
        bool mResizable = true;
        bool mHidden = false;
    };

    RenderDevice();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool Open(const Options& options, std::string* error = nullptr);
    void Close();
    bool IsOpen() const;
    // True for the dummy and off-screen drivers: nothing is shown to a person, and the clipboard and
    // the browser are recorded instead of used.
    bool IsHeadless() const;

    int Width() const;
    int Height() const;
    // Pixels per UI unit: the UI is 1080 units high whatever the window.
    float PixelsPerUnit() const { return Height() > 0 ? Height() / 1080.0f : 1.0f; }
    // UI units (origin at the centre, y up) to output pixels and back.
    float ToPixelX(float ux) const { return Width() * 0.5f + ux * PixelsPerUnit(); }
    float ToPixelY(float uy) const { return Height() * 0.5f - uy * PixelsPerUnit(); }
    float ToUnitX(float px) const { return (px - Width() * 0.5f) / PixelsPerUnit(); }
    float ToUnitY(float py) const { return (Height() * 0.5f - py) / PixelsPerUnit(); }
    // Asks the window for a new size (a person can also drag it).
    void Resize(int width, int height);

    // Textures. Ids are never reused; 0 is no texture.
    int CreateTexture(const PixelImage& image);
    void DestroyTexture(int texture);
    bool TextureSize(int texture, int& width, int& height) const;
    size_t TextureCount() const;

    void BeginFrame(Color clear);
    void SetClip(const std::optional<PixelRect>& clip);
    void FillRect(float x, float y, float w, float h, Color colour);
    void Draw(int texture, const DrawQuad& quad);
    // The finished frame's pixels, read before Present (the software renderer's back buffer).
    PixelImage CaptureFrame();
    void Present();

    // Drains SDL's event queue into UI events. Events injected with SDL_PushEvent (scripted input)
    // come through here as well.
    std::vector<InputEvent> PollEvents();
    void SetTextInput(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Platform::Gfx
