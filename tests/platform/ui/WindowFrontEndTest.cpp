/*
 * Runs a window front end for two frames with a screenshot set for the second, then decodes the
 * PNG it wrote. The box changes colour between the frames, so the picture itself tells which frame
 * was saved.
 */
#include "platform/ui/WindowFrontEnd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Runtime.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"

using namespace Platform;
namespace fs = std::filesystem;

TEST(WindowFrontEnd, WritesTheChosenFrameAsPngAndQuits) {
    // The process ID keeps test runs going on at the same time from writing to the same file.
    const fs::path file = fs::temp_directory_path() / ("palace-shot-" + std::to_string(::getpid()) + ".png");
    Runtime runtime;
    UI::WindowFrontEnd window;
    UI::WindowFrontEnd::Options options;
    options.mWidth = 320;
    options.mHeight = 180;
    options.mScreenshotPath = file.string();
    options.mScreenshotFrame = 2;
    std::string error;
    ASSERT_TRUE(window.Open(runtime, options, &error)) << error;
    SceneObject* box = runtime.CreateObject("Box");
    auto* sprite = box->AddComponent<UI::UISprite>();
    // The size is in UI units: drawn at one pixel per unit, a centred box this large would cover
    // the whole 320x180 picture, and the corner checked below would not be background.
    sprite->SetSize(540, 540);
    sprite->mColor = Gfx::Color::Bytes(255, 0, 0);
    runtime.Step(0.016);
    EXPECT_FALSE(window.ScreenshotWritten());
    sprite->mColor = Gfx::Color::Bytes(0, 255, 0); // frame 2 shows green
    runtime.Step(0.016);
    EXPECT_TRUE(window.ScreenshotWritten());
    EXPECT_TRUE(runtime.QuitRequested());
    std::ifstream in(file, std::ios::binary);
    auto image = Gfx::PixelImage::Decode({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width(), 320);
    // Channel 1 is green and channel 0 is red. Had the first frame been saved, the two values
    // would be swapped.
    EXPECT_EQ(image->At(160, 90)[1], 255);
    EXPECT_EQ(image->At(160, 90)[0], 0);
    EXPECT_NE(image->At(5, 5)[1], 255); // outside the box: the background
    window.Close();
    fs::remove(file);
}
