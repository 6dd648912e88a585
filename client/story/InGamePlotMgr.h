#pragma once

#include <string>
#include <vector>

#include "client/story/GalUICtr.h"
#include "client/table/InstructorViews.h"
#include "platform/scene/Vec3.h"

namespace PalaceClient {

// The lesson overlay of the Classic table: a story player over the table whose extra steps highlight
// the table's controls, narrow the tap area to one of them, operate it through the table, and end the
// lesson for the engine. Started by the table's instructor view on each new lesson.
class InGamePlotMgr : public GalUICtr, public ITableTutorialOverlay {
public:
    static constexpr const char* INSTRUCTOR_ID = "UIInstructor";
    static constexpr const char* RESULT_DIALOG = "game_result_dialog";
    static constexpr double RESULT_POLL_SECONDS = 1.0;

    // The highlight frames made so far, by the names the lesson scripts give them.
    std::vector<Platform::SceneObject*> Highlights;
    // The tap area (the player's full-screen tap area, moved and resized per lesson step).
    Platform::SceneObject* PlayNextButton = nullptr;
    Platform::Vec3 originalCenter{0, 0, 0};
    Platform::Vec3 originalSize{1920, 1080, 0};

    // Makes the overlays when the tables' instructor views ask for them.
    static void Install();
    // Builds the overlay's views on the table's lesson object and returns its player.
    static InGamePlotMgr* Attach(Platform::SceneObject& plotUI);

    void initialize(const std::string& partID, int step) override { GalUICtr::initialize(partID, step); }
    void InitHightlight() override;
    bool PlayCustomizedPlot(GalUITypes type, const nlohmann::ordered_json& step) override;
    void OnCharacterTalks(const nlohmann::ordered_json& step) override;

    // The tap area now (centre and size, in the table's units).
    Platform::Vec3 TapCentre() const;
    Platform::Vec3 TapSize() const;
    // Shown highlight frames, by name.
    std::vector<std::string> ShownHighlights() const;

private:
    void SetTapArea(Platform::Vec3 centre, Platform::Vec3 size);
    void MoveTapAreaOnto(const std::string& target);
    Platform::SceneObject* HighlightFrame(const std::string& name);
    void EndLesson();
    void HideOverlay();
    void HideMask();
    Platform::Routine ShowHighlightsLater(std::vector<std::string> areas, bool waitForResult);
};

} // namespace PalaceClient
