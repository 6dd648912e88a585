/*
 * Runs the render device on a 640 by 360 headless window and checks its unit conversion, drawing,
 * capture, input and resizing. Pixels count from the top left with y down, while UI units count
 * from the centre with y up, and the window height is always 1080 units. Drawing goes from
 * BeginFrame through the draw calls to CaptureFrame and then Present. Input goes the other way:
 * events pushed to SDL are picked up when the runtime steps, and reach the button by way of the
 * UISystem.
 */
#include "platform/gfx/RenderDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"

using namespace Platform;
using namespace Platform::Gfx;

// The window back end on the dummy video driver: drawing, capture, and SDL events turned into
// touches at the start of a frame.
class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderDevice::Options options;
        options.mWidth = 640;
        options.mHeight = 360;
        std::string error;
        // A failed open ends the test here, with the device's own message, before anything draws
        // on it.
        ASSERT_TRUE(mDevice.Open(options, &error)) << error;
    }
    RenderDevice mDevice;
};

TEST_F(RenderDeviceTest, UnitsAreTenEightyPerScreenHeightFromTheCentreWithYUp) {
    EXPECT_TRUE(mDevice.IsHeadless());
    EXPECT_EQ(mDevice.Width(), 640);
    EXPECT_EQ(mDevice.Height(), 360);
    // 360 pixels for 1080 units make a third of a pixel per unit, so 540 units up are 180 pixels,
    // from the centre to the top row.
    EXPECT_FLOAT_EQ(mDevice.PixelsPerUnit(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(mDevice.ToPixelX(0), 320.0f);
    EXPECT_FLOAT_EQ(mDevice.ToPixelY(540), 0.0f);
    EXPECT_FLOAT_EQ(mDevice.ToUnitX(640), 960.0f);
    EXPECT_FLOAT_EQ(mDevice.ToUnitY(360), -540.0f);
}

TEST_F(RenderDeviceTest, CaptureReadsTheFrameBeforeItIsPresented) {
    mDevice.BeginFrame(Color::Bytes(10, 20, 30));
    mDevice.FillRect(100, 50, 20, 10, Color::Bytes(250, 0, 0));
    mDevice.SetClip(PixelRect{0, 0, 105, 360});
    const int white = mDevice.CreateTexture(PixelImage(4, 4, Color::White()));
    DrawQuad quad;
    // The quad is placed by its centre: it spans columns 100 to 120, and the clip ends at 105.
    // Column 102 is therefore white and column 115 keeps the background.
    quad.mX = 110;
    quad.mY = 200;
    quad.mWidth = 20;
    quad.mHeight = 20;
    mDevice.Draw(white, quad); // half of it is clipped away
    mDevice.SetClip(std::nullopt);
    // The capture has to come before Present, because SDL does not keep the back buffer's content
    // after presenting.
    const PixelImage frame = mDevice.CaptureFrame();
    ASSERT_EQ(frame.Width(), 640);
    const uint8_t* back = frame.At(5, 5);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(back[2], 30);
    EXPECT_EQ(back[3], 255);
    EXPECT_EQ(frame.At(110, 55)[0], 250);
    EXPECT_EQ(frame.At(102, 200)[1], 255);
    EXPECT_EQ(frame.At(115, 200)[1], 20); // beyond the clip: the background
    mDevice.Present();
}

TEST_F(RenderDeviceTest, InjectedSdlEventsReachTheButtonThroughTheHitTest) {
    Runtime runtime;
    UI::UISystem ui(runtime, &mDevice);
    SceneObject* o = runtime.CreateObject("Ok");
    // 300 by 150 units are 100 by 50 pixels here, around the centre of the window.
    o->AddComponent<UI::UISprite>()->SetSize(300, 150);
    auto* button = o->AddComponent<UI::UIButton>();
    int clicks = 0;
    button->mOnClick.Add([&] { ++clicks; });
    runtime.Step(0.016);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 320; // the centre of the screen: UI (0, 0)
    e.button.y = 180;
    // SDL copies the event into its queue, so the same variable can be changed and pushed again.
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    runtime.Step(0.016);
    EXPECT_EQ(clicks, 1);
    // Off the button: no click.
    e.type = SDL_MOUSEBUTTONDOWN;
    // Column 10 is (10 - 320) * 3 = -930 units, far left of the sprite's edge at -150.
    e.button.x = 10;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    runtime.Step(0.016);
    EXPECT_EQ(clicks, 1);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    runtime.Step(0.016);
    EXPECT_TRUE(runtime.QuitRequested());
}

TEST_F(RenderDeviceTest, AResizedWindowKeepsTheUiTenEightyUnitsHigh) {
    mDevice.Resize(960, 540);
    mDevice.BeginFrame(Color::Black());
    const PixelImage frame = mDevice.CaptureFrame();
    EXPECT_EQ(frame.Width(), 960);
    EXPECT_EQ(frame.Height(), 540);
    EXPECT_FLOAT_EQ(mDevice.PixelsPerUnit(), 0.5f);
    // The top row is 270 pixels above the centre, and at half a pixel per unit that is still 540
    // units.
    EXPECT_FLOAT_EQ(mDevice.ToUnitY(0), 540.0f);
}
