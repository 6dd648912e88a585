#pragma once

#include <memory>
#include <string>

namespace Platform {
class Runtime;
namespace Gfx {
class RenderDevice;
}
} // namespace Platform

namespace Platform::UI {

class UISystem;

// The game's window: the SDL back end and the UI system on one runtime, plus the app's screenshot
// option (the frame is read before it is presented and written as a PNG file). Sounds and music
// come from the runtime's built-in audio assets.
class WindowFrontEnd {
public:
    struct Options {
        std::string mTitle = "Palace Court";
        int mWidth = 1280;
        int mHeight = 720;
        std::string mScreenshotPath; // empty: none
        long mScreenshotFrame = 3;   // the frame (counted from 1) whose picture is written
        bool mQuitAfterScreenshot = true;
    };

    WindowFrontEnd();
    ~WindowFrontEnd();
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    bool Open(Runtime& runtime, const Options& options, std::string* error = nullptr);
    void Close();
    UISystem* UI() const { return mUI.get(); }
    Gfx::RenderDevice& Device() const { return *mDevice; }
    // Whether the screenshot was asked for and written (false also when writing failed).
    bool ScreenshotWritten() const { return mWritten; }
    const std::string& ScreenshotError() const { return mError; }

private:
    std::unique_ptr<Gfx::RenderDevice> mDevice;
    std::unique_ptr<UISystem> mUI;
    Runtime* mRuntime = nullptr;
    int mHook = 0;
    long mFrame = 0;
    bool mWritten = false;
    std::string mError;
};

} // namespace Platform::UI
