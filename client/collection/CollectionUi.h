#pragma once

#include <functional>
#include <string>

#include "platform/gfx/Color.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UIButton;
class UILabel;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient {

// The look of the collection screens, built in code: their colours and the few kinds of view they are
// made of. Every builder names its object, so walks and tests reach it by path.
namespace CollectionUi {

struct Colours {
    static constexpr Platform::Gfx::Color Backdrop{0.10f, 0.08f, 0.11f, 1};
    static constexpr Platform::Gfx::Color Board{0.18f, 0.14f, 0.16f, 0.97f};
    static constexpr Platform::Gfx::Color Trim{0.78f, 0.60f, 0.32f, 1};
    static constexpr Platform::Gfx::Color Slot{0.07f, 0.06f, 0.08f, 1};
    static constexpr Platform::Gfx::Color Gold{0.96f, 0.82f, 0.48f, 1};
    static constexpr Platform::Gfx::Color Text{0.95f, 0.92f, 0.86f, 1};
    static constexpr Platform::Gfx::Color Quiet{0.68f, 0.64f, 0.60f, 1};
    static constexpr Platform::Gfx::Color Warn{0.90f, 0.25f, 0.22f, 1};
    static constexpr Platform::Gfx::Color Action{0.38f, 0.23f, 0.42f, 1};
    static constexpr Platform::Gfx::Color Accept{0.17f, 0.45f, 0.36f, 1};
    static constexpr Platform::Gfx::Color Danger{0.62f, 0.14f, 0.17f, 1};
    static constexpr Platform::Gfx::Color Tab{0.28f, 0.20f, 0.26f, 1};
    static constexpr Platform::Gfx::Color TabOn{0.62f, 0.46f, 0.22f, 1};
};

Platform::SceneObject* Place(Platform::SceneObject* parent, const std::string& name, float x, float y);
Platform::UI::UISprite* Fill(Platform::SceneObject* object, float width, float height,
                             Platform::Gfx::Color colour, int depth);
Platform::UI::UILabel* Label(Platform::SceneObject* parent, const std::string& name, float x, float y,
                             const std::string& text, int size, int depth,
                             Platform::Gfx::Color colour = Colours::Text, int wrapWidth = 0);
// A labelled button (its label is the child "Label") with a tap area the size of its face.
Platform::UI::UIButton* Press(Platform::SceneObject* parent, const std::string& name, float x, float y,
                              float width, float height, const std::string& text,
                              std::function<void()> onClick, int depth,
                              Platform::Gfx::Color face = Colours::Action);
// Takes a view away at once: it is hidden and renamed now (so a new view of its name is the one paths
// find) and destroyed at the end of the frame.
void Remove(Platform::SceneObject* object);
// Sets the text of a labelled button.
void Caption(Platform::SceneObject* button, const std::string& text);
// A card widget from the card template under `parent`, its click going to the widget's own click.
Platform::SceneObject* CardView(Platform::SceneObject* parent, const std::string& name, float x, float y,
                                float scale);

} // namespace CollectionUi

} // namespace PalaceClient
