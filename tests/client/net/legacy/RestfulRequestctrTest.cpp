/*
 * Walks a sign-in panel through its windows at two screen sizes and checks which requests reach a
 * dev server and which are stopped before they leave. SetUp builds from the bottom up: device, UI
 * and driver, then the server, the HTTP client and the URLs, and the panel's scene last, since it
 * uses all of them. The test is one long walk in which a step starts from the window and the typed
 * text left by the step before, so the order of its blocks matters. It is compiled only where the
 * built data folder and the golden-out folder are defined.
 */
#include "client/net/legacy/RestfulRequestctr.h"

#include <gtest/gtest.h>

#if defined(PALACE_BUILD_DATA_DIR) && defined(PALACE_GOLDEN_OUT_DIR)

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/PixelImage.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

namespace fs = std::filesystem;
using PalaceClient::RestfulRequestctr;
using PalaceClient::WordParser;

// The prototype panel on the dummy video driver, driven by taps and typing, against the REST stand-in
// over TLS. Every picture it takes is left in the build's golden-out/ folder to be looked at.
class RestfulRequestPanel : public ClientFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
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
        // A recording device takes the place of real sound output.
        Platform::Audio::AudioSystem::Instance().SetDevice(
            Platform::Audio::AudioSystem::MakeRecordingDevice());

        Palace::DevServer::DevServerOptions server;
        server.mDataDir = PALACE_DATA_DIR;
        server.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(server);
        Platform::Net::HttpClientOptions http;
        // The client has to accept the certificate authority of the local server, or the TLS
        // connection to it would fail.
        http.ExtraCaCertificateFile = mWhere.mCaFile;
        PalaceClient::HTTPRequestDoll::Instance().Configure(http);
        WordParser& words = WordParser::Instance();
        words.loadInitString();
        // The https address: the panel refuses a plain one, as the test shows further down.
        words.SetServerAddressParams(mWhere.mRestHttps);

        mRuntime->Scenes().RegisterScene(16, "mainScene",
                                         [](Platform::Runtime& rt) { rt.CreateObject("Menu"); });
        RestfulRequestctr::Register(*mRuntime);
        // Stored before the scene loads, because the login window is expected to come up with this
        // name filled in.
        mStored->SetString("userName", "alice@palace.test");
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(RestfulRequestctr::SCENE_NAME));
        mDriver->Frames(2);
        Platform::SceneObject* communication = mRuntime->Find("Communication");
        ASSERT_NE(communication, nullptr);
        mPanel = communication->GetComponent<RestfulRequestctr>();
        ASSERT_NE(mPanel, nullptr);
    }
    // Taken down in reverse: the driver refers to the UI and the UI to the device, so each goes
    // before what it uses. The HTTP client goes before the server.
    void TearDown() override {
        mDriver.reset();
        mUI.reset();
        Platform::Audio::AudioSystem::Instance().Shutdown();
        mDevice.Close();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    // The capture is only asked for here; the frame run right after it delivers the picture, while
    // the local it is copied into still exists. An empty picture fails the test.
    void Shot(const std::string& name) {
        Platform::Gfx::PixelImage frame;
        mUI->CaptureNextFrame([&](const Platform::Gfx::PixelImage& f) { frame = f; });
        mDriver->Frames(1);
        ASSERT_FALSE(frame.Empty());
        // The size is part of the name, as in restful_panel_start_1280x720.png, so the two runs do
        // not overwrite each other's pictures.
        const fs::path file = fs::path(PALACE_GOLDEN_OUT_DIR) /
                              ("restful_panel_" + name + "_" + std::to_string(GetParam().first) + "x" +
                               std::to_string(GetParam().second) + ".png");
        fs::create_directories(file.parent_path());
        const std::vector<uint8_t> png = frame.EncodePng();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // An object counts as shown when it and its parents are active. A path that finds nothing
    // reads as hidden, so a misspelt one would satisfy an EXPECT_FALSE.
    bool Shown(const char* path) {
        Platform::SceneObject* object = mRuntime->Find(path);
        return object && object->ActiveInHierarchy();
    }
    // Gives the text of the notice whether or not its window is open; visibility is checked with
    // Shown.
    std::string Notice() { return mPanel->ErrorMessage ? mPanel->ErrorMessage->Value() : std::string(); }

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::unique_ptr<Platform::UI::UITestDriver> mDriver;
    // Belongs to the panel's scene object, not to the fixture, and is not used after the main
    // scene has loaded.
    RestfulRequestctr* mPanel = nullptr;
};

TEST_P(RestfulRequestPanel, WindowsNoticesAndSignIn) {
    // At start only the start button shows; it opens the login window and signs in by nothing itself.
    EXPECT_TRUE(Shown("Canvas/StartGameButton"));
    EXPECT_FALSE(Shown("Canvas/LoginMain"));
    EXPECT_FALSE(Shown("Canvas/RegisterMain"));
    Shot("start");
    ASSERT_TRUE(mDriver->Click("Canvas/StartGameButton"));
    mDriver->Frames(2);
    EXPECT_TRUE(Shown("Canvas/LoginMain"));
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    EXPECT_EQ(mPanel->usernameLabel->Value(), "alice@palace.test");
    // Opening the window has sent nothing, even though a user name was there to use.
    EXPECT_TRUE(mServer.Control().Requests().empty());

    // Registration with two different passwords never leaves the panel.
    ASSERT_TRUE(mDriver->Click("Canvas/LoginMain/ToRegisterButton"));
    ASSERT_TRUE(mDriver->Type("Canvas/RegisterMain/UserName", "new@palace.test"));
    ASSERT_TRUE(mDriver->Type("Canvas/RegisterMain/Password", "one"));
    ASSERT_TRUE(mDriver->Type("Canvas/RegisterMain/EnsurePassword", "two"));
    ASSERT_TRUE(mDriver->Click("Canvas/RegisterMain/RegisterButton"));
    mDriver->Frames(2);
    EXPECT_TRUE(Shown("Canvas/ErrorNotice"));
    // The notice says that the passwords entered differ.
    EXPECT_EQ(Notice(), "输入的密码不同");
    Shot("register_mismatch");
    EXPECT_TRUE(mServer.Control().Requests().empty());

    // A plain address is refused: nothing is posted and the notice says the connection failed.
    mPanel->login_url = mWhere.mRestHttp + "/client/account/login/";
    ASSERT_TRUE(mDriver->Click("Canvas/RegisterMain/BackButton"));
    ASSERT_TRUE(mDriver->Type("Canvas/LoginMain/Password", "alice-pass"));
    ASSERT_TRUE(mDriver->Click("Canvas/LoginMain/LoginButton"));
    // Two frames are enough, because the refusal comes from the client itself. The tries that do
    // reach the server wait with StepUntil.
    mDriver->Frames(2);
    EXPECT_EQ(Notice(), "网络连接错误");
    EXPECT_TRUE(mServer.Control().Requests().empty());

    // A wrong password over TLS: the login window again with its notice. (A tap closes the old one.)
    ASSERT_TRUE(mDriver->Click("Canvas/ErrorNotice"));
    mDriver->Frames(1);
    EXPECT_FALSE(Shown("Canvas/ErrorNotice"));
    // Back to the https address for the remaining tries.
    mPanel->login_url = WordParser::Instance().getUrl("login");
    // Empties the field of the earlier try, so that the text typed next is all that is sent.
    mPanel->passwordLabel->SetValue("");
    ASSERT_TRUE(mDriver->Type("Canvas/LoginMain/Password", "wrong"));
    ASSERT_TRUE(mDriver->Click("Canvas/LoginMain/LoginButton"));
    ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/ErrorNotice"); }));
    // The notice says that the login failed.
    EXPECT_EQ(Notice(), "登录失败");
    Shot("login_failed");

    // The right one: the stand-in takes the digest and the panel goes to the main scene. The typed
    // password is stored nowhere.
    mPanel->usernameLabel->SetValue("alice@palace.test");
    mPanel->passwordLabel->SetValue("");
    ASSERT_TRUE(mDriver->Type("Canvas/LoginMain/Password", "alice-pass"));
    ASSERT_TRUE(mDriver->Click("Canvas/LoginMain/LoginButton"));
    ASSERT_TRUE(StepUntil([&] { return mRuntime->Scenes().ActiveScene().mName == "mainScene"; }));
    const auto sent = mServer.Control().RequestsNamed("login");
    // The wrong password and the right one; the try over the plain address is not among them.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].FieldNames(), (std::vector<std::string>{"email", "password"}));
    // Written out first, so that the search below covers everything the panel has stored.
    mStored->Save();
    std::ifstream in(mPersistent.Path() / Platform::SettingsStore::DEFAULT_FILE_NAME);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("alice-pass"), std::string::npos);
}

// Each size is a full run with its own server, device and scene.
INSTANTIATE_TEST_SUITE_P(Sizes, RestfulRequestPanel,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600)));

} // namespace
} // namespace PalaceClientTests

#endif
