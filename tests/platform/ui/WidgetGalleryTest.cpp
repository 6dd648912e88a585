/*
 * Renders the gallery scene without a visible window, works its controls through a test driver and
 * compares the resulting picture with a stored one. Open builds the device, the runtime, the UI
 * system and the driver in that order, because the later ones are built on the earlier ones, and
 * TearDown releases them in reverse. Shot fetches one rendered frame, which ExpectMatchesGolden
 * either compares or, when renewing, stores as the new golden.
 */
#include "platform/ui/WidgetGallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Runtime.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"

namespace fs = std::filesystem;
using namespace Platform;
using namespace Platform::UI;

namespace {

// A file that can't be opened gives an empty vector and no error, so a missing golden only shows
// up when the bytes are decoded.
std::vector<uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders are created first because an ofstream does not create them. An existing file is
// replaced.
void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compares a screenshot with tests/golden/<name>.png within 4 per channel. PALACE_RENEW_GOLDENS=1
// (what `make goldens` sets) writes the golden instead. A mismatch writes the picture and a
// difference picture beside the build's other output, named in the failure.
void ExpectMatchesGolden(const Gfx::PixelImage& shot, const std::string& name) {
    // A fatal check in this helper leaves only the helper, and the calling test carries on after
    // it. An empty shot means that no frame was captured.
    ASSERT_FALSE(shot.Empty());
    const fs::path golden = fs::path(PALACE_GOLDEN_DIR) / (name + ".png");
    const char* renew = std::getenv("PALACE_RENEW_GOLDENS");
    // Only the exact value 1 renews. The return skips the comparison, so a renewing run says
    // nothing about whether the picture changed.
    if (renew != nullptr && std::string(renew) == "1") {
        WriteFile(golden, shot.EncodePng());
        std::cout << "renewed " << golden << "\n";
        return;
    }
    auto expected = Gfx::PixelImage::Decode(ReadFile(golden));
    const fs::path out = fs::path(PALACE_GOLDEN_OUT_DIR);
    // This covers a golden that exists but can't be decoded as well as one that is absent. The
    // picture is written out so that it can still be looked at.
    if (!expected) {
        WriteFile(out / (name + ".png"), shot.EncodePng());
        FAIL() << "no golden picture " << golden << " (run `make goldens`); the picture is in " << out;
    }
    const Gfx::ImageComparison c = Gfx::CompareImages(shot, *expected, 4);
    if (!c.mMatch) {
        WriteFile(out / (name + ".png"), shot.EncodePng());
        WriteFile(out / (name + ".diff.png"), c.mDifference.EncodePng());
    }
    EXPECT_TRUE(c.mMatch) << name << ": " << c.mReason << "; see " << (out / (name + ".png")) << " and "
                          << (out / (name + ".diff.png"));
}

// The gallery on the dummy video driver and the software renderer, with a stepped clock and the
// generated placeholder art.
class WidgetGalleryScreen : public ::testing::Test {
protected:
    // Must be called first in each test, since the other members are empty until then. The data
    // folder is set and the gallery registered before LoadScene asks for the scene by name.
    void Open(int width, int height) {
        Gfx::RenderDevice::Options options;
        options.mWidth = width;
        options.mHeight = height;
        std::string error;
        ASSERT_TRUE(mDevice.Open(options, &error)) << error;
        mRuntime = std::make_unique<Runtime>();
        mRuntime->Assets().SetDataFolder(PALACE_BUILD_DATA_DIR);
        mUI = std::make_unique<UISystem>(*mRuntime, &mDevice);
        mDriver = std::make_unique<UITestDriver>(*mUI);
        // The audio system is one instance for the whole process, so the recording device set here
        // outlasts the fixture's own members until TearDown shuts it down.
        Audio::AudioSystem::Instance().SetDevice(Audio::AudioSystem::MakeRecordingDevice());
        WidgetGallery::Register(*mRuntime);
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(WidgetGallery::SCENE_NAME));
        mDriver->Frames(3);
    }
    // The small-window test calls this after each size and gtest calls it once more at the end, so
    // everything here has to bear a second run on an emptied fixture.
    void TearDown() override {
        mDriver.reset();
        mUI.reset();
        mRuntime.reset();
        Audio::AudioSystem::Instance().Shutdown();
        mDevice.Close();
    }
    // The request must come before the frame that fulfils it. The callback writes to a local
    // variable by reference, so it has to run within that one frame, before this method returns.
    // If it does not run, the image stays empty.
    Gfx::PixelImage Shot() {
        Gfx::PixelImage frame;
        mUI->CaptureNextFrame([&](const Gfx::PixelImage& f) { frame = f; });
        mDriver->Frames(1);
        return frame;
    }

    // Members are destroyed in reverse order, so the device, declared first, outlives the runtime,
    // UI system and driver that are built after it.
    Gfx::RenderDevice mDevice;
    std::unique_ptr<Runtime> mRuntime;
    std::unique_ptr<UISystem> mUI;
    std::unique_ptr<UITestDriver> mDriver;
};

} // namespace

TEST_F(WidgetGalleryScreen, FreshGalleryMatchesItsGolden) {
    Open(1280, 720);
    // Being fatal, this check also keeps a gallery without the label from being stored as the new
    // golden in a renewing run.
    ASSERT_NE(mRuntime->Find("Gallery/Labels/Mixed"), nullptr); // "Palace 宫廷 Court · 皇后 Queen"
    ExpectMatchesGolden(Shot(), "gallery_1280x720");
}

TEST_F(WidgetGalleryScreen, UsedGalleryMatchesItsGolden) {
    Open(1280, 720);
    UITestDriver& d = *mDriver;
    EXPECT_TRUE(d.Click("Gallery/Controls/Ok"));
    EXPECT_TRUE(d.Click("Gallery/Controls/Ok"));
    // A disabled button must refuse the click, so false is the wanted answer here.
    EXPECT_FALSE(d.Click("Gallery/Controls/Disabled"));
    EXPECT_TRUE(d.Click("Gallery/Controls/ToggleGreen"));
    EXPECT_TRUE(d.Type("Gallery/Controls/Name", "宫廷 Court"));
    d.Key(Gfx::Key::Enter);
    EXPECT_TRUE(d.Type("Gallery/Controls/Password", "secret"));
    EXPECT_TRUE(d.Drag("Gallery/Lists/Scroll/Grid/Card1", Vec3{0, 180, 0}));
    EXPECT_TRUE(d.DragTo("Gallery/Board/Hand/Cards/CardA", "Gallery/Board/Table"));
    EXPECT_TRUE(d.Click("Gallery/Labels/Typewriter")); // finishes the typewriter
    // The list is left open on purpose until the picture is taken, so the golden shows it open.
    // The click on an item further down would close it.
    EXPECT_TRUE(d.Click("Gallery/Controls/Language"));
    auto* list = mRuntime->Find("Gallery/Controls/Language")->GetComponent<UIPopupList>();
    ASSERT_TRUE(list->IsOpen());

    EXPECT_EQ(mRuntime->Find("Gallery/Controls/Name")->GetComponent<UIInput>()->Value(), "宫廷 Court");
    // The drop moved the card to another parent, so it is now found under the table's path instead
    // of the hand's.
    EXPECT_NE(mRuntime->Find("Gallery/Board/Table/Cards/CardA"), nullptr);
    ExpectMatchesGolden(Shot(), "gallery_used_1280x720");

    // Choosing an item closes the list and shows the value.
    EXPECT_TRUE(d.Click("Gallery/Controls/Language/PopupList/Item 1"));
    EXPECT_FALSE(list->IsOpen());
    EXPECT_EQ(list->Value(), "简体中文");
}

TEST_F(WidgetGalleryScreen, SmallWindowsShowTheSameLayoutScaled) {
    // Not compared with a golden: written beside the build's output for a person to look at.
    for (auto [w, h] : {std::pair{640, 360}, std::pair{800, 600}}) {
        // 640x360 has the same 16:9 shape as the 1280x720 goldens, while 800x600 is 4:3, so both
        // plain scaling and a changed aspect ratio are tried.
        Open(w, h);
        const Gfx::PixelImage shot = Shot();
        ASSERT_EQ(shot.Width(), w);
        ASSERT_EQ(shot.Height(), h);
        WriteFile(fs::path(PALACE_GOLDEN_OUT_DIR) / ("gallery_" + std::to_string(w) + "x" + std::to_string(h) + ".png"),
                  shot.EncodePng());
        // The touch still lands on the button at the new scale.
        EXPECT_TRUE(mDriver->Click("Gallery/Controls/Ok"));
        // The next round opens the same device again, so this one has to be closed first.
        TearDown();
    }
}
