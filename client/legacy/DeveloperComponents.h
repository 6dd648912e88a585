#pragma once

#include <array>
#include <memory>
#include <string>

#include "client/foundation/SharedDialogs.h"
#include "client/table/UIBinding.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// Small components for trying out downloads, content bundles and widgets. A shipped build has none of
// them: each does nothing in a production build. The download hosts are settings. Content bundles do
// not exist in this client, so every bundle load fails and says so in the log.

// The content-bundle demo: downloads a bundle and tries to load it.
class ABLoad : public Platform::Component {
public:
    static ABLoad* instance();
    static void ResetInstance();

    std::string status = "Waiting for user interaction";
    bool downloading = false;
    bool mHasBundle = false;

    void downloadAsset();
    void UnloadBundle() { mHasBundle = false; }

protected:
    void OnDestroy() override;

private:
    Platform::Routine DownloadRoutine();
};

// The manual test scene: a test picture from the hot-patch storage, sample pictures, bundle loads and
// the interpreter's factorial.
class ManualTest : public Platform::Component {
public:
    static constexpr std::array<const char*, 9> Images{"One.png",   "Two.png",   "Three.png",
                                                       "Four.png",  "Five.png",  "Six.png",
                                                       "Seven.png", "Eight.png", "Nine.png"};
    Platform::SceneObject* CardComponent = nullptr;
    int mPicturesLoaded = 0;

    void DownloadPictures();
    void LoadFromAB(const std::string& bundlePath, const std::string& bundleName);
    void ShowBundleInfo(const std::string& name);
    // Runs the recursive factorial of 5 through the interpreter; -1 when it cannot run.
    static long long Factorial();

protected:
    void Start() override;

private:
    Platform::Routine TestPictureRoutine();
    Platform::Routine DownloadAssetBundle(std::string path, std::string name);
};

// Reports a fixed text as an error every 300 frames.
class ExtraTest : public Platform::Component {
public:
    int i = 0;
    int mReports = 0;

protected:
    void Update() override;
};

class IOSbtnTest : public Platform::Component {
public:
    void BtnTrigger();
};

// The dialogue camera demo: the conversation views hidden at start, shown by ShowDia.
class DiaDemoCtr : public Platform::Component {
public:
    Platform::SceneObject* ConversationScene = nullptr;
    Platform::SceneObject* ConversationCtr = nullptr;
    Platform::SceneObject* FakeCamera = nullptr;
    Platform::SceneObject* UICamera = nullptr;
    void ShowDia();

protected:
    void Start() override;
};

class GalUICtr;

// The story player demo: plays the fifth chapter's fifth part from its first step when its scene starts.
class DemoGalSceneCtr : public Platform::Component {
public:
    static constexpr const char* SCRIPT = "ch5/part_5";
    Platform::SceneObject* GalUI = nullptr;
    GalUICtr* UICtr = nullptr;

protected:
    void Start() override;
};

// The visual-novel camera demo: the UI is captured and hidden, and the visual-novel view shown over the
// captured picture, scaled to the screen's proportions. The first client held the N key for it; this
// platform reads no keyboard, so a developer tool calls CaptureAndShow.
class NewDemoCtr : public Platform::Component {
public:
    Platform::SceneObject* BackGround = nullptr;
    Platform::SceneObject* VN = nullptr;
    Platform::SceneObject* VNCamera = nullptr;
    Platform::SceneObject* UIRoot = nullptr;
    static constexpr float VN_ORTHOGRAPHIC_SIZE = 1.1990632f;
    float mOrthographicSize = 1.0f;
    int mCaptures = 0;

    void CaptureAndShow();

protected:
    void Start() override;
};

// A popup with no behaviour of its own.
class Selector : public BasePopup {};

// A bound view that tries out the binding's override: it neither binds nor draws, it only says that it
// was called (in development builds).
class ExDTest : public GameObjectComponentBase {
public:
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
};

} // namespace PalaceClient
