/*
 * Builds a small scene with a tagged canvas, two captions, a turning object and an inactive
 * dialog, and makes one object that survives scene loads. Registering the scene only hands the
 * scene table a builder function, while the kept object is made at once by its own call. The
 * components do not refer to each other; each works through the object it was added to.
 */
#include "apps/palace/PlaceholderScene.h"

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace PalaceApp {

namespace {

// Counts the frames it has seen; lives on the kept-alive services object.
class FrameCounter : public Platform::Component {
public:
    long Frames() const { return mFrames; }

protected:
    void Update() override { ++mFrames; }

private:
    long mFrames = 0;
};

// Turns its object a little every half second of game time, from a routine.
class Spinner : public Platform::Component {
protected:
    void Start() override { StartRoutine(Spin()); }

private:
    Platform::Routine Spin() {
        while (true) {
            // The wait comes first, so the object stands still for half a second. Without it the
            // loop would never give control back to the frame loop.
            co_await Platform::WaitSeconds{0.5};
            // Adds 15 per step, 30 per second of game time. The sum is not wrapped here.
            Object().SetLocalRotation(Object().LocalRotation() + 15.0f);
        }
    }
};

// A caption's text; a window back end draws it.
class Caption : public Platform::Component {
public:
    std::string mText;
};

} // namespace

void CreateKeptObjects(Platform::Runtime& runtime) {
    Platform::SceneObject* services = runtime.CreateObject("PlatformServices");
    services->AddComponent<FrameCounter>();
    // Without this the frame count would be lost with the scene it was made in.
    services->DontDestroyOnLoad();
}

void RegisterPlaceholderScene(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(PLACEHOLDER_SCENE_INDEX, PLACEHOLDER_SCENE_NAME,
                                   [](Platform::Runtime& rt) {
                                       Platform::SceneObject* canvas = rt.CreateObject("Canvas");
                                       canvas->AddTag("UI");
                                       Platform::SceneObject* title = canvas->CreateChild("Title");
                                       title->SetLocalPosition({0.0f, 400.0f, 0.0f});
                                       title->AddComponent<Caption>()->mText = "Palace Court";
                                       Platform::SceneObject* table = canvas->CreateChild("Table");
                                       Platform::SceneObject* spinner = table->CreateChild("Spinner");
                                       spinner->AddComponent<Spinner>();
                                       Platform::SceneObject* footer = canvas->CreateChild("Footer");
                                       footer->SetLocalPosition({0.0f, -480.0f, 0.0f});
                                       footer->AddComponent<Caption>()->mText = "placeholder scene";
                                       Platform::SceneObject* hidden = canvas->CreateChild("LoadingDialog");
                                       // Made with the scene but switched off.
                                       hidden->SetActive(false);
                                   });
}

} // namespace PalaceApp

// The classes live in an unnamed namespace, so these registrations must stay in this source file.
PALACE_REGISTER_COMPONENT(PalaceApp::FrameCounter, "FrameCounter")
PALACE_REGISTER_COMPONENT(PalaceApp::Spinner, "Spinner")
PALACE_REGISTER_COMPONENT(PalaceApp::Caption, "Caption")
