#pragma once

#include <string>

#include "platform/scene/Vec3.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

class GalUICtr;

// The story's views, built in code: the player with its widgets (background, illustration, two
// portrait slots, text box with name plate and typed line, tap area, auto switch, the two overlay
// views, next-chapter dialog and card-draw panel), and the chapter list's rows. Every view is named,
// so walks and tests reach it by path.
namespace StoryViews {

enum class PlayerKind { Story, Overlay };

// Builds the widgets under `parent` and adds the player (a subclass when given) on `parent`.
GalUICtr* BuildPlayer(Platform::SceneObject* parent, PlayerKind kind, GalUICtr* player = nullptr);
// Fills a player's widget fields from the views BuildPlayer made under `parent`.
void BindPlayer(GalUICtr& player, Platform::SceneObject* parent);
// Puts a card-draw view made under the player's "CardDrawing" panel on the panel's depths: once the
// player has lowered it for the draw's veil, it lies over the draw hall and under the text box.
void PlaceDrawView(Platform::SceneObject* view);
// A chapter row: a tap area "background" and the labels "Title", "Stars" and "Time".
void BuildChapterRow(Platform::SceneObject* row);
void FillChapterRow(Platform::SceneObject* row, const std::string& title, const std::string& stars,
                    const std::string& time);

// The tap area of a lesson overlay: the collider of its tap-area view, moved and resized per lesson step.
void SetTapArea(Platform::SceneObject* tapArea, float x, float y, float width, float height);
Platform::Vec3 TapAreaCentre(const Platform::SceneObject* tapArea);
Platform::Vec3 TapAreaSize(const Platform::SceneObject* tapArea);
// A lesson's highlight frame: four edges around a box, centred on the frame's own place; hidden when made.
Platform::SceneObject* MakeHighlightFrame(Platform::SceneObject* parent, const std::string& name);
void FitHighlightFrame(Platform::SceneObject* frame, float width, float height);

} // namespace StoryViews

} // namespace PalaceClient
