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

VSSceneLocationComponentController* BuildLocationView(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("vs_location") : runtime.CreateObject("vs_location");
    auto* controller = root->AddComponent<VSSceneLocationComponentController>();
    SceneObject* displayObject = root->CreateChild("vs_location_display");
    displayObject->AddComponent<Platform::UI::UIPanel>();
    auto* display = displayObject->AddComponent<VSSceneLocationDisplayController>();
    controller->Display = display;

    // The location picture sits in the middle band; the opponent's cards above it, the owner's below.
    display->LocationBackgroundImage = Sprite(*displayObject, "LocationBackground", {0, 70, 0}, 400, 240);
    display->LocationFrameImage = Sprite(*displayObject, "LocationFrame", {0, 70, 0}, 420, 260);
    display->LocationNameImage = Sprite(*displayObject, "LocationName", {0, 170, 0}, 300, 56);
    // Score plate under the picture: total / threshold, with the two players' numbers at its sides.
    Sprite(*displayObject, "ScorePlate", {0, -38, 0}, 360, 56,
           Platform::Gfx::Color{0.08f, 0.08f, 0.12f, 0.85f}, 3);
    display->LocationTotalScore = Label(*displayObject, "LocationTotalScore", {-40, -38, 0}, 40, "0", 70, 50);
    display->LocationScoreDivideLabel =
        Label(*displayObject, "LocationScoreDivide", {0, -38, 0}, 40, "/", 30, 50);
    display->LocationActivationScore =
        Label(*displayObject, "LocationActivationScore", {40, -38, 0}, 40, "0", 70, 50);
    display->LocationMyScore = Label(*displayObject, "LocationMyScore", {-140, -38, 0}, 36, "0", 60, 50);
    display->LocationEnemyScore = Label(*displayObject, "LocationEnemyScore", {140, -38, 0}, 36, "0", 60, 50);
    display->LocationEnemyCardParentObject = Grid(*displayObject, "LocationEnemyCards", {0, 262, 0});
    display->LocationMyCardParentObject = Grid(*displayObject, "LocationMyCards", {0, -140, 0});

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
    if (!templates.Exists("Prefab/UIPrefab/VSScene/vs_location")) {
        templates.RegisterBuilder("Prefab/UIPrefab/VSScene/vs_location",
                                  [](Platform::Runtime& rt, SceneObject* parent) {
                                      return &BuildLocationView(rt, parent)->Object();
                                  });
    }
}

} // namespace PalaceClient::VS
