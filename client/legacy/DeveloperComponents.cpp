/*
 * Holds developer demos and manual tests: sample downloads, a Lua check and small scene switches,
 * many of which return at once in a production build. The downloads share one pattern: a request
 * is sent with a callback that reports completion, and FailureText then turns the request's state
 * into a message, where an empty text means success. Routines wait on a shared flag that the
 * callback sets. Steps that load a content bundle go through LoadContentBundle, which always
 * reports failure, so they end in the error branch.
 */
#include "client/legacy/DeveloperComponents.h"

#include <filesystem>
#include <fstream>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/SharedDialogs.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/story/GalUICtr.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/gfx/PixelImage.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/script/LuaSandbox.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

std::string Setting(const char* key) {
    return ClientEnvironment::Current().Setting(key, "");
}

// The outcome of a finished download, in the demo's words; empty for a success.
std::string FailureText(const Platform::Net::HttpRequest& request) {
    using Platform::Net::RequestState;
    // A finished request is a success only with a status from 200 to 299: 204 gives an empty text,
    // while 404 gives the message with code, status text and body. States without a case of their
    // own, including a request that has not ended, are reported as aborted.
    switch (request.State()) {
    case RequestState::Finished: {
        const auto& response = request.Response();
        if (response.StatusCode >= 200 && response.StatusCode < 300)
            return {};
        return GameplayEngine::QVString::Format(
            "Request Finished Successfully, but the server sent an error. Status Code: {0}-{1} Message: {2}",
            {std::to_string(response.StatusCode), response.StatusMessage, response.Body});
    }
    case RequestState::Error:
        return "Request Finished with Error! " + request.ErrorText() + "\nNo Exception";
    case RequestState::Aborted:
        return "Request Aborted!";
    case RequestState::ConnectionTimedOut:
        return "Connection Timed Out!";
    case RequestState::TimedOut:
        return "Processing the request Timed Out!";
    default:
        return "Request Aborted!";
    }
}

// Content bundles do not exist in this client: every load fails.
bool LoadContentBundle(const std::string& what) {
    QVLogger::Info("Content bundles are not available; cannot load " + what);
    return false;
}

// Owning reference to the object that carries the ABLoad component. It is shared by instance,
// ResetInstance and OnDestroy, and an empty pointer means the next instance call creates a new
// object.
std::shared_ptr<Platform::SceneObject> gABLoadObject;

} // namespace

// ---- Content-bundle demo -----------------------------------------------------------------------------

ABLoad* ABLoad::instance() {
    if (BuildFlavour::IsProduction())
        return nullptr;
    if (auto* object = gABLoadObject.get())
        return object->GetComponent<ABLoad>();
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return nullptr;
    Platform::SceneObject* object = runtime->CreateObject("ABLoad");
    object->DontDestroyOnLoad();
    gABLoadObject = object->shared_from_this();
    return object->AddComponent<ABLoad>();
}

// Destroys the shared object and forgets it. OnDestroy may already have cleared the pointer by
// then; resetting an empty pointer does nothing.
void ABLoad::ResetInstance() {
    if (gABLoadObject)
        gABLoadObject->Destroy();
    gABLoadObject.reset();
}

void ABLoad::OnDestroy() {
    // The comparison matters if another object also carries this component: its end must not drop
    // the reference to the shared one.
    if (gABLoadObject.get() == &Object())
        gABLoadObject.reset();
}

void ABLoad::downloadAsset() {
    UnloadBundle();
    StartRoutine(DownloadRoutine());
}

// Keeps status and downloading up to date while it runs, so that a view can show the progress.
// Both ways out set downloading back to false.
Platform::Routine ABLoad::DownloadRoutine() {
    downloading = true;
    auto request =
        Platform::Net::HttpRequest::Get(Setting("DEV_SAMPLE_CONTENT_URL") + "Content/AssetBundle.html");
    status = "Download started";
    // The flag is on the heap and owned by both the routine and the callback. If the routine is
    // dropped before the answer arrives, the callback still writes to valid memory, which a
    // reference to a local variable would not give.
    auto done = std::make_shared<bool>(false);
    HTTPRequestDoll::Instance().Client().Send(request,
                                              [done](const Platform::Net::HttpRequest&) { *done = true; });
    while (!*done) {
        // Each wait gives control back to the runtime, so the client keeps running during the
        // download. One dot is added per 0.1 seconds, which makes about ten dots for a download of
        // one second.
        co_await Platform::WaitRealSeconds{0.1};
        status += ".";
    }
    const std::string failure = FailureText(*request);
    if (!failure.empty()) {
        status = failure;
        QVLogger::Error(failure);
        downloading = false;
        co_return;
    }
    status = "AssetBundle downloaded! Loaded from local cache: False";
    mHasBundle = LoadContentBundle("the downloaded bundle");
    if (!mHasBundle)
        QVLogger::Error("Failed to load AssetBundle!");
    downloading = false;
}

// ---- Manual test scene -------------------------------------------------------------------------------

void ManualTest::Start() {
    if (BuildFlavour::IsProduction())
        return;
    StartRoutine(TestPictureRoutine());
}

Platform::Routine ManualTest::TestPictureRoutine() {
    // The name serves twice: as the last part of the address and as the file name in the
    // persistent data folder.
    const std::string name = "481f28c1001ff77f34eacec07a555c7a";
    auto request = Platform::Net::HttpRequest::Get(Setting("HOT_PATCH_URL") + "/" + name);
    auto done = std::make_shared<bool>(false);
    HTTPRequestDoll::Instance().Client().Send(request,
                                              [done](const Platform::Net::HttpRequest&) { *done = true; });
    co_await Platform::WaitUntil{[done] { return *done; }};
    const std::filesystem::path file = ClientEnvironment::Current().mPersistentDataFolder / name;
    // The file is written only after a success, so an error page from the server never replaces an
    // earlier picture. The stream closes at the end of this block, before the check below looks
    // for the file.
    if (FailureText(*request).empty()) {
        std::ofstream out(file, std::ios::binary);
        out << request->Response().Body;
    }
    // Tests the file and not the download, so a copy from an earlier run is also reported when the
    // request fails.
    if (!std::filesystem::exists(file))
        co_return;
    QVLogger::Info("The test picture is in the persistent data folder");
}

// Sends all requests at once without waiting for each other, so answers can arrive in any order.
// The counter is not reset here: a second call adds to the first one's result.
void ManualTest::DownloadPictures() {
    if (BuildFlavour::IsProduction())
        return;
    QVLogger::Info(ClientEnvironment::Current().mPersistentDataFolder.string());
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    for (const char* image : Images) {
        auto request =
            Platform::Net::HttpRequest::Get(Setting("DEV_SAMPLE_CONTENT_URL") + "Content/" + image);
        // The callback holds a plain this and a weak reference. The weak reference is tried first,
        // so after the component is gone the counter is not touched, and a pending download does
        // not keep the component alive.
        HTTPRequestDoll::Instance().Client().Send(request,
                                                  [this, alive](const Platform::Net::HttpRequest& done) {
                                                      if (alive.lock() && FailureText(done).empty())
                                                          ++mPicturesLoaded;
                                                  });
    }
}

void ManualTest::LoadFromAB(const std::string& bundlePath, const std::string& bundleName) {
    if (BuildFlavour::IsProduction())
        return;
    // Folder and name are joined as plain text, so bundlePath must end with a separator: "a/" and
    // "b" give a/b, but "a" and "b" give ab. DownloadAssetBundle joins them as path parts instead.
    const std::filesystem::path file =
        ClientEnvironment::Current().mPersistentDataFolder / (bundlePath + bundleName);
    if (std::filesystem::exists(file)) {
        if (!LoadContentBundle(file.string()))
            QVLogger::Error("Failed to load AssetBundle!");
        return;
    }
    QVLogger::Info("Asset bundle does not exist, try to download " + bundleName);
    StartRoutine(DownloadAssetBundle(bundlePath, bundleName));
}

// The strings are taken by value because the routine continues after its caller has returned;
// references to the caller's strings could be dangling after the first wait.
Platform::Routine ManualTest::DownloadAssetBundle(std::string path, std::string name) {
    auto request = Platform::Net::HttpRequest::Get(Setting("DEV_DEVELOPER_HOST_URL") +
                                                   "android_assets_bundle/emojibundle");
    if (LoadWaiting* waiting = LoadWaiting::Instance())
        waiting->showWaitLoading();
    auto done = std::make_shared<bool>(false);
    HTTPRequestDoll::Instance().Client().Send(request,
                                              [done](const Platform::Net::HttpRequest&) { *done = true; });
    while (!*done)
        co_await Platform::WaitRealSeconds{0.1};
    const std::string failure = FailureText(*request);
    if (!failure.empty()) {
        QVLogger::Error(failure);
        co_return;
    }
    QVLogger::Info("After download");
    // The name comes from the caller, the folder is the player's own: a name that leaves it is refused.
    if (name.find("..") != std::string::npos || path.find("..") != std::string::npos) {
        QVLogger::Error("Refused a bundle path that leaves the persistent data folder");
        co_return;
    }
    const std::filesystem::path folder = ClientEnvironment::Current().mPersistentDataFolder / path;
    // Opening an output stream does not create folders, so they are made first. Folders that
    // already exist are left as they are.
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream, so the data has been handed to the file before the
        // load step runs.
        std::ofstream out(folder / name, std::ios::binary);
        out << request->Response().Body;
    }
    if (!LoadContentBundle(name))
        QVLogger::Error("Failed to load AssetBundle!");
    if (LoadWaiting* waiting = LoadWaiting::Instance())
        waiting->hideWaitLoading();
}

void ManualTest::ShowBundleInfo(const std::string& name) {
    if (!LoadContentBundle("/build/android/" + name))
        QVLogger::Error("Failed to load AssetBundle!");
}

// Runs a recursive function in the Lua sandbox and reads back its first result: 5 * 4 * 3 * 2 * 1,
// which is 120. A script error, no result or a value that is not a number gives -1, which no
// factorial can be.
long long ManualTest::Factorial() {
    Platform::Script::LuaSandbox lua;
    const auto result = lua.RunText(
        "local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end return fact(5)",
        "factorial");
    if (!result.Ok() || result.Values.empty() || !result.Values[0].IsNumber())
        return -1;
    return result.Values[0].AsInteger();
}

// ---- Small leftovers ---------------------------------------------------------------------------------

void ExtraTest::Update() {
    if (BuildFlavour::IsProduction())
        return;
    // Counts updates and acts on every 300th, which is about every five seconds at 60 updates a
    // second. The counter then starts again from 0.
    if (++i < 300)
        return;
    i = 0;
    // Counted even if no notice object exists, so the number tells how often the interval ended
    // and not how often a message was shown.
    ++mReports;
    if (ErrorNotice* notice = ErrorNotice::Instance())
        notice->showError("123312312312");
}

void IOSbtnTest::BtnTrigger() {
    QVLogger::Info("btn trigger");
}

void ExDTest::ApplyChanges(const GameplayEngine::ComponentBase&) {
    if (BuildFlavour::IsProduction())
        return;
    QVLogger::Info("override function");
}

// Sets the state before the conversation: its scene, controller and camera are off until ShowDia
// turns them on. Fields left unset are skipped.
void DiaDemoCtr::Start() {
    for (Platform::SceneObject* hidden : {ConversationScene, ConversationCtr, FakeCamera}) {
        if (hidden)
            hidden->SetActive(false);
    }
}

// Swaps the normal UI camera for the conversation's own camera and objects. Nothing here switches
// back.
void DiaDemoCtr::ShowDia() {
    if (UICamera)
        UICamera->SetActive(false);
    for (Platform::SceneObject* shown : {ConversationScene, FakeCamera, ConversationCtr}) {
        if (shown)
            shown->SetActive(true);
    }
}

// ---- story and camera demos ----------------------------------------------------------------------------

void DemoGalSceneCtr::Start() {
    if (BuildFlavour::IsProduction())
        return;
    // The search includes inactive children, so the player is found even while the story view is
    // hidden.
    UICtr = GalUI != nullptr ? GalUI->GetComponentInChildren<GalUICtr>(true) : nullptr;
    if (UICtr == nullptr) {
        QVLogger::Error("DemoGalSceneCtr: the story view has no player");
        return;
    }
    UICtr->ContinuePlay(SCRIPT, 0);
}

void NewDemoCtr::Start() {
    if (BuildFlavour::IsProduction())
        return;
    if (VN != nullptr)
        VN->SetActive(false);
    if (VNCamera != nullptr)
        VNCamera->SetActive(false);
}

// Takes a picture of the current screen, switches from the UI to the story view and puts the
// picture on its background.
void NewDemoCtr::CaptureAndShow() {
    if (BuildFlavour::IsProduction())
        return;
    Platform::UI::UISystem* ui = Platform::UI::UISystem::Of(GetRuntime());
    // The capture has to come before UIRoot is hidden, or the picture would lack the very screen
    // it should keep. Without a UI system an empty image is used and the switch of views still
    // takes place.
    const Platform::Gfx::PixelImage shot = ui != nullptr ? ui->Capture() : Platform::Gfx::PixelImage();
    const int width = shot.Width();
    const int height = shot.Height();
    QVLogger::Info(std::to_string(width) + " " + std::to_string(height));
    if (UIRoot != nullptr)
        UIRoot->SetActive(false);
    if (VN != nullptr)
        VN->SetActive(true);
    if (VNCamera != nullptr)
        VNCamera->SetActive(true);
    mOrthographicSize = VN_ORTHOGRAPHIC_SIZE;
    QVLogger::Info(std::to_string(width) + " " + std::to_string(height));
    ++mCaptures;
    // The width is the divisor below, so an empty capture must stop here. For 1920 x 1080 the
    // height becomes 1080 * 1024 / 1920 = 576; for 1366 x 768 the exact 575.7 is cut to 575.
    if (BackGround == nullptr || width <= 0)
        return;
    // Integer division, as the first client scaled it.
    BackGround->SetLocalScale({1024.0f, static_cast<float>(height * 1024 / width), 1.0f});
    if (auto* picture = BackGround->GetComponent<Platform::UI::UITexture>())
        picture->SetImage(shot);
}

} // namespace PalaceClient
