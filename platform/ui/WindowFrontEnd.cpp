/*
 * Opening goes from device to UI system to an optional frame hook that counts frames and asks the
 * UI for one picture. The capture callback writes the PNG, records the result and may quit the
 * runtime. Closing takes the same pieces down in reverse, so the runtime must outlive the open
 * window.
 */
#include "platform/ui/WindowFrontEnd.h"

#include <fstream>

#include "platform/core/Runtime.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

WindowFrontEnd::WindowFrontEnd() : mDevice(std::make_unique<Gfx::RenderDevice>()) {}

WindowFrontEnd::~WindowFrontEnd() { Close(); }

bool WindowFrontEnd::Open(Runtime& runtime, const Options& options, std::string* error) {
    Close();
    Gfx::RenderDevice::Options device;
    device.mTitle = options.mTitle;
    device.mWidth = options.mWidth;
    device.mHeight = options.mHeight;
    if (!mDevice->Open(device, error)) {
        return false;
    }
    mRuntime = &runtime;
    mUI = std::make_unique<UISystem>(runtime, mDevice.get());
    mFrame = 0;
    mWritten = false;
    if (!options.mScreenshotPath.empty()) {
        const std::string path = options.mScreenshotPath;
        // The hook counts before it compares, so the first frame is 1; a request for 0 or -5
        // becomes 1, as it would never match.
        const long target = options.mScreenshotFrame < 1 ? 1 : options.mScreenshotFrame;
        const bool quit = options.mQuitAfterScreenshot;
        mHook = runtime.AddFrameHook(FramePhase::BeginFrame, [this, path, target, quit] {
            if (++mFrame != target) {
                return;
            }
            mUI->CaptureNextFrame([this, path, quit](const Gfx::PixelImage& frame) {
                const std::vector<uint8_t> png = frame.EncodePng();
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
                mWritten = !png.empty() && static_cast<bool>(out);
                if (!mWritten) {
                    mError = "cannot write the screenshot " + path;
                }
                if (quit) {
                    mRuntime->Quit();
                }
            });
        });
    }
    return true;
}

void WindowFrontEnd::Close() {
    // A hook of 0 means none was added. The hook uses mUI, so it goes first, and the UI was given
    // the device, so it goes before the device closes.
    if (mRuntime != nullptr && mHook != 0) {
        mRuntime->RemoveFrameHook(mHook);
    }
    mHook = 0;
    mUI.reset();
    if (mDevice) {
        mDevice->Close();
    }
    mRuntime = nullptr;
}

} // namespace Platform::UI
