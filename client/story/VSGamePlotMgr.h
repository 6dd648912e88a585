#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/foundation/QVEventDispatcher.h"
#include "client/story/GalUICtr.h"
#include "client/table/InstructorViews.h"
#include "platform/scene/Vec3.h"

namespace PalaceClient {

// The lesson overlay of the VS table: a story player over the table whose extra steps light up parts of
// the board (and may make one of them the only tap area), set drawing depths, lock hand cards, run the
// table's lesson actions and end the lesson or the whole tutorial layer. Opening or closing a card's
// details or the remaining cards moves the lesson on while it is shown.
class VSGamePlotMgr : public GalUICtr, public ITableTutorialOverlay, public IQVEventListener {
public:
    static constexpr const char* INSTRUCTOR_ID = "UIInstructor";
    static constexpr const char* GROUPS[3] = {"RightHightlight", "LeftHightlight", "CenterHightlight"};
    // The whole screen, as every lesson step makes the tap area again first.
    static constexpr float FULL_WIDTH = 2500;
    static constexpr float FULL_HEIGHT = 1600;

    Platform::SceneObject* PlayNextButton = nullptr;
    Platform::SceneObject* Interactive = nullptr;
    Platform::SceneObject* VsPlotHightlight = nullptr;

    // Builds the overlay's views on the VS table's lesson object and returns its player.
    static VSGamePlotMgr* Attach(Platform::SceneObject& plotUI);

    void initialize(const std::string& partID, int step) override;
    void InitHightlight() override {}
    bool PlayCustomizedPlot(GalUITypes type, const nlohmann::ordered_json& step) override;
    virtual void HandleEvent(const QVEvent& event) override;

    Platform::Vec3 TapCentre() const;
    Platform::Vec3 TapSize() const;
    // The highlight views shown now, as "Group/name".
    std::vector<std::string> ShownHighlights() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetTapArea(float x, float y, float width, float height);
    void HideAllHighlights();
    // The highlight view of an area: one a group already holds, else a frame made around the board's
    // control of that name (in the centre group); none when the board has no such control.
    Platform::SceneObject* HighlightView(const std::string& area);
    Platform::SceneObject* TableRoot() const;
    Platform::Routine ShowHighlightsLater(std::vector<std::string> areas, std::string adjustBox);
    void Listen(bool on);
};

} // namespace PalaceClient
