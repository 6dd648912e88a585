#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/InputEvent.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/Vec3.h"
#include "platform/ui/UIEvents.h"
#include "platform/ui/UIWidget.h"

namespace Platform {
class Runtime;
class SceneObject;
namespace Gfx {
class RenderDevice;
}
} // namespace Platform

namespace Platform::UI {

class UICollider;

// The UI of one runtime: it reads input at the start of every frame and turns it into touches on the
// topmost tap area, and it draws every widget at the frame's render step, panels by depth and, in a
// panel, widgets by depth. Without a render device it still routes touches (tests of behaviour);
// with one it also draws and captures frames. Main thread only.
class UISystem {
public:
    struct Texture {
        int mId = 0;
        int mWidth = 0;
        int mHeight = 0;
    };

    explicit UISystem(Runtime& runtime, Gfx::RenderDevice* device = nullptr);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The UI system of a runtime, or nullptr.
    static UISystem* Of(const Runtime& runtime);

    Runtime& GetRuntime() const { return mRuntime; }
    Gfx::RenderDevice* Device() const { return mDevice; }
    // The screen in UI units: always 1080 high; the width follows the window's shape.
    float ScreenWidthUnits() const;
    float PixelsPerUnit() const;

    // ---- input
    void HandleEvent(const Gfx::InputEvent& event);
    // The object of the topmost tap area at a point (UI units), skipping `ignore` and its children.
    SceneObject* HitTest(float x, float y, const SceneObject* ignore = nullptr) const;
    Vec3 PointerPosition() const { return mPointer; }
    SceneObject* PressedObject() const { return mPressed.lock().get(); }
    SceneObject* HoveredObject() const { return mHovered.lock().get(); }
    SceneObject* SelectedObject() const { return mSelected.lock().get(); }
    void SetSelectedObject(SceneObject* object);
    bool IsDragging() const { return mDragging; }
    // Ends the current touch without a click or a drop (a drag returns to its start).
    void CancelTouch();
    // The dragged object the pointer carries, skipped by the hit test while it is dragged.
    void SetDragIgnore(SceneObject* object);
    float mDragThreshold = 10.0f; // UI units the pointer must move before a press becomes a drag

    // Sends an event to every enabled handler component of an object.
    static void Send(SceneObject* object, const std::function<void(UIEventHandler&)>& event);

    // ---- drawing
    Gfx::Color mClearColor = Gfx::Color::Bytes(24, 26, 32);
    bool mAutoPresent = true; // the render step draws and presents
    // Draws the frame now (without presenting).
    void Draw();
    // Draws the current frame and returns its pixels (read before any present).
    Gfx::PixelImage Capture();
    // The next render step hands its finished frame to `done` before presenting it.
    void CaptureNextFrame(std::function<void(const Gfx::PixelImage&)> done);

    // ---- textures
    // A built-in picture's texture, loaded once; mId 0 when the picture does not exist.
    Texture PictureTexture(std::string_view assetPath);
    int CreateTexture(const Gfx::PixelImage& image);
    void DestroyTexture(int texture);
    // A small white texture: turned solid rectangles are drawn with it, so they turn like pictures.
    int WhiteTexture();

    // ---- application
    UIEventList mOnQuit;
    std::vector<std::function<void(bool)>> mOnPause;
    bool Paused() const { return mPaused; }

private:
    struct Candidate;
    void Collect(std::vector<Candidate>& draws, std::vector<Candidate>& hits) const;
    void SetHovered(SceneObject* object);
    void SetPaused(bool paused);

    Runtime& mRuntime;
    Gfx::RenderDevice* mDevice;
    int mBeginHook = 0;
    int mRenderHook = 0;
    Vec3 mPointer;
    Vec3 mPressPoint;
    bool mPointerDown = false;
    bool mDragging = false;
    bool mPaused = false;
    std::weak_ptr<SceneObject> mPressed;
    std::weak_ptr<SceneObject> mHovered;
    std::weak_ptr<SceneObject> mSelected;
    std::weak_ptr<SceneObject> mDragIgnore;
    std::vector<std::function<void(const Gfx::PixelImage&)>> mCaptureRequests;
    std::map<std::string, Texture> mPictures;
    int mWhite = 0;
};

} // namespace Platform::UI
