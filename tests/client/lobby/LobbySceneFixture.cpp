/*
 * Starts an in-process server, points the client's settings, HTTP client and login services at it,
 * and offers helpers that drive scenes by object path. SetUp goes from the bottom up, because the
 * later steps use the addresses the server returned. The service hooks read and write fixture
 * members, so a test can change an answer after SetUp and read back what the app asked for.
 * TearDown clears the client's shared state before the bridge and the server go away.
 */
#include "tests/client/lobby/LobbySceneFixture.h"

#include <fstream>
#include <sstream>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyScenes.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/MainSceneManager.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/MetricsSyncCtr.h"
#include "client/net/RemoteManagers.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"

namespace PalaceClientTests {

using namespace PalaceClient;

void LobbySceneFixture::SetUp() {
    ClientFixture::SetUp();
    Palace::DevServer::DevServerOptions options;
    options.mDataDir = PALACE_DATA_DIR;
    options.mOutputDir = mServerFolder.Path().string();
    // Has to come first: the settings, the CA file and the server address below are all taken from
    // what Start returns.
    mWhere = mServer.Start(options);
    mSettings["HOT_PATCH_URL"] = mWhere.mHotPatchUrl;
    mSettings["UTC_TIME_URL"] = mWhere.mTimeBase;
    mSettings["ACTIVITY_STANDIN_DELAY_FRAMES"] = "1";
    // The chat platform answers an authorisation with a JSON object holding the code.
    mSettings["ACTIVITY_STANDIN_WEILOGIN_CODE"] = R"({"code":"standin-auth-code"})";
    Reinstall();
    BuildFlavour::SetForTests(false);
    // This flag and the two managers below are shared by the whole process, so they are cleared
    // here as well as in TearDown to keep one test's state out of the next.
    MainSceneManager::isBoardShowed = false;
    GameManager::ResetInstance();
    MetricsSyncCtr::ResetInstance();

    Platform::Net::HttpClientOptions http;
    http.ExtraCaCertificateFile = mWhere.mCaFile;
    HTTPRequestDoll::Instance().Configure(http);

    mActivity = std::make_unique<Platform::StandInActivityBridge>(
        *mRuntime, [this](std::string_view key) -> std::optional<std::string> {
            // The map is searched on each call, so a changed setting is seen without building the
            // bridge again. An absent key gives no value, which differs from an empty one.
            auto found = mSettings.find(std::string(key));
            if (found == mSettings.end())
                return std::nullopt;
            return found->second;
        });
    // The hooks set below capture this fixture, so they must not outlive it; LoginServices::Reset
    // in TearDown drops them.
    LoginServices& services = LoginServices::Current();
    services.mServerAddressOverride = mWhere.mRestHttp;
    services.mQuit = [this] { ++mQuits; };
    services.mOpenUrl = [this](const std::string& url) { mOpened.push_back(url); };
    services.mDeviceId = [] { return std::string("test-device-1"); };
    // Answers at once, within the call, and reads the flag at that moment, so a test may set the
    // flag any time before the sign-in.
    services.mPlatformSignIn = [this](std::function<void()> ok, std::function<void()> failed) {
        if (mPlatformSignInFails)
            failed();
        else
            ok();
    };
    services.mPlatformUserId = [this] { return mPlatformUserId; };
    services.mPlatformUserName = [] { return std::string("LadyWen"); };
    services.mActivity = mActivity.get();
    LobbyScenes::Register(*mRuntime);
    // The start-up reads the engine's settings table through the client's loader, as in the app.
    LoadCtr::InstallAsEngineLoader();
}

void LobbySceneFixture::TearDown() {
    GameManager::ResetInstance();
    MetricsSyncCtr::ResetInstance();
    HTTPRequestDoll::ResetInstance();
    // Comes before the bridge is reset, because the services hold a plain pointer to it.
    LoginServices::Reset();
    BuildFlavour::SetForTests(std::nullopt);
    MainSceneManager::isBoardShowed = false;
    mActivity.reset();
    mServer.Stop();
    ClientFixture::TearDown();
}

void LobbySceneFixture::LoadLogin() {
    mRuntime->Scenes().LoadScene(0);
    StepFrames(2);
}

bool LobbySceneFixture::StartToStartButton() {
    // With the agreement stored as accepted, the start-up does not stop at the agreement window.
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    return StepUntil([this] { return Shown("Canvas/StartGameButton"); });
}

void LobbySceneFixture::SignInToMenu(const std::string& email, const std::string& password,
                                     int settleFrames) {
    // With -1 the start button opens the account window without sending a request, so the fields
    // can be filled right after the click.
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Click("Canvas/StartGameButton");
    TypeInto("Canvas/LoginMain/Email", email);
    TypeInto("Canvas/LoginMain/Password", password);
    Click("Canvas/LoginMain/SignIn");
    // Waits for the menu's controller as well as the scene name, since callers go on to use that
    // controller.
    ASSERT_TRUE(StepUntil([this] {
        return Scene() == "mainScene" && Controller<PalaceClient::MainSceneManager>() != nullptr;
    }));
    StepFrames(settleFrames);
}

LoginSceneManager* LobbySceneFixture::Login() const {
    return Controller<LoginSceneManager>();
}

bool LobbySceneFixture::Shown(const std::string& path) const {
    Platform::SceneObject* object = mRuntime->Find(path);
    // An object already marked for destruction can still be found, and counts as not shown.
    return object && object->ActiveInHierarchy() && !object->DestroyPending();
}

std::string LobbySceneFixture::Scene() const {
    return mRuntime->Scenes().ActiveScene().mName;
}

std::vector<std::string> LobbySceneFixture::Requests() {
    std::vector<std::string> names;
    for (const auto& request : mServer.Control().Requests())
        names.push_back(request.mName);
    return names;
}

void LobbySceneFixture::Fault(const std::string& request, Palace::DevServer::RestFault::Kind kind,
                              const std::string& text) {
    Palace::DevServer::RestFault fault;
    fault.mKind = kind;
    fault.mText = text;
    mServer.Control().SetFault(request, fault);
}

bool LobbySceneFixture::StoredHolds(const std::string& text) const {
    std::string error;
    // The file is what gets searched, so values held in memory are written out first. The search
    // covers keys and values alike.
    mStored->Save(&error);
    std::ifstream in(mPersistent.Path() / Platform::SettingsStore::DEFAULT_FILE_NAME, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str().find(text) != std::string::npos;
}

void LobbySceneFixture::Click(const std::string& path) {
    Platform::SceneObject* object = mRuntime->Find(path);
    ASSERT_NE(object, nullptr) << path;
    // A hidden button is refused, so a test cannot press what a player could not. The press itself
    // goes straight to the button and skips the UI's hit test.
    ASSERT_TRUE(object->ActiveInHierarchy()) << path;
    auto* button = object->GetComponent<Platform::UI::UIButton>();
    ASSERT_NE(button, nullptr) << path;
    button->Click();
}

void LobbySceneFixture::TypeInto(const std::string& path, const std::string& text) {
    Platform::SceneObject* object = mRuntime->Find(path);
    ASSERT_NE(object, nullptr) << path;
    // Sets the whole value in one go; unlike Click, it does not require the field to be active.
    object->GetComponent<Platform::UI::UIInput>()->SetValue(text);
}

} // namespace PalaceClientTests
