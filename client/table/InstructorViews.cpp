/*
 * Shows the tutorial overlay over a table and, for the Classic table, turns lesson target names
 * into screen areas and actions. An engine update enters through ApplyChanges, which hands the
 * part ID to ShowPart; the first ShowPart builds the hidden objects and asks the installed factory
 * for the overlay, so the factory has to be set before then. The target functions do not use that
 * state: TapAreaFor and Operate look the scene up afresh on each call, share one table of names
 * and throw on a name it lacks.
 */
#include "client/table/InstructorViews.h"

#include <map>
#include <utility>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicViews.h"
#include "client/table/DialogViews.h"
#include "client/table/ResultScreen.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/UICommands.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

namespace Engine = GameplayEngine;

namespace {

// A function-local static is built on first use, so SetOverlayFactory can run during static
// initialisation without depending on the order of translation units.
UIInstructorComponent::OverlayFactory& Factory() {
    static UIInstructorComponent::OverlayFactory factory;
    return factory;
}

// Accepts null because Mask stays null on the VS table, and both objects are null until Build has
// run.
void SetShown(Platform::SceneObject* object, bool shown) {
    if (object != nullptr)
        object->SetActive(shown);
}

// A template's copy under `parent`, or a plain object of that name when no layer registered the
// template (the table then still has the object the story layer attaches to).
Platform::SceneObject* MakeChild(Platform::Runtime& runtime, Platform::SceneObject& parent,
                                 const std::string& path, const std::string& name) {
    Platform::SceneObject* child = nullptr;
    if (runtime.Templates().Exists(path))
        child = runtime.Templates().Instantiate(path, &parent);
    // Covers a missing template and an Instantiate that gives null alike, so the lines below have
    // an object to work on.
    if (child == nullptr)
        child = parent.CreateChild(name);
    child->SetName(name);
    child->SetLocalPosition({0, 0, 0});
    child->SetLocalScale({1, 1, 1});
    child->SetActive(false);
    return child;
}

} // namespace

void UIInstructorComponent::SetOverlayFactory(OverlayFactory factory) {
    Factory() = std::move(factory);
}

// Runs once per component, from the first ShowPart in a guide battle. The table passed then
// settles which overlay is made, as mBuilt keeps later calls out even if the battle mode changes.
void UIInstructorComponent::Build(Table table) {
    mBuilt = true;
    Platform::Runtime& runtime = GetRuntime();
    PlotUI = MakeChild(runtime, Object(), "Prefab/UIPrefab/PlotUI", "PlotUI");
    if (table == Table::Classic)
        Mask = MakeChild(runtime, Object(), "Prefab/UIPrefab/Mask", "Mask");
    else if (auto* panel = PlotUI->GetComponent<Platform::UI::UIPanel>())
        panel->mDepth = 0;
    // An empty std::function tests false, and calling it would throw std::bad_function_call.
    // Without a factory mOverlay stays null and ShowPart skips it.
    if (Factory())
        mOverlay = Factory()(*PlotUI, table);
}

void UIInstructorComponent::ApplyChanges(const Engine::ComponentBase& component) {
    if (!DataCtr::Instance().isGuideMode)
        return;
    // Stored before the cast, so the ID is kept even when the component turns out not to be a
    // UIInstructor.
    propertyID = component.GetPropertyID();
    auto* instructor = dynamic_cast<const Engine::UIInstructor*>(&component);
    if (instructor != nullptr)
        ShowPart(instructor->GetPartID());
}

void UIInstructorComponent::ShowPart(const std::string& part) {
    const DataCtr& data = DataCtr::Instance();
    if (!data.isGuideMode)
        return;
    // Any mode other than VS counts as Classic.
    const Table table = data.GuideBattleMode == DataCtr::GameMode::VS ? Table::VS : Table::Classic;
    if (!mBuilt)
        Build(table);
    Engine::QVLogger::Info("Update UI Instructor, current part ID is: " + part);
    // Recorded before the "0" check, so CurrentPart also reports that no lesson runs. Part "0"
    // leaves PlotUI and Mask as they are; it does not hide them.
    mPartID = part;
    if (part == "0")
        return;
    SetShown(PlotUI, true);
    if (table == Table::Classic)
        SetShown(Mask, true);
    // The objects are switched on first, so the overlay starts its script on an active PlotUI. The
    // highlight frames are hidden after initialize, and only on the Classic table.
    if (mOverlay != nullptr) {
        mOverlay->initialize(part, 0);
        if (table == Table::Classic)
            mOverlay->InitHightlight();
    }
}

void UIInstructorComponent::OnUserInteractWithGameplay() {
    SetShown(PlotUI, false);
}

void UIInstructorComponent::OnDisableMask() {
    SetShown(Mask, false);
}

// ---- targets

namespace {

const std::string CAMERA = "UI Root (2D)/Camera";

struct Target {
    // The object whose place and size the tap area takes, under the table camera.
    std::string mArea;
};

// The keys are the full list of valid target names, which Known enforces. TapAreaFor does not use
// the paths of the two card entries: it searches the hand with HandCard, and those entries serve
// to make the names known.
const std::map<std::string, Target>& Targets() {
    static const std::map<std::string, Target> targets = {
        {"RemainCard", {"CardDeck"}},
        {"FirstCard", {"player_1/CardDisplay/card_container100/CardPanel"}},
        {"SecondCard", {"player_1/CardDisplay/card_container102/CardPanel"}},
        {"TurnEndButton", {"Buttons/TurnEndButton/TurnEndButton_btn"}},
        {"EunuchPresentCardButton", {"Dialogs/InformerDiscardCardButtonSet/OK/OK_btn"}},
        {"PresentCardButton", {"Buttons/PresentCardButton/PresentCardButton_btn"}},
        {"DrawCardButton", {"Buttons/ChooseDrawOrTradeButton/No"}},
        {"EunuchCharacterIcon", {"Dialogs/InformerDialog/InformerDialogWindow/SlaveCat_Icon/Show"}},
        {"InformerOKButton", {"Dialogs/InformerDialog/InformerDialogWindow/OK/OK_btn"}},
        {"RemainCardClose", {"remain_card_dialog/Display/Close"}},
        {"EnemyPlayer", {"player_2/PlayerPanel/Highlight"}},
        {"BackToStoryButton", {"ClassicGameResultDialog/ResultWindow/BackToMain"}},
    };
    return targets;
}

// The returned reference stays valid because the map is static and const.
const Target& Known(const std::string& target) {
    auto it = Targets().find(target);
    if (it == Targets().end())
        throw Engine::QVException("Unknown target: " + target);
    return it->second;
}

Platform::SceneObject* Find(Platform::Runtime& runtime, const std::string& relative) {
    return runtime.Find(CAMERA + "/" + relative);
}

// The first hand card the lesson may mean: the named container when it is shown, else the next one.
Platform::SceneObject* HandCard(Platform::Runtime& runtime, const std::vector<int>& numbers) {
    // The order of the numbers is the order of preference: {100, 101} gives container 101 only
    // when 100 is missing or inactive.
    for (int number : numbers) {
        Platform::SceneObject* panel =
            Find(runtime, "player_1/CardDisplay/card_container" + std::to_string(number) + "/CardPanel");
        if (panel != nullptr && panel->ActiveInHierarchy())
            return panel;
    }
    return nullptr;
}

// Null means either that the object is absent or that it lacks the view; callers treat both as
// "not there now".
template <typename View>
View* ViewAt(Platform::Runtime& runtime, const std::string& relative) {
    Platform::SceneObject* object = Find(runtime, relative);
    return object != nullptr ? object->GetComponent<View>() : nullptr;
}

Engine::UICommands* Commands() {
    return GameObjectComponentBase::UISceneGetUICommands();
}

} // namespace

TutorialTapArea ClassicTutorialTargets::TapAreaFor(Platform::Runtime& runtime, const std::string& target) {
    // Comes first so that an unknown name throws even when the camera or the control is missing
    // too.
    const Target& known = Known(target);
    Platform::SceneObject* camera = runtime.Find(CAMERA);
    Platform::SceneObject* object = nullptr;
    if (target == "FirstCard")
        object = HandCard(runtime, {100, 101});
    else if (target == "SecondCard")
        object = HandCard(runtime, {102});
    else
        object = Find(runtime, known.mArea);
    if (camera == nullptr || object == nullptr) {
        Engine::QVLogger::Info("The tutorial target " + target +
                               " is not on the table; the whole screen takes taps");
        return FullScreen();
    }
    const Platform::Vec3 centre = camera->WorldToLocal(object->WorldPosition());
    // The size stays 0 by 0 when the object has no UIWidget; only the centre is then meaningful.
    TutorialTapArea area{centre.x, centre.y, 0, 0};
    if (auto* widget = object->GetComponent<Platform::UI::UIWidget>()) {
        const Platform::Vec3 scale = object->WorldScale();
        const Platform::Vec3 cameraScale = camera->WorldScale();
        // Converts the widget's size to camera units through the ratio of the world scales: a
        // width of 200 at object scale 0.5 under a camera scale of 0.25 gives 200 * 2 = 400. A
        // camera scale of 0 uses the factor 1 to avoid dividing by zero.
        area.mWidth = widget->mWidth * (cameraScale.x != 0 ? scale.x / cameraScale.x : 1);
        area.mHeight = widget->mHeight * (cameraScale.y != 0 ? scale.y / cameraScale.y : 1);
    }
    return area;
}

bool ClassicTutorialTargets::Operate(Platform::Runtime& runtime, const std::string& target) {
    // Called only for its exception; the entry itself is not needed here.
    Known(target);
    if (target == "RemainCard" || target == "RemainCardClose") {
        Platform::SceneObject* camera = runtime.Find(CAMERA);
        // The dialog view sits on the camera object itself, not on the "remain_card_dialog" object
        // that supplies the tap area.
        auto* remain = camera != nullptr ? camera->GetComponent<RemainCardDialog>() : nullptr;
        if (remain == nullptr)
            return false;
        if (target == "RemainCard")
            remain->OnOpenDeckDialogueWindow();
        else
            remain->OnClose();
        return true;
    }
    if (target == "FirstCard" || target == "SecondCard") {
        // Uses the same container lists as TapAreaFor, so the card operated is the one
        // highlighted. Change both together.
        Platform::SceneObject* panel =
            target == "FirstCard" ? HandCard(runtime, {100, 101}) : HandCard(runtime, {102});
        auto* card = panel != nullptr ? panel->GetComponent<CardComponent>() : nullptr;
        if (card == nullptr)
            return false;
        card->OnSelected();
        return true;
    }
    // These paths name the objects that carry the ButtonComponent, which are the parents of the
    // tap areas in Targets. The draw button shares its view with a second choice, so it is pressed
    // through ButtonOnNo.
    const std::map<std::string, std::pair<std::string, ButtonPress>> buttons = {
        {"TurnEndButton", {"Buttons/TurnEndButton", ButtonPress::Single}},
        {"EunuchPresentCardButton", {"Dialogs/InformerDiscardCardButtonSet/OK", ButtonPress::Single}},
        {"PresentCardButton", {"Buttons/PresentCardButton", ButtonPress::Single}},
        {"DrawCardButton", {"Buttons/ChooseDrawOrTradeButton", ButtonPress::No}},
    };
    if (auto it = buttons.find(target); it != buttons.end()) {
        auto* button = ViewAt<ButtonComponent>(runtime, it->second.first);
        if (button == nullptr)
            return false;
        if (it->second.second == ButtonPress::No)
            button->ButtonOnNo();
        else
            button->ButtonOnClick();
        return true;
    }
    if (target == "BackToStoryButton") {
        auto* result = ViewAt<ClassicGameResultDialogComponent>(runtime, "ClassicGameResultDialog");
        if (result == nullptr)
            return false;
        // False marks a press rather than a timeout. In a guide battle outside VSAI mode this
        // leads to the story scene.
        result->BackToRoom(false);
        return true;
    }
    // The names left at this point have no view to press and go to the engine as commands, which
    // need a UICommands object.
    Engine::UICommands* commands = Commands();
    if (commands == nullptr)
        return false;
    if (target == "EunuchCharacterIcon") {
        commands->OnToggleCharacIcon("SlaveCat_Icon", true);
    } else if (target == "InformerOKButton") {
        commands->OnOKBtnClicked("Informer_InformerDialog_DialogOKButton", true);
    } else if (target == "EnemyPlayer") {
        // The seat of the scripted enemy in every lesson battle.
        Engine::QVArgList args{Engine::QVArg(true)};
        commands->OnPlayerTargeted("200", true, &args);
    }
    // A name added to Targets needs a branch above; without one it would arrive here and report
    // success with nothing done.
    return true;
}

} // namespace PalaceClient
