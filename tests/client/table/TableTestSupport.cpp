/*
 * Gives table tests a real screen to draw on, along with helpers to build server messages and to
 * capture, save and measure pictures. OpenTableScreen must run before Capture, because it creates
 * the UI system that delivers frames. The colour helpers reduce a region to its mean and compare
 * two means as one number.
 */
#include "tests/client/table/TableTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/foundation/SettingsReader.h"
#include "engine/match/MatchFolder.h"
#include "platform/audio/AudioDevice.h"

namespace PalaceClientTests {

// The members are pasted in as raw JSON without outer braces. For 7 and "a": 1 the result is
// {"clientAction": {"clientActionID": 7, "a": 1}}.
std::string ServerMessage(int actionID, const std::string& clientActionMembers) {
    std::string text = R"({"clientAction": {"clientActionID": )" + std::to_string(actionID);
    if (!clientActionMembers.empty())
        text += ", " + clientActionMembers;
    return text + "}}";
}

void TableScreenFixture::OpenTableScreen(const std::string& extraSettings, const std::string& origin,
                                         bool classicSkills) {
    Platform::Gfx::RenderDevice::Options window;
    window.mWidth = WIDTH;
    window.mHeight = HEIGHT;
    std::string error;
    ASSERT_TRUE(mDevice.Open(window, &error)) << error;
#ifdef PALACE_BUILD_DATA_DIR
    mRuntime->Assets().SetDataFolder(PALACE_BUILD_DATA_DIR);
#endif
    mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime, &mDevice);
    Platform::Audio::AudioSystem::Instance().SetDevice(Platform::Audio::AudioSystem::MakeRecordingDevice());
    GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR, classicSkills);
    // Earlier extra settings are cleared first, so they cannot mix with this test's.
    GameplayEngine::SettingsReader::CleanExtraSettings();
    GameplayEngine::SettingsReader::AddExtraSettings(extraSettings, origin);
}

// The services are replaced first, dropping callbacks that may refer to a test's locals. The
// device closes last because mUI holds a pointer to it.
void TableScreenFixture::TearDown() {
    PalaceClient::TableServices::Current() = PalaceClient::TableServices{};
    GameplayEngine::SettingsReader::CleanExtraSettings();
    mUI.reset();
    ClientFixture::TearDown();
    Platform::Audio::AudioSystem::Instance().Shutdown();
    mDevice.Close();
}

Platform::Gfx::PixelImage TableScreenFixture::Capture() {
    Platform::Gfx::PixelImage image;
    // This only registers the callback; the step below draws the frame that fills image, and also
    // moves the scene on by mFrameTime.
    mUI->CaptureNextFrame([&image](const Platform::Gfx::PixelImage& frame) { image = frame; });
    mRuntime->Step(mFrameTime);
    return image;
}

void SaveTablePicture(const std::filesystem::path& folder, const std::string& name,
                      const Platform::Gfx::PixelImage& image) {
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = image.EncodePng();
    std::ofstream out(folder / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

std::array<double, 3> MeanColour(const Platform::Gfx::PixelImage& image, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{0, 0, 0};
    int count = 0;
    // The rectangle excludes x1 and y1 and is clipped to the picture: x from -5 to 3 reads columns
    // 0, 1 and 2.
    for (int y = std::max(0, y0); y < std::min(image.Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x) {
            const uint8_t* p = image.At(x, y);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    }
    // An empty region divides by 1 instead of 0 and yields black.
    for (double& s : sum)
        s /= std::max(1, count);
    return sum;
}

// Sums the channel differences, from 0 to 765 for byte colours: {32, 92, 66} and {52, 82, 76} are
// 40 apart.
double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

} // namespace PalaceClientTests
