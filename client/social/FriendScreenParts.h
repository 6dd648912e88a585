#pragma once

#include <functional>
#include <string>

#include "client/lobby/LobbyUi.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient::FriendScreenParts {

// What the friends screen and the leaderboard share of their look: a titled screen with the Back corner,
// a column of tabs on the left and a framed list panel whose clipped scroll view holds the grid of rows.
struct Frame {
    Platform::SceneObject* mCanvas = nullptr;
    Platform::SceneObject* mTabs = nullptr;
    Platform::SceneObject* mPanel = nullptr;
    Platform::SceneObject* mScroll = nullptr;
    Platform::SceneObject* mGrid = nullptr;
};
Frame BuildFrame(Platform::Runtime& runtime, const std::string& title, const std::string& panelName,
                 std::function<void()> onBack);

// A left-aligned label.
Platform::UI::UILabel* LeftText(Platform::SceneObject* parent, const std::string& name, float x, float y,
                                const std::string& text, int size, int depth,
                                Platform::Gfx::Color colour = LobbyUi::Palette::Ivory);
// A captioned read-only field of a user-detail popup (above the popup's face); returns the field.
Platform::SceneObject* DetailField(Platform::SceneObject* parent, const std::string& caption,
                                   const std::string& name, float y);
// The shared wait spinner.
void Spinner(bool shown);
// The rows arrive after the list view was reset; once they are there, the first one goes to the top.
void ResetParentScroll(Platform::SceneObject& grid);

} // namespace PalaceClient::FriendScreenParts
