/*
 * Runs a table lesson as a story player with extra step types. Install registers the factory that
 * gives each instructor view its overlay, and Attach builds the player's widgets on the lesson
 * object. Steps then arrive through PlayCustomizedPlot and OnCharacterTalks, which narrow the tap
 * area, start the highlight routine, operate a table control or end the lesson. A highlight step
 * finishes later, in a coroutine that advances the player itself. The instructor view is looked up
 * by name whenever the overlay or mask must be hidden, so no pointer to it is kept.
 */
#include "client/story/InGamePlotMgr.h"

#include <nlohmann/json.hpp>

#include "client/lobby/LobbyUi.h"
#include "client/story/StoryViews.h"
#include "client/story/VSGamePlotMgr.h"
#include "client/table/UIBinding.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/UICommands.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;

namespace {

// The table's instructor view (on the object named "UIInstructor").
UIInstructorComponent* InstructorView(Platform::Runtime& runtime) {
    SceneObject* object = runtime.FindByName(InGamePlotMgr::INSTRUCTOR_ID);
    return object ? object->GetComponent<UIInstructorComponent>() : nullptr;
}

// Whether the table shows its match result: the scene's result window (or a view named as the lesson
// scripts name it).
bool ResultShown(Platform::Runtime& runtime) {
    // Either lookup may find nothing. A window counts only while it is active in the hierarchy and
    // not already marked for destruction, so a dialog being torn down does not end the wait.
    for (SceneObject* result : {runtime.Find("UI Root (2D)/Camera/ClassicGameResultDialog/ResultWindow"),
                                runtime.FindByName(InGamePlotMgr::RESULT_DIALOG)}) {
        if (result && result->ActiveInHierarchy() && !result->DestroyPending())
            return true;
    }
    return false;
}

} // namespace

void InGamePlotMgr::Install() {
    UIInstructorComponent::SetOverlayFactory(
        [](SceneObject& plotUI, UIInstructorComponent::Table table) -> ITableTutorialOverlay* {
            if (table == UIInstructorComponent::Table::Classic)
                return Attach(plotUI);
            return VSGamePlotMgr::Attach(plotUI);
        });
}

InGamePlotMgr* InGamePlotMgr::Attach(SceneObject& plotUI) {
    auto* player = plotUI.AddComponent<InGamePlotMgr>();
    // Passing this component in makes BuildPlayer bind the widgets to it instead of adding a plain
    // GalUICtr. TriggerButton is set by that call, so it can be copied only afterwards.
    StoryViews::BuildPlayer(&plotUI, StoryViews::PlayerKind::Overlay, player);
    player->PlayNextButton = player->TriggerButton;
    // BuildPlayer makes the collider 4000 by 2400; this sets it to 1920 by 1080 around the centre,
    // the same area an action step restores.
    player->SetTapArea(player->originalCenter, player->originalSize);
    return player;
}

// ---- The tap area ---------------------------------------------------------------------------------

void InGamePlotMgr::SetTapArea(Platform::Vec3 centre, Platform::Vec3 size) {
    StoryViews::SetTapArea(PlayNextButton, centre.x, centre.y, size.x, size.y);
}

Platform::Vec3 InGamePlotMgr::TapCentre() const {
    return StoryViews::TapAreaCentre(PlayNextButton);
}

Platform::Vec3 InGamePlotMgr::TapSize() const {
    return StoryViews::TapAreaSize(PlayNextButton);
}

void InGamePlotMgr::MoveTapAreaOnto(const std::string& target) {
    const TutorialTapArea area = ClassicTutorialTargets::TapAreaFor(GetRuntime(), target);
    SetTapArea({area.mX, area.mY, 0}, {area.mWidth, area.mHeight, 0});
}

// ---- Highlights -----------------------------------------------------------------------------------

SceneObject* InGamePlotMgr::HighlightFrame(const std::string& name) {
    // Frames are reused by name, so a control highlighted in several steps gets one frame,
    // refitted each time.
    for (SceneObject* frame : Highlights) {
        if (frame->Name() == name)
            return frame;
    }
    // A frame is an outline around the named control, made the first time a lesson names it.
    SceneObject* holder = Object().FindChild("Highlights");
    if (!holder)
        holder = Object().CreateChild("Highlights");
    SceneObject* frame = StoryViews::MakeHighlightFrame(holder, name);
    Highlights.push_back(frame);
    return frame;
}

void InGamePlotMgr::InitHightlight() {
    for (SceneObject* frame : Highlights)
        frame->SetActive(false);
}

std::vector<std::string> InGamePlotMgr::ShownHighlights() const {
    std::vector<std::string> shown;
    for (SceneObject* frame : Highlights) {
        if (frame->ActiveSelf())
            shown.push_back(frame->Name());
    }
    return shown;
}

Platform::Routine InGamePlotMgr::ShowHighlightsLater(std::vector<std::string> areas, bool waitForResult) {
    // Yielding a frame first means PlayNext below does not run inside the PlayCustomizedPlot call
    // that started this routine.
    co_await Platform::NextFrame{};
    if (waitForResult) {
        // The result is checked at once and then every RESULT_POLL_SECONDS, so the frames may
        // appear up to about a second after the window does.
        for (;;) {
            if (ResultShown(GetRuntime()))
                break;
            co_await Platform::WaitSeconds{RESULT_POLL_SECONDS};
        }
    }
    isWaiting = false;
    for (const std::string& area : areas) {
        SceneObject* frame = HighlightFrame(area);
        // Each area has its own try block: a target that cannot be located is logged and its frame
        // stays hidden, while the other frames and the final PlayNext still go ahead.
        try {
            const TutorialTapArea box = ClassicTutorialTargets::TapAreaFor(GetRuntime(), area);
            // The frame sits where that target's tap area would: both are in the overlay's own space.
            frame->SetLocalPosition({box.mX, box.mY, 0});
            StoryViews::FitHighlightFrame(frame, box.mWidth, box.mHeight);
            frame->SetActive(true);
        } catch (const std::exception& failure) {
            QVLogger::Error("InGamePlotMgr: no highlight for " + area + ": " + failure.what());
        }
    }
    PlayNext();
}

// ---- Steps ----------------------------------------------------------------------------------------

void InGamePlotMgr::OnCharacterTalks(const Json& step) {
    // A talking step without a string target leaves the tap area where the previous step put it.
    if (step.contains("target") && step["target"].is_string())
        MoveTapAreaOnto(step["target"].get<std::string>());
    GalUICtr::OnCharacterTalks(step);
}

bool InGamePlotMgr::PlayCustomizedPlot(GalUITypes type, const Json& step) {
    switch (type) {
    case GalUITypes::highlight: {
        isWaiting = true;
        // Old frames are hidden here and not in the routine, so they do not linger while it waits
        // for the match result.
        InitHightlight();
        std::vector<std::string> areas;
        // A missing or malformed list leaves areas empty; the routine still runs and moves on to
        // the next step.
        if (step.contains("highlightAreas") && step["highlightAreas"].is_array()) {
            for (const Json& area : step["highlightAreas"]) {
                if (area.is_string())
                    areas.push_back(area.get<std::string>());
            }
        }
        const bool waitForResult = step.value("wait", std::string()) == "GameResult";
        StartRoutine(ShowHighlightsLater(std::move(areas), waitForResult));
        return true;
    }
    case GalUITypes::action: {
        const std::string target = step.value("target", std::string());
        // The option keys are tested for presence, not value: "continue": false still keeps the
        // overlay up, just as true does.
        if (!step.contains("disableInstructorEnd"))
            EndLesson();
        // An unknown target raises the engine's exception and the step stops there.
        SetTapArea(originalCenter, originalSize);
        // The tap area is already restored by now, so a throw here skips only the hiding of the
        // overlay and mask.
        ClassicTutorialTargets::Operate(GetRuntime(), target);
        if (!step.contains("continue"))
            HideOverlay();
        if (step.contains("clean"))
            HideMask();
        return true;
    }
    case GalUITypes::instructor_end:
        EndLesson();
        HideOverlay();
        if (step.contains("clean"))
            HideMask();
        return true;
    default:
        return false;
    }
}

void InGamePlotMgr::EndLesson() {
    // Without a match there are no commands to send; the error is logged and the caller still goes
    // on to its remaining steps.
    if (GameplayEngine::UICommands* commands = GameObjectComponentBase::UISceneGetUICommands())
        commands->OnUIInstructorEnd(INSTRUCTOR_ID, true);
    else
        QVLogger::Error("InGamePlotMgr: no match to end the lesson in");
}

void InGamePlotMgr::HideOverlay() {
    if (UIInstructorComponent* view = InstructorView(GetRuntime()))
        view->OnUserInteractWithGameplay();
}

void InGamePlotMgr::HideMask() {
    if (UIInstructorComponent* view = InstructorView(GetRuntime()))
        view->OnDisableMask();
}

} // namespace PalaceClient
