#pragma once

#include <functional>
#include <string>

#include "platform/gfx/Color.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UIButton;
class UIInput;
class UILabel;
class UIPopupList;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient {

// The shared look of the first screens, built in code: a palette and builders for the few kinds of
// view these scenes are made of. Every builder names its object, so walks and tests reach it by path.
namespace LobbyUi {

struct Palette {
    static constexpr Platform::Gfx::Color Night{0.09f, 0.07f, 0.12f, 1};
    static constexpr Platform::Gfx::Color Panel{0.16f, 0.12f, 0.18f, 0.96f};
    static constexpr Platform::Gfx::Color PanelEdge{0.74f, 0.58f, 0.30f, 1};
    static constexpr Platform::Gfx::Color Field{0.07f, 0.06f, 0.09f, 1};
    static constexpr Platform::Gfx::Color Gold{0.95f, 0.80f, 0.45f, 1};
    static constexpr Platform::Gfx::Color Ivory{0.96f, 0.93f, 0.86f, 1};
    static constexpr Platform::Gfx::Color Muted{0.66f, 0.62f, 0.58f, 1};
    static constexpr Platform::Gfx::Color Crimson{0.62f, 0.13f, 0.16f, 1};
    static constexpr Platform::Gfx::Color Jade{0.16f, 0.44f, 0.36f, 1};
    static constexpr Platform::Gfx::Color Plum{0.36f, 0.22f, 0.40f, 1};
    static constexpr Platform::Gfx::Color Dim{0, 0, 0, 0.6f};
};

Platform::SceneObject* Node(Platform::SceneObject* parent, const std::string& name, float x, float y);
// A solid rectangle (or a picture when `picture` is set).
Platform::UI::UISprite* Rect(Platform::SceneObject* object, float width, float height,
                             Platform::Gfx::Color colour, int depth, const std::string& picture = "");
Platform::UI::UILabel* Text(Platform::SceneObject* parent, const std::string& name, float x, float y,
                            const std::string& text, int size, int depth,
                            Platform::Gfx::Color colour = Palette::Ivory, int wrapWidth = 0);
// A framed window: an edge, a face and a title; its children go under it.
Platform::SceneObject* Window(Platform::SceneObject* parent, const std::string& name, float x, float y,
                              float width, float height, const std::string& title, int depth);
// A button: a face with a tap area, a label child "Label", and the click handler.
Platform::UI::UIButton* Button(Platform::SceneObject* parent, const std::string& name, float x, float y,
                               float width, float height, const std::string& label,
                               std::function<void()> onClick, int depth,
                               Platform::Gfx::Color face = Palette::Plum, int labelSize = 0);
// A text field with its hint.
Platform::UI::UIInput* Field(Platform::SceneObject* parent, const std::string& name, float x, float y,
                             float width, const std::string& hint, bool password, int depth);
// A popup list: a face with the chosen value in its label child "Label" and a small arrow; a tap opens
// the list of items below it.
Platform::UI::UIPopupList* Popup(Platform::SceneObject* parent, const std::string& name, float x, float y,
                                 float width, int depth = 5);
// A full-screen dimmer that swallows touches below the dialog it belongs to.
Platform::SceneObject* Blocker(Platform::SceneObject* parent, const std::string& name, int depth);
// The text of a button's label.
void SetButtonLabel(Platform::SceneObject* button, const std::string& text);

} // namespace LobbyUi

} // namespace PalaceClient
