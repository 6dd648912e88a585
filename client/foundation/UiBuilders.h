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
class UISprite;
} // namespace Platform::UI

namespace PalaceClient {

// The few kinds of view the screens built in code are made of. Every builder names its object, so walks
// and tests reach it by path; colours and sizes come from the screen's own palette.
namespace UiBuilders {

// An empty object under `parent` at (x, y).
Platform::SceneObject* Node(Platform::SceneObject* parent, const std::string& name, float x, float y);
// A solid rectangle on the object (or a picture when `picture` is set).
Platform::UI::UISprite* Rect(Platform::SceneObject* object, float width, float height,
                             Platform::Gfx::Color colour, int depth, const std::string& picture = "");
// A label object under `parent`; a wrap width above 0 breaks its lines.
Platform::UI::UILabel* Text(Platform::SceneObject* parent, const std::string& name, float x, float y,
                            const std::string& text, int size, int depth, Platform::Gfx::Color colour,
                            int wrapWidth = 0);
// A button: a face with a tap area its size, a label child "Label", and the click handler.
Platform::UI::UIButton* Button(Platform::SceneObject* parent, const std::string& name, float x, float y,
                               float width, float height, const std::string& label,
                               std::function<void()> onClick, int depth, Platform::Gfx::Color face,
                               int labelSize, Platform::Gfx::Color labelColour);
// A one-line text field: a face, a left-aligned label child "Text" and the hint shown while it is empty.
Platform::UI::UIInput* Field(Platform::SceneObject* parent, const std::string& name, float x, float y,
                             float width, const std::string& hint, bool password, int depth,
                             Platform::Gfx::Color face, Platform::Gfx::Color textColour);
// The text of a button's label child "Label".
void SetButtonLabel(Platform::SceneObject* button, const std::string& text);
// Takes a view away at once: it is hidden and renamed now (so a new view of its name is the one paths
// find) and destroyed at the end of the frame.
void Remove(Platform::SceneObject* object);

} // namespace UiBuilders

} // namespace PalaceClient
