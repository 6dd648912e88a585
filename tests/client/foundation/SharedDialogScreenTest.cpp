/*
 * Draws the shared dialogs and popups through a real UISystem and RenderDevice and compares each
 * frame with a stored PNG. The fixture opens the device, builds the UI on it, fixes whatever could
 * change the picture, and loads a scene holding a camera, a plain background and a controller. A
 * test then opens one dialog, takes one frame with Shot and hands it to ExpectMatchesGolden under
 * a name built by Name. Each test runs once per window size, so every dialog has one golden per
 * size.
 */
#include <gtest/gtest.h>

// The screenshots need the generated art and the golden folder, which the build names.
#if defined(PALACE_BUILD_DATA_DIR) && defined(PALACE_GOLDEN_DIR) && defined(PALACE_GOLDEN_OUT_DIR)

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/PixelImage.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

namespace fs = std::filesystem;
using namespace PalaceClient;
using Platform::SceneObject;

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check
// what it makes of the bytes.
std::vector<uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // An ofstream does not create missing folders, so without this the first run into a new output
    // folder would write nothing.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compares a screenshot with tests/golden/<name>.png within 4 per channel; PALACE_RENEW_GOLDENS=1 (what
// `make goldens` sets) writes the golden instead. Every run also leaves the picture in the build's
// golden-out/, and a mismatch a difference picture beside it.
void ExpectMatchesGolden(const Platform::Gfx::PixelImage& shot, const std::string& name) {
    // The assertion returns from this helper before anything is written, so a failed capture
    // cannot replace a golden with an empty picture.
    ASSERT_FALSE(shot.Empty());
    const fs::path golden = fs::path(PALACE_GOLDEN_DIR) / (name + ".png");
    const fs::path out = fs::path(PALACE_GOLDEN_OUT_DIR);
    // Written before the renew check and the comparison, so the picture is there to look at even
    // when the golden is missing.
    WriteFile(out / (name + ".png"), shot.EncodePng());
    const char* renew = std::getenv("PALACE_RENEW_GOLDENS");
    // Only the exact value "1" renews; "0", "true" or an empty value still compares.
    if (renew != nullptr && std::string(renew) == "1") {
        WriteFile(golden, shot.EncodePng());
        return;
    }
    auto expected = Platform::Gfx::PixelImage::Decode(ReadFile(golden));
    ASSERT_TRUE(expected) << "no golden picture " << golden << " (run `make goldens`); see " << out;
    const Platform::Gfx::ImageComparison c = Platform::Gfx::CompareImages(shot, *expected, 4);
    if (!c.mMatch)
        WriteFile(out / (name + ".diff.png"), c.mDifference.EncodePng());
    EXPECT_TRUE(c.mMatch) << name << ": " << c.mReason << "; see " << (out / (name + ".png"));
}

// The hooks do nothing, so what appears on screen comes from the base class's dialog code alone.
class ScreenController : public SceneControllerBase {
protected:
    void StartInternal() override {}
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
};

// The shared dialogs drawn over a plain scene on the dummy video driver with the generated art, at
// the game's first window size and at a small 4:3 window.
class SharedDialogScreen : public ClientFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // Order matters here: the UI keeps a pointer to the device, the driver works on the UI, and
    // the templates and words must be in place before a dialog asks for them. If an assertion
    // fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        ClientFixture::SetUp();
        mRuntime->Assets().SetDataFolder(PALACE_BUILD_DATA_DIR);
        Platform::Gfx::RenderDevice::Options options;
        options.mWidth = GetParam().first;
        options.mHeight = GetParam().second;
        std::string error;
        ASSERT_TRUE(mDevice.Open(options, &error)) << error;
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime, &mDevice);
        mDriver = std::make_unique<Platform::UI::UITestDriver>(*mUI);
        Platform::Audio::AudioSystem::Instance().SetDevice(
            Platform::Audio::AudioSystem::MakeRecordingDevice());
        SharedDialogTemplates::Register(*mRuntime);
        WordParser& words = WordParser::Instance();
        words.loadInitString();
        words.loadString();
        // DataCtr is shared by the whole process, so the flag is set here instead of being left to
        // whatever ran before.
        DataCtr::Instance().HotPatchInProgress = false;
        // One tip picture, so the tip shown does not depend on the random draw.
        NewLoadingDialogMgr::ResetTipsForTests();
        NewLoadingDialogMgr::mTipCharacterInited = true;
        NewLoadingDialogMgr::mTipCharacterNameList = {"Empress"};
        // The builder runs when LoadScene is called, not here, and fills in mController, which
        // belongs to the scene.
        mRuntime->Scenes().RegisterScene(42, "mainScene", [this](Platform::Runtime& rt) {
            SceneObject* camera = rt.CreateObject("Camera");
            camera->AddComponent<Platform::UI::UIPanel>();
            auto* back = camera->CreateChild("Background")->AddComponent<Platform::UI::UISprite>();
            back->SetSize(2600, 1400);
            back->mColor = Platform::Gfx::Color::Bytes(40, 60, 50);
            mController = rt.CreateObject("SceneController")->AddComponent<ScreenController>();
            mController->UI2DCamera = camera;
        });
        ASSERT_TRUE(mRuntime->Scenes().LoadScene("mainScene"));
        // Lets the new scene run before a test opens a dialog over it.
        mDriver->Frames(2);
    }
    // Takes things down in the reverse order of use: driver, UI, device, then the base fixture
    // with its runtime. The tips are static and would otherwise reach later tests.
    void TearDown() override {
        NewLoadingDialogMgr::ResetTipsForTests();
        mDriver.reset();
        mUI.reset();
        Platform::Audio::AudioSystem::Instance().Shutdown();
        mDevice.Close();
        ClientFixture::TearDown();
    }
    // The callback only fires while a frame is drawn, so it is registered first and one frame is
    // run after. It writes to a local by reference, which is still alive because the frame runs
    // before the return. If no frame arrives the result is empty, which ExpectMatchesGolden
    // rejects.
    Platform::Gfx::PixelImage Shot() {
        Platform::Gfx::PixelImage frame;
        mUI->CaptureNextFrame([&](const Platform::Gfx::PixelImage& f) { frame = f; });
        mDriver->Frames(1);
        return frame;
    }
    // The size is part of the name, so "notice" at 1280 by 720 gives "dialog_notice_1280x720" and
    // the two sizes never share a golden.
    std::string Name(const std::string& dialog) const {
        return "dialog_" + dialog + "_" + std::to_string(GetParam().first) + "x" +
               std::to_string(GetParam().second);
    }

    // Declared before the UI and the driver so that it is destroyed after them.
    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::unique_ptr<Platform::UI::UITestDriver> mDriver;
    ScreenController* mController = nullptr;
};

TEST_P(SharedDialogScreen, TheLoadingDialogShowsATipAndItsPicture) {
    mController->OnLoadingStart(false, true);
    ExpectMatchesGolden(Shot(), Name("loading"));
}

TEST_P(SharedDialogScreen, TheNoticeDialogShowsItsMessageAndTwoButtons) {
    // Both handlers are empty because no button is pressed; only the look of the dialog counts.
    mController->OnDisplayingNotice("ERROR_SERVER_IN_MAINTENANCE", "OKAY_I_KNOW", {}, "GO_TO_SHOP", {});
    ExpectMatchesGolden(Shot(), Name("notice"));
}

TEST_P(SharedDialogScreen, TheRewardDialogShowsThreeRowsOfItems) {
    // Nine items at four to a row fill two rows and start a third, with amounts running from 5 to
    // 45.
    std::vector<std::pair<std::string, int>> items;
    for (int i = 1; i <= 9; ++i)
        items.emplace_back(std::to_string(i), i * 5);
    mController->ShowRewardDialogWith({1}, items);
    ExpectMatchesGolden(Shot(), Name("reward"));
}

TEST_P(SharedDialogScreen, TheErrorDialogOffersTheUpload) {
    mController->DisplayErrorMessageDialog("ERROR_REST_TIMEOUT");
    ExpectMatchesGolden(Shot(), Name("error"));
}

TEST_P(SharedDialogScreen, TheKeptErrorPopupShowsTheTranslatedMessage) {
    // The scene's name matters here: showError puts the popup up in mainScene, while in a scene
    // such as roomScene it raises an exception instead.
    ErrorNotice::Instance()->showError("ERROR_REST_FAIL_CONN");
    ExpectMatchesGolden(Shot(), Name("error_popup"));
}

TEST_P(SharedDialogScreen, TheUserDetailPopupShowsTheAnsweredUser) {
    // Answers inside the call itself, so the popup is already filled when the frame is taken.
    UserInfoDetail::UserInfoRequester() = [](const std::string& uid, UserInfoDetail::Answer answer) {
        UserDataContent user(uid);
        user.UserName = "Alice";
        user.Score = 150;
        answer(user);
    };
    UserInfoDetail::Instance()->showUserInfoDetail("1001");
    ExpectMatchesGolden(Shot(), Name("user_detail"));
    // Still reached after a failed comparison, as assertions in the helper return only from the
    // helper. The requester is static and must not outlive this test.
    UserInfoDetail::UserInfoRequester() = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharedDialogScreen,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(640, 480)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, hence "1280x720".
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
} // namespace PalaceClientTests

#endif
