#include "client/table/vs/VSTemplates.h"

#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/table/vs/SkillEffectManager.h"
#include "client/table/vs/VSBoardViews.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDragDrop.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

using Platform::SceneObject;
using Platform::Vec3;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

namespace PalaceClient::VS {

namespace {

UISprite* Sprite(SceneObject& parent, const std::string& name, Vec3 position, float width, float height,
                 Platform::Gfx::Color colour = Platform::Gfx::Color::White(), int depth = 0) {
    SceneObject* child = parent.CreateChild(name);
    child->SetLocalPosition(position);
    auto* sprite = child->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->mColor = colour;
    sprite->mDepth = depth;
    return sprite;
}

UILabel* Label(SceneObject& parent, const std::string& name, Vec3 position, int size,
               const std::string& text = "", float width = 120, float height = 60) {
    SceneObject* child = parent.CreateChild(name);
    child->SetLocalPosition(position);
    auto* label = child->AddComponent<UILabel>();
    label->SetSize(width, height);
    label->SetFontSize(size);
    label->SetText(text);
    label->SetEffect(Platform::Gfx::TextEffect::Outline, Platform::Gfx::Color::Black(), 2.0f);
    return label;
}

SceneObject* Grid(SceneObject& parent, const std::string& name, Vec3 position) {
    SceneObject* child = parent.CreateChild(name);
    child->SetLocalPosition(position);
    auto* grid = child->AddComponent<Platform::UI::UIGrid>();
    grid->mCellWidth = 390;
    grid->mHideInactive = true;
    return child;
}

} // namespace

namespace {

// The pictures and numbers of a location: the picture in the middle band with its name above it, the
// score plate under it (total / threshold, the two players' numbers at its sides).
VSSceneLocationDisplayController* BuildLocationDisplay(SceneObject& displayObject) {
    displayObject.AddComponent<Platform::UI::UIPanel>();
    auto* display = displayObject.AddComponent<VSSceneLocationDisplayController>();
    display->LocationBackgroundImage = Sprite(displayObject, "LocationBackground", {0, 70, 0}, 400, 240);
    display->LocationFrameImage = Sprite(displayObject, "LocationFrame", {0, 70, 0}, 420, 260);
    // The name plate covers the top band of the picture, where a picture may carry its own caption.
    display->LocationNameImage = Sprite(displayObject, "LocationName", {0, 144, 0}, 320, 68);
    Sprite(displayObject, "ScorePlate", {0, -38, 0}, 360, 56,
           Platform::Gfx::Color{0.08f, 0.08f, 0.12f, 0.85f}, 3);
    display->LocationTotalScore = Label(displayObject, "LocationTotalScore", {-40, -38, 0}, 40, "0", 70, 50);
    display->LocationScoreDivideLabel =
        Label(displayObject, "LocationScoreDivide", {0, -38, 0}, 40, "/", 30, 50);
    display->LocationActivationScore =
        Label(displayObject, "LocationActivationScore", {40, -38, 0}, 40, "0", 70, 50);
    display->LocationMyScore = Label(displayObject, "LocationMyScore", {-140, -38, 0}, 36, "0", 60, 50);
    display->LocationEnemyScore = Label(displayObject, "LocationEnemyScore", {140, -38, 0}, 36, "0", 60, 50);
    return display;
}

SceneObject* Root(Platform::Runtime& runtime, SceneObject* parent, const std::string& name) {
    return parent != nullptr ? parent->CreateChild(name) : runtime.CreateObject(name);
}

// The detail window: shade over the table, the location's display at the left, its text at the right.
SceneObject* BuildLocationDetailedInfo(Platform::Runtime& runtime, SceneObject* parent) {
    using Platform::Gfx::Color;
    SceneObject* root = Root(runtime, parent, "vs_location_detailed_info");
    auto* view = root->AddComponent<VSSceneLocationDetailedInfoController>();
    SceneObject* window = root->CreateChild("Window");
    view->DialogBasePanel = window->AddComponent<Platform::UI::UIPanel>();
    view->DialogBasePanel->mDepth = 1500;
    // The shade takes every touch, so nothing under the window reacts while it is open.
    Sprite(*window, "Shade", {0, 0, 0}, 2400, 1080, Color::Bytes(0, 0, 0, 150), 0);
    Platform::UI::EnsureCollider(*window->FindChild("Shade"));
    Sprite(*window, "Frame", {0, 0, 0}, 1240, 700, Color::Bytes(60, 42, 36, 245), 1)
        ->SetPicture("Texture/VSScene/dialog_frame");
    SceneObject* displayObject = window->CreateChild("LocationDisplay");
    displayObject->SetLocalPosition({-330, 10, 0});
    view->LocationDisplayController = BuildLocationDisplay(*displayObject);
    view->LocationInfo = Label(*window, "LocationInfo", {270, 20, 0}, 28, "", 560, 480);
    view->LocationInfo->SetWrapWidth(560);
    view->LocationInfo->mDepth = 20;
    view->LocationInfo->SetEffect(Platform::Gfx::TextEffect::Shadow, Color::Black(), 2.0f);

    const auto button = [&](const std::string& name, Vec3 position, const std::string& caption,
                            Color colour) {
        SceneObject* container = window->CreateChild(name);
        container->SetLocalPosition(position);
        SceneObject* object = container->CreateChild("Button");
        auto* sprite = object->AddComponent<UISprite>();
        sprite->SetSize(240, 70);
        sprite->SetPicture("Texture/UI/button_blank");
        sprite->mColor = colour;
        sprite->mDepth = 20;
        object->AddComponent<Platform::UI::UIButton>();
        Label(*object, "Caption", {0, 0, 0}, 30, caption, 240, 60)->mDepth = 21;
        return container;
    };
    view->ReturnButton = button("Return", {0, -290, 0}, "Back", Color::Bytes(200, 150, 60));
    view->ReturnButton->FindChild("Button")->GetComponent<Platform::UI::UIButton>()->mOnClick.Add(
        [weak = root->Weak()] {
            if (auto alive = weak.lock()) {
                if (auto* v = alive->GetComponent<VSSceneLocationDetailedInfoController>())
                    v->OnClickReturn();
            }
        });
    view->WalkThroughButton =
        button("WalkThrough", {-300, -290, 0}, "Walk through", Color::Bytes(70, 120, 200));
    view->WalkThroughButton->FindChild("Button")->GetComponent<Platform::UI::UIButton>()->mOnClick.Add(
        [view] { view->OnClickWalkThrough(); });
    view->WalkThroughButton->SetActive(false);
    return root;
}

} // namespace

VSSceneLocationComponentController* BuildLocationView(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("vs_location") : runtime.CreateObject("vs_location");
    auto* controller = root->AddComponent<VSSceneLocationComponentController>();
    SceneObject* displayObject = root->CreateChild("vs_location_display");
    VSSceneLocationDisplayController* display = BuildLocationDisplay(*displayObject);
    controller->Display = display;
    // The opponent's cards above the picture, the owner's below.
    display->LocationEnemyCardParentObject = Grid(*displayObject, "LocationEnemyCards", {0, 262, 0});
    display->LocationMyCardParentObject = Grid(*displayObject, "LocationMyCards", {0, -140, 0});

    // A long press on the picture opens the detail window; the picture grows a little while pressed.
    SceneObject& picture = display->LocationBackgroundImage->Object();
    Platform::UI::EnsureCollider(picture);
    auto* pressHold = picture.AddComponent<VSSceneLocationPressHoldController>();
    pressHold->CurrentLocation = display;
    auto* tween = picture.AddComponent<Platform::UI::TweenScale>();
    tween->mFrom = {1, 1, 1};
    tween->mTo = {1.04f, 1.04f, 1};
    tween->mDuration = 0.8f;
    tween->SetEnabled(false);
    pressHold->PressHoldTween = tween;

    SceneObject* buttonObject = displayObject->CreateChild("LocationTargetedButton");
    buttonObject->SetLocalPosition({0, 70, 0});
    auto* buttonSprite = buttonObject->AddComponent<UISprite>();
    buttonSprite->SetSize(440, 280);
    buttonSprite->mDepth = 20;
    auto* button = buttonObject->AddComponent<Platform::UI::UIButton>();
    display->LocationTargetedButton = button;
    button->mOnClick.Add([weak = displayObject->Weak()] {
        if (auto alive = weak.lock()) {
            if (auto* d = alive->GetComponent<VSSceneLocationDisplayController>())
                d->OnLocationTargeted();
        }
    });
    buttonObject->SetActive(false);

    controller->OwnerCardDropContainer =
        display->LocationMyCardParentObject->AddComponent<Platform::UI::UIDragDropContainer>();
    return controller;
}

void RegisterVSTemplates(Platform::Runtime& runtime) {
    CardGroupCardContainerController::RegisterTemplate(runtime);
    SkillEffectController::RegisterTemplates(runtime);
    auto& templates = runtime.Templates();
    if (!templates.Exists(VSSceneLocationPressHoldController::DETAILED_INFO_TEMPLATE))
        templates.RegisterBuilder(VSSceneLocationPressHoldController::DETAILED_INFO_TEMPLATE,
                                  BuildLocationDetailedInfo);
    if (!templates.Exists("Prefab/UIPrefab/VSScene/vs_location")) {
        templates.RegisterBuilder("Prefab/UIPrefab/VSScene/vs_location",
                                  [](Platform::Runtime& rt, SceneObject* parent) {
                                      return &BuildLocationView(rt, parent)->Object();
                                  });
    }
}

} // namespace PalaceClient::VS
