/*
 * Wraps an SDL software renderer that draws into a window or, where that cannot be had, into a
 * memory surface. Open has to succeed before drawing has any effect; a frame then runs from
 * BeginFrame through SetClip, FillRect and Draw to an optional CaptureFrame and Present. The SDL
 * objects live in Impl, and callers hold textures as plain integer ids looked up in its map.
 * PollEvents works beside the drawing, turning SDL's event queue into InputEvent values.
 */
#include "platform/gfx/RenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace Platform::Gfx {

// Rectangles that do not meet give a size of 0, not a negative one: x 0, w 10 against x 20, w 5
// has x1 - x0 = -10, which becomes 0.
PixelRect PixelRect::Intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x);
    const int y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w);
    const int y1 = std::min(y + h, o.y + o.h);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Owns the SDL objects. A null pointer means "not there", which lets Close run after a
// half-finished Open and more than once.
struct RenderDevice::Impl {
    SDL_Window* mWindow = nullptr;
    SDL_Surface* mSurface = nullptr; // the off-screen target when no window could be made
    SDL_Renderer* mRenderer = nullptr;
    // True after a successful SDL_InitSubSystem, so that Close balances it with exactly one quit.
    bool mOwnsVideo = false;
    bool mHeadless = false;
    // The last state PollEvents reported, kept between calls so that repeats can be dropped.
    bool mPaused = false;
    // Starts at 1 because CreateTexture returns 0 for failure. Close does not reset it, so an id
    // from before a reopening cannot name a newer texture.
    int mNextTexture = 1;
    std::map<int, SDL_Texture*> mTextures;

    ~Impl() { Close(); }

    // The order matters. Destroying a renderer also frees its textures, so they go first, while
    // their pointers are still valid. The renderer goes before the window or surface it draws
    // into, and the video subsystem goes last.
    void Close() {
        for (auto& [id, texture] : mTextures) {
            SDL_DestroyTexture(texture);
        }
        mTextures.clear();
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
            mRenderer = nullptr;
        }
        if (mWindow != nullptr) {
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
        }
        if (mSurface != nullptr) {
            SDL_FreeSurface(mSurface);
            mSurface = nullptr;
        }
        if (mOwnsVideo) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            mOwnsVideo = false;
        }
    }
};

RenderDevice::RenderDevice() : mImpl(std::make_unique<Impl>()) {}
RenderDevice::~RenderDevice() = default;

bool RenderDevice::Open(const Options& options, std::string* error) {
    Close();
    // SDL reads these hints while it creates the renderer, textures and input support, so they are
    // set before any of that. Scale quality "1" asks for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    const int width = std::max(1, options.mWidth);
    const int height = std::max(1, options.mHeight);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        mImpl->mOwnsVideo = true;
        Uint32 flags = options.mResizable ? SDL_WINDOW_RESIZABLE : 0;
        if (options.mHidden) {
            flags |= SDL_WINDOW_HIDDEN;
        }
        mImpl->mWindow = SDL_CreateWindow(options.mTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
        if (mImpl->mWindow != nullptr) {
            // The software renderer draws the same pixels on every machine, which golden pictures need.
            mImpl->mRenderer = SDL_CreateRenderer(mImpl->mWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        // These drivers can give a working window and renderer that nobody sees, so headless is
        // judged by the driver's name and not by whether creation succeeded.
        mImpl->mHeadless = driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
                           std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "evdev") == 0;
    }
    if (mImpl->mRenderer == nullptr) {
        // No usable video driver: draw into a surface (XRGB, so blended text leaves no alpha holes).
        if (mImpl->mWindow != nullptr) {
            // A window without a renderer is of no use. Dropping it also keeps the rule that a
            // window present after Open is the one being drawn to, on which Resize relies.
            SDL_DestroyWindow(mImpl->mWindow);
            mImpl->mWindow = nullptr;
        }
        mImpl->mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        if (mImpl->mSurface != nullptr) {
            mImpl->mRenderer = SDL_CreateSoftwareRenderer(mImpl->mSurface);
        }
        mImpl->mHeadless = true;
    }
    if (mImpl->mRenderer == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot create a renderer: ") + SDL_GetError();
        }
        // Releases whatever was made so far. The error text is taken beforehand, as further SDL
        // calls could replace it.
        Close();
        return false;
    }
    // This mode applies to filled rectangles, making their alpha count; textures get their own
    // mode in CreateTexture.
    SDL_SetRenderDrawBlendMode(mImpl->mRenderer, SDL_BLENDMODE_BLEND);
    // SDL may start with text input on. It is turned off here so that text events wait for
    // SetTextInput(true).
    SDL_StopTextInput();
    return true;
}

void RenderDevice::Close() { mImpl->Close(); }
bool RenderDevice::IsOpen() const { return mImpl->mRenderer != nullptr; }
bool RenderDevice::IsHeadless() const { return mImpl->mHeadless; }

int RenderDevice::Width() const {
    int w = 0;
    int h = 0;
    if (mImpl->mRenderer != nullptr) {
        // Asks for the output size in pixels, which can differ from the window size on
        // high-density screens. A closed device gives 0.
        SDL_GetRendererOutputSize(mImpl->mRenderer, &w, &h);
    }
    return w;
}

int RenderDevice::Height() const {
    int w = 0;
    int h = 0;
    if (mImpl->mRenderer != nullptr) {
        SDL_GetRendererOutputSize(mImpl->mRenderer, &w, &h);
    }
    return h;
}

// Applies to a window; the memory surface keeps the size it got in Open.
void RenderDevice::Resize(int width, int height) {
    if (mImpl->mWindow != nullptr) {
        SDL_SetWindowSize(mImpl->mWindow, std::max(1, width), std::max(1, height));
        // The software renderer picks up the new window surface on its next use.
        SDL_Event pump;
        // Takes the queued window events out, so a size change already waiting there does not
        // reach PollEvents.
        while (SDL_PeepEvents(&pump, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
        }
        // A null viewport covers the whole target at its new size.
        SDL_RenderSetViewport(mImpl->mRenderer, nullptr);
    }
}

int RenderDevice::CreateTexture(const PixelImage& image) {
    if (mImpl->mRenderer == nullptr || image.Empty()) {
        return 0;
    }
    SDL_Texture* texture = SDL_CreateTexture(mImpl->mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.Width(), image.Height());
    if (texture == nullptr) {
        return 0;
    }
    // Copies the pixels into the texture, so the image may be changed or dropped afterwards. Rows
    // are packed, hence a pitch of width * 4.
    SDL_UpdateTexture(texture, nullptr, image.Pixels().data(), image.Width() * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const int id = mImpl->mNextTexture++;
    mImpl->mTextures.emplace(id, texture);
    return id;
}

// Unknown ids, 0 included, are ignored. Erasing the entry keeps Close from destroying the texture
// a second time.
void RenderDevice::DestroyTexture(int texture) {
    auto it = mImpl->mTextures.find(texture);
    if (it != mImpl->mTextures.end()) {
        SDL_DestroyTexture(it->second);
        mImpl->mTextures.erase(it);
    }
}

// For an unknown id the result is false and width and height keep their old values.
bool RenderDevice::TextureSize(int texture, int& width, int& height) const {
    auto it = mImpl->mTextures.find(texture);
    if (it == mImpl->mTextures.end()) {
        return false;
    }
    return SDL_QueryTexture(it->second, nullptr, nullptr, &width, &height) == 0;
}

size_t RenderDevice::TextureCount() const { return mImpl->mTextures.size(); }

void RenderDevice::BeginFrame(Color clear) {
    if (mImpl->mRenderer == nullptr) {
        return;
    }
    // A clip left from the previous frame would otherwise cut off the new frame's drawing.
    SDL_RenderSetClipRect(mImpl->mRenderer, nullptr);
    SDL_SetRenderDrawColor(mImpl->mRenderer, Color::ToByte(clear.r), Color::ToByte(clear.g), Color::ToByte(clear.b),
                           255);
    SDL_RenderClear(mImpl->mRenderer);
}

void RenderDevice::SetClip(const std::optional<PixelRect>& clip) {
    if (mImpl->mRenderer == nullptr) {
        return;
    }
    if (clip) {
        SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
        SDL_RenderSetClipRect(mImpl->mRenderer, &r);
    } else {
        SDL_RenderSetClipRect(mImpl->mRenderer, nullptr);
    }
}

void RenderDevice::FillRect(float x, float y, float w, float h, Color colour) {
    if (mImpl->mRenderer == nullptr || colour.a <= 0.0f || w < 0.5f || h < 0.5f) {
        return; // an empty rectangle (an empty progress bar) draws nothing, not a one-pixel line
    }
    SDL_SetRenderDrawColor(mImpl->mRenderer, Color::ToByte(colour.r), Color::ToByte(colour.g),
                           Color::ToByte(colour.b), Color::ToByte(colour.a));
    SDL_FRect r{x, y, w, h};
    SDL_RenderFillRectF(mImpl->mRenderer, &r);
}

// The renderer needs no test of its own: Close empties the map, so with no renderer the lookup
// finds nothing.
void RenderDevice::Draw(int texture, const DrawQuad& quad) {
    auto it = mImpl->mTextures.find(texture);
    if (it == mImpl->mTextures.end() || quad.mTint.a <= 0.0f) {
        return;
    }
    SDL_Texture* t = it->second;
    // SDL keeps the tint and alpha on the texture, so they are set on every draw; otherwise one
    // quad's tint would carry over to the next.
    SDL_SetTextureColorMod(t, Color::ToByte(quad.mTint.r), Color::ToByte(quad.mTint.g), Color::ToByte(quad.mTint.b));
    SDL_SetTextureAlphaMod(t, Color::ToByte(quad.mTint.a));
    // A negative size mirrors the picture (what a flip of the scale asks for).
    float w = quad.mWidth;
    float h = quad.mHeight;
    bool flipX = quad.mFlipX;
    bool flipY = quad.mFlipY;
    float pivotX = quad.mPivotX;
    float pivotY = quad.mPivotY;
    if (w < 0) {
        w = -w;
        flipX = !flipX;
        // Mirroring the pivot keeps the quad in place. With mX = 200, width -100 and pivot 0.25
        // the edges lie at 225 and 125; afterwards width 100 and pivot 0.75 give 200 - 75 = 125 to
        // 225. The flip is toggled, so a negative width together with mFlipX cancels out.
        pivotX = 1.0f - pivotX;
    }
    if (h < 0) {
        h = -h;
        flipY = !flipY;
        pivotY = 1.0f - pivotY;
    }
    if (w < 0.01f || h < 0.01f) {
        return;
    }
    // mX and mY say where the pivot lands, while SDL wants the top left corner. The centre is
    // relative to that corner, so the quad turns about (mX, mY).
    SDL_FRect dst{quad.mX - w * pivotX, quad.mY - h * pivotY, w, h};
    SDL_FPoint centre{w * pivotX, h * pivotY};
    SDL_Rect src{};
    const SDL_Rect* srcPtr = nullptr;
    if (quad.mSource) {
        src = SDL_Rect{quad.mSource->x, quad.mSource->y, quad.mSource->w, quad.mSource->h};
        srcPtr = &src;
    }
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // Without turning or mirroring the simpler copy is enough.
    if (std::fabs(quad.mAngle) < 0.001f && flip == 0) {
        SDL_RenderCopyF(mImpl->mRenderer, t, srcPtr, &dst);
    } else {
        // SDL turns clockwise for positive degrees; the minus sign makes a positive mAngle turn
        // anticlockwise.
        SDL_RenderCopyExF(mImpl->mRenderer, t, srcPtr, &dst, -quad.mAngle, &centre,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

// Call it before Present, since SDL does not promise the back buffer's contents afterwards. A
// closed device or a failed read gives an empty picture.
PixelImage RenderDevice::CaptureFrame() {
    const int w = Width();
    const int h = Height();
    PixelImage image(w, h);
    if (mImpl->mRenderer == nullptr || image.Empty()) {
        return image;
    }
    // The clip stays off afterwards, so anything drawn later in the same frame has to set it
    // again.
    SDL_RenderSetClipRect(mImpl->mRenderer, nullptr);
    if (SDL_RenderReadPixels(mImpl->mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.Pixels().data(), w * 4) != 0) {
        return PixelImage();
    }
    // The window surface has no alpha of its own; what was read is the opaque picture on screen.
    for (size_t i = 3; i < image.Pixels().size(); i += 4) {
        image.Pixels()[i] = 255;
    }
    return image;
}

void RenderDevice::Present() {
    if (mImpl->mRenderer != nullptr) {
        SDL_RenderPresent(mImpl->mRenderer);
    }
}

namespace {

Key MapKey(SDL_Keycode code) {
    switch (code) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_F12: return Key::F12;
    default: break;
    }
    if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) {
        // SDL's codes for these keys are their ASCII values, so the cast suffices. Shift does not
        // change them: Shift+A arrives as 'a' with mShift set.
        return static_cast<Key>(code);
    }
    return Key::Unknown;
}

} // namespace

// Empties SDL's queue and returns the events in the order they came. Without SDL's event subsystem
// the list is empty.
std::vector<InputEvent> RenderDevice::PollEvents() {
    std::vector<InputEvent> events;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return events;
    }
    SDL_Event e;
    // Losing focus and being minimised often come together. The first gives a Pause and the second
    // changes nothing, so receivers see Pause and Resume in turn.
    auto pause = [&](bool paused) {
        if (paused != mImpl->mPaused) {
            mImpl->mPaused = paused;
            InputEvent out;
            out.mType = paused ? InputEvent::Type::Pause : InputEvent::Type::Resume;
            events.push_back(out);
        }
    };
    while (SDL_PollEvent(&e) != 0) {
        // A fresh value for each event, so that keys, text or positions of an earlier one do not
        // leak into it.
        InputEvent out;
        switch (e.type) {
        case SDL_QUIT:
            out.mType = InputEvent::Type::Quit;
            events.push_back(out);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Other mouse buttons give no event, neither press nor release.
            if (e.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            out.mType = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
            out.mX = ToUnitX(static_cast<float>(e.button.x));
            out.mY = ToUnitY(static_cast<float>(e.button.y));
            events.push_back(out);
            break;
        case SDL_MOUSEMOTION:
            out.mType = InputEvent::Type::PointerMove;
            out.mX = ToUnitX(static_cast<float>(e.motion.x));
            out.mY = ToUnitY(static_cast<float>(e.motion.y));
            events.push_back(out);
            break;
        case SDL_MOUSEWHEEL:
            out.mType = InputEvent::Type::Wheel;
            out.mWheel = e.wheel.preciseY;
            events.push_back(out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.mType = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            out.mKey = MapKey(e.key.keysym.sym);
            // The GUI key counts as Ctrl, so Command shortcuts on a Mac arrive in the same form.
            out.mCtrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            out.mShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            events.push_back(out);
            break;
        case SDL_TEXTINPUT:
            out.mType = InputEvent::Type::Text;
            out.mText = e.text.text;
            events.push_back(out);
            break;
        case SDL_TEXTEDITING:
            out.mType = InputEvent::Type::Editing;
            out.mText = e.edit.text;
            events.push_back(out);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: pause(true); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: pause(false); break;
            case SDL_WINDOWEVENT_CLOSE:
                // SDL may also send SDL_QUIT when the last window closes, so one close can give
                // two Quit events.
                out.mType = InputEvent::Type::Quit;
                events.push_back(out);
                break;
            // This event comes for size changes by the user and by the program alike. It carries
            // no size here; Width and Height give the new one.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.mType = InputEvent::Type::Resized;
                events.push_back(out);
                break;
            default: break;
            }
            break;
        default: break;
        }
    }
    return events;
}

// While on, typed and composed text reaches PollEvents as Text and Editing events. Without the
// video subsystem the call does nothing.
void RenderDevice::SetTextInput(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

} // namespace Platform::Gfx
