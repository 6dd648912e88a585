#pragma once

#include <functional>
#include <string>

#include "client/table/UIBinding.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// The tutorial overlay that plays a lesson over a table. The story layer supplies it (the table knows no
// story player); the instructor view starts it on each new lesson.
class ITableTutorialOverlay {
public:
    virtual ~ITableTutorialOverlay() = default;
    // Plays the lesson script of `partID` from `step`.
    virtual void initialize(const std::string& partID, int step) = 0;
    // Hides every highlight frame of the overlay (the Classic overlay only; the VS one may do nothing).
    virtual void InitHightlight() = 0;
};

// The tutorial instructor's view, bound to the engine's "UIInstructor". Only a guide battle has lessons;
// elsewhere the view does nothing. On its first binding it makes its overlay ("Prefab/UIPrefab/PlotUI")
// and input mask ("Prefab/UIPrefab/Mask") under itself, both hidden; each new lesson (a part ID other
// than "0") shows both and starts the overlay on that lesson.
class UIInstructorComponent : public GameObjectComponentBase {
public:
    // Which table's overlay to make.
    enum class Table { Classic, VS };
    // Attaches the overlay to the made PlotUI object and returns it (null: no overlay for this table).
    using OverlayFactory = std::function<ITableTutorialOverlay*(Platform::SceneObject& plotUI, Table table)>;
    // Installed once by the layer that owns the story player; empty by default.
    static void SetOverlayFactory(OverlayFactory factory);

    Platform::SceneObject* PlotUI = nullptr;
    Platform::SceneObject* Mask = nullptr;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    // What a redraw does with the instructor's part ID (ApplyChanges reads it from the engine).
    void ShowPart(const std::string& partID);
    // The player interacts with the table: the overlay hides (the lesson goes on in the engine).
    void OnUserInteractWithGameplay();
    // The input mask hides, so the whole table takes taps again.
    void OnDisableMask();

    // The lesson shown now ("0": none) and the overlay made for it.
    const std::string& CurrentPart() const { return mPartID; }
    ITableTutorialOverlay* Overlay() const { return mOverlay; }

private:
    void Build(Table table);

    bool mBuilt = false;
    std::string mPartID = "0";
    ITableTutorialOverlay* mOverlay = nullptr;
};

// The controls of the Classic table that a lesson names, for the tutorial overlay: where a target lies
// (the tap area that alone advances the lesson while it is highlighted) and what operating it does. All
// positions are in the table camera's units (1080 per screen height, origin at the centre).
struct TutorialTapArea {
    float mX = 0;
    float mY = 0;
    float mWidth = 0;
    float mHeight = 0;
};

class ClassicTutorialTargets {
public:
    // The full-screen tap area the overlay returns to after an action.
    static TutorialTapArea FullScreen() { return {0, 0, 1920, 1080}; }

    // The tap area of `target`. An unknown name (or a control the table does not show) raises the engine
    // exception "Unknown target: " + name.
    static TutorialTapArea TapAreaFor(Platform::Runtime& runtime, const std::string& target);
    // Operates `target` as the lesson's action step does: a control is pressed through its own view, an
    // engine choice goes through UICommands (only while the owner is connected). An unknown name raises
    // "Unknown target: " + name. False when the control is known but not there now (a hand card not yet
    // dealt): nothing is done.
    static bool Operate(Platform::Runtime& runtime, const std::string& target);
};

} // namespace PalaceClient
